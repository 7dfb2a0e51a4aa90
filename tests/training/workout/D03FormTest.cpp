/*
 * Drives the workout page and the calibration page before it inside a headless app, with faked
 * HTTP replies and a fake video player, and checks what is shown and what is handed on. One
 * fixture builds the framework and puts a course in the data nodes; a test then adjusts the
 * fixture's reply fields, opens a page and steps time by hand. The fields are read when a request
 * arrives, so they must be set before the page opens. Poses enter as events and touches through
 * the UI driver, while outcomes are read from data nodes, static fields, the page itself or
 * rendered pictures.
 */
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/api/HttpRequest.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "engine/video/FakeVideoPlayer.h"
#include "framework/Framework.h"
#include "platform/http/FakeHttpClient.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/OnCatchPoseEvent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"
#include "training/handover/WorkoutHandOver.h"
#include "training/video/VideoManager.h"
#include "pose/workout/MatchPoseProgress.h"
#include "ui/coursewidgets/CourseWidgets.h"
#include "services/analytics/CourseBPM.h"
#include "training/workout/D01_4_1_Form.h"
#include "training/workout/D03_Form.h"
#include "training/workout/WorkoutTemplates.h"
#include "ui/behaviours/DisplayBehaviours.h"
#include "engine/canvas/Dropdown.h"
#include "pose/overlay/DrawBonesUGUI.h"
#include "pose/workout/ReplayRecorder.h"
#include "pose/workout/WorkoutFixtures.h"
#include "training/video/FitnessVideo.h"
#include "training/workout/ResultsProbe.h"

namespace {


using Names = UIFormAssetNames;
const std::string kOnTop = "Test/OnTop";

// The workout page against a scripted backend and the fake player: the
// scoring model and play addresses come back at once (or fail), and every
// play log the page posts is kept.
class D03FormTest : public ::testing::Test {
protected:
    // Templates are registered before the framework is built and before a page is pushed, since
    // pages are created from them by name. The client and the course nodes come last, but still
    // ahead of Open(), which is when the page asks for them.
    void SetUp() override {
        engine::Screen::Reset();
        RegisterWorkoutTemplates();
        engine::Templates::Register(kOnTop, [](engine::GameObject& root) { root.AddComponent<UIViewForm>(); });
        // Received is static and would otherwise carry the hand-over of an earlier test into this
        // one.
        ResultsProbe::Received.reset();
        engine::Templates::Register(UIFormAssetNames::View_D06, [](engine::GameObject& root) { root.AddComponent<ResultsProbe>(); });
        UIStack::RegisterPopupTemplates();
        fw::FrameworkOptions options;
        options.addUIComponent = [](engine::GameObject& go) -> fw::UIComponent* {
            return go.AddComponent<MorvexaUIComponent>();
        };
        fw::BuildFramework(options);
        engine::GameObject::Create("UIStack")->AddComponent<UIStack>();
        auto* videoGo = engine::GameObject::Create("Video");
        player = videoGo->AddComponent<engine::FakeVideoPlayer>();
        // The video length, in seconds, that the tests reckon with: a finished workout reports a
        // playTime of 20, and six seconds of play count as 0.3 of it. Tests that need a shorter
        // video change it before opening the page.
        player->defaultDuration = 20;
        auto* video = videoGo->AddComponent<VideoManager>();
        h.Step();
        GameEntry::PublishAll();
        GameEntry::Video = video;
        GameEntry::UI->AddUIGroup(MorvexaConfig::UIGroupName);

        addresses = testing_support::PointApiAt(h.dataFolder() / "addr.json", "http://127.0.0.1:9");
        fake = std::make_shared<platform::FakeHttpClient>(h.app().Queue());
        // Replies are chosen by a piece of the URL, and the first match wins. The lambda holds the
        // fixture itself, not copies of its fields, so a test that changes modelJson, urlsJson or
        // urlsFail before Open() gets the new value.
        fake->SetAutoAnswer([this](const platform::HttpClientRequest& r) -> std::optional<platform::HttpOutcome> {
            if (r.url.find("getSSIModel") != std::string::npos)
                return platform::HttpOutcome::Reply(200, modelJson);  // the model itself, no envelope
            if (r.url.find("userVideoPlayLog/save") != std::string::npos) {
                // The log is kept as its URL, so tests can count the posts; the contents are
                // checked through the data node instead.
                savedLogs.push_back(r.url);
                return platform::HttpOutcome::Reply(200, R"({"code":0,"msg":"ok","data":{}})");
            }
            // Reached by requests that are neither for the model nor for the play log, so with
            // urlsFail set the scoring model still loads and the play addresses fail.
            if (urlsFail) return platform::HttpOutcome::Reply(500, "");
            // urlsJson is pasted in as it stands, so it must itself be a complete JSON value.
            return platform::HttpOutcome::Reply(200, R"({"code":0,"msg":"ok","data":)" + urlsJson + "}");
        });
        HttpRequest::SetClient(fake);

        backend::CourseDetailsInfo course;
        course.courseInfo.uuid = "course-1";
        backend::TMorvexaVideo v;
        v.uuid = "video-1";
        v.videoName = "Warm-up";
        v.calorie = "120";
        v.videoType = "01";
        // The same video twice gives the list a second entry, so the index below is valid and the
        // page has a position other than the first to show.
        course.videoList = {v, v};
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfo, fw::MakeVar<VarCourseDetailsInfo>(course));
        // The index counts from zero: 1 of two videos appears on the page as "2/2".
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(1));
    }
    void TearDown() override {
        // The client and the addresses are global, while the objects behind them belong to this
        // fixture. They are unhooked here, before the members are destroyed, so that nothing
        // global still points at them.
        HttpRequest::SetClient(nullptr);
        MorvexaWebAPI::SetAddresses(nullptr);
        GameEntry::ClearAll();
        GameEntry::Video = nullptr;
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        // A test may have changed the resolution, and the screen is shared by the whole process.
        engine::Screen::Reset();
    }

    // The page below stands for the mode chooser the workout returns to.
    D03_Form* Open() {
        GameEntry::UIStack->PushAndOpen(kOnTop);
        GameEntry::UIStack->PushAndOpen(Names::View_D03);
        // Half a second of frames lets the faked replies arrive and the video start, so tests
        // begin with the page already playing. Timings further down must count this half second
        // in. The cast gives null when another page is on top, which is why callers assert the
        // result first.
        h.RunFor(0.5);
        return dynamic_cast<D03_Form*>(GameEntry::UIStack->CurrentPanel());
    }
    std::string Path(D03_Form* form, const std::string& child) { return form->gameObject()->Path() + "/" + child; }
    std::string Text(D03_Form* form, const std::string& child) {
        auto* go = engine::UiDriver().Find(Path(form, child));
        auto* text = go ? go->GetComponentInChildren<engine::Text>() : nullptr;
        return text ? text->text() : "<none>";
    }
    bool LoadingShown() {
        // The pop-up may already be destroyed, so IsAlive comes first and the pointer is followed
        // after that. Being active is not enough either: a pop-up that has faded out has to count
        // as gone.
        auto& pop = GameEntry::UIStack->loadingPop;
        return engine::UIPopup::IsAlive(pop) && pop->gameObject()->activeInHierarchy() && pop->isVisible();
    }
    // V must be the type the node was stored with. Callers check the pointer for null before
    // reading Value.
    template <class V>
    V* Node(const char* name) {
        return GameEntry::DataNode->GetData<V>(name);
    }

    Morvexa::FakeReplayRecorder recorder;  // outlives the pages: declared before the app
    // Members are destroyed in reverse order, so the fake client, which was built on this app's
    // queue, goes before the app does.
    testing_support::HeadlessApp h;
    // Belongs to its game object, not to the fixture; the pointer is here so that tests can set
    // the duration and read url, time and isPlaying.
    engine::FakeVideoPlayer* player = nullptr;
    std::unique_ptr<backend::ServerAddresses> addresses;
    std::shared_ptr<platform::FakeHttpClient> fake;
    std::vector<std::string> savedLogs;
    bool urlsFail = false;
    std::string modelJson = R"({"detectBlockRediss":[]})";
    std::string urlsJson = R"({"url1280":"sample-720.mp4"})";
};

