#include "training/fitness/FitnessC01Form.h"

#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/Templates.h"
#include "framework/DataNodeComponent.h"
#include "framework/Variable.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/helpers/BrakmoorExtension.h"

void OpenCourseList(const std::string& areaName, const std::optional<std::string>& groupUuid) {
    if (auto* node = GameEntry::DataNode.Get())
        node->SetData(DataNodeKeys::AreaName, fw::MakeVar<fw::VarString>(areaName));
    auto* stack = GameEntry::UIStack.Get();
    if (!stack) return;
    const auto asset = UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseList);
    if (groupUuid)
        stack->OpenUIForm(asset, *groupUuid);
    else
        stack->OpenUIForm(asset);
}

std::string FitnessC01Item::DisplayName(const std::string& groupName) {
    std::string out = groupName;
    for (auto& ch : out)
        if (ch == '|') ch = '\n';
    return out;
}

void FitnessC01Item::SetData(const backend::CourseLabelGroupInfo& info,
                             std::function<void(const std::string&)> onClick) {
    _courseLabelGroupInfo = info;
    OnClick = std::move(onClick);
    if (auto* t = _groupNameText.Get()) t->set_text(DisplayName(info.groupName));
    if (auto* image = _coverImage.Get(); image && !info.coverOssUuidUrl.empty()) {
        image->set_color(engine::Color::White());
        BrakmoorExtension::SetWebImage(image, info.coverOssUuidUrl);
    }
    if (auto* b = _btn.Get()) {
        b->onClick.RemoveAllListeners();
        engine::Weak<FitnessC01Item> self(this);
        b->onClick.AddListener([self] {
            auto* item = self.Get();
            if (item && item->OnClick) item->OnClick(item->_courseLabelGroupInfo.uuid);
        });
    }
}

void FitnessC01Form::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    // Drawn below the tab bar.
    gameObject()->SetAsFirstSibling();
    if (auto* b = _allCourseBtn.Get()) {
        engine::Weak<FitnessC01Form> self(this);
        b->onClick.AddListener([self] {
            if (auto* form = self.Get()) form->OnAllCourseClick();
        });
    }
}

void FitnessC01Form::InternalSetVisible(bool visible) {
    UIViewForm::InternalSetVisible(visible);
    if (!visible) return;
    const int request = ++request_;
    engine::Weak<FitnessC01Form> self(this);
    MorvexaWebAPI::GetCourseLabelGroupList([self, request](const backend::CourseLabelGroupListInfo& reply) {
        auto* form = self.Get();
        // Only the latest show's reply builds, so two shows give one set.
        if (form && request == form->request_) form->CreateItem(reply);
    });
}

void FitnessC01Form::CreateItem(const backend::CourseLabelGroupListInfo& reply) {
    _groupInfo = reply;
    auto* list = tileList.Get();
    if (!list) return;
    while (list->childCount() > 0) engine::GameObject::DestroyImmediate(list->GetChild(list->childCount() - 1));
    engine::Weak<FitnessC01Form> self(this);
    for (const auto& group : reply.data) {
        auto* tile = engine::Templates::Instantiate(tileTemplate, list);
        auto* item = tile ? tile->GetComponent<FitnessC01Item>() : nullptr;
        if (!item) continue;
        tile->set_name("Group" + std::to_string(list->childCount()));
        item->SetData(group, [self](const std::string& uuid) {
            if (auto* form = self.Get()) form->OnCourseClick(uuid);
        });
    }
}

void FitnessC01Form::OnCourseClick(const std::string& uuid) {
    std::string name;
    if (_groupInfo)
        for (const auto& group : _groupInfo->data)
            if (group.uuid == uuid) {
                name = group.groupName;
                break;
            }
    OpenCourseList(name, uuid);
}

void FitnessC01Form::OnAllCourseClick() { OpenCourseList(GameEntry::GetLocalText("Course list"), std::nullopt); }

void FitnessC01Form::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName == "search")
        if (auto* stack = GameEntry::UIStack.Get())
            stack->OpenUIForm(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_Search));
}

void View_AreaNotExists::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName == "ViewAllCourse") OpenCourseList(GameEntry::GetLocalText("Course list"), std::nullopt);
}
