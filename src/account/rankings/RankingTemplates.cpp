/*
 * Builds the two leaderboard pages, their list row and the "Smart" pop-up. BuildLine draws the
 * line used both for list rows and for the user's own strip, and BuildRankingPage assembles title
 * bar, window buttons, list and strip and stores the parts in the page's fields. The registered
 * builders then link the finished page to its window buttons, as each page class has its own field
 * there. Several object names are matched by the page code, so they are part of the contract and
 * not mere labels.
 */
#include "account/rankings/RankingPages.h"

#include "engine/canvas/Image.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "training/course/CourseToShowItemUI.h"
#include "ui/behaviours/Toggles.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;
using namespace theme;

constexpr const char* kRankRow = "F02_RankRow";
// Serves as the height of the row and as the list's item size, which must be equal.
constexpr float kRowHeight = 150;
// Serves as the height of the own strip and as the list's bottom inset, so the list ends where the
// strip begins.
constexpr float kOwnHeight = 220;

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }



// One line: rank or medal, photo, name and total, on `line` (its centre
// line at `midY` from the bottom).
RankingParentData* BuildLine(GameObject& line, float midY) {
    auto* data = line.AddComponent<RankingParentData>();
    // Every line carries the three colours because ChangeRankingBG picks one each time the rank
    // changes; the colour the icon is created with is only a start value.
    data->topOne = engine::Color::FromBytes(255, 196, 64);
    data->topTow = engine::Color::FromBytes(200, 208, 220);
    data->topThree = engine::Color::FromBytes(214, 137, 72);
    data->rankingText = AddPlacedLabel(line, "ranking", "", TextRole::Heading, color::TextPrimary, {0, 0}, {120, 70},
                              {space::PageMargin + 60, midY}, engine::TextAnchor::MiddleCenter);
    data->rankingText->set_horizontalOverflow(engine::HorizontalWrapMode::Overflow);
    auto* medal = AddIcon(line, "rankingBG", "military_tech", 80, data->topOne);
    // Has the same centre as the rank number, since ChangeRankingBG shows either the one or the
    // other in this column.
    medal->rectTransform()->SetPlacement({0, 0}, {0, 0}, {90, 90}, {space::PageMargin + 60, midY});
    medal->raycastTarget = false;
    // Hidden until a rank is set, so a line without data shows no medal.
    medal->gameObject()->SetActive(false);
    data->rankingBG = engine::Weak<engine::Text>(medal);

    auto* photoRect = AddRect(line, "Photo");
    // Counts from the left: page margin, the rank column of 120, a gap, and half the photo's width
    // of 104.
    photoRect->SetPlacement({0, 0}, {0, 0}, {104, 104}, {space::PageMargin + 120 + space::M + 52, midY});
    MakeRounded(*photoRect->gameObject(), color::SurfaceHigh, 52)->raycastTarget = false;
    // Cuts the photo to the shape behind it; a radius of 52 on a square of 104 is a circle.
    photoRect->gameObject()->AddComponent<engine::Mask>();
    AddIcon(*photoRect->gameObject(), "Placeholder", "person", 64, color::TextDisabled)->raycastTarget = false;
    // Added after the placeholder and stretched over the same circle, so a loaded photo covers it.
    auto* picture = AddRect(*photoRect->gameObject(), "headPortrait");
    picture->Stretch();
    auto* photo = picture->gameObject()->AddComponent<WebPicture>();
    photo->raycastTarget = false;
    data->headPortrait = engine::Weak<engine::Image>(photo);

    // The left edge of the name: margin, rank column, gap, photo, gap. BuildRankingPage works out
    // the same sum for its note, and the two must stay equal for note and name to line up.
    const float nameX = space::PageMargin + 120 + space::M + 104 + space::M;
    data->usrName = AddPlacedLabel(line, "usrName", "", TextRole::Body, color::TextPrimary, {0, 0}, {440, 56},
                          {nameX + 220, midY});
    // Anchored to the right edge, so the total stays at the page margin whatever the screen's
    // width; 130 is half its own width.
    data->timeOrScore = AddPlacedLabel(line, "timeOrScore", "", TextRole::Heading, color::Primary, {1, 0}, {260, 60},
                              {-space::PageMargin - 130, midY}, engine::TextAnchor::MiddleRight);
    return data;
}

void BuildRankRow(GameObject& root) {
    root.ReplaceTransform<RectTransform>()->set_sizeDelta({0, kRowHeight});
    auto* divider = AddRect(root, "Divider");
    divider->SetPlacement({0, 0}, {1, 0}, {-2 * space::PageMargin, 2}, {0, 1});
    divider->gameObject()->AddComponent<engine::Image>()->set_color(color::Divider);
    auto* item = root.AddComponent<F02_1OSARankingItem>();
    // The item reaches its labels only through this reference; without it SetData returns and the
    // row stays blank.
    item->data = BuildLine(root, kRowHeight / 2);
}