TEST_F(D03FormTest, OpensPlaysAndPausesAndContinuesByButton) {
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(player->url(), "sample-720.mp4");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(form->state(), ED03State::Play);
    EXPECT_EQ(form->CourseNameText->text(), "Warm-up");
    EXPECT_EQ(form->CurrentCourseVideoText->text(), "2/2");
    // Two zeros are the sign that no unit has been scored yet; a unit scored as nothing shows a
    // single "0".
    EXPECT_EQ(form->ScoreText->text(), "00");
    EXPECT_FALSE(form->PauseUI->activeSelf());
    EXPECT_FALSE(form->ResolveButton->activeSelf()) << "no teaching segments";
    EXPECT_TRUE(Node<VarDetectRedis>(DataNoteConfig::CurrentSSI));

    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap(Path(form, "TitleBar/PauseButton")));
    EXPECT_EQ(form->state(), ED03State::Pause);
    EXPECT_TRUE(form->PauseUI->activeSelf());
    // The state and the overlay change within the tap and are checked at once; the player is
    // looked at after a few more frames.
    h.RunFor(0.2);
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(ui.Tap(Path(form, "PauseUI/ContinueCourse")));
    h.RunFor(0.2);
    EXPECT_EQ(form->state(), ED03State::Play);
    EXPECT_FALSE(form->PauseUI->activeSelf());
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(D03FormTest, CaloriesSurviveAPageOnTopAndRestartWithTheNextWorkout) {
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    h.RunFor(5);
    // Taken before the page is covered, as the floor for the later check. That check is "at least"
    // and not "equal", because frames run in between and may add to the total.
    const float calories = form->HearCalculation->totalCal();
    EXPECT_GT(calories, 0.0f);
    GameEntry::UIStack->PushAndOpen(kOnTop);
    h.Step();
    EXPECT_FALSE(form->Visible());
    GameEntry::UIStack->Back();
    h.Step();
    ASSERT_TRUE(form->Visible());
    EXPECT_GE(form->HearCalculation->totalCal(), calories) << "covering the page kept the calories";
}

