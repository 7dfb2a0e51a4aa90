/*
 * Builds the battle screens in code: the room page, the tiles and entries for its members, and the
 * countdown and exit pop-ups. RegisterBattlePages hands builder functions to the template registry
 * and the pop-up kit, so no screen is built at registration. A builder creates the object tree
 * first, then adds the components that drive it and gives them weak handles to the texts, images
 * and buttons they work on. Battler tiles, watcher entries and further ranking rows are made
 * later, through factory functions the builder leaves on the grids and the ranking.
 */
#include "battle/pages/BattlePages.h"

#include "battle/pages/BattleTiles.h"
#include "battle/pages/BattleWidgets.h"
#include "battle/pages/DZ03_BattleRoom.h"
#include "battle/pages/MemberLists.h"
#include "battle/pages/RTCRank.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;
using engine::TextAnchor;
using engine::Vec2;
namespace color = theme::color;

// Used both as the grid's cell size and as the tile panel's own size. The parts inside a tile are
// placed for this size, so a change here means checking the offsets in MakeBatPlayerTile.
constexpr Vec2 kTile{400, 300};

// Returns the object's RectTransform, swapping one in when the object still has a plain transform.
// Canvas placement needs it, and calling this again on the same object just returns the one
// already there.
engine::RectTransform* Rect(GameObject& go) {
    auto* r = go.GetComponent<engine::RectTransform>();
    return r ? r : go.ReplaceTransform<engine::RectTransform>();
}

// The RectTransform goes in straight away, so the new object can be placed with anchors and can
// hold laid-out children.
GameObject* Child(GameObject& parent, const std::string& name) {
    auto* go = GameObject::Create(name, &parent);
    go->ReplaceTransform<engine::RectTransform>();
    return go;
}

// A round icon button: a filled circle with a glyph.
engine::Button* IconButton(GameObject& parent, const std::string& name, std::string_view icon, float diameter,
                           engine::Color fill, engine::Text** glyph = nullptr) {
    // A corner radius of half the side turns the square panel into a circle: a diameter of 104
    // gives a radius of 52 and a glyph of about 62. The disc is also the button's target graphic.
    // `glyph` hands back the icon's text for callers that pass the symbol on to a component;
    // others leave it null.
    auto* disc = theme::AddPanel(parent, name, fill, diameter / 2, {diameter, diameter});
    auto* button = disc->gameObject()->AddComponent<engine::Button>();
    button->targetGraphic = engine::Weak<engine::Graphic>(disc);
    auto* text = theme::AddIcon(*disc->gameObject(), "Icon", icon, diameter * 0.6f);
    if (glyph) *glyph = text;
    return button;
}

// Adds a label and places it in one call. On an axis where the two anchors differ, `size` is added
// to the parent's span instead of being a length: anchors 0 to 1 with a width of -48 give the
// parent's width less 48. Where the anchors are equal, `size` is the real length, and `pos` moves
// the centre from the anchor point.
engine::Text* Label(GameObject& parent, const std::string& name, const std::string& text, theme::TextRole role,
                    Vec2 anchorMin, Vec2 anchorMax, Vec2 size, Vec2 pos, TextAnchor anchor = TextAnchor::MiddleLeft,
                    engine::Color colour = color::TextPrimary) {
    auto* label = theme::AddLabel(parent, name, text, role, colour, anchor);
    label->rectTransform()->SetPlacement(anchorMin, anchorMax, size, pos);
    return label;
}

