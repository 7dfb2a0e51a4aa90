/*
 * Runs the hub's pages, from the games list over the detail pages to the host pages that load a
 * game scene. A click pushes the next page with a payload in std::any, a CourseToShowInfo for the
 * wall game or a GameInfo for a scene game, and the receiving OnOpen must cast to exactly that
 * type. The wall game's path also fills the static GameBPM fields shared by these pages. Each host
 * page keeps a static weak handle to itself, through which code outside the page stack reaches it.
 */
#include "games/hub/HubPages.h"

#include <cstdlib>

#include "engine/canvas/Input.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "framework/DataNodeComponent.h"
#include "framework/Variable.h"
#include "services/analytics/GameBPM.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "training/course/CourseToShowItemUI.h"
#include "training/details/CourseDetailsC04.h"

namespace {
void SetMainCameraDepth(float depth) {
    if (auto* camera = engine::Camera::main()) camera->depth = depth;
}
}  // namespace

// ---- Games page ----

void G01_GamesPage::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    // Uses parent, sp and testCreate, which the page's builder must have filled before OnInit.
    TestCreate();
    // Beneath the tab bar and whatever else shares the group's canvas.
    gameObject()->SetAsFirstSibling();
}

// Appends without clearing, so each further call adds the whole set of cards again.
void G01_GamesPage::TestCreate() {
    for (const auto& record : testCreate) CreateCourseToShowInfo(record, true);
    backend::CourseToShowInfo soon;
    soon.courseName = GameEntry::GetLocalText("G01.Stay tuned");
    soon.courseUuid = "12edf14";
    CreateCourseToShowInfo(soon, false);
}

void G01_GamesPage::CreateCourseToShowInfo(const backend::CourseToShowInfo& record, bool interactable) {
    auto* go = engine::Templates::Instantiate(courseToShowItem, parent.Get());
    auto* card = go ? go->GetComponent<CourseToShowItemUI>() : nullptr;
    if (!card) return;
    // The number is the list's size before this card joins it: the first card is
    // CourseToShowItem0, the next CourseToShowItem1.
    go->set_name(courseToShowItem + std::to_string(courseToShowItems.size()));
    // The card's own cover request answers at once for an empty address,
    // before the game picture goes in; a downloaded cover would replace it.
    card->SetCourseToShowInfo(record);
    if (auto* image = card->_courseImage.Get()) image->set_sprite(sp);
    if (auto* heart = card->_collect.Get()) heart->gameObject()->SetActive(false);
    auto* button = go->GetComponentInChildren<engine::Button>(true);
    // The jump component below goes on the "Stay tuned" card too; its disabled button is what
    // keeps that card from opening a page.
    if (button) button->set_interactable(interactable);
    auto* jump = go->AddComponent<G01_ButtonJumpPage>();
    engine::Weak<G01_GamesPage> self(this);
    // Setting the action after AddComponent is in time, because the click listener made in Awake
    // reads it only when clicked. The weak handle turns a click into nothing once the page is
    // gone.
    jump->action = [self](const backend::CourseToShowInfo& info) {
        if (auto* page = self.Get()) page->JumpNextPage(info);
    };
    courseToShowItems.emplace_back(card);
}

// Fills the analytics fields and reports the click before pushing, since the detail page's OnOpen
// overwrites gameId, gameTime and gameDiffculty with its own values.
void G01_GamesPage::JumpNextPage(const backend::CourseToShowInfo& record) {
    GameBPM::entranceFirst = "0";
    GameBPM::entranceSecond = "0";
    GameBPM::gameName = record.courseName;
    GameBPM::gameId = "1";
    GameBPM::gameTime = 0;
    GameBPM::gameDiffculty = "1";
    GameBPM::GameClick();
    PushAndOpen(UIFormAssetNames::View_G02_GameDetail, record);
}

// The button name doubles as the scene name, so "Mole" yields GameScene "Mole". A new game needs
// the same name here, on its card and in the scene registration. Calories and Difficulty stay
// empty.
std::optional<GameInfo> G01_GamesPage::GameInfoOf(const std::string& buttonName) const {
    struct Row {
        const char* button;
        const char* nameKey;
        engine::SpritePtr cover;
    };
    const Row rows[] = {{"Mole", "打地鼠", MoleSP}, {"Torch", "传火炬", TorchSP}, {"ReactionFlow", "节奏点", ReactionFlowSP}};
    for (const Row& r : rows) {
        if (buttonName != r.button) continue;
        GameInfo info;
        info.Cover = r.cover;
        info.GameName = GameEntry::GetLocalText(r.nameKey);
        info.GameDesc = "";
        info.GameDuration = "03'00";
        info.GameScene = r.button;
        return info;
    }
    return std::nullopt;
}

void G01_GamesPage::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    // Names that belong to no scene game give no GameInfo, so other buttons on the page end with
    // the base handling.
    if (auto info = GameInfoOf(msg.ButtonName)) PushAndOpen(UIFormAssetNames::View_GameDetail, *info);
}