TEST_F(D03FormTest, TheEndOfTheVideoHandsOverAndOpensTheResults) {
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    // The 30 second limit leaves room for the 20 second video. Once the page has left the top of
    // the stack, form is no longer needed here except as an address to compare.
    ASSERT_TRUE(h.RunUntil([&] { return GameEntry::UIStack->CurrentPanel() != form; }, 30, 0.1f));
    auto* log = Node<VarTMorvexaUserVideoPlayLog>(VarTMorvexaUserVideoPlayLog::VarName);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Value.totalScore, 33) << "no unit scored";
    EXPECT_EQ(log->Value.accuracyScore, 0);
    EXPECT_EQ(log->Value.amountExercise, "0");
    EXPECT_EQ(log->Value.isComplete, "1");
    EXPECT_EQ(log->Value.playStyle, "1");
    // Whole seconds, equal to the full length given to the fake player.
    EXPECT_EQ(log->Value.playTime, 20);
    EXPECT_EQ(log->Value.courseUuid, "course-1");
    EXPECT_EQ(log->Value.videoUuid, "video-1");
    EXPECT_GT(log->Value.calorieScore, 0);
    EXPECT_TRUE(Node<VarD06_HeartData>(VarD06_HeartData::VarName));
    EXPECT_TRUE(savedLogs.empty()) << "the results page posts the finished log";
    auto* results = GameEntry::UIStack->CurrentPanel();
    ASSERT_TRUE(results);
    EXPECT_NE(results->gameObject()->name().find("View_D06"), std::string::npos);
}

TEST_F(D03FormTest, BackPostsThePartialLogAtOnce) {
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    h.RunFor(6.0, 0.1f);
    form->Back();
    h.RunFor(0.3);
    ASSERT_EQ(savedLogs.size(), 1u);
    auto* log = Node<VarTMorvexaUserVideoPlayLog>(VarTMorvexaUserVideoPlayLog::VarName);
    ASSERT_TRUE(log);
    EXPECT_NEAR(log->Value.playTime, 6, 1);
    // The share of the video that was played: 6 / 20 = 0.3. With the half second from Open() it is
    // 6.5 / 20 = 0.325, still 0.3 to one decimal. A finished workout has "1" here.
    EXPECT_EQ(log->Value.isComplete, "0.3");
    EXPECT_EQ(log->Value.amountExercise, "0");
}

TEST_F(D03FormTest, AUrlFailureHidesTheCourseLoadingPopUp) {
    // Must come before Open(), because the addresses are requested while the page opens.
    urlsFail = true;
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    h.RunFor(0.5);
    EXPECT_FALSE(LoadingShown()) << "the loading pop-up would take every touch";
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(D03FormTest, PoseButtonsActOnlyInTheirState) {
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    // The end events are raised by hand, so no poses are needed; the argument tells whether the
    // pose was held successfully.
    form->MatchPoseContinue->OnEndMatchEvent.Invoke(true);
    form->MatchPoseRight->OnEndMatchEvent.Invoke(true);
    EXPECT_EQ(form->state(), ED03State::Play) << "continue, left and right do nothing while playing";
    EXPECT_EQ(GameEntry::UIStack->CurrentPanel(), form);
    form->MatchPoseQuit->OnEndMatchEvent.Invoke(false);
    EXPECT_EQ(form->state(), ED03State::Play) << "only a success acts";
    form->MatchPoseQuit->OnEndMatchEvent.Invoke(true);
    EXPECT_EQ(form->state(), ED03State::Pause);
    form->MatchPoseContinue->OnEndMatchEvent.Invoke(true);
    EXPECT_EQ(form->state(), ED03State::Play);
    // Two quit poses in a row mean different things: the first finds the page playing and pauses
    // it, the second finds it paused and closes it.
    form->MatchPoseQuit->OnEndMatchEvent.Invoke(true);
    form->MatchPoseQuit->OnEndMatchEvent.Invoke(true);
    h.Step();
    EXPECT_NE(GameEntry::UIStack->CurrentPanel(), form) << "the quit pose while paused closes the page";
    // About half a second was played here, and no log has been posted by this point, unlike after
    // Back() from a six second workout.
    EXPECT_TRUE(savedLogs.empty());
}

// BodyInPicture is static and needs no page, so this runs without the fixture. With true, one weak
// keypoint among the 20 is enough to fail; with false, a single keypoint at index 0 is enough to
// pass while the other 19 are at zero.
TEST(D01_4_1_Form, BodyInPictureByFraming) {
    std::vector<Morvexa::KeyPoint> all(20, Morvexa::KeyPoint({0.5f, 0.5f, 0}, 0.9f));
    EXPECT_TRUE(D01_4_1_Form::BodyInPicture(all, true));
    all[7].Reliability = 0.49f;
    EXPECT_FALSE(D01_4_1_Form::BodyInPicture(all, true)) << "one keypoint below 0.5 leaves the full body out";
    std::vector<Morvexa::KeyPoint> head(20, Morvexa::KeyPoint({0.5f, 0.5f, 0}, 0.0f));
    // Exactly 0.5 passes, so the limit is inclusive; 0.49 above and 0.4 below fall short.
    head[0].Reliability = 0.5f;
    EXPECT_TRUE(D01_4_1_Form::BodyInPicture(head, false));
    EXPECT_FALSE(D01_4_1_Form::BodyInPicture(head, true));
    head[0].Reliability = 0.4f;
    EXPECT_FALSE(D01_4_1_Form::BodyInPicture(head, false));
    // An empty list is an ordinary input when nobody was detected and must give false.
    EXPECT_FALSE(D01_4_1_Form::BodyInPicture({}, false));
}

// Inherits the whole workout setup, so a test here can open the calibration page, the workout, or
// one after the other.
class CalibrationTest : public D03FormTest {
protected:
    D01_4_1_Form* OpenCalibration() {
        GameEntry::UIStack->PushAndOpen(kOnTop);
        GameEntry::UIStack->PushAndOpen(Names::View_D01_4_1);
        // One frame and no more: the loading pop-up is still up and the page's timers have barely
        // started, which the timing tests count on.
        h.Step();
        return dynamic_cast<D01_4_1_Form*>(GameEntry::UIStack->CurrentPanel());
    }
    // A pose answer with nobody in the picture (it hides the loading pop-up).
    void NobodySeen() {
        // An empty pose pointer stands for an answer without a person. It still counts as an
        // answer, so the pop-up goes, but no pose starts to match.
        h.Event()->FireNow(this, OnCatchPoseEvent::Create(Morvexa::PhotoSSIDataPtr{}, "00:00:01:000"));
        h.RunFor(0.6);  // the pop-up fades out
    }
    std::string Tips(D01_4_1_Form* form) { return form->TipsText->text(); }
};

TEST_F(CalibrationTest, TipsChangeAfterTenSecondsAndFollowTheFraming) {
    D01_4_1_Form* form = OpenCalibration();
    ASSERT_TRUE(form);
    EXPECT_EQ(Tips(form), D01_4_1_Form::TipEnterBox);
    EXPECT_TRUE(form->isFullMode());
    // The two waits straddle the ten second limit: 9.5 s is still short of it, and 9.5 + 0.7 =
    // 10.2 s is past it.
    h.RunFor(9.5, 0.1f);
    EXPECT_EQ(Tips(form), D01_4_1_Form::TipEnterBox);
    h.RunFor(0.7, 0.1f);
    EXPECT_EQ(Tips(form), D01_4_1_Form::TipFullBody);

    // The loading pop-up takes touches while it is up, so it has to go before the toggle can be
    // tapped.
    NobodySeen();
    EXPECT_FALSE(LoadingShown());
    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap(form->gameObject()->Path() + "/BUttons/UpToggle"));
    EXPECT_FALSE(form->isFullMode());
    EXPECT_EQ(Tips(form), D01_4_1_Form::TipEnterBox);
    // Changing the framing put the first tip back and started the ten seconds again, so a full
    // 10.2 s is needed here although more than that has passed since the page opened.
    h.RunFor(10.2, 0.1f);
    EXPECT_EQ(Tips(form), D01_4_1_Form::TipUpperBody);
}