// A titled, rounded area of the page.
GameObject* Section(GameObject& page, const std::string& name, const std::string& title, Vec2 size, Vec2 pos) {
    // The position is that of the panel's centre. The page's areas line up by these numbers:
    // Players at y -40 with height 640 spans -360 to 280, Watchers (130, 300) starts at the same
    // 280, and Rank (-198, 324) ends at the same -360.
    auto* panel = theme::AddPanel(page, name, color::Surface, theme::radius::Large, size);
    panel->rectTransform()->set_anchoredPosition(pos);
    // An empty title gives a panel without a heading, which leaves its full height for content, as
    // for the players' grid. With a title, the heading takes the band from 12 to 84 below the top
    // edge, so content in a titled section has to start lower than that.
    if (!title.empty())
        Label(*panel->gameObject(), "Heading", title, theme::TextRole::Heading, {0, 1}, {1, 1}, {-48, 72}, {0, -48});
    return panel->gameObject();
}

// Lays out one ranking row and connects it to its item. On a row 520 wide, the order runs from 15
// to 125, the icon from 132 to 188, the name from 200 to 390 and the score from 390 to 510. Only
// the name stretches with the row, so a narrower row shortens the name and leaves the other parts
// at their size.
void BuildRankRow(GameObject& row, RTCRankItem& item, float height) {
    auto* order = Label(row, "ScoreOrder", "", theme::TextRole::Body, {0, 0.5f}, {0, 0.5f}, {110, height}, {70, 0},
                        TextAnchor::MiddleLeft, color::Warning);
    // A radius of 28 on a 56 square makes the avatar round; the same half-side rule is used for
    // the icons in tiles and watcher entries.
    auto* icon = theme::AddPanel(row, "Icon", color::SurfaceHigh, 28, {56, 56});
    icon->rectTransform()->SetPlacement({0, 0.5f}, {0, 0.5f}, {56, 56}, {160, 0});
    auto* name = Label(row, "UserName", "", theme::TextRole::Body, {0, 0.5f}, {1, 0.5f}, {-330, height}, {35, 0});
    auto* score = Label(row, "UserScore", "", theme::TextRole::Body, {1, 0.5f}, {1, 0.5f}, {120, height}, {-70, 0},
                        TextAnchor::MiddleRight, color::Primary);
    item.ScoreOrder = engine::Weak<engine::Text>(order);
    item.Icon = engine::Weak<engine::Image>(icon);
    item.UserName = engine::Weak<engine::Text>(name);
    item.UserScore = engine::Weak<engine::Text>(score);
}

// Makes both the fixed top rows and the rows added to the scrolling list, so the two look alike.
// The height is set twice for a reason: a layout group that leaves child heights alone uses the
// row's own size, while one that controls them asks the layout element.
GameObject* MakeRankRow(GameObject& parent, const std::string& name) {
    auto* row = Child(parent, name);
    Rect(*row)->set_sizeDelta({520, 64});
    row->AddComponent<engine::LayoutElement>()->set_preferredHeight(64);
    auto* item = row->AddComponent<RTCRankItem>();
    BuildRankRow(*row, *item, 64);
    return row;
}

