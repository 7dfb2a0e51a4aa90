/*
 * Checks the video workout pages from opening to the log they leave behind. What cinema and AR
 * coach share is written once in FamilyTest and run for each row of kFamily, whose fields hold the
 * expected differences; the later suites cover focus changes, AR placement, the mode chooser and
 * dragging. Tests act through taps, drags and stepped time, then read the result from the form,
 * the data node and the fixture's lists. Open puts the page above the chooser, so leaving a
 * workout should end on View_D01.
 */
#include <cmath>
#include <functional>
#include <string>

#include "CinemaFixture.h"
#include "engine/canvas/EventSystem.h"
#include "engine/core/App.h"
#include "pose/workout/HeartSources.h"
#include "services/analytics/CourseBPM.h"
#include "training/modes/D01_Form.h"
#include "shell/deeplink/DeepLinkPageHandlers.h"

namespace cinema_test {
namespace {

// Fixed body data, so the belt's calories do not depend on a stored user.
struct FixedProfile : Morvexa::IHeartProfile {
    int GetSex() override { return 0; }
    int GetAge() override { return 35; }
    int GetWeight() override { return 70000; }
};

// One page of the family and how it differs from the other.
struct Family {
    const char* name;
    // A pointer and not a copy: the table is built during static initialisation, when the name
    // strings of another source file may not exist yet. It is followed only once a test runs.
    const std::string* asset;
    const char* urlMode;
    const char* playStyle;
    ::CourseType handedOn;
    bool camera;
    const std::string* neighbourPage;  // where "LastVideo" and "NextVideo" go
};

// The AR row opens the workout page but names the set-up page as its neighbour, since moving to
// another AR video goes through placement again.
const Family kFamily[] = {
    {"cinema", &Names::View_D03_1, "0", "0", ::CourseType::Normal, false, &Names::View_D03_1},
    {"AR coach", &Names::View_D09_2, "2", "2", ::CourseType::AR, true, &Names::View_D09_1},
};

class FamilyTest : public CinemaFixture, public ::testing::WithParamInterface<Family> {
protected:
    VideoWorkoutForm* OpenPage() { return Open<VideoWorkoutForm>(*GetParam().asset); }
};

TEST_P(FamilyTest, PlaysInItsModeWithItsCamera) {
    const Family& f = GetParam();
    VideoWorkoutForm* form = OpenPage();
    ASSERT_TRUE(form);
    // Opening must ask for the addresses exactly once; a second request would show up here as a
    // second mode.
    ASSERT_EQ(urlModes.size(), 1u);
    EXPECT_EQ(urlModes[0], f.urlMode);
    EXPECT_EQ(player->url(), "sample-720.mp4");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(form->CourseNameText->text(), "Stretch 2");
    EXPECT_EQ(form->CurrentCourseVideoText->text(), "2/3");
    // Cinema expects an empty list before and after, so it may not even close a camera it never
    // started.
    const std::vector<std::string> started = f.camera ? std::vector<std::string>{"init ar"} : std::vector<std::string>{};
    EXPECT_EQ(cameraCalls, started);
    GameEntry::UIStack->Back();
    h.Step();
    const std::vector<std::string> closed =
        f.camera ? std::vector<std::string>{"init ar", "close"} : std::vector<std::string>{};
    EXPECT_EQ(cameraCalls, closed);
}

TEST_P(FamilyTest, TheEndOfTheVideoHandsTheWholeLogToTheResultsPage) {
    const Family& f = GetParam();
    // Shortened from the fixture's 120 s so that the end comes within the 30 s limit below. It has
    // to be set before the page opens the video.
    player->defaultDuration = 20;
    VideoWorkoutForm* form = OpenPage();
    ASSERT_TRUE(form);
    ASSERT_TRUE(h.RunUntil([&] { return GameEntry::UIStack->CurrentPanel() != form; }, 30, 0.1f));
    EXPECT_EQ(TopName(), "View_D06_1");
    auto* results = dynamic_cast<KeepsOpenData*>(GameEntry::UIStack->CurrentPanel());
    ASSERT_TRUE(results);
    // The pointer form gives null for another type, so a wrong type fails here; the value form on
    // the next line would throw.
    ASSERT_TRUE(std::any_cast<::CourseType>(&results->data));
    EXPECT_EQ(std::any_cast<::CourseType>(results->data), f.handedOn);
    const auto* log = Log();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->playStyle, f.playStyle);
    // The whole 20 s video was played, so the time is its length and the share is the text "1".
    EXPECT_EQ(log->playTime, 20);
    EXPECT_EQ(log->isComplete, "1");
    EXPECT_EQ(log->courseUuid, "course-1");
    EXPECT_EQ(log->videoUuid, "video-1");
    EXPECT_EQ(log->amountExercise, "0");
    EXPECT_EQ(log->accuracyMap, "{}");
    EXPECT_EQ(log->totalScore, 0);
    // The video's 120 kcal over the whole video, rounded up: every calorie field alike.
    EXPECT_NEAR(log->calorieScore, 120, 1);
    // The total builds up frame by frame, hence the tolerance of 1 above, but the three fields
    // have to carry the same number exactly.
    EXPECT_EQ(log->calorieVideo, log->calorieScore);
    EXPECT_EQ(log->calorieDevice, log->calorieScore);
    EXPECT_TRUE(GameEntry::DataNode->GetData<VarD06_HeartData>(VarD06_HeartData::VarName));
    EXPECT_TRUE(savedLogs.empty()) << "the results page posts the finished log";
    EXPECT_TRUE(CourseBPM::ifFinish) << "the overlay saw the end";
}

// Both pages report the time reached and the share played: the AR page's
// full-length "1" would count a left workout as finished.
TEST_P(FamilyTest, BackAt36SecondsOf120PostsThePartialLog) {
    const Family& f = GetParam();
    VideoWorkoutForm* form = OpenPage();
    ASSERT_TRUE(form);
    // Stops just past 36 s so that whole seconds give 36 for certain. The share is then about
    // 36.05 / 120 = 0.3004, reported as "0.3".
    ASSERT_TRUE(h.RunUntil([&] { return player->time() >= 36.05; }, 40, 0.05f));
    ASSERT_TRUE(ui.Tap(Path(form, "TitleBar/Back")));
    h.RunFor(0.3);
    // Leaving early bypasses the results page, so the workout page has to post this log itself,
    // and only once.
    ASSERT_EQ(savedLogs.size(), 1u);
    EXPECT_EQ(savedLogs[0]["playTime"], "36");
    EXPECT_EQ(savedLogs[0]["isComplete"], "0.3");
    EXPECT_EQ(savedLogs[0]["playStyle"], f.playStyle);
    EXPECT_EQ(TopName(), "View_D01");
    EXPECT_FALSE(CourseBPM::ifFinish);
    EXPECT_EQ(CourseBPM::trainTime, 36);
    // Only the start is compared, since the digits after the point depend on the frame in which
    // Back was tapped.
    EXPECT_EQ(CourseBPM::trainProgress.substr(0, 3), "30.") << CourseBPM::trainProgress;
}

TEST_P(FamilyTest, ButtonsMoveToTheNeighbourInTheSameModeOrLeaveWithoutALog) {
    const Family& f = GetParam();
    struct Case {
        const char* button;
        int index;
    };
    for (Case c : {Case{"LastVideo", 0}, Case{"NextVideo", 2}}) {
        SCOPED_TRACE(c.button);
        // The pass before moved the index, so each one starts from the middle video again: 1 goes
        // to 0 or to 2.
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(1));
        VideoWorkoutForm* form = OpenPage();
        ASSERT_TRUE(form);
        // The neighbour buttons sit on the pause panel, which has to be open before they can be
        // tapped.
        ASSERT_TRUE(ui.Tap(Path(form, "TitleBar/PauseButton")));
        ASSERT_TRUE(ui.Tap(Path(form, std::string("PauseUI/") + c.button)));
        h.Step();
        EXPECT_EQ(VideoIndex(), c.index);
        // Cuts the page's name out of its asset path: the text between the last slash and the last
        // dot, so a path ending in "/View_D09_1.ext" gives "View_D09_1". The length is dot minus
        // slash minus one.
        EXPECT_EQ(GameEntry::UIStack->CurrentPanel()->gameObject()->name(),
                  f.neighbourPage->substr(f.neighbourPage->rfind('/') + 1, f.neighbourPage->rfind('.') -
                                                                              f.neighbourPage->rfind('/') - 1));
        GameEntry::UIStack->Back();
        h.Step();
    }
    VideoWorkoutForm* form = OpenPage();
    ASSERT_TRUE(form);
    ASSERT_TRUE(ui.Tap(Path(form, "TitleBar/PauseButton")));
    ASSERT_TRUE(ui.Tap(Path(form, "PauseUI/QuitCourse")));
    h.Step();
    EXPECT_EQ(TopName(), "View_D01");
    // The list covers the whole test, so this also shows that moving to a neighbour posted
    // nothing.
    EXPECT_TRUE(savedLogs.empty()) << "quitting sends no log";
}