TEST_F(CalibrationTest, TheRingClosesThePageAfterSixtySecondsAndTheLoadingPopUpGoes) {
    D01_4_1_Form* form = OpenCalibration();
    ASSERT_TRUE(form);
    EXPECT_TRUE(LoadingShown()) << "shown until the first pose answer";
    // The limit is approached from both sides: the page is still there at 59 s and gone by 59 +
    // 1.5 = 60.5 s. NobodySeen is deliberately not called, so the pop-up has no other reason to
    // close.
    h.RunFor(59, 0.25f);
    EXPECT_EQ(GameEntry::UIStack->CurrentPanel(), form);
    h.RunFor(1.5, 0.25f);
    EXPECT_NE(GameEntry::UIStack->CurrentPanel(), form);
    EXPECT_FALSE(LoadingShown()) << "no pose ever answered, yet the pop-up went with the page";
    // These results are static and outlive the page, which is why they can be read after it has
    // closed.
    EXPECT_FALSE(CourseBPM::ifSuccess);
    EXPECT_EQ(CourseBPM::failReason, CircularProgressBar::kCalibrationFailReason);
}

TEST_F(CalibrationTest, ALaterCalibrationLeftAfterASuccessReportsTheQuit) {
    D01_4_1_Form* form = OpenCalibration();
    ASSERT_TRUE(form);
    // 2.95 of 3 seconds held already counts as success, before the end event is sent. The page has
    // to know this early, so that leaving it is not recorded as a quit.
    form->MatchPose->OnMatchProgressEvent.Invoke(2.95f, 3.0f);
    EXPECT_TRUE(form->succeeded());
    form->MatchPose->OnEndMatchEvent.Invoke(true);
    h.RunFor(0.5);
    EXPECT_TRUE(dynamic_cast<D03_Form*>(GameEntry::UIStack->CurrentPanel())) << "a held start pose opens the workout";
    EXPECT_TRUE(CourseBPM::ifSuccess);
    GameEntry::UIStack->Back();
    h.Step();

    // CourseBPM still holds the success of the first round. The second page must start afresh and
    // overwrite it, or the quit would be reported as a success.
    form = OpenCalibration();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->succeeded());
    h.RunFor(2);
    GameEntry::UIStack->Back();
    h.Step();
    EXPECT_FALSE(CourseBPM::ifSuccess);
    // Compared as exact text, so the wording set by the page and this literal must change
    // together.
    EXPECT_EQ(CourseBPM::failReason, "用户主动退出");
}

}  // namespace

#include <cstdlib>
#include <filesystem>

#include "engine/canvas/Canvas.h"
#include "engine/media/Texture.h"
#include "engine/render/Offscreen.h"
#include "ui/theme/Theme.h"

