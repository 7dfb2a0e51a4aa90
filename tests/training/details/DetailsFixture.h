#pragma once

// The course pages against the stand-in: every page template of the course
// chain registered, and a test page with a course card on it whose clicks go
// to ButtonJumpUtility, so the details page is reached the way a user does.

#include <string>

#include "engine/popup/UIPopup.h"
#include "servers/backend/Database.h"
#include "framework/DataNodeComponent.h"
#include "shell/DataNodeVariables.h"
#include "shell/UIFormAssetNames.h"
#include "shell/h5/H5UIView.h"
#include "training/course/CourseFixture.h"
#include "training/course/CourseToShowItemUI.h"
#include "training/details/CourseDetailsC04.h"
#include "training/details/CourseResolveC04.h"
#include "battle/lobby/DZ09_BattleDetails.h"
#include "training/details/DetailsStandIns.h"
#include "training/modes/D01_Form.h"
#include "ui/coursewidgets/CourseWidgets.h"
#include "ui/theme/PageKit.h"

namespace course_test {

class CardPage : public UIViewForm {
public:
    engine::Weak<CourseToShowItemUI> card;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override {
        UIViewForm::OnButtonClickMessage(msg);
        ButtonJumpUtility::GoToCourseDetial(msg, this);
    }
};

inline const std::string kCardPage = "Assets/Test/CardPage.prefab";

class DetailsFixture : public CourseFixture {
protected:
    void RegisterTemplates() override {
        RegisterCourseCardTemplates();
        CourseDetailsC04::RegisterTemplate();
        CourseResolveC04::RegisterTemplate();
        D01_Form::RegisterTemplate();
        DetailsStandIns::Register();
        RegisterBattleDetailsPopup();
        // The training pages live in the workout areas; the chooser only
        // needs a page there to open.
        for (const auto* page : {&UIFormAssetNames::View_D01_4_1, &UIFormAssetNames::View_D03_1,
                                 &UIFormAssetNames::View_D09_1})
            engine::Templates::Register(*page, [](engine::GameObject& root) {
                root.AddComponent<UIViewForm>()->UIDirection = ::UIDirection::Horizontal;
            });
        H5UIView::RegisterTemplate();
        engine::Templates::Register(kCardPage, [](engine::GameObject& root) {
            theme::SetUpPage(root);
            auto* page = root.AddComponent<CardPage>();
            page->UIDirection = ::UIDirection::Vertical;
            auto* card = engine::Templates::Instantiate(FitnessPrefabName::CourseToShowItem, &root);
            page->card = engine::Weak<CourseToShowItemUI>(card->GetComponent<CourseToShowItemUI>());
        });
    }

    // The slash path of `go` from its root, for UiDriver.
    static std::string PathOf(const engine::GameObject* go) {
        std::string path;
        for (; go; go = go->parent())
            path = path.empty() ? go->name() : go->name() + "/" + path;
        return path;
    }
    template <class T>
    std::string PathIn(T* component, const std::string& below) {
        return PathOf(component->gameObject()) + (below.empty() ? "" : "/" + below);
    }

    // Opens the card page with `courseUuid`'s card and taps the card.
    CourseDetailsC04* OpenFromCard(const std::string& courseUuid) {
        auto record = CardOf(courseUuid);
        if (record.courseUuid.empty()) record.courseUuid = courseUuid;  // unknown at the stand-in
        auto* page = dynamic_cast<CardPage*>(stack->CurrentPanel());
        if (!page) {
            stack->PushAndOpen(kCardPage);
            h.Step();
            page = dynamic_cast<CardPage*>(stack->CurrentPanel());
        }
        EXPECT_NE(page, nullptr);
        if (!page) return nullptr;
        page->card->SetCourseToShowInfo(record);
        h.Step();
        EXPECT_TRUE(ui.Tap(PathIn(page->card.Get(), ButtonJumpUtility::kCourseCardButton)));
        h.Step();
        auto* details = dynamic_cast<CourseDetailsC04*>(stack->CurrentPanel());
        EXPECT_NE(details, nullptr);
        return details;
    }
    // Opens and waits for the details and the recommendations.
    CourseDetailsC04* OpenLoaded(const std::string& courseUuid) {
        auto* details = OpenFromCard(courseUuid);
        if (!details) return nullptr;
        Wait([&] { return details->hasReply(); });
        Settle();
        return details;
    }

    // Scrolls the page's column (1 top, 0 bottom), as a drag would.
    void ScrollPage(CourseDetailsC04* page, float position) {
        page->pageScroll->set_verticalNormalizedPosition(position);
        h.Step();
    }

    std::vector<CourseSectionItem*> Rows(CourseDetailsC04* page) {
        std::vector<CourseSectionItem*> rows;
        auto* container = page->SecitionGroup->gameObject();
        for (size_t i = 0; i < container->childCount(); ++i)
            if (auto* row = container->GetChild(i)->GetComponent<CourseSectionItem>()) rows.push_back(row);
        return rows;
    }
    static int NodeIndex() {
        auto* v = GameEntry::DataNode->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex);
        return v ? v->Value : -1;
    }
    static std::string NodeCourse() {
        auto* v = GameEntry::DataNode->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo);
        return v ? v->Value.courseInfo.uuid : std::string();
    }
    int UsageClicks() {
        auto rows = server->Db()->Query("SELECT COUNT(*) FROM usage_records WHERE kind = 'clickVideo'");
        return rows && !rows->empty() ? static_cast<int>(servers::Database::Int(rows->front()[0])) : -1;
    }
    std::vector<std::string> Opens() const {
        std::vector<std::string> out;
        for (const auto& c : player->calls())
            if (c.rfind("open ", 0) == 0) out.push_back(c);
        return out;
    }
    // The texts of the toasts now on screen.
    static std::vector<std::string> Toasts() {
        std::vector<std::string> out;
        for (auto* popup : engine::GameObject::FindObjectsOfType<engine::UIPopup>())
            for (auto& label : popup->labels)
                if (label) out.push_back(label->text());
        return out;
    }

    engine::UiDriver ui;
};

}  // namespace course_test
