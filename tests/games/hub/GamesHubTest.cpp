// The games tab end to end on the stand-in backend: the hub's cards, the
// detail pages, a scene game loaded over the pages and its end screen, the
// wall game's page; and the stand-alone menu path.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/canvas/Input.h"
#include "engine/media/ImageCodec.h"
#include "framework/Variable.h"
#include "games/hub/GameScenes.h"
#include "games/hub/HubPages.h"
#include "games/mole/MoleGame.h"
#include "games/torch/TorchGame.h"
#include "games/shell/GamePose.h"
#include "platform/analytics/RecordingAnalytics.h"
#include "pose/pointer/InputHelper.h"
#include "pose/pointer/PointValueManager.h"
#include "pose/pointer/PoseAccess.h"
#include "services/analytics/AnalyticsSdk.h"
#include "services/analytics/GameBPM.h"
#include "support/RenderScreen.h"
#include "training/course/CourseToShowItemUI.h"
#include "training/details/CourseDetailsC04.h"
#include "training/home/HomeFixture.h"

namespace {

using home_test::HomeFixture;

// Adds a recording analytics backend and counted camera calls to the home fixture. The helpers
// return null or false when something isn't there, so tests check their results before going on.
class GamesHub : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        analytics = std::make_shared<platform::RecordingAnalytics>();
        AnalyticsSdk::Set(analytics);
        // No camera in tests: the pose requests are counted, not run.
        PoseAccess::InitOverride = [this](bool) { ++cameraStarts; };
        // Reports success on each request, so nothing in these tests fails for lack of a pose
        // source.
        PoseAccess::GetPoseOverride = [](float) { return true; };
        PoseAccess::CloseCameraOverride = [this] { ++cameraCloses; };
    }
    void TearDown() override {
        // Done while the overrides are still in place, so that any camera call it makes goes to
        // the counters and not to a real camera.
        if (InputHelper::IsTracking) InputHelper::StopTrack();
        InputHelper::PhotoSSI.reset();
        PoseAccess::ResetOverrides();
        AnalyticsSdk::Set(nullptr);
        HomeFixture::TearDown();
    }
    // Signed in, on the games tab.
    G01_GamesPage* OpenGamesTab() {
        // Gives null when signing in or tapping the tab fails, and also when the page isn't open
        // half a second later.
        if (!EnterMain()) return nullptr;
        const std::string bar = PathOf(Bar()->gameObject()) + "/TabBar/";
        if (!ui.Tap(bar + "GameToggle")) return nullptr;
        h.RunFor(0.5);
        return Form<G01_GamesPage>(UIFormAssetNames::UIView_G01_HomePage);
    }
    // Null covers three cases: there is no UI component, the asset isn't open, or the open form is
    // of another type.
    template <class T>
    T* Form(const std::string& asset) {
        return dynamic_cast<T*>(Ui() ? Ui()->GetUIForm(asset) : nullptr);
    }
    // Builds on the page's own place in the tree, so tests name only the part below it.
    std::string PagePath(fw::UIFormLogic* page, const std::string& rest) { return PathOf(page->gameObject()) + rest; }
    // Counts tracked events with exactly this name since SetUp, when the recorder was made. Calls
    // of other kinds are left out.
    int Events(const std::string& name) {
        int n = 0;
        for (auto& c : analytics->Calls())
            if (c.kind == platform::RecordingAnalytics::Kind::Track && c.eventName == name) ++n;
        return n;
    }
    // The first row below the page's link parent, or null when the page has no rows.
    static CourseSectionItem* Row(GameDetailLayout* page) {
        auto* parent = page->gameLinkInsParent.Get();
        return parent && parent->childCount() ? parent->GetChild(0)->GetComponent<CourseSectionItem>() : nullptr;
    }
    static std::string CurrentScene() { return CurrentGameScene(); }
    // Null means the scene isn't loaded; the tests use this to see that a game is gone.
    engine::Scene* Scene(const std::string& name) { return h.app().Scenes().GetSceneByName(name); }

    std::shared_ptr<platform::RecordingAnalytics> analytics;
    int cameraStarts = 0, cameraCloses = 0;
};