// Builds the whole room page under `root`. The page component is added early, because the sections
// below store their handles in its fields as they are made.
void BuildRoomPage(GameObject& root) {
    theme::SetUpPage(root, color::Background);
    auto* page = root.AddComponent<DZ03_BattleRoom>();
    page->UIDirection = ::UIDirection::Horizontal;
    auto bar = theme::AddTitleBar(root, GameEntry::GetLocalText("Battle room"));
    auto* share = theme::AddTitleBarAction(bar, "Share", "share");
    // The share button is driven by a separate component on the same root, which gets a handle to
    // the page it belongs to.
    auto* shell = root.AddComponent<DZ03_ShellRoom>();
    shell->battleRoom = engine::Weak<DZ03_BattleRoom>(page);
    shell->shellButton = engine::Weak<engine::Button>(share);

    // The strip under the title bar: room code, countdown, rate.
    auto* info = Child(root, "Info");
    // The strip is 96 high with its centre 56 below the title bar, which leaves a gap of 8 between
    // them. Its width is the page's less 48 on each side.
    Rect(*info)->SetPlacement({0, 1}, {1, 1}, {-96, 96}, {0, -theme::size::TitleBar - 56});
    Label(*info, "RoomCodeLabel", GameEntry::GetLocalText("Room code"), theme::TextRole::Caption, {0, 0}, {0, 1},
          {200, 0}, {100, 0}, TextAnchor::MiddleLeft, color::TextSecondary);
    page->RoomCode = engine::Weak<engine::Text>(Label(*info, "RoomCode", "", theme::TextRole::Heading, {0, 0}, {0, 1},
                                                      {300, 0}, {360, 0}));
    // Starts with the owner's full countdown, formatted by the page's own function, so the label
    // has a proper time in it before the first update.
    page->CountDownTime = engine::Weak<engine::Text>(
        Label(*info, "CountDownTime", DZ03_BattleRoom::FormatCountDown(DZ03_BattleRoom::kOwnerCountDownSeconds),
              theme::TextRole::Display, {0.5f, 0}, {0.5f, 1}, {360, 0}, {-180, 0}, TextAnchor::MiddleCenter,
              color::Warning));
    auto* speed = Label(*info, "NetSpeed", "", theme::TextRole::Caption, {1, 0}, {1, 1}, {260, 0}, {-130, 0},
                        TextAnchor::MiddleRight, color::TextSecondary);
    info->AddComponent<UpdateNetSpeed>()->netSpeed = engine::Weak<engine::Text>(speed);

    // The battlers' tiles.
    auto* players = Section(root, "Players", "", {1272, 640}, {-276, -40});
    auto* grid = Child(*players, "Content");
    Rect(*grid)->SetPlacement({0, 0}, {1, 1}, {-48, -48}, {0, 0});
    auto* layout = grid->AddComponent<engine::GridLayoutGroup>();
    layout->set_cellSize(kTile);
    layout->set_spacing({16, 16});
    // A fixed count of three columns makes further tiles wrap into new rows, whatever the width of
    // the panel.
    layout->set_constraint(engine::GridLayoutGroup::Constraint::FixedColumnCount);
    layout->set_constraintCount(3);
    auto* rtcGrid = grid->AddComponent<RTC::RTCBasicGridAdapter>();
    rtcGrid->content = engine::Weak<GameObject>(grid);
    // The adapter calls this to get a new tile under its content object. The member list reaches
    // the tiles only through the adapter, so the chain is page, RTCMemberList, adapter, tile.
    rtcGrid->makeSlot = [](GameObject& content) { return MakeBatPlayerTile(content); };
    auto* rtcList = players->AddComponent<RTCMemberList>();
    rtcList->grid = engine::Weak<RTC::RTCBasicGridAdapter>(rtcGrid);
    page->rtcMemberList = engine::Weak<RTCMemberList>(rtcList);

    // The watchers.
    auto* watchers = Section(root, "Watchers", GameEntry::GetLocalText("Watchers"), {520, 300}, {652, 130});
    auto* list = Child(*watchers, "Content");
    // The list starts 96 below the panel's top, clear of the heading that ends at 84, and stops 24
    // above its bottom. In numbers: 300 less 120 gives a height of 180, and the shift of -36
    // splits the remaining 120 into 96 and 24.
    Rect(*list)->SetPlacement({0, 0}, {1, 1}, {-48, -120}, {0, -36});
    auto* column = list->AddComponent<engine::VerticalLayoutGroup>();
    column->set_spacing(8);
    // With height control and forced expansion off, entries keep their own height of 60 and stack
    // with gaps of 8. Otherwise a short list would be spread over the whole area.
    column->set_childControlHeight(false);
    column->set_childForceExpandHeight(false);
    auto* rtmGrid = list->AddComponent<RTM::RTMBasicGridAdapter>();
    rtmGrid->content = engine::Weak<GameObject>(list);
    rtmGrid->makeSlot = [](GameObject& content) { return MakeWatcherEntry(content); };
    auto* rtmList = watchers->AddComponent<RTMMemberList>();
    rtmList->grid = engine::Weak<RTM::RTMBasicGridAdapter>(rtmGrid);
    page->rtmMemberList = engine::Weak<RTMMemberList>(rtmList);

    // The ranking of the last battle.
    auto* rankArea = Section(root, "Rank", GameEntry::GetLocalText("Ranking"), {520, 324}, {652, -198});
    auto* rank = rankArea->AddComponent<RTCRank>();
    auto* has = Child(*rankArea, "HasData");
    // HasData and the NoData label take the same band under the heading, so they are alternatives:
    // showing both would put the message over the rows.
    Rect(*has)->SetPlacement({0, 0}, {1, 1}, {-32, -112}, {0, -40});
    auto* top = Child(*has, "Top");
    Rect(*top)->SetPlacement({0, 1}, {1, 1}, {0, 204}, {0, -102});
    auto* topColumn = top->AddComponent<engine::VerticalLayoutGroup>();
    topColumn->set_childControlHeight(false);
    topColumn->set_childForceExpandHeight(false);
    // Pointers to the ranking's three fields let the loop fill them by index: i = 0 builds "Rank1"
    // and stores it in rank1, and so on. MakeRankRow adds the RTCRankItem itself, so the lookup
    // finds it.
    engine::Weak<RTCRankItem>* rows[3] = {&rank->rank1, &rank->rank2, &rank->rank3};
    for (int i = 0; i < 3; ++i)
        *rows[i] = engine::Weak<RTCRankItem>(MakeRankRow(*top, "Rank" + std::to_string(i + 1))->GetComponent<RTCRankItem>());
    auto scroll = theme::AddScrollColumn(*has, "RandkList", 204, 0);
    rank->RandkList = engine::Weak<GameObject>(scroll.content);
    // Despite the field's name this is a function, not a ready object: each call builds a fresh
    // row under the content it is given.
    rank->rankItemPrefab = [](GameObject& content) { return MakeRankRow(content, "RankItem"); };
    rank->HasData = engine::Weak<GameObject>(has);
    auto* none = Label(*rankArea, "NoData", GameEntry::GetLocalText("No results yet"), theme::TextRole::Body, {0, 0},
                       {1, 1}, {-48, -112}, {0, -40}, TextAnchor::MiddleCenter, color::TextSecondary);
    rank->NoData = engine::Weak<GameObject>(none->gameObject());
    page->RoomRank = engine::Weak<RTCRank>(rank);

    // The actions along the bottom.
    auto* actions = Child(root, "Actions");
    // The strip is 150 high and centred 90 above the bottom edge, so it covers 15 to 165. The
    // buttons are placed from its centre: the two round ones at 480 and 620, each 104 wide, leave
    // 36 between them.
    Rect(*actions)->SetPlacement({0, 0}, {1, 0}, {-96, 150}, {0, 90});
    auto* start = theme::AddPrimaryButton(*actions, "StartBattle", GameEntry::GetLocalText("Start battle"), {0, 0},
                                          {480, theme::size::ButtonHeight});
    (void)start;
    auto* save = theme::AddSecondaryButton(*actions, "SaveReplayVideo", GameEntry::GetLocalText("Save replays"),
                                           {-560, 0}, {420, theme::size::ButtonHeight});
    page->SaveReplayVideoButton = engine::Weak<engine::Button>(save);
    engine::Text* micGlyph = nullptr;
    auto* mic = IconButton(*actions, "Micro", "mic", 104, color::SurfaceHigh, &micGlyph);
    Rect(*mic->gameObject())->set_anchoredPosition({480, 0});
    auto* micState = mic->gameObject()->AddComponent<MicroState>();
    micState->microBtn = engine::Weak<engine::Button>(mic);
    // The glyph is a text object, so the state component can change the symbol by changing its
    // text.
    micState->Img = engine::Weak<engine::Text>(micGlyph);
    engine::Text* allGlyph = nullptr;
    auto* all = IconButton(*actions, "MuteAllRemoteUser", "mic", 104, color::Primary, &allGlyph);
    Rect(*all->gameObject())->set_anchoredPosition({620, 0});
    auto* allState = all->gameObject()->AddComponent<RoomOwnerMicroState>();
    allState->microBtn = engine::Weak<engine::Button>(all);
    allState->Img = engine::Weak<engine::Text>(allGlyph);
    page->MuteAllRemoteUserBtn = engine::Weak<GameObject>(all->gameObject());
    // Hidden only after its components are attached and their handles set. It stays hidden until
    // the object is activated through the handle the page holds.
    all->gameObject()->SetActive(false);
}