// The object's name decides what the button does, as F02_1SelectButtonCtrl compares it with
// "AllButton" and "MonthButton". The transparent image makes the whole 420 by 100 area respond to
// touch.
engine::Button* WindowButton(GameObject& parent, const std::string& name, const std::string& label, float x) {
    auto* rect = AddRect(parent, name);
    rect->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {420, 100}, {x, 0});
    rect->gameObject()->AddComponent<engine::Image>()->set_color({1, 1, 1, 0});
    auto* button = rect->gameObject()->AddComponent<engine::Button>();
    AddPlacedLabel(*rect->gameObject(), "Text", label, TextRole::Heading, color::TextPrimary, {0.5f, 0.5f}, {420, 70}, {0, 8},
          engine::TextAnchor::MiddleCenter);
    auto* mark = AddRect(*rect->gameObject(), "Rect");
    mark->SetPlacement({0.5f, 0}, {0.5f, 0}, {96, 8}, {0, 10});
    MakeRounded(*mark->gameObject(), color::Primary, 4)->raycastTarget = false;
    return button;
}

// Page is the concrete page class, returned as such so that the caller can link it to the matching
// field of the window buttons. videoBoard chooses which field of the own row receives the note
// label.
template <class Page>
Page* BuildRankingPage(GameObject& root, const std::string& title, bool videoBoard) {
    SetUpPage(root);
    auto* page = root.AddComponent<Page>();
    page->UIDirection = UIDirection::Vertical;
    auto bar = AddTitleBar(root, title);
    // RankingPageBase::OnButtonClickMessage reacts to a button named "share", so the name must not
    // change on one side alone.
    AddTitleBarAction(bar, "share", "share");

    auto* windows = AddRect(root, "Windows");
    windows->SetPlacement({0, 1}, {1, 1}, {0, 110}, {0, -size::TitleBar - 55});
    // At 230 on either side of the middle and 420 wide, the two buttons stand 40 apart.
    auto* all = WindowButton(*windows->gameObject(), "AllButton", L("All time"), -230);
    auto* month = WindowButton(*windows->gameObject(), "MonthButton", L("Last month"), 230);
    auto* select = windows->gameObject()->AddComponent<F02_1SelectButtonCtrl>();
    select->buttons = {all, month};
    // "AllButton" has to stay first: OnReveal loads the full window and highlights the first
    // button.
    windows->gameObject()->AddComponent<ButtonChangeColor>()->buttons = {all, month};

    // The list between the window buttons and the own row.
    auto* listRect = AddRect(root, "List");
    // The top inset is the title bar, the 110 of the window buttons and a small gap.
    listRect->Stretch(0, kOwnHeight, 0, size::TitleBar + 110 + space::S);
    listRect->gameObject()->AddComponent<engine::RectMask2D>();
    auto* list = listRect->gameObject()->AddComponent<MorvexaOSAListAdapter>();
    list->defaultItemSize = kRowHeight;
    // The inactive pattern for the list's rows. It stays under the root because the list refers to
    // it only weakly; if the template is not found, the reference is empty.
    GameObject* row = engine::Templates::Instantiate(kRankRow, &root);
    if (row) row->SetActive(false);
    list->ItemPrefab = engine::Weak<GameObject>(row);
    // Must name the same type that F02_1OSARankingItem::SetData casts to, or the cast gives null
    // and the rows stay unfilled.
    list->SetRecordType<backend::UserRankListItem>();
    page->oSAListAdapter = engine::Weak<MorvexaOSAListAdapter>(list);
    page->child = engine::Weak<GameObject>(listRect->gameObject());
    page->parent = engine::Weak<GameObject>(&root);

    // The user's own line, on a raised strip at the bottom.
    auto* ownRect = AddRect(root, "MyData");
    ownRect->SetPlacement({0, 0}, {1, 0}, {0, kOwnHeight}, {0, kOwnHeight / 2});
    ownRect->gameObject()->AddComponent<engine::Image>()->set_color(color::Surface);
    auto& own = *ownRect->gameObject();
    // The strip is 220 high, so the line is centred at 134 and the note below at 74. With heights
    // of 56 and 44 the name starts at 106 and the note ends at 96, which leaves 10 between them.
    auto* mine = BuildLine(own, kOwnHeight / 2 + 24);
    // "No ranking" and its translations are words, not a number: smaller,
    // wrapped within the rank column.
    if (auto* rank = mine->rankingText.Get()) {
        rank->set_horizontalOverflow(engine::HorizontalWrapMode::Wrap);
        theme::ApplyStyle(*rank, TextRole::Small);
        rank->rectTransform()->set_sizeDelta({150, 90});
    }
    const float nameX = space::PageMargin + 120 + space::M + 104 + space::M;
    auto* note = AddPlacedLabel(own, "outTop100", "", TextRole::Caption, color::TextSecondary, {0, 0}, {560, 44},
                       {nameX + 280, kOwnHeight / 2 - 36});
    // One label serves either purpose. The field left unset stays an empty reference, which
    // SetText and Show pass over.
    if (videoBoard) {
        mine->bestScoreText = note;
        note->set_text("");
    } else {
        mine->outTop100 = note;
        // Starts hidden because SetMyData shows it only for a rank beyond 100; the video page
        // instead keeps its label visible and empties the text.
        note->gameObject()->SetActive(false);
    }
    auto* info = AddRect(own, "participationButton");
    // Stands to the right of the 560 wide note and is 16 larger than an icon, which gives the
    // finger more room.
    info->SetPlacement({0, 0}, {0, 0}, {size::Icon + 16, size::Icon + 16},
                       {nameX + 560 + space::S + size::Icon / 2, kOwnHeight / 2 - 36});
    info->gameObject()->AddComponent<engine::Image>()->set_color({1, 1, 1, 0});
    // The click is bound in RankingPageBase::OnOpen, which looks for the button through myData.
    mine->participationButton = info->gameObject()->AddComponent<engine::Button>();
    AddIcon(*info->gameObject(), "Icon", "help_outline", 44, color::TextSecondary)->raycastTarget = false;
    page->myData = engine::Weak<RankingParentData>(mine);
    return page;
}