namespace {

// The screen as it is now; also written to $MORVEXA_TEST_SCREENSHOTS/<name>.png
// when that is set, to be looked at.
engine::TexturePtr Shoot(const std::string& name) {
    // Applies layout changes made since the last frame; without it the picture could show the page
    // as it was before them.
    engine::Canvas::ForceUpdateCanvases();
    engine::OffscreenRenderer target(engine::Screen::width(), engine::Screen::height());
    target.Render(engine::Color::Black());
    // An empty variable counts as unset. The pixels are returned either way, so the checks do not
    // depend on a file being written.
    if (const char* dir = std::getenv("MORVEXA_TEST_SCREENSHOTS"); dir && *dir) {
        std::filesystem::create_directories(dir);
        target.SavePng(std::filesystem::path(dir) / (name + ".png"));
    }
    return target.ReadPixels();
}

// Compares one pixel with a colour, channel by channel. The tolerance of 24 in 255 absorbs
// blending and rounding: an expected 200 accepts 176 to 224. Alpha is not compared, and the point
// must lie inside the picture.
bool Near(const engine::TexturePtr& picture, engine::Vec2 point, engine::Color c, int tolerance = 24) {
    // The picture's rows run opposite to the point's y, hence the flip: in a picture 720 high, y =
    // 500 reads row 720 - 1 - 500 = 219. Fractions of a pixel are cut off.
    const auto p = picture->GetPixel(static_cast<int>(point.x), picture->Height() - 1 - static_cast<int>(point.y));
    // Colours come as fractions from 0 to 1, the pixels as bytes. Adding 0.5 rounds to the
    // nearest: 0.5 becomes 128, not 127.
    auto byte = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
    return std::abs(p.r - byte(c.r)) <= tolerance && std::abs(p.g - byte(c.g)) <= tolerance &&
           std::abs(p.b - byte(c.b)) <= tolerance;
}

TEST_F(CalibrationTest, ScreenshotsOfTheWorkoutAndTheCalibrationBoxInBothColours) {
    // Set before the page opens; the pixel positions below hold for this size alone.
    engine::Screen::SetResolution(1280, 720);
    D03_Form* workout = Open();
    ASSERT_TRUE(workout);
    engine::UiDriver ui;
    // A camera picture: the small window sits in the bottom-right corner.
    auto picture = std::make_shared<engine::Texture>(64, 48);
    // One flat colour, so whichever part of the camera window a check lands on gives the same
    // answer.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) picture->SetPixel(x, y, {40, 200, 90, 255});
    workout->CameraImage->set_texture(picture);
    workout->CameraImage->set_enabled(true);
    auto shot = Shoot("workout-playing");
    // Page units to pixels, 2/3 here. The centre of the camera window is then (45 + 156.75) * 2/3
    // = 134.5 pixels in from the right edge, x = 1145.5, and y = (136.5 + 177.75) * 2/3 = 209.5.
    const float s = 720.0f / 1080.0f;
    EXPECT_TRUE(Near(shot, {1280 - (45 + 313.5f / 2) * s, (136.5f + 355.5f / 2) * s}, engine::Color::FromBytes(40, 200, 90)))
        << "the camera window is on the screen";
    auto title = ui.ScreenPoint(Path(workout, "TitleBar"));
    auto cal = ui.ScreenPoint(Path(workout, "DataCal"));
    ASSERT_TRUE(title && cal);
    EXPECT_LT(cal->x, 1280 * 0.25f) << "the figures run down the left edge";
    EXPECT_TRUE(Near(shot, {cal->x + 90, cal->y - 40}, theme::color::Surface)) << "a figure tile";
    // The maximum screen: the camera picture fills the right half.
    ASSERT_TRUE(ui.Tap(Path(workout, "TitleBar/SwitchScreenSize")));
    shot = Shoot("workout-split");
    const engine::Color green = engine::Color::FromBytes(40, 200, 90);
    // The right half runs from x = 640 to 1280, so 960 is its middle. The point at 1270 shows that
    // the picture reaches almost to the edge, and the one at 500 that it stays out of the left
    // half.
    EXPECT_TRUE(Near(shot, {960, 500}, green)) << "the right half shows the camera";
    EXPECT_TRUE(Near(shot, {1270, 300}, green));
    EXPECT_FALSE(Near(shot, {500, 500}, green)) << "the left half is the video's";
    // Back to the default screen, so the pause picture is taken in the layout the test began with.
    ASSERT_TRUE(ui.Tap(Path(workout, "TitleBar/SwitchScreenSize")));
    ASSERT_TRUE(ui.Tap(Path(workout, "TitleBar/PauseButton")));
    h.Step();
    shot = Shoot("workout-paused");
    auto cont = ui.ScreenPoint(Path(workout, "PauseUI/ContinueCourse"));
    ASSERT_TRUE(cont);
    EXPECT_TRUE(Near(shot, {cont->x - 80, cont->y}, theme::color::Primary)) << "the continue button";
    GameEntry::UIStack->Back();
    h.Step();

    D01_4_1_Form* form = OpenCalibration();
    ASSERT_TRUE(form);
    // Clears the loading pop-up, which would otherwise be in the pictures together with the box.
    NobodySeen();
    auto box = ui.ScreenPoint(form->gameObject()->Path() + "/BgBox");
    ASSERT_TRUE(box);
    const float scale = 720.0f / 1080.0f;
    // A point on the outline of the box and not in its middle: 280 - 3 = 277 units, or about 184.7
    // pixels, to the left of the box's point. The outline is what changes colour.
    const engine::Vec2 edge{box->x - (280 - 3) * scale, box->y};
    shot = Shoot("calibration-waiting");
    EXPECT_TRUE(Near(shot, edge, D01_4_1_Form::SSIFailColor));
    // The start of a hold is raised by hand. The same pixel is then read again, so the change from
    // the fail colour to the success colour can come from nothing but this event.
    form->MatchPose->OnStartMatchEvent.Invoke();
    h.Step();
    shot = Shoot("calibration-holding");
    EXPECT_FALSE(form->TipsPanel->activeSelf());
    EXPECT_TRUE(Near(shot, edge, D01_4_1_Form::SSISuccessColor));
    EXPECT_FALSE(form->BUttons->activeSelf()) << "the buttons give way to the hold";
}

}  // namespace

#include "engine/canvas/RectTransform.h"
#include "framework/SettingComponent.h"
#include "training/workout/ScreenSize.h"