// The countdown text is reachable in two ways: as the component's CountDownTime and as the
// pop-up's label 0. Both write to the same object, so the later write is the one seen.
void RegisterCountDownPopup() {
    engine::PopupTemplate t;
    t.build = [](GameObject& root, engine::UIPopup& popup) {
        theme::AddPanel(root, "Cover", color::Overlay, 0);
        auto* disc = theme::AddPanel(root, "Panel", color::Surface, 180, {360, 360});
        auto* text = theme::AddLabel(*disc->gameObject(), "CountDownTime", "", theme::TextRole::Display, color::Warning,
                                     TextAnchor::MiddleCenter);
        text->set_fontSize(160);
        auto* count = root.AddComponent<StartOnlineBattleCountDown>();
        count->CountDownTime = engine::Weak<engine::Text>(text);
        popup.labels = {engine::Weak<engine::Text>(text)};
    };
    engine::PopupKit::Register(DZ03_BattleRoom::CountDownPopup, t);
}

// The question and both button texts are built empty and are reached through the pop-up's label
// list. The order of that list is therefore part of the contract with whoever opens the pop-up.
void RegisterExitPopup() {
    engine::PopupTemplate t;
    t.build = [](GameObject& root, engine::UIPopup& popup) {
        theme::AddPanel(root, "Cover", color::Overlay, 0);
        auto* panel = theme::AddPanel(root, "Panel", color::Surface, theme::radius::Large, {900, 460});
        auto& box = *panel->gameObject();
        auto* question = theme::AddLabel(box, "Question", "", theme::TextRole::Heading, color::TextPrimary,
                                         TextAnchor::MiddleCenter);
        question->rectTransform()->SetPlacement({0, 1}, {1, 1}, {-96, 200}, {0, -150});
        // Button 0 quits, button 1 stays; their labels are labels 1 and 2.
        auto* quit = theme::AddSecondaryButton(box, "Button0", "", {-200, -130}, {340, theme::size::ButtonHeight});
        auto* stay = theme::AddPrimaryButton(box, "Button1", "", {200, -130}, {340, theme::size::ButtonHeight});
        // Depends on the theme's buttons keeping their caption in a child called "Text"; the
        // result of the lookup is used directly, so renaming that child breaks this pop-up.
        auto label = [](engine::Button* b) {
            return engine::Weak<engine::Text>(b->gameObject()->FindChild("Text")->GetComponent<engine::Text>());
        };
        popup.labels = {engine::Weak<engine::Text>(question), label(quit), label(stay)};
    };
    engine::PopupKit::Register(DZ03_BattleRoom::ExitPopup, t);
}

}  // namespace