TEST_P(FamilyTest, PauseStopsTheCaloriesAndContinueResumes) {
    VideoWorkoutForm* form = OpenPage();
    ASSERT_TRUE(form);
    h.RunFor(3);
    ASSERT_TRUE(ui.Tap(Path(form, "TitleBar/PauseButton")));
    EXPECT_EQ(form->state(), ED03State::Pause);
    EXPECT_TRUE(form->PauseUI->activeSelf());
    EXPECT_TRUE(form->FitnessVideo->shown()) << "the controls come up on pause";
    // The state changes with the tap itself, while the player is given a few frames to stop.
    h.RunFor(0.2);
    EXPECT_FALSE(player->isPlaying());
    const float paused = form->HearCalculation->totalCal();
    h.RunFor(3);
    // Compared exactly, because a paused count must not change at all, not even by a rounding
    // step.
    EXPECT_EQ(form->HearCalculation->totalCal(), paused);
    ASSERT_TRUE(ui.Tap(Path(form, "PauseUI/ContinueCourse")));
    h.RunFor(1);
    EXPECT_EQ(form->state(), ED03State::Play);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_GT(form->HearCalculation->totalCal(), paused);
}

// The loading pop-up comes after 1 s while the run has shown no video
// frame yet; never after the addresses failed (it would take every touch).
TEST_P(FamilyTest, TheLoadingPopUpOnlyBeforeTheRunsFirstFrameAndNeverAfterAUrlFailure) {
    // Slow opening leaves a stretch without a frame, in which the pop-up can be seen. It stays set
    // for the later openings in this test.
    player->openFrames = 120;  // 2 s to open
    VideoWorkoutForm* form = OpenPage();
    ASSERT_TRUE(form);
    // Open has already run 0.2 s, so the two checks fall about 0.7 s and 1.2 s after the opening,
    // on either side of the 1 s mark.
    h.RunFor(0.5);
    EXPECT_FALSE(LoadingShown()) << "not before 1 s";
    h.RunFor(0.5);
    EXPECT_TRUE(LoadingShown());
    ASSERT_TRUE(h.RunUntil([] { return VideoManager::isStartPlay; }, 5));
    EXPECT_FALSE(LoadingShown()) << "the first frame hides it";
    GameEntry::UIStack->Back();
    h.Step();

    form = OpenPage();
    ASSERT_TRUE(form);
    // About 1.7 s after this opening the video is still loading, as it needs 2 s. Only
    // isStartPlay, left true by the first opening, keeps the pop-up away.
    h.RunFor(1.5);
    EXPECT_FALSE(LoadingShown()) << "a frame was shown earlier in this run";
    GameEntry::UIStack->Back();
    h.Step();

    // Cleared so that the frame shown earlier cannot be what hides the pop-up; only the failed
    // addresses are left as the reason.
    VideoManager::isStartPlay = false;
    urlsFail = true;
    form = OpenPage();
    ASSERT_TRUE(form);
    h.RunFor(2);
    EXPECT_TRUE(form->urlFailed());
    EXPECT_FALSE(LoadingShown());
    EXPECT_FALSE(player->isPlaying());
}