TEST_F(GamesHub, TheTabListsTheWallCardsThenOneDisabledCardAndTheSceneGames) {
    auto* page = OpenGamesTab();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);
    // One more than the wall cards, for the disabled card at the end.
    ASSERT_EQ(page->courseToShowItems.size(), page->testCreate.size() + 1);
    for (size_t i = 0; i < page->testCreate.size(); ++i)
        EXPECT_EQ(page->courseToShowItems[i]->courseToShowInfo().courseName, page->testCreate[i].courseName);
    auto* last = page->courseToShowItems.back().Get();
    EXPECT_EQ(last->courseToShowInfo().courseName, GameEntry::GetLocalText("G01.Stay tuned"));
    EXPECT_EQ(last->courseToShowInfo().courseUuid, "12edf14");
    EXPECT_FALSE(last->gameObject()->GetComponentInChildren<engine::Button>(true)->interactable());
    // A tap on a button that can't be used reports false, so here the refusal is the expected
    // result.
    EXPECT_FALSE(ui.Tap(PathOf(last->gameObject()) + "/CourseToShow"));
    // The game picture stays on the card (its cover address is empty).
    EXPECT_EQ(page->courseToShowItems[0]->_courseImage->sprite(), page->sp);
    EXPECT_FALSE(page->courseToShowItems[0]->_collect->gameObject()->activeSelf());
    // Back does nothing on a tab.
    page->Back();
    h.Step();
    EXPECT_EQ(Top(), UIFormAssetNames::UIView_G01_HomePage);
}

TEST_F(GamesHub, ASceneGameLoadsOverThePagesAndItsEndScreenReplaysOrGoesBack) {
    auto* hub = OpenGamesTab();
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(ui.Tap(PagePath(hub, "/Scroll/Viewport/Content/Games/ReactionFlow")));
    h.RunFor(0.5);
    auto* detail = Form<View_GameDetail>(UIFormAssetNames::View_GameDetail);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(Top(), UIFormAssetNames::View_GameDetail);
    EXPECT_EQ(detail->CourseName->text(), GameEntry::GetLocalText("节奏点"));
    ASSERT_NE(Row(detail), nullptr);
    EXPECT_EQ(Row(detail)->Duration->text(), "03'00");
    // The picture comes from the hub page, so the detail page must have been given the one of the
    // tapped game.
    EXPECT_EQ(detail->CoverImage->sprite(), hub->ReactionFlowSP);

    // Start: the scene "ReactionFlow" over the pages, landscape, tracking.
    ASSERT_TRUE(ui.Tap(PagePath(detail, "/Footer/StartPlay")));
    h.RunFor(0.5);
    EXPECT_EQ(Top(), UIFormAssetNames::View_GameMaskUI);
    ASSERT_NE(Scene("ReactionFlow"), nullptr);
    EXPECT_EQ(CurrentScene(), "ReactionFlow");
    EXPECT_TRUE(engine::Screen::isLandscape());
    EXPECT_TRUE(InputHelper::IsTracking);
    EXPECT_EQ(cameraStarts, 1);
    // No pose yet: the end screen waits.
    h.RunFor(1);
    ASSERT_NE(Scene("ReactionFlow"), nullptr);
    EXPECT_EQ(Top(), UIFormAssetNames::View_GameMaskUI);

    // Replay: the same scene again, under the same name.
    engine::GameObject* firstCanvas = engine::GameObject::Find("ReactionFlowCanvas");
    ASSERT_NE(firstCanvas, nullptr);
    // Taken before the tap, because starting the game from the detail page may already have been
    // recorded.
    const int startsBefore = Events("start_game");
    ASSERT_TRUE(ui.Tap("ReactionFlowCanvas/EndScreen/Replay"));
    EXPECT_EQ(Events("start_game"), startsBefore + 1);
    // Checked before the application steps: the tap itself records the event and stops the
    // tracking. Tracking is on again once the scene has been reloaded.
    EXPECT_FALSE(InputHelper::IsTracking);
    h.RunFor(0.5);
    ASSERT_NE(Scene("ReactionFlow"), nullptr);
    EXPECT_EQ(CurrentScene(), "ReactionFlow");
    EXPECT_TRUE(InputHelper::IsTracking);
    // A replay that left the old copy loaded would give three scenes.
    EXPECT_EQ(h.app().Scenes().LoadedScenes().size(), 2u);  // "Main" and the game

    // A hold that failed does nothing; the buttons act at once.
    auto* control = engine::GameObject::FindObjectOfType<GamePoseControl>();
    ASSERT_NE(control, nullptr);
    control->MatchPoseBack->OnEndMatchEvent.Invoke(false);
    control->MatchPoseReplay->OnEndMatchEvent.Invoke(false);
    // Time for a wrongly accepted hold to unload or reload the scene before it is checked.
    h.RunFor(0.3);
    ASSERT_NE(Scene("ReactionFlow"), nullptr);
    EXPECT_TRUE(InputHelper::IsTracking);

    // Back: portrait, the scene and the tracking gone, on the detail page.
    ASSERT_TRUE(ui.Tap("ReactionFlowCanvas/EndScreen/BackToGames"));
    h.RunFor(0.5);
    EXPECT_EQ(Scene("ReactionFlow"), nullptr);
    EXPECT_FALSE(InputHelper::IsTracking);
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);
    EXPECT_EQ(Top(), UIFormAssetNames::View_GameDetail);
    // The tracking was ended twice, by the replay and by going back, so at least two closes are
    // expected.
    EXPECT_GE(cameraCloses, 2);
    // The row made for this game goes with the page.
    ui.Tap(PagePath(detail, "/TitleBar/Back"));
    h.RunFor(0.5);
    EXPECT_EQ(Top(), UIFormAssetNames::UIView_G01_HomePage);
}