// The picture is inset by 6 on every side, and the strip keeps to the same inset, so a rim of the
// tile's background shows around both. Handles are set on the item here; which user the tile shows
// is decided later by BatPlayerItem::SetUserID.
GameObject* MakeBatPlayerTile(GameObject& parent) {
    auto* tile = theme::AddPanel(parent, "BatPlayerItem", color::SurfaceHigh, theme::radius::Medium, kTile)->gameObject();
    auto* item = tile->AddComponent<BatPlayerItem>();
    auto* video = Child(*tile, "Video");
    Rect(*video)->SetPlacement({0, 0}, {1, 1}, {-12, -12}, {0, 0});
    item->rawImage = engine::Weak<engine::RawImage>(video->AddComponent<engine::RawImage>());
    // Sits on the picture's own object, because that is where BatPlayerItem::SetUserID looks for
    // it before adding one.
    video->AddComponent<ShowLocalUser>()->rawImage = item->rawImage;

    auto* strip = theme::AddPanel(*tile, "Strip", engine::Color(0, 0, 0, 0.55f), 0);
    strip->rectTransform()->SetPlacement({0, 0}, {1, 0}, {-12, 72}, {0, 42});
    auto* icon = theme::AddPanel(*strip->gameObject(), "Icon", color::Surface, 24, {48, 48});
    icon->rectTransform()->SetPlacement({0, 0.5f}, {0, 0.5f}, {48, 48}, {36, 0});
    item->icon = engine::Weak<engine::Image>(icon);
    // On the strip's width of 388 the name runs from 72 to 310, between the icon that ends at 60
    // and the microphone that starts at 320.
    item->userName = engine::Weak<engine::Text>(Label(*strip->gameObject(), "UserName", "", theme::TextRole::Caption,
                                                      {0, 0}, {1, 1}, {-150, 0}, {-3, 0}));
    engine::Text* glyph = nullptr;
    auto* mute = IconButton(*strip->gameObject(), "MuteUser", "mic_off", 56, engine::Color(0, 0, 0, 0), &glyph);
    Rect(*mute->gameObject())->SetPlacement({1, 0.5f}, {1, 0.5f}, {56, 56}, {-40, 0});
    // Only the glyph is handed over. The "mic_off" it starts with is temporary, since
    // BatPlayerItem::Update sets symbol and colour each frame.
    item->MicroUI = engine::Weak<engine::Text>(glyph);

    auto* score = Label(*tile, "ScoreText", "", theme::TextRole::Heading, {1, 1}, {1, 1}, {160, 64}, {-90, -42},
                        TextAnchor::MiddleRight, color::Warning);
    item->ScoreText = engine::Weak<engine::Text>(score);
    auto* badge = theme::AddPanel(*tile, "RoomOwnerFlag", color::Warning, 24, {48, 48});
    badge->rectTransform()->SetPlacement({0, 1}, {0, 1}, {48, 48}, {36, -36});
    theme::AddIcon(*badge->gameObject(), "Icon", "star", 36, color::Background);
    item->RoomOwnerFlag = engine::Weak<GameObject>(badge->gameObject());
    // Off until BatPlayerItem::Refresh finds that this user owns the room.
    badge->gameObject()->SetActive(false);
    return tile;
}

GameObject* MakeWatcherEntry(GameObject& parent) {
    auto* row = Child(parent, "WatcherItem");
    // The width of 472 is the watchers' panel of 520 less the margins of 24 on both sides.
    Rect(*row)->set_sizeDelta({472, 60});
    auto* item = row->AddComponent<WatcherItem>();
    auto* icon = theme::AddPanel(*row, "Icon", color::SurfaceHigh, 24, {48, 48});
    icon->rectTransform()->SetPlacement({0, 0.5f}, {0, 0.5f}, {48, 48}, {24, 0});
    item->icon = engine::Weak<engine::Image>(icon);
    item->userName = engine::Weak<engine::Text>(
        Label(*row, "UserName", "", theme::TextRole::Body, {0, 0}, {1, 1}, {-80, 0}, {40, 0}));
    return row;
}

// Has to run before the room page or either pop-up is asked for by name.
void RegisterBattlePages() {
    engine::Templates::Register(UIFormAssetNames::UIView_DZ03_BattleRoom, BuildRoomPage);
    RegisterCountDownPopup();
    RegisterExitPopup();
}