TEST_P(FamilyTest, ANonNumberCalorieAccruesNoVideoCaloriesWhileTheBeltStillCounts) {
    // "lots" counts as 0 kcal, so the video adds nothing however long it plays.
    SetCourse("lots");
    VideoWorkoutForm* form = OpenPage();
    ASSERT_TRUE(form);
    h.RunFor(10);
    EXPECT_EQ(form->HearCalculation->totalCal(), 0.0f);
    EXPECT_EQ(form->DataCal->text(), "0");
    GameEntry::UIStack->Back();
    h.Step();

    Morvexa::FakeHeartRateBelt belt;
    belt.heartRate = 140;
    FixedProfile profile;
    // Feeds the number on the page, while the belt set below feeds the calorie count. They are
    // separate inputs, so both are given 140.
    HeartRateDisplay::Source = [] { return 140; };
    form = OpenPage();
    ASSERT_TRUE(form);
    form->HearCalculation->belt = &belt;
    form->HearCalculation->profile = &profile;
    h.RunFor(30);
    EXPECT_GT(form->HearCalculation->totalCal(), 0.0f);
    EXPECT_EQ(form->DataHeartRate->text(), "140");
    // The belt and the profile are locals, but the page lives on until TearDown. Without this it
    // would keep pointers to objects that are gone.
    form->HearCalculation->belt = nullptr;
    form->HearCalculation->profile = nullptr;
}