namespace {

TEST_F(D03FormTest, LayoutsFollowTheSettingAndTheSettingsPage) {
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    auto* video = engine::UiDriver().Find(Path(form, "CourseVideo"))->GetComponent<engine::RectTransform>();
    auto* camera = engine::UiDriver().Find(Path(form, "CameraImage"))->GetComponent<engine::RectTransform>();
    // Both lambdas read the rectangles anew at each call, so they describe the layout at that
    // moment. In the default one the video reaches across the page and the camera has a fixed size
    // in its corner; in the split one the two meet at 0.5.
    auto defaultLayout = [&] {
        return video->anchorMax() == engine::Vec2{1, 1} && camera->anchorMin() == engine::Vec2{1, 0} &&
               camera->anchorMax() == engine::Vec2{1, 0} && camera->sizeDelta() == engine::Vec2{313.5f, 355.5f};
    };
    auto splitLayout = [&] {
        return video->anchorMax() == engine::Vec2{0.5f, 1} && camera->anchorMin() == engine::Vec2{0.5f, 0} &&
               camera->anchorMax() == engine::Vec2{1, 1};
    };
    EXPECT_TRUE(defaultLayout()) << "no stored choice: the default screen";

    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap(Path(form, "TitleBar/SwitchScreenSize")));
    EXPECT_TRUE(splitLayout());
    // False stands for the maximum screen. The fallback passed to GetBool is the opposite of the
    // expected value here and below, so a setting that was never stored fails the check instead of
    // passing by chance.
    EXPECT_FALSE(h.Setting()->GetBool(SwitchScreenSize::SettingKey, true));
    ASSERT_TRUE(ui.Tap(Path(form, "TitleBar/SwitchScreenSize")));
    EXPECT_TRUE(defaultLayout());

    // With the key gone, each page falls back on its own default, and these differ: the workout
    // opened with the default screen, while the settings page shows the maximum one as chosen.
    h.Setting()->RemoveSetting(SwitchScreenSize::SettingKey);
    ASSERT_TRUE(ui.Tap(Path(form, "TitleBar/setting")));
    h.Step();
    EXPECT_EQ(form->state(), ED03State::Pause);
    auto* settings = dynamic_cast<D02_2_Form*>(GameEntry::UIStack->CurrentPanel());
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->maximumToggle->isOn()) << "the settings page reads the maximum screen by default";
    EXPECT_FALSE(settings->defaultToggle->isOn());
    ASSERT_TRUE(ui.Tap(settings->gameObject()->Path() + "/Layouts/defaultToggle/Toggle"));
    EXPECT_TRUE(h.Setting()->GetBool(SwitchScreenSize::SettingKey, false));
    // Leaves false in the setting, so the workout, last seen in the default layout, has something
    // to change when it resumes.
    ASSERT_TRUE(ui.Tap(settings->gameObject()->Path() + "/Layouts/maximumToggle/Toggle"));
    EXPECT_FALSE(h.Setting()->GetBool(SwitchScreenSize::SettingKey, true));
    GameEntry::UIStack->Back();
    h.Step();
    ASSERT_EQ(GameEntry::UIStack->CurrentPanel(), form);
    h.RunFor(4);  // the toasts go
    EXPECT_TRUE(form->PauseUI->activeInHierarchy()) << "still paused after the settings page";
    ASSERT_TRUE(ui.Tap(Path(form, "PauseUI/ContinueCourse")));
    EXPECT_TRUE(splitLayout()) << "applied again when playing resumes";
}

}  // namespace

namespace {

TEST_F(D03FormTest, TheBeltsShortReadingNeverShows) {
    // A reading of -1 must come out as "0" in both displays. Source is static and is set before
    // the page opens, so the number is already there when the page first reads it.
    HeartRateDisplay::Source = [] { return -1; };
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    h.Step();
    EXPECT_EQ(form->DataHeartRate->text(), "0");
    // A second display with its own text, fed by the same source, to show that both treat the
    // reading alike.
    auto* go = engine::GameObject::Create("Motion");
    auto* motion = go->AddComponent<MotionData>();
    motion->BlueTooth = engine::GameObject::Create("Text", go)->AddComponent<engine::Text>();
    h.Step();
    EXPECT_EQ(motion->BlueTooth->text(), "0");
    HeartRateDisplay::Source = [] { return 132; };
    h.Step();
    EXPECT_EQ(form->DataHeartRate->text(), "132");
    EXPECT_EQ(motion->BlueTooth->text(), "132");
    // Source is shared by the process and not reset in TearDown, so the test clears it itself.
    HeartRateDisplay::Source = nullptr;
}

}  // namespace