// Needs CourseToShowItemUI on the same object, while the button may sit on a child. The record is
// taken from the card at the click, not stored here.
void G01_ButtonJumpPage::Awake() {
    card_ = GetComponent<CourseToShowItemUI>();
    auto* button = gameObject()->GetComponentInChildren<engine::Button>(true);
    if (!button) return;
    engine::Weak<G01_ButtonJumpPage> self(this);
    button->onClick.AddListener([self] {
        auto* me = self.Get();
        auto* card = me ? me->card_.Get() : nullptr;
        if (me && card && me->action) me->action(card->courseToShowInfo());
    });
}

// ---- Detail pages ----

engine::GameObject* GameDetailLayout::BuildGameRow(const std::string& name, const std::string& duration) {
    auto* go = engine::Templates::Instantiate(gameLink, gameLinkInsParent.Get());
    if (!go) return nullptr;
    // The handles are weak: a row destroyed later leaves an empty entry behind, so check each one
    // before use.
    gameLinks.emplace_back(go);
    if (auto* row = go->GetComponent<CourseSectionItem>()) {
        if (auto* t = row->Name.Get()) t->set_text(name);
        if (auto* t = row->Duration.Get()) t->set_text(duration);
        if (auto* t = row->Toggle.Get()) t->set_group(toggleGroup.Get());
        if (auto* b = row->RankBtn.Get()) b->gameObject()->SetActive(false);
        if (auto* b = row->ExplainBtn.Get()) b->gameObject()->SetActive(false);
        for (auto* tag : {row->SmartTag.Get(), row->ARTag.Get(), row->OnlineBattleTag.Get()})
            if (tag) tag->SetActive(false);
    }
    // Done after the new row's toggle has joined the group, so that this one is switched off as
    // well.
    if (auto* group = toggleGroup.Get()) group->SetAllTogglesOff();
    return go;
}

// Splits at the first apostrophe and adds up both halves: "03'00" gives 3 * 60 + 0 = 180. Seconds
// above 59 are not refused, so "1'75" gives 135.
float G02_DetailPage::DurationSeconds(const std::string& duration) {
    auto mark = duration.find('\'');
    if (mark == std::string::npos) return 0;
    char* end = nullptr;
    const std::string minutes = duration.substr(0, mark), seconds = duration.substr(mark + 1);
    const long m = std::strtol(minutes.c_str(), &end, 10);
    // strtol leaves end at the first character it can't use, so anything but the terminator means
    // stray text. An empty string also ends at its terminator and needs the check of its own.
    if (minutes.empty() || *end) return 0;
    const long s = std::strtol(seconds.c_str(), &end, 10);
    if (seconds.empty() || *end) return 0;
    return static_cast<float>(m * 60 + s);
}

void G02_DetailPage::OnInit(const std::any& userData) {
    const std::string name = GameEntry::GetLocalText("G02.primary");
    const std::string duration = "01'38";
    // Built once here because this page shows a single game; View_GameDetail builds its row at
    // each opening.
    BuildGameRow(name, duration);
    GameBPM::gameBarName = name;
    GameBPM::gameBarTime = DurationSeconds(duration);
    UIViewForm::OnInit(userData);
    if (auto* start = startPlay.Get()) {
        engine::Weak<G02_DetailPage> self(this);
        start->onClick.AddListener([self] {
            auto* page = self.Get();
            if (!page) return;
            page->PushAndOpen(UIFormAssetNames::View_WallComingUI);
            GameBPM::StartGame();
        });
    }
}

void G02_DetailPage::OnOpen(const std::any& userData) {
    // The pointer form of any_cast gives null for another payload type instead of throwing; the
    // title then keeps its earlier text.
    if (const auto* record = std::any_cast<backend::CourseToShowInfo>(&userData))
        if (auto* t = CourseName.Get()) t->set_text(record->courseName);
    UIViewForm::OnOpen(userData);
    if (auto* details = CourseDetails.Get()) {
        auto* rt = details->rectTransform();
        // Keeps the width and sets the height to 100, the height of the "Details" block around the
        // text.
        rt->set_sizeDelta({rt->sizeDelta().x, 100});
    }
    GameBPM::gameId = gameId;
    // The label holds whole minutes; anything else counts as none.
    const std::string minutes = CourseDuration.Get() ? CourseDuration->text() : std::string();
    char* end = nullptr;
    // The label text "2" gives 2 * 60 = 120 seconds; "2 min" stops at the space, is logged and
    // counts as 0.
    const double value = std::strtod(minutes.c_str(), &end);
    if (minutes.empty() || *end) engine::Log::Warning("game duration is not a number of minutes: " + minutes, "games");
    GameBPM::gameTime = minutes.empty() || *end ? 0 : static_cast<float>(value * 60);
    GameBPM::gameDiffculty = Difficulty.Get() ? Difficulty->text() : std::string();
    GameBPM::GameDetailview();
}