void RegisterSmartPopup() {
    // A second call leaves the pop-up that is already registered in place.
    if (engine::PopupKit::Has("Smart")) return;
    engine::PopupTemplate t;
    t.build = [](GameObject& root, engine::UIPopup& popup) {
        AddPanel(root, "Cover", color::Overlay, 0);
        auto& box = *AddPanel(root, "Panel", color::Surface, radius::Large, {860, 620})->gameObject();
        auto* heading = AddPlacedLabel(box, "Title", L("How the ranking counts"), TextRole::Heading, color::TextPrimary,
                              {0.5f, 1}, {760, 90}, {0, -80}, engine::TextAnchor::MiddleCenter);
        auto* body = AddPlacedLabel(box, "Detail", L("RankingRules"), TextRole::Body, color::TextSecondary, {0.5f, 0.5f},
                           {760, 280}, {0, 20}, engine::TextAnchor::UpperLeft);
        popup.labels = {engine::Weak<engine::Text>(heading), engine::Weak<engine::Text>(body)};
        auto* close = AddPrimaryButton(box, "ClosePopup", L("OK"), {0, -220}, {360, size::ButtonHeight});
        // The listener holds the pop-up weakly, so a press after it has gone does nothing.
        engine::Weak<engine::UIPopup> self(&popup);
        close->onClick.AddListener([self] {
            if (auto* p = self.Get()) p->Hide();
        });
    };
    engine::PopupKit::Register("Smart", t);
}

}  // namespace

// Must run before either page is opened, because the pages look up the row by name while they are
// being built.
void RegisterRankingTemplates() {
    engine::Templates::Register(kRankRow, BuildRankRow);
    engine::Templates::Register(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_1_FitnessTimeRanking),
                                [](GameObject& root) {
                                    auto* page = BuildRankingPage<F02_Ranking>(root, L("Time ranking"), false);
                                    // The generic builder cannot set this field, as it does not
                                    // know which page class it is building, so the link is made
                                    // here. The search includes inactive objects. The field for
                                    // the other page stays empty, and the button listener skips
                                    // it.
                                    auto* select = root.GetComponentInChildren<F02_1SelectButtonCtrl>(true);
                                    if (select) select->f02_Ranking = engine::Weak<F02_Ranking>(page);
                                });
    engine::Templates::Register(UIFormAssetNames::UIView_F02_4_1_ScoreLeaderboard, [](GameObject& root) {
        auto* page = BuildRankingPage<F02_4_1_Ranking>(root, L("Score leaderboard"), true);
        auto* select = root.GetComponentInChildren<F02_1SelectButtonCtrl>(true);
        if (select) select->f02_4_1_Ranking = engine::Weak<F02_4_1_Ranking>(page);
    });
    RegisterSmartPopup();
}