TEST_P(FamilyTest, ABeltWithoutAReadingShowsZero) {
    // -1 means no reading and must not reach the screen as a number.
    HeartRateDisplay::Source = [] { return -1; };
    VideoWorkoutForm* form = OpenPage();
    ASSERT_TRUE(form);
    h.RunFor(0.5);
    EXPECT_EQ(form->DataHeartRate->text(), "0");
}

// gtest allows only letters, digits and underscores in these names, so the table's "AR coach" with
// its space could not be used.
INSTANTIATE_TEST_SUITE_P(Pages, FamilyTest, ::testing::ValuesIn(kFamily),
                         [](const ::testing::TestParamInfo<Family>& p) { return std::string(p.param.camera ? "AR" : "Cinema"); });

// Spaces around a number are accepted, but text left over after it rejects the whole: "12abc" is
// 0, not 12. "nan" and "1e999", which is too large for a float, give 0 as well, since either would
// spoil a total it was added to.
TEST(CinemaCalorie, OnlyAWholeNumberTextCounts) {
    struct Case {
        const char* text;
        float value;
    } cases[] = {{"120", 120}, {" 7.5 ", 7.5f}, {"lots", 0}, {"12abc", 0}, {"", 0}, {"nan", 0}, {"1e999", 0}};
    for (const auto& c : cases) EXPECT_EQ(VideoWorkoutForm::ParseCalorie(c.text), c.value) << c.text;
}

using CinemaFocusTest = CinemaFixture;

// Coming back from the cast page resumes after 1 s; every other focus
// change pauses the workout through its pause (calories stop, panel shows).
TEST_F(CinemaFocusTest, TheCastRoundTripResumesAfterASecondAndOtherFocusChangesPause) {
    auto* form = Open<D03_1_Form>(Names::View_D03_1);
    ASSERT_TRUE(form);
    h.RunFor(2);
    auto* sdk = ThirdPartySdkManager::Instance();
    // Set by hand to look as if the cast page had been opened; this is what tells the focus loss
    // below from an ordinary one.
    sdk->isOpenPage = true;
    h.app().SetFocus(false);
    EXPECT_EQ(form->state(), ED03State::Pause);
    h.RunFor(0.2);
    EXPECT_FALSE(player->isPlaying());
    h.app().SetFocus(true);
    // 0.9 s and then 0.3 s more put the two checks on either side of the 1 s wait.
    h.RunFor(0.9);
    EXPECT_EQ(form->state(), ED03State::Pause) << "not before 1 s";
    h.RunFor(0.3);
    EXPECT_EQ(form->state(), ED03State::Play);
    EXPECT_TRUE(player->isPlaying());
    // The flag serves one round trip. Left set, it would make the next focus change resume by
    // itself.
    EXPECT_FALSE(sdk->isOpenPage);

    // Minimised and restored without the cast page: paused both times.
    h.app().SetFocus(false);
    h.RunFor(0.2);
    const float paused = form->HearCalculation->totalCal();
    h.app().SetFocus(true);
    // Three seconds is well past the 1 s wait, so a resume started by mistake would have shown by
    // now.
    h.RunFor(3);
    EXPECT_EQ(form->state(), ED03State::Pause);
    EXPECT_TRUE(form->PauseUI->activeSelf());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(form->HearCalculation->totalCal(), paused) << "no calories while paused";
}

using ARCoachTest = CinemaFixture;