void G02_DetailPage::OnReveal() {
    UIViewForm::OnReveal();
    // The host page turned the screen to landscape when it opened, so coming back has to turn it
    // upright again.
    engine::Screen::set_orientation(engine::ScreenOrientation::Portrait);
}

void G02_DetailPage::BMPStartGame() { GameBPM::StartGame(); }

void View_GameDetail::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    if (auto* start = startPlay.Get()) {
        engine::Weak<View_GameDetail> self(this);
        // Added in OnInit so that reopening the page doesn't stack up listeners; gameInfo is read
        // at the click and so belongs to the latest opening.
        start->onClick.AddListener([self] {
            auto* page = self.Get();
            if (page && page->gameInfo) page->PushAndOpen(UIFormAssetNames::View_GameMaskUI, *page->gameInfo);
        });
    }
}

void View_GameDetail::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    const auto* info = std::any_cast<GameInfo>(&userData);
    // A payload of another type clears the info of the last opening, which also leaves the start
    // button without effect.
    gameInfo = info ? std::optional<GameInfo>(*info) : std::nullopt;
    if (!gameInfo) return;
    if (auto* t = CourseName.Get()) t->set_text(gameInfo->GameName);
    if (auto* c = CoverImage.Get()) c->set_sprite(gameInfo->Cover);
    row_ = BuildGameRow(gameInfo->GameName, gameInfo->GameDuration);
}

void View_GameDetail::OnClose(bool isShutdown, const std::any& userData) {
    // The next opening may show another game and builds its own row; without this the rows would
    // pile up.
    if (auto* row = row_.Get()) engine::GameObject::Destroy(row);
    row_.Reset();
    UIViewForm::OnClose(isShutdown, userData);
}

// ---- Host pages ----

void View_GameMaskUI::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    // The end screen's hooks reach the page through this handle. It is weak, so it reads as null
    // after the page is destroyed.
    Ins = this;
}

void View_GameMaskUI::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    const auto* info = std::any_cast<GameInfo>(&userData);
    gameInfo = info ? std::optional<GameInfo>(*info) : std::nullopt;
    InitScene();
}

// Runs at each opening and also through GameSceneHost::InitScene, which is why gameInfo is kept
// after OnOpen.
void View_GameMaskUI::InitScene() {
    if (!gameInfo) return;
    engine::Screen::set_orientation(engine::ScreenOrientation::LandscapeLeft);
    // The scene name is stored before the load is asked for, so the game can already find it while
    // its scene is being built.
    if (auto* node = GameEntry::DataNode.Get())
        node->SetData(DataNodeKeys::CurrentGameScene, fw::MakeVar<fw::VarString>(gameInfo->GameScene));
    if (auto* app = engine::App::Current()) app->Scenes().LoadScene(gameInfo->GameScene, engine::LoadSceneMode::Additive);
}

void View_WallComingUI::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    ins = this;
}

void View_WallComingUI::OnOpen(const std::any& userData) {
    engine::Screen::set_orientation(engine::ScreenOrientation::LandscapeLeft);
    UIViewForm::OnOpen(userData);
    SetMainCameraDepth(-10);
    InitScene();
}

void View_WallComingUI::InitScene() {
    auto* app = engine::App::Current();
    // loading_ covers the time between the request and the scene showing up by name; without it,
    // reopening the page or pressing Q meanwhile would start a second load.
    if (!app || loading_ || app->Scenes().GetSceneByName(SceneName)) return;
    StartCoroutine(InitLoadScene([] {}));
}

engine::Routine View_WallComingUI::InitLoadScene(std::function<void()> done) {
    loading_ = true;
    auto loaded = std::make_shared<bool>(false);
    engine::Weak<View_WallComingUI> self(this);
    // Cleared by the load itself, so a page hidden meanwhile (which ends
    // this routine) can still load the scene again later.
    if (auto* app = engine::App::Current())
        app->Scenes().LoadScene(SceneName, engine::LoadSceneMode::Additive, [loaded, self](engine::Scene&) {
            *loaded = true;
            // The load may finish after the page was destroyed, hence the weak handle.
            if (auto* page = self.Get()) page->loading_ = false;
        });
    // A plain pointer in the awaited lambda: GCC 12 destroys a copied
    // shared_ptr of a co_await temporary twice.
    const bool* flag = loaded.get();
    co_await engine::WaitUntil([flag] { return *flag; });
    if (done) done();
}

void View_WallComingUI::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
    // A developer aid: Q loads the scene again when it is gone.
    if (engine::Input::GetKeyDown(engine::KeyCode::Q)) InitScene();
}

// Called through ins by the wall scene when its calibration ends. The score page lands on top of
// this one, and its Back relies on that order.
void View_WallComingUI::OpenBillingPage() { PushAndOpen(UIFormAssetNames::UIView_G06_ScorePage); }