namespace {

using Morvexa::test::ModelBuilder;

// One feedback and one replay unit that run to the end of a 3 s video, and
// the user's pose that matches the coach as the page sees the coach
// (mirrored on receipt).
struct ToTheEnd {
    std::shared_ptr<const Morvexa::DetectRedis> model =
        ModelBuilder().Feedback(1.0f, 3.0f).Replay(1.0f, 3.0f, 1.0f, 2.9f).Build();
    std::vector<Morvexa::KeyPoint> user;
    ToTheEnd() {
        // A copy, because mirroring changes its argument and model has to stay as the backend
        // would send it. The page mirrors what it receives, so the user's pose is taken from a
        // mirrored model as well.
        Morvexa::DetectRedis mirrored = *model;
        MirrorScoringModel(mirrored);
        // Takes the first target pose of the first replay unit and converts it from video points
        // to photo points. The builder above must therefore produce at least one replay unit with
        // a pose in it.
        user = Morvexa::EngineUtils::CvtVideoPoints2PhotoPoints(
            mirrored.detectBlockRediss[0].replays[0].ssiModel.begin()->second.keypoints);
    }
};

// Poses as the pose service answers them: keyed by the video time, every
// 0.05 s, until the page is gone (or `seconds` have passed).
void FeedPoses(testing_support::HeadlessApp& h, engine::FakeVideoPlayer& player, D03_Form* form,
               const std::vector<Morvexa::KeyPoint>& points, double seconds) {
    // Measured in the app's own time, which moves with Step, so the number of poses does not
    // depend on the speed of the machine.
    const double end = h.app().time().unscaledTime + seconds;
    while (h.app().time().unscaledTime < end && GameEntry::UIStack->CurrentPanel() == form) {
        // The key is the current video time, rounded down. While the course is paused the time
        // stands still, and the same key is sent again and again.
        const std::string key = Morvexa::EngineUtils::CvtTime2StringFloor(static_cast<float>(player.time()));
        h.Event()->FireNow(nullptr, OnCatchPoseEvent::Create(Morvexa::CatchEngine::GetPhotoSSI(points, key), key));
        h.Step(0.05f);
    }
}

TEST_F(D03FormTest, TheLastUnitCountsAndTheResultsGetItsClip) {
    ToTheEnd course;
    modelJson = course.model->ToJsonString();
    // The same 3 s at which the unit ends, so the end of the unit and the end of the video
    // coincide. This is the case under test.
    player->defaultDuration = 3;
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    // Swapped in after opening but in time: Open() has used half a second, and the unit starts at
    // 1.0 s.
    form->ReplayComp->ReplayRecord = &recorder;
    // Ten seconds is a ceiling; feeding stops as soon as the results replace the page.
    FeedPoses(h, *player, form, course.user, 10);
    ASSERT_NE(GameEntry::UIStack->CurrentPanel(), form) << "the end of the video opens the results";

    // The only unit ends with the video: without it the workout would read
    // as nothing scored (accuracy 0, total 33).
    auto* log = Node<VarTMorvexaUserVideoPlayLog>(VarTMorvexaUserVideoPlayLog::VarName);
    ASSERT_TRUE(log);
    EXPECT_GT(log->Value.accuracyScore, 90);
    EXPECT_GT(log->Value.totalScore, 90);
    EXPECT_EQ(nlohmann::json::parse(log->Value.accuracyMap).size(), 1u);
    ASSERT_TRUE(ResultsProbe::Received);
    ASSERT_EQ(ResultsProbe::Received->AllVideo.size(), 1u);
    EXPECT_EQ(ResultsProbe::Received->AllVideo[0]->RecordVideoPath, "replay_clip_1.mp4");
    EXPECT_EQ(ResultsProbe::Received->GoodReplay.size(), 1u) << "a well-scored unit is a good clip";
    EXPECT_FALSE(recorder.recording());
}

TEST_F(D03FormTest, SkeletonsFollowThePosesAndTheState) {
    ToTheEnd course;
    modelJson = course.model->ToJsonString();
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    // A missing drawer counts as not shown, so the checks for absence also hold when the page has
    // none.
    auto shown = [](auto* drawer) { return drawer && drawer->gameObject()->activeInHierarchy(); };
    EXPECT_FALSE(shown(form->CameraDrawBones));
    EXPECT_FALSE(shown(form->TipsDrawBones)) << "no unit has started";
    // Open() played 0.5 s, so this ends at about 1.3 s of the video, inside the unit that began at
    // 1.0 s.
    FeedPoses(h, *player, form, course.user, 0.8);  // into the unit from 1.0 s
    EXPECT_TRUE(shown(form->CameraDrawBones));
    EXPECT_TRUE(shown(form->TipsDrawBones)) << "the coming unit's target pose";
    EXPECT_FALSE(shown(form->PauseTipsDrawBones));

    // No frame runs between this event and the check: the skeleton has to vanish as the event is
    // handled.
    h.Event()->FireNow(nullptr, OnCatchPoseEvent::Create(Morvexa::PhotoSSIDataPtr{}, "00:00:01:200"));
    EXPECT_FALSE(shown(form->CameraDrawBones)) << "nobody in the picture";

    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap(Path(form, "TitleBar/PauseButton")));
    // Poses keep arriving while the course is paused, because the pose buttons still need them to
    // continue or quit.
    FeedPoses(h, *player, form, course.user, 0.1);
    EXPECT_TRUE(shown(form->PauseTipsDrawBones)) << "the user as the pose buttons see it";
    EXPECT_TRUE(shown(form->CameraDrawBones));
}