TEST_F(GamesHub, TheWallCardOpensItsDetailWithTheFixedRowAndTheWallPageLoadsItsSceneOnce) {
    auto* hub = OpenGamesTab();
    ASSERT_NE(hub, nullptr);
    // Tapping the first card must carry its course through to the detail page, as the name checks
    // below show.
    ASSERT_TRUE(ui.Tap(PathOf(hub->courseToShowItems[0]->gameObject()) + "/CourseToShow"));
    h.RunFor(0.5);
    auto* detail = Form<G02_DetailPage>(UIFormAssetNames::View_G02_GameDetail);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(Top(), UIFormAssetNames::View_G02_GameDetail);
    EXPECT_EQ(Events("game_click"), 1);
    EXPECT_EQ(Events("game_detailview"), 1);
    // The name is also left in a static for the game's analytics, not only shown on the page.
    EXPECT_EQ(GameBPM::gameName, hub->testCreate[0].courseName);
    EXPECT_EQ(detail->CourseName->text(), hub->testCreate[0].courseName);
    ASSERT_NE(Row(detail), nullptr);
    EXPECT_EQ(Row(detail)->Duration->text(), "01'38");
    EXPECT_EQ(Row(detail)->Name->text(), GameEntry::GetLocalText("G02.primary"));
    EXPECT_FALSE(Row(detail)->RankBtn->gameObject()->activeSelf());
    EXPECT_FALSE(Row(detail)->Toggle->isOn());
    // From the row's "01'38": 1 * 60 + 38 = 98 seconds.
    EXPECT_EQ(GameBPM::gameBarTime, 98);
    EXPECT_EQ(GameBPM::gameTime, 120);  // the "2" minutes of the layout
    EXPECT_EQ(detail->CourseDetails->rectTransform()->sizeDelta().y, 100);

    ASSERT_TRUE(ui.Tap(PagePath(detail, "/Footer/StartPlay")));
    EXPECT_EQ(Events("start_game"), 1);
    h.RunFor(0.5);
    EXPECT_EQ(Top(), UIFormAssetNames::View_WallComingUI);
    ASSERT_NE(Scene(View_WallComingUI::SceneName), nullptr);
    EXPECT_TRUE(engine::Screen::isLandscape());
    // Q asks for the scene again: it is there, so no second copy.
    ui.Key(engine::KeyCode::Q);
    h.RunFor(0.5);
    // "Main" and the wall scene; a second copy would make three.
    EXPECT_EQ(h.app().Scenes().LoadedScenes().size(), 2u);

    // Standing well for 3 s calibrates; the score page follows, and its way
    // back leaves the wall game for the detail page.
    auto* head = engine::GameObject::Create("head");
    auto* hip = engine::GameObject::Create("middle_hip");
    // Puts the head above the hip, which stays where it was created. These two points are all the
    // test supplies for the calibration.
    head->transform()->set_position({0, 1, 0});
    PointValueManager::points[Morvexa::PointsName::head] = head;
    PointValueManager::points[Morvexa::PointsName::middle_hip] = hip;
    // A little more than the 3 s needed, so the last frames and the change of page fit in.
    h.RunFor(3.3);
    EXPECT_EQ(Top(), UIFormAssetNames::UIView_G06_ScorePage);
    // Earlier steps may have closed the camera already, so only the increase counts.
    const int closes = cameraCloses;
    Form<UIViewForm>(UIFormAssetNames::UIView_G06_ScorePage)->Back();
    h.RunFor(0.5);
    EXPECT_EQ(Top(), UIFormAssetNames::View_G02_GameDetail);
    EXPECT_EQ(Scene(View_WallComingUI::SceneName), nullptr);
    EXPECT_GT(cameraCloses, closes);
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);
    // The map is static and refers to objects of this test's application, so it is emptied before
    // they go.
    PointValueManager::points.clear();
}

