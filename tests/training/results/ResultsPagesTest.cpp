/*
 * Runs the results pages on a headless framework: forms are pushed on the UI stack, buttons are
 * tapped by path and time is advanced by hand. Three fixtures build on one another. The base one
 * prepares templates, a course and a recording gallery hook; the next replaces the camera and
 * feeds poses in as events; the last adds a video manager on a fake player. A test opens its page
 * first, because taps need the page's path prefix, and then checks which view or form is on top.
 * Some tests also render offscreen and compare pixels with theme colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/render/Offscreen.h"
#include "ui/theme/Theme.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "framework/DataNodeComponent.h"
#include "framework/Framework.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "support/HeadlessApp.h"
#include "pose/pointer/PoseAccess.h"
#include "shell/OnCatchPoseEvent.h"
#include "training/results/ResultsPages.h"
#include "training/video/VideoManager.h"
#include "engine/video/FakeVideoPlayer.h"
#include "ui/behaviours/VideoDisplayGlue.h"

using Names = UIFormAssetNames;

namespace {

// An empty form for the pages that the results lead to or lie over. Tests ask only for the name of
// the form on top, so these need no content.
struct StandIn : UIViewForm {};

// The motion results page on a booted framework, opened over the course
// details stand-in with a two-video motion course.
class ResultsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::Reset();
        engine::Screen::SetResolution(960, 540);
        // Templates have to be registered before a form of that name is opened. The asset name is
        // also what Top() is compared with after navigation.
        for (const auto* asset : {&Names::View_D01, &Names::View_D01_4_1, &Names::View_D03, &Names::View_D03_1,
                                  &Names::View_D09_1})
            engine::Templates::Register(*asset, [](engine::GameObject& root) { root.AddComponent<StandIn>(); });
        RegisterResultsTemplates();
        UIStack::RegisterPopupTemplates();
        fw::FrameworkOptions options;
        options.addUIComponent = [](engine::GameObject& go) -> fw::UIComponent* {
            return go.AddComponent<MorvexaUIComponent>();
        };
        fw::BuildFramework(options);
        engine::GameObject::Create("UIStack")->AddComponent<UIStack>();
        h.Step();
        GameEntry::PublishAll();
        // The forms open inside this group, so it has to exist before the first push.
        GameEntry::UI->AddUIGroup(MorvexaConfig::UIGroupName);
        // Records the file instead of saving it and reports success at once, within the call, so a
        // test can check `saved` right after the tap.
        GameEntry::Share.saveVideoToGallery = [this](const std::string& file, const std::string&, const std::string&,
                                                     std::function<void(bool)> answer) {
            saved.push_back(file);
            answer(true);
        };
        backend::CourseDetailsInfo course;
        for (const char* type : {"012", "012"}) {
            backend::TMorvexaVideo v;
            v.videoType = type;
            // The name is built before the push, so the count is one short and the videos become
            // "Video 1" and "Video 2".
            v.videoName = "Video " + std::to_string(course.videoList.size() + 1);
            course.videoList.push_back(v);
        }
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfo, fw::MakeVar<VarCourseDetailsInfo>(course));
        // Starting at the first of two videos leaves a next one to go on to, and gives the "1/2"
        // the pages show.
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(0));
        // The process id keeps test processes running side by side from sharing this directory,
        // which TearDown removes as a whole.
        dir = std::filesystem::temp_directory_path() / ("results_page_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // The hook captures this fixture, so it must not stay behind in the static entry once the
        // fixture is gone.
        GameEntry::Share.saveVideoToGallery = nullptr;
        GameEntry::ClearAll();
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        engine::Screen::Reset();
        std::filesystem::remove_all(dir);
    }

    // Writes a real file, since the tests look on disk to see whether closing the page deleted it.
    // The content is no playable video.
    std::string Clip(const std::string& name) {
        auto path = (dir / name).string();
        std::ofstream(path) << "clip";
        return path;
    }
    // Units with clip files: `good` of them good, `bad` bad.
    D06_OpenData Data(int good, int bad) {
        D06_OpenData data;
        for (int i = 0; i < good + bad; ++i) {
            // A unit's path is stored twice: in AllVideo, and in the good or the bad list. With
            // Data(2, 1), clips 0 and 1 are good and clip 2 is bad; clip 2 runs from 2 s to 4 s.
            auto unit = std::make_shared<Morvexa::ReplayResults>();
            unit->RecordVideoPath = Clip("clip" + std::to_string(i) + ".mp4");
            data.AllVideo.push_back(unit);
            (i < good ? data.GoodReplay : data.BadReplay).emplace_back(70.f, 1.f * i, 1.f * i + 2, unit->RecordVideoPath);
        }
        return data;
    }
    // Puts the course details underneath, opens the results over them and steps one frame. Returns
    // null when the form on top is not a D06, in which case `root` keeps its old value, so callers
    // assert the result before tapping.
    D06* Open(const std::any& data) {
        GameEntry::UIStack->PushAndOpen(Names::View_D01);
        GameEntry::UIStack->PushAndOpen(Names::View_D06, data);
        h.Step();
        auto* page = dynamic_cast<D06*>(GameEntry::UIStack->CurrentPanel());
        if (page) {
            root.clear();
            // Walks from the page up to the topmost parent, putting each name in front, which ends
            // in a full path such as "A/B/Page".
            for (auto* t = page->gameObject()->transform(); t; t = t->parent())
                root = t->gameObject()->name() + (root.empty() ? "" : "/" + root);
        }
        return page;
    }
    std::string Top() {
        auto* top = GameEntry::UIStack->CurrentPanel();
        return top ? top->gameObject()->name() : "";
    }
    // Takes a path relative to the page. The half second passes even when nothing was hit, and it
    // counts toward the page's countdown.
    bool Tap(const std::string& path) {
        const bool hit = ui.Tap(root + "/" + path);
        h.RunFor(0.5);
        return hit;
    }
    // Judged by whether the countdown's label is active, not by its timer, so tests that need
    // certainty also let the time run out.
    bool CountdownRunning(D06* page) { return page->AutoNextCountDown.Get()->gameObject()->activeSelf(); }

    testing_support::HeadlessApp h;
    engine::UiDriver ui;
    std::filesystem::path dir;
    // Path of the open page without a trailing slash. Open() fills it for D06; the D06_1 test sets
    // it by hand.
    std::string root;
    std::vector<std::string> saved;
};

}  // namespace

TEST_F(ResultsPageTest, ViewsInOrderWithTitlesPagingWrapsBothWaysAndButtonsFollowTheView) {
    auto* page = Open(Data(2, 1));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Views.size(), 5u) << "summary, heart, two good, one bad";
    ASSERT_EQ(page->Titles.size(), 5u);
    // Clip views follow the two fixed ones, good before bad, so the good clips take 2 and 3 and
    // the bad one takes 4. The third good title has no clip and must be hidden.
    EXPECT_EQ(page->Views[2].Get(), page->OkViews[0].Get());
    EXPECT_EQ(page->Views[4].Get(), page->FailViews[0].Get());
    EXPECT_FALSE(page->OkTitle[2].Get()->gameObject()->activeSelf());
    EXPECT_EQ(page->CourseNameText.Get()->text(), "Video 1");
    EXPECT_EQ(page->ProcessText.Get()->text(), "1/2");
    EXPECT_TRUE(CountdownRunning(page));

    struct Step {
        const char* button;
        int index;
    };
    // The steps build on each other from view 0: up wraps to 4, down wraps back to 0, then on to 1
    // and 2. That visits both sides of the border at which the save button replaces the replay
    // button.
    for (const auto& s : {Step{"UpPage", 4}, Step{"DownPage", 0}, Step{"DownPage", 1}, Step{"DownPage", 2}}) {
        ASSERT_TRUE(Tap(std::string("Buttons/") + s.button)) << s.button;
        EXPECT_EQ(page->CurrentViewIndex, s.index) << s.button;
        EXPECT_TRUE(page->Titles[s.index].Get()->isOn());
        for (int i = 0; i < 5; ++i) EXPECT_EQ(page->Views[i].Get()->isVisible(), i == s.index) << s.button << i;
        EXPECT_EQ(page->SaveBtn.Get()->activeSelf(), s.index > 1);
        EXPECT_EQ(page->ReplayBtn.Get()->activeSelf(), s.index < 2);
    }
    EXPECT_FALSE(CountdownRunning(page)) << "a button stops the countdown for good";
    // Longer than the 15 s countdown, so a timer that was merely hidden would have changed the
    // page by now.
    h.RunFor(16);
    EXPECT_EQ(page, GameEntry::UIStack->CurrentPanel());

    ASSERT_TRUE(Tap("Titles/Bad1"));
    EXPECT_EQ(page->CurrentViewIndex, 4) << "a title shows its view";
    ASSERT_TRUE(Tap("Titles/Heart"));
    EXPECT_EQ(page->CurrentViewIndex, 1);
}

TEST_F(ResultsPageTest, SavesTheClipOnScreenAndDeletesClipsOnClose) {
    auto data = Data(1, 1);
    auto* page = Open(data);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Tap("Titles/Bad1"));
    ASSERT_TRUE(Tap("Buttons/SaveVideo"));
    EXPECT_EQ(saved, (std::vector<std::string>{data.BadReplay[0].RecordVideoPath}));
    ASSERT_TRUE(Tap("Titles/Over"));
    // Calls the driver directly because a miss is expected here: an inactive button must not take
    // the tap.
    EXPECT_FALSE(ui.Tap(root + "/Buttons/SaveVideo")) << "hidden on the summary";

    ASSERT_TRUE(Tap("Buttons/ReplayCourse"));
    EXPECT_EQ(Top(), "View_D01_4_1") << "train again goes through calibration";
    // Going on to calibration closes the results page, and with it go the files of all units,
    // including the one just saved.
    for (const auto& unit : data.AllVideo) EXPECT_FALSE(std::filesystem::exists(unit->RecordVideoPath));
}

TEST_F(ResultsPageTest, CountdownStartsTheNextVideoWithoutCalibration) {
    auto* page = Open(Data(1, 0));
    ASSERT_NE(page, nullptr);
    h.RunFor(16);
    EXPECT_EQ(Top(), "View_D03") << "15 s: next video in motion mode";
}

TEST_F(ResultsPageTest, TitleTapStopsTheCountdownForGood) {
    auto* page = Open(Data(1, 0));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Tap("Titles/Good1"));
    EXPECT_FALSE(CountdownRunning(page));
    h.RunFor(16);
    EXPECT_EQ(page, GameEntry::UIStack->CurrentPanel());
}

TEST_F(ResultsPageTest, WithoutClipListsOnlySummaryAndHeart) {
    // An empty payload stands for a workout without recordings. Two steps down then lead from 0 to
    // 1 and back to 0, so paging wraps at two views as well.
    auto* page = Open(std::any{});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Views.size(), 2u);
    ASSERT_TRUE(Tap("Buttons/DownPage"));
    ASSERT_TRUE(Tap("Buttons/DownPage"));
    EXPECT_EQ(page->CurrentViewIndex, 0);
}

namespace {

// A standing body whose hands are at the given x (keypoints 4 and 7).
std::vector<Morvexa::KeyPoint> Hands(float hand4, float hand7) {
    // Twenty points share one spot at the centre, so the two hands are the only thing that differs
    // between poses, and only in x.
    std::vector<Morvexa::KeyPoint> points(20, Morvexa::KeyPoint({0.5f, 0.5f, 0}, 0.9f));
    points[4] = Morvexa::KeyPoint({hand4, 0.5f, 0}, 0.9f);
    points[7] = Morvexa::KeyPoint({hand7, 0.5f, 0}, 0.9f);
    return points;
}

// Replaces the camera with counters. The pose request only notes its key and reports success;
// poses reach the page solely through the events that Pose() fires.
class ResultsPagePoseTest : public ResultsPageTest {
protected:
    void SetUp() override {
        ResultsPageTest::SetUp();
        PoseAccess::InitOverride = [this](bool) { ++cameraStarts; };
        PoseAccess::CloseCameraOverride = [this] { ++cameraStops; };
        PoseAccess::GetPoseOverride = [this](float seconds) {
            keys.push_back(seconds);
            return true;
        };
    }
    void TearDown() override {
        // The overrides capture this fixture, so they are dropped first, before the base tears the
        // framework down.
        PoseAccess::ResetOverrides();
        ResultsPageTest::TearDown();
    }
    void Pose(std::vector<Morvexa::KeyPoint> points) {
        // FireNow delivers the event during the call, so the page has seen the pose before the
        // frame that follows.
        GameEntry::Event->FireNow(nullptr, OnCatchPoseEvent::Create(std::move(points), "00:00:01:000"));
        h.Step();
    }
    void Hold(const std::vector<Morvexa::KeyPoint>& points, double seconds) {
        // One pose per frame at 60 frames a second: 3.5 s makes 210 poses in a row.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) Pose(points);
    }

    int cameraStarts = 0, cameraStops = 0;
    std::vector<float> keys;
};

}  // namespace

TEST_F(ResultsPagePoseTest, EachHandSwipePagesOnceAndStopsTheCountdown) {
    auto* page = Open(Data(1, 1));
    ASSERT_NE(page, nullptr);
    EXPECT_GT(cameraStarts, 0) << "the camera runs while the page shows";
    h.Step();
    // Two requests are needed to compare their keys, hence the extra step above.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_LT(keys[keys.size() - 2], keys.back()) << "one request a frame, keyed by the running time";

    // From rest (both hands at 0.5) one hand sweeps across the picture.
    for (float x : {0.5f, 0.52f, 0.64f, 0.8f}) Pose(Hands(0.5f, x));  // keypoint 7 toward larger x: Left
    // The hand moves from 0.5 to 0.8 over four frames, and the page must turn once for the whole
    // sweep, not once per frame.
    EXPECT_EQ(page->CurrentViewIndex, 1) << "one swipe, one page";
    EXPECT_FALSE(CountdownRunning(page));
    // Time without poses separates the sweeps, so the other hand starts a gesture of its own.
    h.RunFor(2);
    for (float x : {0.5f, 0.48f, 0.36f, 0.2f}) Pose(Hands(x, 0.5f));  // the other hand toward smaller x: Right
    EXPECT_EQ(page->CurrentViewIndex, 0);
    h.RunFor(2);
    for (float x : {0.5f, 0.48f, 0.36f, 0.2f}) Pose(Hands(x, 0.5f));
    // One good and one bad clip make four views, so the last index is 3.
    EXPECT_EQ(page->CurrentViewIndex, 3) << "backward from the first shows the last";
    EXPECT_TRUE(saved.empty()) << "swiping is no save pose";
    EXPECT_EQ(Top(), "View_D06");
}

TEST_F(ResultsPagePoseTest, HeldSavePoseSavesTheClipAndHeldStartNextPoseGoesOnWithoutCalibration) {
    auto data = Data(1, 0);
    auto* page = Open(data);
    ASSERT_NE(page, nullptr);
    // A clip has to be on screen for the save pose to have something to save. The tap also stops
    // the countdown, so the later change of form can only come from the pose.
    ASSERT_TRUE(Tap("Titles/Good1"));
    Hold(ResultsSavePoseKeyPoints(), 3.5);
    // Exactly one entry: holding the pose for 210 frames must not save the clip again and again.
    EXPECT_EQ(saved, (std::vector<std::string>{data.GoodReplay[0].RecordVideoPath}));
    EXPECT_EQ(Top(), "View_D06");
    Hold(Hands(0.4f, 0.6f), 1.5);  // let go
    Hold(ResultsStartNextPoseKeyPoints(), 3.5);
    EXPECT_EQ(Top(), "View_D03") << "next video in motion mode, no calibration";
    EXPECT_GT(cameraStops, 0) << "the camera pauses once the page is gone";
}

TEST_F(ResultsPageTest, CinemaAndArResultsGoOnInTheirOwnKindAndSmartDoesNothing) {
    struct Case {
        std::any type;
        const char* action;  // a button, or "" for the countdown's end
        std::string opens;   // "" when the page stays
        int index;
    };
    // "Next" moves the video index from 0 to 1, as does the end of the countdown, while "replay"
    // leaves it at 0. The Smart kind and an empty payload must change neither the form nor the
    // index.
    const Case cases[] = {
        {CourseType::Normal, "NextCourse", "View_D03_1", 1}, {CourseType::Normal, "ReplayCourse", "View_D03_1", 0},
        {CourseType::Normal, "", "View_D03_1", 1},           {CourseType::AR, "NextCourse", "View_D09_1", 1},
        {CourseType::AR, "ReplayCourse", "View_D09_1", 0},   {CourseType::AR, "", "View_D09_1", 1},
        {CourseType::Smart, "NextCourse", "", 0},            {CourseType::Smart, "ReplayCourse", "", 0},
        {CourseType::Smart, "", "", 0},                      {std::any{}, "NextCourse", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(&c - cases));
        // An earlier case may have moved the index to 1, so each case starts again from the first
        // video.
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(0));
        GameEntry::UIStack->PushAndOpen(Names::View_D01);
        GameEntry::UIStack->PushAndOpen(Names::View_D06_1, c.type);
        h.Step();
        auto* page = dynamic_cast<D06_1*>(GameEntry::UIStack->CurrentPanel());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ProcessText.Get()->text(), "1/2");
        // Written out because Open() handles only D06, and Tap() needs the prefix of the page
        // under test.
        root = "GameFramework/UI/UI Form Instances/UI Group - UI/View_D06_1";
        if (*c.action) {
            ASSERT_TRUE(Tap(std::string("Buttons/") + c.action));
        } else {
            h.RunFor(16);
        }
        auto* index = GameEntry::DataNode->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex);
        EXPECT_EQ(Top(), c.opens.empty() ? "View_D06_1" : c.opens);
        EXPECT_EQ(index->Value, c.index);
        // A page that ignores its course buttons must still switch views. It is then closed, so
        // the next case does not open over it.
        if (c.opens.empty()) {
            ASSERT_TRUE(Tap("Titles/Heart"));
            EXPECT_EQ(page->CurrentViewIndex, 1) << "the title shows its view";
            EXPECT_TRUE(page->HeartView.Get()->isVisible());
            EXPECT_FALSE(page->OverView.Get()->isVisible());
            GameEntry::UIStack->Back();
            h.RunFor(0.5);
        }
    }
}

TEST_F(ResultsPageTest, ScreenshotsOfTheSummaryAndTheCinemaResults) {
    auto* page = Open(Data(1, 1));
    ASSERT_NE(page, nullptr);
    backend::SaveLogRankData answer;
    answer.rank = "12";
    answer.newScoreRecord = "1";
    // Filled directly on the summary view, so the picture has values without a server answer.
    page->OverView.Get()->GetComponent<PlayReplayOver>()->SetData(page, PlayReplayOverData(754, 88, 250, answer));
    h.RunFor(0.5);
    // Uses EXPECT because the lambda returns the pixels, and googletest's ASSERT macros work only
    // in functions returning void.
    auto shot = [&](const std::string& name) {
        engine::Canvas::ForceUpdateCanvases();
        engine::OffscreenRenderer renderer(engine::Screen::width(), engine::Screen::height());
        EXPECT_TRUE(renderer.ok()) << renderer.error();
        renderer.Render(engine::Color::Black());
        const auto file = std::filesystem::temp_directory_path() / name;
        EXPECT_TRUE(renderer.SavePng(file));
        std::cout << "screenshot: " << file.string() << "\n";
        return renderer.ReadPixels();
    };
    // Compares a 0 to 255 byte with a 0 to 1 theme colour; 0.06 allows about 15 steps per channel.
    auto near = [](engine::Rgba8 a, engine::Color b) {
        auto close = [](std::uint8_t v, float w) { return std::abs(v / 255.0f - w) < 0.06f; };
        return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
    };
    // Screen 960 x 540 shows the 1920 x 1080 page at half size; y from the top.
    auto p = shot("results_summary.png");
    // Captures `p` by reference, so the checks after the second shot read the new picture.
    auto at = [&](int x, int y) { return p->GetPixel(x, y); };
    EXPECT_TRUE(near(at(95, 71), theme::color::Primary)) << "the summary's title is on";
    EXPECT_TRUE(near(at(305, 71), theme::color::SurfaceHigh)) << "the first good clip's title";
    EXPECT_TRUE(near(at(5, 5), engine::Color::Black())) << "black page";
    EXPECT_TRUE(near(at(200, 220), theme::color::Surface)) << "the duration box";
    EXPECT_TRUE(near(at(280, 370), engine::Color::Black())) << "no hidden clip view shows through";

    GameEntry::UIStack->PushAndOpen(Names::View_D06_1, CourseType::Normal);
    h.RunFor(0.5);
    p = shot("results_cinema.png");
    EXPECT_TRUE(near(at(95, 71), theme::color::Primary)) << "the summary's title is on";
    // The point that showed the first good clip's title in the other picture; here it must be bare
    // background.
    EXPECT_TRUE(near(at(305, 71), engine::Color::Black())) << "no clip titles";
}

namespace {

// The results page with the course player: clips loop while it shows.
class ResultsPageClipTest : public ResultsPagePoseTest {
protected:
    void SetUp() override {
        ResultsPagePoseTest::SetUp();
        auto* go = engine::GameObject::Create("Video");
        player = go->AddComponent<engine::FakeVideoPlayer>();
        // Short enough for a clip to end more than once while a test runs.
        player->defaultDuration = 2;
        video = go->AddComponent<VideoManager>();
        h.Step();
        GameEntry::Video = video;
        // Looks the manager up on each call instead of holding a pointer, so it follows
        // GameEntry::Video when that is cleared.
        VideoDisplayGlue::Manager = []() -> IVideoManager* { return GameEntry::Video.Get(); };
    }
    void TearDown() override {
        // Undone in reverse order, before the base fixtures clear the framework these point into.
        VideoDisplayGlue::Manager = nullptr;
        GameEntry::Video = nullptr;
        ResultsPagePoseTest::TearDown();
    }
    engine::FakeVideoPlayer* player = nullptr;
    VideoManager* video = nullptr;
};

}  // namespace

TEST_F(ResultsPageClipTest, ClipsLoopWhileThePageShowsAndNothingLoopsAfterIt) {
    int finished = 0;
    video->OnPlayCompleteEvent.Subscribe([&] { ++finished; });
    auto data = Data(1, 0);
    auto* page = Open(data);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Tap("Titles/Good1"));
    EXPECT_EQ(player->url(), data.GoodReplay[0].RecordVideoPath);
    // Five seconds cover two full runs of the 2 s clip, so a player still running has looped. The
    // restarts must not count as completions, which the zero below confirms.
    h.RunFor(5);
    EXPECT_TRUE(player->isPlaying()) << "the 2 s clip started over";
    auto* shown = page->OkViews[0].Get()->gameObject()->GetComponentInChildren<DisplayUGUI>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->texture(), player->texture()) << "the clip view shows the clip";
    EXPECT_EQ(finished, 0);

    ASSERT_TRUE(Tap("Buttons/NextCourse"));
    EXPECT_NE(Top(), "View_D06");
    EXPECT_FALSE(video->loop()) << "the next workout's video must end";
    // Proves the loop flag matters in practice: after 3 s the 2 s video has ended and reported
    // completion exactly once.
    video->PlayVideo(std::optional<std::string>("workout.mp4"), true);
    h.RunFor(3);
    EXPECT_EQ(finished, 1);
}

TEST_F(ResultsPagePoseTest, HintSkeletonsOnTheClipViewsDrawTheUsersPose) {
    auto* page = Open(Data(1, 0));
    ASSERT_NE(page, nullptr);
    // Holds for the hidden clip views too, since only one clip was passed in.
    ASSERT_EQ(page->DrawBones.size(), 6u) << "one on each clip view";
    ASSERT_TRUE(Tap("Titles/Good1"));
    auto* bones = page->OkViews[0].Get()->gameObject()->GetComponentInChildren<Morvexa::DrawBonesTipsUGUI>();
    ASSERT_NE(bones, nullptr);
    ASSERT_FALSE(bones->_Lines.empty());
    auto* line = bones->_Lines[0].Get();
    ASSERT_NE(line, nullptr);
    // Taken before any pose arrives. The line's height serves as its length, so a change shows
    // that the skeleton was redrawn from the event.
    const auto before = line->rectTransform()->sizeDelta();
    Pose(ResultsSavePoseKeyPoints());
    EXPECT_NE(line->rectTransform()->sizeDelta().y, before.y) << "the torso line follows the pose";
    EXPECT_TRUE(line->gameObject()->activeInHierarchy());

    engine::Canvas::ForceUpdateCanvases();
    engine::OffscreenRenderer renderer(engine::Screen::width(), engine::Screen::height());
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    renderer.Render(engine::Color::Black());
    const auto file = std::filesystem::temp_directory_path() / "results_clip_hint.png";
    EXPECT_TRUE(renderer.SavePng(file));
    std::cout << "screenshot: " << file.string() << "\n";
    // Screen 960 x 540, half the page: the box in the clip view's top right.
    const auto box = renderer.ReadPixels()->GetPixel(765, 135);
    // Converted to bytes so that it can be compared with the pixel directly, within 4 steps on red
    // and blue.
    const auto surface = engine::Color32::FromColor(theme::color::Surface);
    EXPECT_NEAR(box.r, surface.r, 4);
    EXPECT_NEAR(box.b, surface.b, 4);
}