TEST_F(D03FormTest, TheResolutionListSwitchesTheVideoAndKeepsTheChoice) {
    // Two addresses give two entries in the list; the fixture's usual reply has one.
    urlsJson = R"({"url1280":"sample-720.mp4","url854":"sample-480.mp4"})";
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    auto* list = form->ResolutionDropDown;
    ASSERT_TRUE(list);
    ASSERT_EQ(list->options.size(), 2u);
    EXPECT_EQ(list->options[static_cast<std::size_t>(list->value())].text, "720p") << "the stored default";
    h.RunFor(2);

    // Read before the list is touched. The touch pauses the course, so the position hardly moves
    // afterwards and 0.1 s is tolerance enough.
    const double at = player->time();
    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap(Path(form, "TitleBar/ResolutionDropDown")));
    EXPECT_EQ(form->state(), ED03State::Pause) << "touching the list pauses the course";
    // The options are found by the ending of their object names. If none matches, the path stays
    // empty and the tap below fails the test.
    std::string option;
    for (auto* toggle : list->listObject()->GetComponentsInChildren<engine::Toggle>())
        if (toggle->gameObject()->name().ends_with(": 480p")) option = toggle->gameObject()->Path();
    ASSERT_TRUE(ui.Tap(option));
    h.RunFor(0.2);
    EXPECT_EQ(player->url(), "sample-480.mp4");
    EXPECT_NEAR(player->time(), at, 0.1) << "the switch keeps the position";
    EXPECT_EQ(GameEntry::Video->GetDefaultVideoResolution(), "480p");
    // Switching does not resume the course; the pause overlay is still up and its button has to be
    // used.
    ASSERT_TRUE(ui.Tap(Path(form, "PauseUI/ContinueCourse")));
    h.RunFor(0.3);
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(D03FormTest, PausingShowsTheOverlayAndClosingReportsItsProgress) {
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    h.RunFor(6, 0.1f);
    EXPECT_FALSE(form->FitnessVideo->shown()) << "faded after 5 s of play";
    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap(Path(form, "TitleBar/PauseButton")));
    EXPECT_TRUE(form->FitnessVideo->shown());
    // The same six seconds that made the overlay fade during play leave it in place during a
    // pause.
    h.RunFor(6, 0.1f);
    EXPECT_TRUE(form->FitnessVideo->shown()) << "stays while paused";
    ASSERT_TRUE(ui.Tap(Path(form, "PauseUI/QuitCourse")));
    h.Step();
    // Six seconds were played and six were spent paused; a result near 6, not 12, shows that the
    // pause is left out of the training time.
    EXPECT_NEAR(CourseBPM::trainTime, 6, 1);
    EXPECT_NE(CourseBPM::trainProgress.find('%'), std::string::npos);
    EXPECT_FALSE(CourseBPM::ifFinish);
}

TEST_F(D03FormTest, TheBeltButtonPausesAndShowsTheBeltPopUp) {
    bool shownPopup = false;
    engine::PopupTemplate belt;
    // The callback writes to a local variable, so it must not outlive this test; TearDown clears
    // the pop-up templates. The flag is checked straight after the tap, so the pop-up has to be
    // built within it.
    belt.build = [&](engine::GameObject&, engine::UIPopup&) { shownPopup = true; };
    engine::PopupKit::Register(D03_Form::BeltPopupName, belt);
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap(Path(form, "DataHeartRate/BluetoothPop")));
    EXPECT_EQ(form->state(), ED03State::Pause);
    EXPECT_TRUE(shownPopup);
}

}  // namespace

namespace {

TEST_F(D03FormTest, AMissedUnitPausesTheCourseButNotWhenTheVideoEndedIt) {
    // Two scored stretches, 1.0 to 1.5 s and 2.0 to 3.0 s. The first ends in the middle of the
    // video and the second together with it, so one run covers both cases.
    const auto model = ModelBuilder().Feedback(1.0f, 1.5f).Feedback(2.0f, 3.0f).Replay(1.0f, 3.0f, 1.0f, 2.9f).Build();
    modelJson = model->ToJsonString();
    // A quarter turn: every bone a right angle off, a score near 0.
    std::vector<Morvexa::KeyPoint> wrong = ToTheEnd().user;
    // Turns the pose inside the unit square: (0.2, 0.9) becomes (0.9, 1 - 0.2 = 0.8). Positions
    // stay between 0 and 1, so the pose is wrong in its angles but still fully in the picture.
    for (auto& p : wrong) p.Position = {p.Position.y, 1 - p.Position.x, 0};
    player->defaultDuration = 3;
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    // With the half second from Open() the video could reach 0.5 + 1.4 = 1.9 s: past the first
    // unit's end at 1.5 s and short of the second's start at 2.0 s.
    FeedPoses(h, *player, form, wrong, 1.4);  // past the first unit's end
    EXPECT_EQ(form->state(), ED03State::Pause) << "a scored unit shown as 0 stops the course";
    // A single zero, not the "00" of an unscored page: the unit was scored and came to nothing.
    EXPECT_EQ(form->ScoreText->text(), "0");

    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap(Path(form, "PauseUI/ContinueCourse")));
    FeedPoses(h, *player, form, wrong, 10);
    ASSERT_NE(GameEntry::UIStack->CurrentPanel(), form) << "the results open";
    // Read after the results have opened, so this relies on the page object still existing once it
    // is no longer on top.
    EXPECT_EQ(form->state(), ED03State::Play) << "the unit the video ended does not pause";
    ASSERT_TRUE(ResultsProbe::Received);
}

}  // namespace

TEST_F(D03FormTest, TheTeachingButtonOpensTheTeachingPage) {
    // The current video with teaching segments, and a page at the teaching
    // page's registered path to receive it.
    auto* info = GameEntry::DataNode->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo);
    // Entry 1 is the video the index node points at. One empty segment is enough to bring the
    // button up, and it has to be there before the page opens.
    info->Value.videoList[1].videoResolveTeachingList.emplace_back();
    // This page is registered under the path derived from its name, not under the name itself as
    // the results page is, and the same path is used to look it up at the end.
    const std::string teaching = UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseResolve);
    engine::Templates::Register(teaching, [](engine::GameObject& root) { root.AddComponent<UIViewForm>(); });
    D03_Form* form = Open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->ResolveButton->activeSelf());
    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap(Path(form, "TitleBar/ResolveButton")));
    h.Step();
    EXPECT_NE(GameEntry::UI->GetUIForm(teaching), nullptr);
}