TEST_F(ARCoachTest, TheWorkoutTakesTheSetUpPlacementOrKeepsTheLayouts) {
    D09_1_Data data;
    data.offsetPosition = {-300, 120, 0};
    // Differs from the layout's scale of 1, so the checks below can tell a placement that was
    // taken from one that was ignored.
    data.scale = 1.5f;
    auto* form = Open<D09_2_Form>(Names::View_D09_2, data);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->VideoImageParent->localPosition.x, -300);
    EXPECT_EQ(form->VideoImageParent->localPosition.y, 120);
    EXPECT_EQ(form->VideoImageParent->localScale.x, 1.5f);
    EXPECT_EQ(form->VideoImageParent->localScale.z, 1.5f);
    // The slider has to start at the size handed over, in step with the coach it controls.
    EXPECT_EQ(form->SliderChangeSize->GetVal(), 1.5f);
    GameEntry::UIStack->Back();
    h.Step();

    // Opened without data this time, so position and scale must return to the layout's 0 and 1.
    form = Open<D09_2_Form>(Names::View_D09_2);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->VideoImageParent->localPosition.x, 0) << "a reused page keeps no earlier place";
    EXPECT_EQ(form->VideoImageParent->localScale.x, 1.0f);
}

TEST_F(ARCoachTest, TheWorkoutShowsTheCameraAndTheKeyedCoachVideo) {
    cameraTexture = std::make_shared<engine::Texture>(64, 36, "camera");
    auto* form = Open<D09_2_Form>(Names::View_D09_2);
    ASSERT_TRUE(form);
    h.RunFor(0.5);
    // Compares the pointers: the page shows the camera's own texture, so new camera pictures need
    // no copying.
    EXPECT_EQ(form->CameraRawImage->texture(), cameraTexture);
    EXPECT_EQ(form->VideoImage->source(), player->texture());
}

TEST_F(ARCoachTest, TheSetUpPageKeepsARunningCameraAndStartsOneOtherwise) {
    cameraPlaying = true;
    auto* setup = Open<D09_1_FromUI>(Names::View_D09_1);
    ASSERT_TRUE(setup);
    EXPECT_TRUE(cameraCalls.empty()) << "a camera that runs in another mode is kept";
    GameEntry::UIStack->Back();
    h.Step();
    cameraPlaying = false;
    setup = Open<D09_1_FromUI>(Names::View_D09_1);
    ASSERT_TRUE(setup);
    // The single entry also shows that leaving the set-up page earlier closed nothing.
    EXPECT_EQ(cameraCalls, std::vector<std::string>{"init ar"});
}

TEST_F(ARCoachTest, ATapPlacesTheCoachAndTheFirstEndedDragStartsTheWorkoutWithTheSlidersSize) {
    auto* setup = Open<D09_1_FromUI>(Names::View_D09_1);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->coach->localPosition.x, D09_1_FromUI::StartPosition.x) << "off screen until placed";

    // The slider's middle is 1.5 (0.5 .. 2.5).
    const auto middle = ui.ScreenPoint(Path(setup, "CoachSize/SizeSlider"));
    ASSERT_TRUE(middle);
    ui.TapAt(*middle);
    EXPECT_NEAR(setup->slider->GetVal(), 1.5f, 0.01f);
    EXPECT_NEAR(setup->coach->localScale.y, 1.5f, 0.01f);

    // The middle of the screen is (640, 360) and y grows upwards, so this point lies 320 to the
    // left and 40 above. Only the signs are checked, which keeps the test free of the canvas
    // scale.
    const engine::Vec2 at{320, 400};  // left of the middle, above it
    ui.TapAt(at);
    h.RunFor(0.1);
    EXPECT_EQ(GameEntry::UIStack->CurrentPanel(), setup) << "a tap does not leave";
    const engine::Vec3 placed = setup->coach->localPosition;
    EXPECT_LT(placed.x, 0);
    EXPECT_GT(placed.y, 0);
    // The offset is what the workout page receives, so it has to match where the coach is seen.
    EXPECT_EQ(setup->offsetPosition().x, placed.x);

    // Ends 260 to the right of the middle and 160 below it, on the opposite side from the tap, so
    // the checks can tell the drag's end from the earlier placement.
    ui.Drag(setup->gameObject()->Path(), {640, 360}, {900, 200});
    h.RunFor(0.2);
    auto* workout = dynamic_cast<D09_2_Form*>(GameEntry::UIStack->CurrentPanel());
    ASSERT_TRUE(workout) << TopName();
    EXPECT_NEAR(workout->SliderChangeSize->GetVal(), 1.5f, 0.01f);
    EXPECT_NEAR(workout->VideoImageParent->localScale.x, 1.5f, 0.01f);
    EXPECT_GT(workout->VideoImageParent->localPosition.x, 0) << "where the drag ended";
    EXPECT_LT(workout->VideoImageParent->localPosition.y, 0);
    // One step back reaches the chooser, which would not happen if the set-up page were still
    // below the workout.
    GameEntry::UIStack->Back();
    h.Step();
    EXPECT_EQ(TopName(), "View_D01") << "the set-up page was replaced";
}

}  // namespace
}  // namespace cinema_test

