#include "training/fitness/FitnessC03UIForm.h"

#include "backend/api/MorvexaWebAPI.h"
#include "framework/DataNodeComponent.h"
#include "framework/Variable.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "shell/helpers/MorvexaExtension.h"
#include "shell/helpers/MorvexaObjectPool.h"
#include "training/course/CourseToShowItemUI.h"
#include "ui/coursewidgets/CourseWidgets.h"

// --- SearchLable ---

void SearchLable::SetData(const backend::CourseLabelSub& info, std::function<void(bool, SearchLable*)> onValueChange) {
    CourseLabelInfo = info;
    _onValueChange = std::move(onValueChange);
    if (auto* toggle = _toggle.Get()) {
        toggle->SetIsOnWithoutNotify(info.isOptFor == 1);
        if (!wired_) {
            engine::Weak<SearchLable> self(this);
            toggle->onValueChanged.AddListener([self](bool on) {
                auto* chip = self.Get();
                if (chip && chip->_onValueChange) chip->_onValueChange(on, chip);
            });
            wired_ = true;
        }
    }
    if (auto* t = _lable.Get()) t->set_text(info.codeName);
    MorvexaExtension::RefreshLayout(gameObject());  // width fitted to the text
}

bool SearchLable::IsOn() const {
    auto* toggle = _toggle.Get();
    return toggle && toggle->isOn();
}

// --- FitnessC03LableGroupItem ---

void FitnessC03LableGroupItem::SetData(const backend::CourseLabel& label, std::function<void(bool)> onChange) {
    auto* pool = MorvexaObjectPool::Instance();
    auto* root = _lableGroupRoot.Get();
    if (root) pool->UnSpawnAllChild(FitnessPrefabName::SearchLable, root);
    SearchLables.clear();
    CourseLabels = label;
    if (auto* t = _title.Get()) t->set_text(label.codeName);
    if (!root) return;
    for (const auto& sub : label.subsets) {
        auto* go = pool->Spawn(FitnessPrefabName::SearchLable, root);
        auto* chip = go ? go->GetComponent<SearchLable>() : nullptr;
        if (!chip) continue;
        go->set_name("Label" + std::to_string(SearchLables.size()));  // tappable by path
        chip->SetData(sub, [onChange](bool on, SearchLable*) {
            if (onChange) onChange(on);
        });
        SearchLables.emplace_back(chip);
    }
}

// --- LabelTreeUI ---

void LabelTreeUI::InitLabelTreeUI(const backend::CourseLabelList& reply) {
    auto* pool = MorvexaObjectPool::Instance();
    pool->UnSpawnAllChild(FitnessPrefabName::FitnessC03LableGroupItem, gameObject());
    _labelTrees.clear();
    engine::Weak<LabelTreeUI> self(this);
    for (const auto& label : reply.data) {
        auto* go = pool->Spawn(FitnessPrefabName::FitnessC03LableGroupItem, gameObject());
        auto* row = go ? go->GetComponent<FitnessC03LableGroupItem>() : nullptr;
        if (!row) continue;
        go->set_name("Row" + std::to_string(_labelTrees.size()));
        row->SetData(label, [self](bool on) {
            auto* tree = self.Get();
            if (tree && tree->OnLabelTreeValueChange) tree->OnLabelTreeValueChange(on);
        });
        _labelTrees.emplace_back(row);
    }
    if (OnLabelTreeValueChange) OnLabelTreeValueChange(true);
    MorvexaExtension::RefreshLayout(_rectTransform.Get());
}

std::vector<std::string> LabelTreeUI::SelectedUuids() const {
    std::vector<std::string> out;
    for (const auto& row : _labelTrees)
        if (auto* r = row.Get())
            for (const auto& chip : r->SearchLables)
                if (auto* c = chip.Get(); c && c->IsOn()) out.push_back(c->CourseLabelInfo.uuid);
    return out;
}

void LabelTreeUI::ClearSelection() {
    for (const auto& row : _labelTrees)
        if (auto* r = row.Get())
            for (const auto& chip : r->SearchLables)
                if (auto* c = chip.Get())
                    if (auto* toggle = c->_toggle.Get()) toggle->SetIsOnWithoutNotify(false);
    if (OnLabelTreeValueChange) OnLabelTreeValueChange(false);
}

// --- SortGroupUI ---

void SortGroupUI::Start() {
    if (wired_) return;
    wired_ = true;
    engine::Weak<SortGroupUI> self(this);
    for (const auto& toggle : SortGroups)
        if (auto* t = toggle.Get())
            t->onValueChanged.AddListener([self](bool on) {
                auto* group = self.Get();
                if (group && group->OnValueChange) group->OnValueChange(on);
            });
}

int SortGroupUI::SortCode() const {
    for (size_t i = 0; i < SortGroups.size(); ++i)
        if (auto* t = SortGroups[i].Get(); t && t->isOn()) return static_cast<int>(i);
    return -1;
}