TEST(GameDurations, MinutesAndSecondsSplitAtTheApostrophe) {
    struct Case { const char* text; float seconds; };
    // Minutes times 60 plus seconds, so "03'00" is 180 and "0'5" is 5 without padding. Text with
    // no apostrophe, with letters or with nothing around the apostrophe gives 0.
    for (const Case& c : {Case{"01'38", 98}, Case{"03'00", 180}, Case{"0'5", 5}, Case{"138", 0}, Case{"a'b", 0},
                          Case{"'", 0}, Case{"", 0}})
        EXPECT_EQ(G02_DetailPage::DurationSeconds(c.text), c.seconds) << c.text;
}

TEST_F(GamesHub, TheStandAloneMenuLoadsAGameThroughLoadingAndItsEndScreenFindsNoHubPage) {
    h.app().Scenes().LoadScene(kGameMenuSceneName);
    // Waits for the scene itself, for at most 5, instead of counting frames.
    ASSERT_TRUE(h.RunUntil([&] { return Scene("Menu") != nullptr; }, 5));
    h.Step();
    EXPECT_EQ(h.app().targetFrameRate(), 60);
    auto* menu = engine::GameObject::FindObjectOfType<Menu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->gameBtns.size(), 3u);
    menu->gameBtns[2]->OnFullOfProgress.Invoke();  // the hover press itself is the pointer's tests' business
    EXPECT_EQ(Menu::LoadGameName, "ReactionFlow");
    ASSERT_TRUE(h.RunUntil([&] { return Scene("ReactionFlow") != nullptr; }, 5));
    h.Step();
    // On this path the game takes the menu's place; from the hub it is loaded on top of the pages.
    EXPECT_EQ(Scene("Menu"), nullptr);
    // Starts after the loading is done, so the warnings come from the two taps below.
    engine::LogCapture log;
    ASSERT_TRUE(ui.Tap("ReactionFlowCanvas/EndScreen/BackToGames"));
    h.RunFor(0.5);
    // Has to be checked before Replay is tapped: the replay's warning begins with the same words
    // and would satisfy this check too.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no game mask page"));
    EXPECT_NE(Scene("ReactionFlow"), nullptr);  // the only scene stays
    ASSERT_TRUE(ui.Tap("ReactionFlowCanvas/EndScreen/Replay"));
    h.RunFor(0.5);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no game mask page to load the game in"));
}