namespace cinema_test {
namespace {

using ChooserTest = CinemaFixture;

// The mode chooser reaches the real pages: cinema plays, AR goes through
// the set-up page.
TEST_F(ChooserTest, TheChoosersCinemaAndArButtonsOpenTheRealPages) {
    EXPECT_TRUE(engine::Templates::Has(DeepLinkPages::PlayNormal)) << "the cinema link's page is the real one";
    // Puts the real chooser where the fixture had registered a plain page under the same name, so
    // it must come before the push.
    D01_Form::RegisterTemplate();
    GameEntry::UIStack->PushAndOpen(Names::View_D01);
    h.Step();
    auto* chooser = dynamic_cast<D01_Form*>(GameEntry::UIStack->CurrentPanel());
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(ui.Tap(Path(chooser, "Modes/IntoNormal")));
    h.RunFor(0.2);
    ASSERT_TRUE(dynamic_cast<D03_1_Form*>(GameEntry::UIStack->CurrentPanel())) << TopName();
    EXPECT_TRUE(player->isPlaying());
    GameEntry::UIStack->Back();
    h.Step();
    // Going back returns to the chooser that was opened first, so its pointer is used again here.
    ASSERT_TRUE(ui.Tap(Path(chooser, "Modes/IntoAR")));
    h.RunFor(0.2);
    EXPECT_TRUE(dynamic_cast<D09_1_FromUI*>(GameEntry::UIStack->CurrentPanel())) << TopName();
}

}  // namespace
}  // namespace cinema_test

namespace cinema_test {
namespace {

using CoachMoveTest = CinemaFixture;

TEST_F(CoachMoveTest, TheFingerMarkerFollowsAHeldPointerAndADragMovesTheWorkoutsCoach) {
    auto* setup = Open<D09_1_FromUI>(Names::View_D09_1);
    ASSERT_TRUE(setup);
    auto* marker = dynamic_cast<engine::RectTransform*>(
        ui.Find(Path(setup, "FingerMarker"))->GetComponent<IconPositionMove>()->transform());
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->localPosition.x, IconPositionMove::ParkedPosition.x) << "parked until a press";
    // Raw pointer events are used because a tap or a drag would release the pointer before the
    // test could look at the marker while it is held.
    auto& events = ui.events();
    events.ProcessPointerDown({320, 500});
    h.Step();
    // (320, 500) is 320 left of the middle and 140 above it, hence the signs below.
    const engine::Vec3 first = marker->localPosition;
    EXPECT_LT(first.x, 0);
    EXPECT_GT(first.y, 0);
    events.ProcessPointerMove({330, 500});
    h.Step();
    EXPECT_GT(marker->localPosition.x, first.x) << "follows while held";
    events.ProcessPointerUp({330, 500});
    h.Step();
    const float released = marker->localPosition.x;
    // A long way from the release point, so a marker that still followed would clearly move.
    events.ProcessPointerMove({900, 200});
    h.Step();
    EXPECT_EQ(marker->localPosition.x, released) << "a pointer that is up is not followed";
    GameEntry::UIStack->Back();
    h.Step();

    auto* workout = Open<D09_2_Form>(Names::View_D09_2, D09_1_Data{});
    ASSERT_TRUE(workout);
    // The drag goes to the coach's picture itself, unlike on the set-up page, where the page's
    // root takes it.
    ui.Drag(Path(workout, "VideoImageParent/VideoImage"), {640, 360}, {900, 200});
    h.Step();
    EXPECT_GT(workout->VideoImageParent->localPosition.x, 0) << "the coach went where the drag ended";
    EXPECT_LT(workout->VideoImageParent->localPosition.y, 0);
}

}  // namespace
}  // namespace cinema_test