// --- FitnessC03ClearTag ---

void FitnessC03ClearTag::SetSelectedNumber(int n) {
    if (auto* b = _ClearBtn.Get()) b->SetActive(n > 1);
    if (auto* t = _selectNumberText.Get()) t->set_text(std::to_string(n));
    gameObject()->SetActive(n > 0);
    MorvexaExtension::RefreshLayout(_rectTransform.Get());
}

// --- FitnessC03UIForm ---

std::string FitnessC03UIForm::TitleOf(const std::optional<std::string>& areaName) {
    if (!areaName) return GameEntry::GetLocalText("Course list");
    return areaName->substr(0, areaName->find('|'));
}

void FitnessC03UIForm::SetState(FormWebState state) {
    state_ = state;
    ShowFormWebState(state, loadingUI.Get(), NullDataUI.Get());
}

void FitnessC03UIForm::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    if (auto* sort = _sortGroup.Get()) sort->OnValueChange = [this](bool) { RequestCourseShow(1); };
    if (auto* tree = _labelTree.Get()) tree->OnLabelTreeValueChange = [this](bool on) { OnLabelTreeValueChange(on); };
    pager.send = [this](int page, CoursePager::Ok ok, CoursePager::Fail fail) {
        auto* sort = _sortGroup.Get();
        auto* tree = _labelTree.Get();
        MorvexaWebAPI::GetCourseListByGroupUuidAndCourseLabeslUuids(
            kPageSize, page, sort ? sort->SortCode() : -1, _labUID.value_or(""),
            tree ? tree->SelectedUuids() : std::vector<std::string>{}, ok, fail);
    };
    pager.onRequest = [this](int) {
        before_ = state_;
        SetState(FormWebState::Loading);
    };
    pager.onReply = [this](const backend::CourseToShowListInfo& reply, int page) { OnReply(reply, page); };
    // A failed first page shows the failure; a later one the state before.
    pager.onFailed = [this](int page) { SetState(page == 1 ? FormWebState::Fail : before_); };
}

void FitnessC03UIForm::OnOpen(const std::any& userData) {
    const auto* group = std::any_cast<std::string>(&userData);
    _labUID = group ? std::optional<std::string>(*group) : std::nullopt;
    std::string title = GameEntry::GetLocalText("Course list");
    if (_labUID) {
        auto* node = GameEntry::DataNode.Get();
        auto* name = node ? node->GetData<fw::VarString>(DataNodeKeys::AreaName) : nullptr;
        title = TitleOf(name ? std::optional<std::string>(name->Value) : std::nullopt);
    }
    if (auto* t = _title.Get()) t->set_text(title);
    pager.Reset();  // replies of an earlier open are dropped
    pager.Attach(_dragEnd.Get());
    SetState(FormWebState::None);
    BrakmoorExtension::ResetVerticalPosition(scroll.Get());
    const int request = ++treeRequest_;
    engine::Weak<FitnessC03UIForm> self(this);
    MorvexaWebAPI::GetCourseLabelList(_labUID.value_or(""), [self, request](const backend::CourseLabelList& reply) {
        auto* page = self.Get();
        if (!page || request != page->treeRequest_) return;
        if (auto* tree = page->_labelTree.Get()) tree->InitLabelTreeUI(reply);
    });
    UIViewForm::OnOpen(userData);
}

void FitnessC03UIForm::OnClose(bool isShutdown, const std::any& userData) {
    pager.Detach();
    pager.Reset();
    ++treeRequest_;
    UIViewForm::OnClose(isShutdown, userData);
}

void FitnessC03UIForm::OnLabelTreeValueChange(bool) {
    RequestCourseShow(1);
    if (auto* tag = ClearTag.Get(); tag && _labelTree.Get())
        tag->SetSelectedNumber(static_cast<int>(_labelTree->SelectedUuids().size()) + 1);
}

void FitnessC03UIForm::RequestCourseShow(int page) { pager.Request(page); }

void FitnessC03UIForm::OnReply(const backend::CourseToShowListInfo& reply, int page) {
    const bool clear = page == 1;
    SpawnCourseCards(_courseToShowRoot.Get(), reply.data, clear);
    SetState(clear && reply.data.empty() ? FormWebState::SuccessNotData : FormWebState::Success);
    MorvexaExtension::RefreshLayout(scroll.Get());
}

void FitnessC03UIForm::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (msg.ButtonName == "search") {
        if (auto* stack = GameEntry::UIStack.Get())
            stack->OpenUIForm(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_Search));
    } else if (msg.ButtonName == ButtonJumpUtility::kCourseCardButton) {
        ButtonJumpUtility::GoToCourseDetial(msg, this);
    } else if (msg.ButtonName == "ClearSelectTag") {
        if (auto* tree = _labelTree.Get()) tree->ClearSelection();
    }
}