TEST_F(GamesHub, TheLauncherLoadsTheMenuInPlaceOfItsSceneTwoFramesLater) {
    h.app().Scenes().Register("Launch", [](engine::Scene&) {
        engine::GameObject::Create("Launcher")->AddComponent<MediapipeLaunching>();
    });
    h.app().Scenes().LoadScene("Launch");
    h.Step();
    // The first step brings up the launcher's scene. Over the next two the menu must still be
    // absent, and the one after that swaps the scenes.
    ASSERT_NE(Scene("Launch"), nullptr);
    h.Step();
    h.Step();
    EXPECT_EQ(Scene("Menu"), nullptr);
    h.Step();
    EXPECT_NE(Scene("Menu"), nullptr);
    EXPECT_EQ(Scene("Launch"), nullptr);
}

TEST_F(GamesHub, TheMoleGamePlaysFromTheHubToItsSummaryThenReplaysAndGoesBack) {
    auto* hub = OpenGamesTab();
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(ui.Tap(PagePath(hub, "/Scroll/Viewport/Content/Games/Mole")));
    h.RunFor(0.5);
    auto* detail = Form<View_GameDetail>(UIFormAssetNames::View_GameDetail);
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(ui.Tap(PagePath(detail, "/Footer/StartPlay")));
    // Covers the loading and the lead-in, so the game is running when it is checked.
    h.RunFor(4.5);
    ASSERT_NE(Scene("Mole"), nullptr);
    auto* game = MoleGameManager::Instance.Get();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->GameStarted());
    // The last heart lost on a bad mole, by a scripted wrist.
    game->Player().Hearts = 1;
    Hole* hole = nullptr;
    // Picks a hole that is hidden and not about to show, so the forced mole doesn't collide with
    // one the game is bringing up. When several fit, the last one wins.
    for (auto& w : game->holes)
        if (auto* candidate = w.Get(); candidate && candidate->IsHiding && !candidate->ReadyShow) hole = candidate;
    ASSERT_NE(hole, nullptr);
    hole->Show(HoleObjType::BadMole);
    // Lets the mole come up before the hit point is measured.
    h.RunFor(0.4);
    auto* rect = InputHelper::RectTransform.Get();
    ASSERT_NE(rect, nullptr);
    engine::Vec2 local{};
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, hole->HitCentre(), local);
    Morvexa::LandmarkList pose(33);
    const auto r = rect->rect();
    // Reverses the mapping from landmark to screen, which flips both axes. A point on the
    // rectangle's low edge becomes 1, on the high edge 0, and the centre 0.5. Both wrists,
    // landmarks 15 and 16, get the same place, so it doesn't matter which one the game follows.
    pose[15].x = pose[16].x = 1 - (local.x - r.x) / r.width;
    pose[15].y = pose[16].y = 1 - (local.y - r.y) / r.height;
    InputHelper::LandmarkList = pose;
    h.RunFor(1.2);
    // Takes the wrists away again, so they don't go on pointing while the summary is used.
    InputHelper::LandmarkList.reset();
    ASSERT_TRUE(game->IsOver());
    ASSERT_NE(engine::GameObject::Find("MoleCanvas/SummaryPanel"), nullptr);

    ASSERT_TRUE(ui.Tap("MoleCanvas/SummaryPanel/Card/Replay"));
    h.RunFor(0.5);
    ASSERT_NE(Scene("Mole"), nullptr);
    // Fetched anew because the earlier manager went with the reloaded scene; the old pointer must
    // not be used from here on.
    auto* again = MoleGameManager::Instance.Get();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsOver());
    EXPECT_NE(engine::GameObject::Find("MoleCanvas/GamePanel"), nullptr);
    // One finished game gives one saved entry; starting the replay adds none.
    EXPECT_EQ(SaveHelper::GetMoleGamePlayers().size(), 1u);

    h.RunFor(4);
    // Leaves one second on the clock, so this round ends by time and not by lost hearts.
    again->curLastTime = 1;
    h.RunFor(5);
    ASSERT_TRUE(again->IsOver());
    ASSERT_TRUE(ui.Tap("MoleCanvas/SummaryPanel/Card/BackToGames"));
    h.RunFor(0.5);
    EXPECT_EQ(Scene("Mole"), nullptr);
    EXPECT_EQ(Top(), UIFormAssetNames::View_GameDetail);
    // The second finished round is saved as well, and going back adds nothing.
    EXPECT_EQ(SaveHelper::GetMoleGamePlayers().size(), 2u);
}

