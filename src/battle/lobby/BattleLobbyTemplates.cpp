#include <memory>
#include <string>

#include "battle/lobby/BattleLobbyPages.h"
#include "battle/room/DZ04PageData.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "training/course/CourseToShowItemUI.h"
#include "ui/lists/FixedLists.h"
#include "ui/theme/PageKit.h"

namespace {

using namespace theme;
using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;

// The new rect has no useful placement yet, so every caller goes on to stretch, place or size it.
RectTransform* Child(GameObject& parent, const std::string& name) {
    return engine::EnsureRectTransform(GameObject::Create(name, &parent));
}

// Texts here lie on top of buttons and cards; with raycastTarget off they don't take a press meant
// for what is below. The same pointer comes back so that the call can be nested in a Weak.
engine::Text* Place(engine::Text* text, Vec2 anchorMin, Vec2 anchorMax, Vec2 size, Vec2 pos) {
    text->rectTransform()->SetPlacement(anchorMin, anchorMax, size, pos);
    text->raycastTarget = false;
    return text;
}

// A paged list filling `parent` between `top` and `bottom`, rows of
// `rowHeight` made from the inactive child "Row".
MorvexaOSAListAdapter* AddPagedList(GameObject& parent, const std::string& name, float top, float bottom,
                                    float rowHeight, GameObject*& row) {
    auto* rect = Child(parent, name);
    // Both values are distances inward from the parent's edges. Stretch takes left, bottom, right,
    // top, so `bottom` goes before `top` here.
    rect->Stretch(0, bottom, 0, top);
    // Alpha 0 draws nothing but still gives the list area a graphic of its own, also in the gaps
    // between rows.
    rect->gameObject()->AddComponent<engine::Image>()->set_color(engine::Color(1, 1, 1, 0));
    rect->gameObject()->AddComponent<engine::RectMask2D>();
    auto* list = rect->gameObject()->AddComponent<MorvexaOSAListAdapter>();
    list->defaultItemSize = rowHeight;
    list->spacing = space::S;
    list->paddingStart = space::S;
    auto* rowRect = Child(*rect->gameObject(), "Row");
    // The same height as defaultItemSize above; the list lays rows out by that figure, so the two
    // have to stay equal.
    rowRect->set_sizeDelta({0, rowHeight});
    // The list refers to this very object, so whatever the caller adds to `row` after the call is
    // still part of the prefab.
    row = rowRect->gameObject();
    // Keeps the model row itself from showing up in the list.
    row->SetActive(false);
    list->ItemPrefab = engine::Weak<GameObject>(row);
    return list;
}

// The row's whole surface as its button, named "btn".
engine::Button* RowButton(GameObject& row, const std::string& name = "btn") {
    auto* rect = Child(row, name);
    // The row spans the list's full width; the page margin is made here, inside the row, to the
    // left and right of the button.
    rect->Stretch(space::PageMargin, 0, space::PageMargin, 0);
    auto* look = MakeRounded(*rect->gameObject(), color::Surface, radius::Large);
    auto* button = rect->gameObject()->AddComponent<engine::Button>();
    button->targetGraphic = look;
    return button;
}

void BuildLobby(GameObject& root) {
    SetUpPage(root);
    auto* page = root.AddComponent<DZ05_OnllineBattleMainPage>();
    page->UIDirection = UIDirection::Vertical;
    auto bar = AddTitleBar(root, GameEntry::GetLocalText("Online battle"), false);
    AddTitleBarAction(bar, "refreshBtn", "refresh");

    // Which rooms: waiting or started.
    auto tabs = AddTabBar(root);
    // The tab bar kit is reused as a filter: it is renamed and anchored to the top edge. Its
    // centre lies 70, half of its height of 140, below the title bar.
    tabs.root->set_name("Filter");
    tabs.root->GetComponent<RectTransform>()->SetPlacement({0, 1}, {1, 1}, {0, 140}, {0, -size::TitleBar - 70});
    page->wating = engine::Weak<engine::Toggle>(
        AddTabItem(tabs, "wating", GameEntry::GetLocalText("DZ05_Wating"), "hourglass_empty").toggle);
    page->starting = engine::Weak<engine::Toggle>(
        AddTabItem(tabs, "starting", GameEntry::GetLocalText("DZ05_Started"), "play_circle_outline").toggle);

    // One button with a margin of M above and below. It sets both where the list ends and where
    // the two buttons sit, so they can't overlap.
    const float buttonsHeight = size::ButtonHeight + 2 * space::M;
    GameObject* row = nullptr;
    // The 140 added to the title bar is the filter's height; change both together.
    auto* list = AddPagedList(root, "RoomList", size::TitleBar + 140, size::TabBar + buttonsHeight, 300, row);
    page->oSAListAdapter = engine::Weak<MorvexaOSAListAdapter>(list);

    auto* item = row->AddComponent<DZ05_MessageTypePrefab>();
    auto* btn = RowButton(*row);
    item->btn = engine::Weak<engine::Button>(btn);
    // All content hangs under the button's object, which makes the whole card one press target.
    auto& card = *btn->gameObject();
    auto* coverBox = Child(card, "Cover");
    // Positions refer to the centre, so M + 120 puts the left edge of the 240 square M from the
    // card's edge. In a row 300 high that leaves 30 above and below.
    coverBox->SetPlacement({0, 0.5f}, {0, 0.5f}, {240, 240}, {space::M + 120, 0});
    MakeRounded(*coverBox->gameObject(), color::SurfaceHigh, radius::Medium)->raycastTarget = false;
    auto* coverRect = Child(*coverBox->gameObject(), "bgImage");
    coverRect->Stretch();
    auto* cover = coverRect->gameObject()->AddComponent<WebPicture>();
    cover->raycastTarget = false;
    item->bgImage = engine::Weak<engine::Image>(cover);
    // Where the texts begin: margin, cover, margin.
    const float left = space::M + 240 + space::M;
    auto text = [&](const char* name, TextRole role, engine::Color colour, float y) {
        // The label runs from `left` to M + 200 before the right edge, which keeps it clear of the
        // 180 wide badge. With an M of 20, `left` is 280 and the right inset 220, so the size is
        // -500 and the offset 30. On a card 1000 wide that is 500 wide around 530, from 280 to
        // 780.
        auto* t = Place(AddLabel(card, name, "", role, colour), {0, 1}, {1, 1}, {-left - space::M - 200, 56},
                        {(left - space::M - 200) / 2, y});
        return engine::Weak<engine::Text>(t);
    };
    item->nameText = text("nameText", TextRole::Heading, color::TextPrimary, -56);
    item->coachText = text("coachText", TextRole::Body, color::TextSecondary, -116);
    item->videoText = text("videoText", TextRole::Body, color::TextSecondary, -172);
    // The status badge, top right.
    auto* badge = Child(card, "Status");
    // Half the badge's size plus M, so its edges keep a distance of M from the card's top right
    // corner.
    badge->SetPlacement({1, 1}, {1, 1}, {180, 64}, {-space::M - 90, -space::M - 32});
    auto* badgeLook = MakeRounded(*badge->gameObject(), DZ05_MessageTypePrefab::WaitingColour(), radius::Small);
    badgeLook->raycastTarget = false;
    item->statusImage = engine::Weak<engine::Image>(badgeLook);
    item->statusText = engine::Weak<engine::Text>(Place(
        AddLabel(*badge->gameObject(), "statusText", "", TextRole::Caption, color::OnPrimary,
                 engine::TextAnchor::MiddleCenter),
        {0, 0}, {1, 1}, {}, {}));
    // The members' avatars along the bottom.
    auto* icons = Child(card, "iconOSA");
    const float avatar = 72;
    // The same sum as for the texts but without the 200, since the badge is at the top and the
    // strip can use the full width to M before the edge.
    icons->SetPlacement({0, 0}, {1, 0}, {-left - space::M, avatar}, {(left - space::M) / 2, space::M + avatar / 2});
    icons->gameObject()->AddComponent<engine::RectMask2D>();
    auto* osa = icons->gameObject()->AddComponent<MorvexaOSA>();
    osa->orientation = engine::RecyclingList::Orientation::Horizontal;
    osa->defaultItemSize = avatar;
    osa->spacing = 8;
    auto* avatarRect = Child(*icons->gameObject(), "Avatar");
    avatarRect->set_sizeDelta({avatar, avatar});
    auto* mask = Child(*avatarRect->gameObject(), "mask");
    mask->Stretch();
    // A radius of half the side makes a disc. The picture inside is inset by 6, so 60 of the 72
    // are picture and the rest shows as a ring.
    MakeRounded(*mask->gameObject(), color::SurfaceHigh, avatar / 2)->raycastTarget = false;
    auto* icon = Child(*mask->gameObject(), "icon");
    icon->Stretch(6, 6, 6, 6);
    icon->gameObject()->AddComponent<WebPicture>()->raycastTarget = false;
    avatarRect->gameObject()->SetActive(false);
    osa->ItemPrefab = engine::Weak<GameObject>(avatarRect->gameObject());
    item->iconOSA = engine::Weak<MorvexaOSA>(osa);

    // Create and find, above the tab bar.
    const float y = -960 + size::TabBar + buttonsHeight / 2;
    // Widths of 460 at -250 and 250 leave a gap of 40. Unlike the toggles, the buttons are not
    // stored on the page, so a rename could break a lookup by name.
    AddPrimaryButton(root, "createRoom", GameEntry::GetLocalText("Create room"), {-250, y}, {460, size::ButtonHeight});
    AddSecondaryButton(root, "findRoom", GameEntry::GetLocalText("Find room"), {250, y}, {460, size::ButtonHeight});
}

void BuildCreateRoom(GameObject& root) {
    SetUpPage(root);
    auto* page = root.AddComponent<DZ06_CreateRoom>();
    page->UIDirection = UIDirection::Vertical;
    AddTitleBar(root, GameEntry::GetLocalText("Choose a course"));
    GameObject* row = nullptr;
    // No tab bar on this page, so the list runs down to the bottom edge.
    auto* list = AddPagedList(root, "CourseList", size::TitleBar, 0, 180, row);
    page->osa = engine::Weak<MorvexaOSAListAdapter>(list);
    auto* item = row->AddComponent<DZ06_Prefab>();
    auto* btn = RowButton(*row);
    item->btn = engine::Weak<engine::Button>(btn);
    auto& card = *btn->gameObject();
    // Size and offset together leave L on the left and L + 60 on the right, where the chevron
    // goes. Title and coach sit just above and below the middle line.
    item->titleText = engine::Weak<engine::Text>(Place(AddLabel(card, "titleText", "", TextRole::Heading),
                                                       {0, 0.5f}, {1, 0.5f}, {-2 * space::L - 60, 60}, {-30, 30}));
    item->coach = engine::Weak<engine::Text>(
        Place(AddLabel(card, "coach", "", TextRole::Body, color::TextSecondary), {0, 0.5f}, {1, 0.5f},
              {-2 * space::L - 60, 50}, {-30, -34}));
    AddIcon(card, "Chevron", "chevron_right", size::Icon, color::TextSecondary)
        ->rectTransform()
        ->SetPlacement({1, 0.5f}, {1, 0.5f}, {size::Icon, size::Icon}, {-space::L - 20, 0});
    // A child of the row and not of the card, so it is no part of the button. It starts hidden.
    auto* subs = Child(*row, "subsParent");
    subs->Stretch();
    subs->gameObject()->SetActive(false);
    item->subsParent = engine::Weak<GameObject>(subs->gameObject());
}

void BuildVideoSelect(GameObject& root) {
    SetUpPage(root);
    auto* page = root.AddComponent<DZ06_1Select>();
    page->UIDirection = UIDirection::Vertical;
    auto bar = AddTitleBar(root, "");
    page->title = engine::Weak<engine::Text>(bar.title);
    auto column = AddScrollColumn(root, "Videos", size::TitleBar, 0);
    page->subParent = engine::Weak<GameObject>(column.content);
    // Makes one row per call and returns its component. `index` counts from 0 and the names from
    // 1, so index 0 becomes "Video1". It captures nothing, so it can be called long after the
    // builder has returned.
    page->sub = [](GameObject& parent, int index) {
        auto row = AddListRow(parent, "Video" + std::to_string(index + 1), "", "", "play_circle_outline");
        auto* sub = row.root->AddComponent<DZ06_Sub>();
        sub->subTitle = engine::Weak<engine::Text>(row.title);
        sub->subTime = engine::Weak<engine::Text>(row.detail);
        sub->uiButton = engine::Weak<engine::Button>(row.button);
        return sub;
    };
}

void BuildFindRoom(GameObject& root) {
    SetUpPage(root);
    auto* page = root.AddComponent<DZ07_InRpom>();
    page->UIDirection = UIDirection::Vertical;
    AddTitleBar(root, GameEntry::GetLocalText("Find room"));
    auto hint = AddLabel(root, "Hint", GameEntry::GetLocalText("Enter the room's four-digit code"), TextRole::Body,
                         color::TextSecondary, engine::TextAnchor::MiddleCenter);
    hint->rectTransform()->SetPlacement({0, 1}, {1, 1}, {-2 * space::PageMargin, 80},
                                        {0, -size::TitleBar - space::XL - 40});
    // Starts M below the hint, which is 80 high and begins XL under the title bar; a change to the
    // hint's size or place has to be repeated here.
    auto input = AddInputRow(root, "RoomCode", GameEntry::GetLocalText("Room code"), "meeting_room",
                             size::TitleBar + space::XL + 80 + space::M);
    input.field->set_contentType(engine::InputField::ContentType::IntegerNumber);
    page->RoomCode = engine::Weak<engine::InputField>(input.field);
    // 400 above the centre, which is 560 below the top edge when half the height is 960.
    AddPrimaryButton(root, "FindRoom", GameEntry::GetLocalText("Find room"), {0, 960 - 560});
}

// Until the battle pages are built: a titled page naming the room.
class RoomStandInPage : public UIViewForm {
public:
    engine::Weak<engine::Text> detail;
    void OnOpen(const std::any& userData) override {
        UIViewForm::OnOpen(userData);
        // The pointer form of any_cast gives null for another type instead of throwing. The shared
        // pointer inside may be empty too, so both are checked before use; otherwise the text
        // stays blank.
        const auto* data = std::any_cast<DZ04PageDataPtr>(&userData);
        if (auto* t = detail.Get(); t && data && *data)
            t->set_text((*data)->roomData.name + " · " + (*data)->roomData.code);
    }
};

void RoomStandIn(const std::string& asset, const std::string& title) {
    // A page registered earlier under this name wins, so the real page has to be registered before
    // this call.
    if (engine::Templates::Has(asset)) return;
    // `title` is captured by value because the builder runs after this function has returned.
    engine::Templates::Register(asset, [title](GameObject& root) {
        SetUpPage(root);
        auto* page = root.AddComponent<RoomStandInPage>();
        page->UIDirection = UIDirection::Horizontal;
        AddTitleBar(root, title);
        page->detail = engine::Weak<engine::Text>(AddLabel(root, "Detail", "", TextRole::Body, color::TextSecondary,
                                                           engine::TextAnchor::MiddleCenter));
    });
}

}  // namespace

void RegisterBattleLobbyTemplates() {
    // The popup goes to the popup kit, not to Templates like the pages below.
    RegisterBattleDetailsPopup();
    engine::Templates::Register(UIFormAssetNames::UIView_DZ05_OnllineBattleMainPage, BuildLobby);
    engine::Templates::Register(UIFormAssetNames::UIView_DZ06_CreateRoom, BuildCreateRoom);
    engine::Templates::Register(UIFormAssetNames::UIView_DZ06_1_Select, BuildVideoSelect);
    engine::Templates::Register(UIFormAssetNames::UIView_DZ07_InRpom, BuildFindRoom);
    // These titles are the plain asset names and don't pass through GetLocalText.
    RoomStandIn(UIFormAssetNames::UIView_DZ03_BattleRoom, "UIView_DZ03_BattleRoom");
    RoomStandIn(UIFormAssetNames::UIView_DZ04_Battling, "UIView_DZ04_Battling");
}
