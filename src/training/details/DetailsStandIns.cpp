/*
 * Provides simple titled pages and pop-ups that show where a button of the course pages leads.
 * Page and Popup only register builders; the objects are made when a template is used. An opened
 * page shows the text it was given or, failing that, the names of the current course and video
 * read from the shared data nodes.
 */
#include "training/details/DetailsStandIns.h"

#include "backend/records/CourseRecords.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "framework/DataNodeComponent.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "ui/theme/PageKit.h"

namespace {

std::string CurrentVideoText() {
    auto* node = GameEntry::DataNode.Get();
    auto* info = node ? node->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo) : nullptr;
    auto* index = node ? node->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex) : nullptr;
    // A missing node, a negative index or one past the end gives an empty text. With two videos,
    // index 2 is refused and index 1 is the last accepted.
    if (!info || !index || index->Value < 0 || static_cast<size_t>(index->Value) >= info->Value.videoList.size())
        return {};
    return info->Value.courseInfo.courseName + " / " + info->Value.videoList[static_cast<size_t>(index->Value)].videoName;
}

void Page(const std::string& path, const std::string& title, UIDirection direction) {
    // Title and direction are captured by value, because the builder runs after this call has
    // returned.
    engine::Templates::Register(path, [title, direction](engine::GameObject& root) {
        theme::SetUpPage(root);
        auto* page = root.AddComponent<StandInPage>();
        page->title = title;
        page->UIDirection = direction;
        theme::AddTitleBar(root, title);
        auto* label = theme::AddLabel(root, "Detail", "", theme::TextRole::Body, theme::color::TextSecondary,
                                      engine::TextAnchor::MiddleCenter);
        page->detail = engine::Weak<engine::Text>(label);
    });
}

void Popup(const std::string& name, const std::string& title) {
    engine::PopupTemplate t;
    t.build = [title](engine::GameObject& root, engine::UIPopup& popup) {
        theme::AddPanel(root, "Cover", theme::color::Overlay, 0);
        auto* panel = theme::AddPanel(root, "Panel", theme::color::Surface, theme::radius::Large, {860, 560});
        auto& box = *panel->gameObject();
        auto* heading = theme::AddLabel(box, "Title", title, theme::TextRole::Heading, theme::color::TextPrimary,
                                        engine::TextAnchor::MiddleCenter);
        heading->rectTransform()->SetPlacement({0, 1}, {1, 1}, {0, 120}, {0, -90});
        auto* detail = theme::AddLabel(box, "Detail", "", theme::TextRole::Caption, theme::color::TextSecondary,
                                       engine::TextAnchor::MiddleCenter);
        detail->rectTransform()->SetPlacement({0, 0.5f}, {1, 0.5f}, {-64, 160}, {0, 10});
        // The order counts for code that fills labels by position: the heading is 0 and the detail
        // is 1.
        popup.labels = {engine::Weak<engine::Text>(heading), engine::Weak<engine::Text>(detail)};
        // Not the kit's "Back": that name would also take the page below back.
        auto* close = theme::AddSecondaryButton(box, "ClosePopup", GameEntry::GetLocalText("Close"), {0, -190},
                                                {360, theme::size::ButtonHeight});
        // The handler holds the pop-up weakly, so the button does not keep it alive.
        engine::Weak<engine::UIPopup> self(&popup);
        close->onClick.AddListener([self] {
            if (auto* p = self.Get()) p->Hide();
        });
    };
    engine::PopupKit::Register(name, t);
}

}  // namespace

void StandInPage::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    // Only an exact std::string matches; open data holding a string literal or another type falls
    // through to the current video's text.
    if (const auto* text = std::any_cast<std::string>(&userData)) detailText = *text;
    else detailText = CurrentVideoText();
    if (auto* t = detail.Get()) t->set_text(detailText);
}

// Writes the stored text again and does not read the data nodes, so a change of current video
// while the page was covered does not alter it.
void StandInPage::OnReveal() {
    UIViewForm::OnReveal();
    if (auto* t = detail.Get()) t->set_text(detailText);
}

void DetailsStandIns::Register() {
    Page(UIFormAssetNames::UIView_F02_4_1_ScoreLeaderboard, "UIView_F02_4_1_ScoreLeaderboard", UIDirection::Vertical);
    Popup(BluetoothPopup, "UIPopup_D02_3");
}