TEST_F(GamesHub, TheTorchGameRunsOutItsTimeToTheSummaryThenReplaysAndGoesBack) {
    auto* hub = OpenGamesTab();
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(ui.Tap(PagePath(hub, "/Scroll/Viewport/Content/Games/Torch")));
    h.RunFor(0.5);
    ASSERT_TRUE(ui.Tap(PagePath(Form<View_GameDetail>(UIFormAssetNames::View_GameDetail), "/Footer/StartPlay")));
    h.RunFor(4.5);
    auto* game = TorchManager::Instance.Get();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->gameStarted);
    // Cuts the remaining time to 2 s so the test needn't play a whole round; the 3.5 s below run
    // past the end.
    game->curLastTime = 2;
    h.RunFor(3.5);
    ASSERT_TRUE(game->IsOver());
    ASSERT_TRUE(ui.Tap("TorchCanvas/SummaryPanel/Card/Replay"));
    h.RunFor(0.5);
    // The reload made a new manager, so the instance is read again.
    auto* again = TorchManager::Instance.Get();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsOver());
    EXPECT_EQ(SaveHelper::GetTorchGamePlayers().size(), 1u);
    h.RunFor(4.5);
    again->curLastTime = 1;
    h.RunFor(2.5);
    ASSERT_TRUE(ui.Tap("TorchCanvas/SummaryPanel/Card/BackToGames"));
    h.RunFor(0.5);
    EXPECT_EQ(Scene("Torch"), nullptr);
    EXPECT_EQ(Top(), UIFormAssetNames::View_GameDetail);
    // One entry for each of the two rounds that ran out.
    EXPECT_EQ(SaveHelper::GetTorchGamePlayers().size(), 2u);
}

TEST_F(GamesHub, ScreenshotsOfTheGamesAndDetailPages) {
    auto* hub = OpenGamesTab();
    ASSERT_NE(hub, nullptr);
    // Runs longer than the other tests do, so the page has settled when it is drawn.
    h.RunFor(1);
    auto games = testing_support::RenderScreen();
    // The name is relative, so the picture lands in the directory the test is run from.
    engine::SavePng(*games, "games-page.png");
    ASSERT_TRUE(ui.Tap(PagePath(hub, "/Scroll/Viewport/Content/Games/Mole")));
    h.RunFor(1);
    auto detail = testing_support::RenderScreen();
    engine::SavePng(*detail, "game-detail-page.png");
    ui.Tap(PagePath(Form<View_GameDetail>(UIFormAssetNames::View_GameDetail), "/TitleBar/Back"));
    h.RunFor(0.5);
    ASSERT_TRUE(ui.Tap(PathOf(hub->courseToShowItems[0]->gameObject()) + "/CourseToShow"));
    h.RunFor(1);
    auto wall = testing_support::RenderScreen();
    engine::SavePng(*wall, "wall-detail-page.png");
    // The start button's accent shows at the bottom of the detail page.
    auto px = wall->GetPixel(wall->Width() / 2, wall->Height() - 60);
    // A loose lower bound on red, so small changes of shade don't break the test.
    EXPECT_GT(px.r, 180);
    // A scene game over the pages, in landscape.
    ui.Tap(PagePath(Form<G02_DetailPage>(UIFormAssetNames::View_G02_GameDetail), "/TitleBar/Back"));
    // The wall page has to be gone before the hub's Torch card can be tapped.
    h.RunFor(0.5);
    ASSERT_TRUE(ui.Tap(PagePath(hub, "/Scroll/Viewport/Content/Games/Torch")));
    h.RunFor(0.5);
    ASSERT_TRUE(ui.Tap(PagePath(Form<View_GameDetail>(UIFormAssetNames::View_GameDetail), "/Footer/StartPlay")));
    h.RunFor(1);
    auto game = testing_support::RenderScreen();
    engine::SavePng(*game, "game-scene.png");
    // The picture itself must be wider than high, which shows that the turn to landscape reached
    // the rendering.
    EXPECT_GT(game->Width(), game->Height());
}

}  // namespace
