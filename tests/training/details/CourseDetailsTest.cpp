/*
 * Drives the course details page by taps: its first fill, choosing a section, playing, the mode
 * chooser and the way back. The chosen course and video index also live in shared data nodes
 * outside the page, so the tests compare NodeCourse and NodeIndex with the page's own state after
 * pages are stacked, closed or revealed. Opens lists what the player was told to open, and its
 * growth shows that a video was changed. The last test needs no page and calls the duration parser
 * directly.
 */
#include <gtest/gtest.h>

#include "engine/canvas/Screen.h"
#include "battle/lobby/DZ09_BattleDetails.h"
#include "services/analytics/CourseBPM.h"
#include "training/details/DetailsFixture.h"

namespace {

class CourseDetailsTest : public course_test::DetailsFixture {};

}  // namespace

TEST_F(CourseDetailsTest, HeaderSectionsTagsAndButtonsPerVideo) {
    auto* page = OpenLoaded("course-sample");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->CourseName->text(), "Sample Moves");
    EXPECT_EQ(page->Difficulty->text(), "1");
    EXPECT_EQ(page->Calories->text(), "0") << "5 calories are 0 kcal";
    EXPECT_EQ(page->TeacherName->text(), "Lin Yue");
    EXPECT_EQ(page->TeacherInfo->text(), "Certified fitness coach.");
    EXPECT_FALSE(page->CourseDetails->text().empty());

    struct Row {
        bool smart, ar, battle, rank, explain;
    };
    // The course has two videos: the first offers everything, the second only the smart and AR
    // modes, without battle, ranking or explanation.
    const Row expected[] = {{true, true, true, true, true}, {true, true, false, false, false}};
    auto rows = Rows(page);
    ASSERT_EQ(rows.size(), 2u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->SmartTag->activeSelf(), expected[i].smart);
        EXPECT_EQ(rows[i]->ARTag->activeSelf(), expected[i].ar);
        EXPECT_EQ(rows[i]->OnlineBattleTag->activeSelf(), expected[i].battle);
        EXPECT_EQ(rows[i]->RankBtn->gameObject()->activeSelf(), expected[i].rank);
        EXPECT_EQ(rows[i]->ExplainBtn->gameObject()->activeSelf(), expected[i].explain);
        // The first section alone starts out selected.
        EXPECT_EQ(rows[i]->Toggle->isOn(), i == 0);
        EXPECT_EQ(rows[i]->Duration->text(), "00'08''");
    }
    EXPECT_TRUE(page->_OnlineBattleButton->activeSelf()) << "the first video offers the battle";
    EXPECT_EQ(NodeCourse(), "course-sample");
    EXPECT_EQ(NodeIndex(), 0);
    ASSERT_FALSE(Opens().empty());
    // Opening the page already loads the first section's video, with no tap on play.
    EXPECT_EQ(Opens().back(), "open " + rows[0]->Info.videoFileUrl + " 0") << "waits at its start";
    EXPECT_EQ(page->CourseRecommendParent->childCount(), 2u);
    EXPECT_EQ(page->userIcons->osa->GetItemsCount(), 5);
    ASSERT_EQ(Tracks("course_detailview").size(), 1u);
    EXPECT_EQ(Prop(Tracks("course_detailview")[0], "course_id"), "course-sample");
    EXPECT_EQ(UsageClicks(), 0) << "the first section is selected without a choice";
}

TEST_F(CourseDetailsTest, ChoosingASectionRecordsItMovesTheIndexAndFollowsTheBattleMode) {
    auto* page = OpenLoaded("course-sample");
    ASSERT_NE(page, nullptr);
    auto rows = Rows(page);
    ASSERT_EQ(rows.size(), 2u);
    size_t opens = Opens().size();
    // The rows must be in view for a tap to reach them, so the tests scroll before they tap a
    // section.
    ScrollPage(page, 0);
    ASSERT_TRUE(ui.Tap(PathIn(rows[1], "Toggle")));
    Settle();
    EXPECT_EQ(NodeIndex(), 1);
    EXPECT_EQ(page->selectedIndex(), 1);
    EXPECT_FALSE(page->_OnlineBattleButton->activeSelf());
    // Changing the section opens its video exactly once.
    EXPECT_EQ(Opens().size(), opens + 1);
    EXPECT_EQ(UsageClicks(), 1);
    // The choice also leaves the section's name and length in static fields of CourseBPM. The
    // length is in seconds: 8 for a row that shows 00'08''.
    EXPECT_EQ(CourseBPM::courseBarName, "Sample Moves, once more");
    EXPECT_FLOAT_EQ(CourseBPM::courseBarTime, 8);
    ASSERT_TRUE(ui.Tap(PathIn(rows[0], "Toggle")));
    Settle();
    EXPECT_TRUE(page->_OnlineBattleButton->activeSelf());
    // Going back to the first section counts as a choice too; the number is of choices, not of
    // different videos.
    EXPECT_EQ(UsageClicks(), 2);
}

TEST_F(CourseDetailsTest, PlayAndPauseThroughThePlayer) {
    auto* page = OpenLoaded("course-sample");
    ASSERT_NE(page, nullptr);
    // Gives the player and the page some frames to change state before the next tap or check.
    h.RunFor(0.2);
    ASSERT_TRUE(ui.Tap(PathIn(page->PlayBtn.Get(), "")));
    h.RunFor(0.2);
    EXPECT_TRUE(player->isPlaying());
    // Play and pause take turns: one button is active while the other is hidden. Playing also
    // keeps the screen awake.
    EXPECT_TRUE(page->PauseBtn->gameObject()->activeSelf());
    EXPECT_FALSE(page->PlayBtn->gameObject()->activeSelf());
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
    ASSERT_TRUE(ui.Tap(PathIn(page->PauseBtn.Get(), "")));
    h.RunFor(0.2);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(page->PlayBtn->gameObject()->activeSelf());
}

TEST_F(CourseDetailsTest, TheChooserOpensAModeAndBackAfterTheIndexMovedOpensThatVideo) {
    auto* page = OpenLoaded("course-sample");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ui.Tap(PathIn(page, "Footer/StartCourse")));
    h.Step();
    // The chooser is a panel of its own on the stack, so it takes one more Back to reach the
    // details page.
    auto* chooser = dynamic_cast<D01_Form*>(stack->CurrentPanel());
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(ui.Tap(PathIn(chooser, "Modes/IntoNormal")));
    h.Step();
    ASSERT_NE(stack->CurrentPanel(), nullptr);
    EXPECT_EQ(stack->CurrentPanel()->gameObject()->name(), "View_D03_1");
    // The node holds the last mode as a number: 0 after IntoNormal here, 1 after IntoSmart below.
    EXPECT_EQ(GameEntry::DataNode->GetData<fw::VarInt32>(DataNoteConfig::LastSelectedVideoMode)->Value, 0);
    EXPECT_EQ(CourseBPM::trainModel, "影院模式");

    // The training page moved on to the next video, then the user goes back.
    GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(1));
    size_t opens = Opens().size();
    stack->Back();
    h.Step();
    EXPECT_EQ(stack->CurrentPanel(), chooser) << "closing the mode page shows the chooser again";
    ASSERT_TRUE(ui.Tap(PathIn(chooser, "Modes/IntoSmart")));
    h.Step();
    EXPECT_EQ(GameEntry::DataNode->GetData<fw::VarInt32>(DataNoteConfig::LastSelectedVideoMode)->Value, 1);
    // The first Back closes the smart page and shows the chooser, the second closes the chooser
    // and reveals the details page.
    stack->Back();
    h.Step();
    stack->Back();
    h.Step();
    ASSERT_EQ(stack->CurrentPanel(), page);
    // On being revealed the page takes its index from the data node, here 1, and opens that video.
    // It leaves the toggles as they were, so no choice is counted and the selected index can
    // differ from the toggle that is on.
    EXPECT_EQ(page->selectedIndex(), 1);
    ASSERT_GT(Opens().size(), opens);
    EXPECT_EQ(Opens().back(), "open " + Rows(page)[1]->Info.videoFileUrl + " 0");
    EXPECT_FALSE(page->_OnlineBattleButton->activeSelf()) << "the second video has no battle";
    EXPECT_TRUE(Rows(page)[0]->Toggle->isOn()) << "no section toggle changes";
    EXPECT_FALSE(Rows(page)[1]->Toggle->isOn());
    EXPECT_EQ(UsageClicks(), 0);
}

TEST_F(CourseDetailsTest, TheChooserShowsOnlyTheModesOfTheVideo) {
    auto* page = OpenLoaded("course-hiit");  // videos "01"
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ui.Tap(PathIn(page, "Footer/StartCourse")));
    h.Step();
    auto* chooser = dynamic_cast<D01_Form*>(stack->CurrentPanel());
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->NomrialBtn->activeSelf());
    EXPECT_TRUE(chooser->SmartMode->activeSelf());
    EXPECT_FALSE(chooser->ARBtn->activeSelf());
    // The tap returns false because the entry for a mode the video lacks is hidden.
    EXPECT_FALSE(ui.Tap(PathIn(chooser, "Modes/IntoAR")));
}

TEST_F(CourseDetailsTest, AStackedDetailsPageGivesTheNodesBackWhenRevealed) {
    auto* first = OpenLoaded("course-sample");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->CourseRecommendParent->childCount(), 2u);
    auto* card = first->CourseRecommendParent->GetChild(0)->GetComponent<CourseToShowItemUI>();
    // Copied before the tap, to compare with the node once the second page has loaded.
    const std::string other = card->courseToShowInfo().courseUuid;
    ScrollPage(first, 0);
    ASSERT_TRUE(ui.Tap(PathIn(card, ButtonJumpUtility::kCourseCardButton)));
    h.Step();
    auto* second = dynamic_cast<CourseDetailsC04*>(stack->CurrentPanel());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    second->gameObject()->set_name("SecondDetails");  // both instances share the template's name
    Wait([&] { return second->hasReply(); });
    Settle();
    EXPECT_EQ(NodeCourse(), other);
    // Moves the shared index to 1 when the other course has a second section, so that the later
    // check for 0 can tell the two pages apart. With a single section the index is 0 on both
    // pages.
    if (Rows(second).size() > 1) {
        ScrollPage(second, 0);
        ASSERT_TRUE(ui.Tap(PathIn(Rows(second)[1], "Toggle")));
        Settle();
    }

    stack->Back();
    h.Step();
    ASSERT_EQ(stack->CurrentPanel(), first);
    // The revealed page writes its own course and index back to the nodes, replacing what the
    // second page left there.
    EXPECT_EQ(NodeCourse(), "course-sample");
    EXPECT_EQ(NodeIndex(), 0) << "its own last index, not the other page's";
    ASSERT_TRUE(ui.Tap(PathIn(first, "Footer/StartCourse")));
    h.Step();
    ASSERT_NE(dynamic_cast<D01_Form*>(stack->CurrentPanel()), nullptr);
    // GetSelectedVideoInfo is static and belongs to no single page, so it must answer for the
    // revealed one.
    EXPECT_EQ(CourseDetailsC04::GetSelectedVideoInfo()->uuid, "video-sample");
}

TEST_F(CourseDetailsTest, ALateReplyIsDroppedAndAFailureLeavesTrainingAndBattleShut) {
    // Closed before its answer: the answer writes nothing.
    auto* page = OpenFromCard("course-yoga");
    ASSERT_NE(page, nullptr);
    // Leaves the page while its request is still out; Settle then lets the answer arrive for a
    // page that is closed.
    stack->Back();
    Settle();
    EXPECT_FALSE(page->hasReply());
    EXPECT_EQ(NodeCourse(), "");

    // A course the stand-in does not know: the message as a toast, nothing to train.
    page = OpenFromCard("course-gone");
    ASSERT_NE(page, nullptr);
    Settle();
    EXPECT_FALSE(page->hasReply());
    bool toast = false;
    // Looks through every toast, as others may stand beside the expected one.
    for (const auto& t : Toasts()) toast = toast || t == "No such course";
    EXPECT_TRUE(toast);
    EXPECT_TRUE(Rows(page).empty());
    // Without a reply there is no video to start, so both taps fail and the page stays on top.
    EXPECT_FALSE(ui.Tap(PathIn(page, "Footer/StartCourse")));
    EXPECT_FALSE(ui.Tap(PathIn(page, "Scroll/Viewport/Content/Actions/CreateOnlineBattle")));
    EXPECT_EQ(stack->CurrentPanel(), page);
    EXPECT_EQ(NodeCourse(), "");
}

TEST_F(CourseDetailsTest, ExplainRankAndBattleOpenTheirPagesWithTheirData) {
    auto* page = OpenLoaded("course-sample");
    ASSERT_NE(page, nullptr);
    auto rows = Rows(page);
    ScrollPage(page, 0);
    ASSERT_TRUE(ui.Tap(PathIn(rows[0], "Toggle/RankBtn")));
    h.Step();
    auto* rank = dynamic_cast<StandInPage*>(stack->CurrentPanel());
    ASSERT_NE(rank, nullptr);
    // The ranking page is handed the uuid of the video, not that of the course.
    EXPECT_EQ(rank->detailText, "video-sample");
    stack->Back();
    h.Step();
    // The battle button sits elsewhere on the page than the rows, so it needs a different scroll
    // position.
    ScrollPage(page, 0.5f);
    ASSERT_TRUE(ui.Tap(PathIn(page, "Scroll/Viewport/Content/Actions/CreateOnlineBattle")));
    h.Step();
    // The battle details are looked up by type among the live objects instead of through the
    // stack; one tap must give exactly one.
    auto pops = engine::GameObject::FindObjectsOfType<DZ09_BattleDetails>();
    ASSERT_EQ(pops.size(), 1u);
    EXPECT_EQ(pops[0]->openData().CourseUUID, "course-sample");
    EXPECT_EQ(pops[0]->openData().VideoUUID, "video-sample");
    EXPECT_FALSE(pops[0]->openData().HasRoom);
}

TEST_F(CourseDetailsTest, ThreeAvatarsStayFourScrollEveryThreeSecondsAndWrap) {
    auto* page = OpenLoaded("course-sample");
    ASSERT_NE(page, nullptr);
    auto* icons = page->userIcons.Get();
    auto* list = icons->osa.Get();
    icons->SetIcons({"a", "b", "c"});
    // Long enough for three steps if the list were scrolling; with three icons neither the offset
    // nor the index may move.
    h.RunFor(10);
    EXPECT_EQ(list->ContentOffset(), 0);
    EXPECT_EQ(icons->currentInd, 0);

    icons->SetIcons({"a", "b", "c", "d"});
    std::vector<int> steps;
    double furthest = 0;
    for (int i = 0; i < 5; ++i) {
        // The index is read after 3 seconds and the offset slightly later, once the scroll has
        // begun. Five turns give 1, 2, 3, then 0 after the last of the four icons, then 1.
        h.RunFor(3);
        steps.push_back(icons->currentInd);
        h.RunFor(0.01);
        furthest = std::max(furthest, list->ContentOffset());
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 0, 1}));
    EXPECT_GT(furthest, 0);
    // About 17 seconds have now passed, after the fifth step and before the sixth at 18. The fifth
    // scroll has ended at offset 0 although currentInd is already 1.
    h.RunFor(2);
    EXPECT_EQ(list->ContentOffset(), 0) << "back at the first after the wrap";
}

TEST(CourseDetailsDuration, HoursMinutesSecondsWithPartsThatAreNotNumbersAsZero) {
    struct Case {
        const char* text;
        int seconds;
    };
    // Parts count from the hours down, so "00:02" is two minutes and gives 120, not 2. "00:03:25"
    // is 3 * 60 + 25 = 205. In "00:xx:10" only the unreadable part becomes zero and the 10 seconds
    // remain.
    for (const Case& c : {Case{"00:03:25", 205}, Case{"01:00:01", 3601}, Case{"00:xx:10", 10}, Case{"", 0},
                          Case{"00:02", 120}, Case{"aa:bb:cc", 0}})
        EXPECT_EQ(CourseDetailsC04::DurationSeconds(c.text), c.seconds) << c.text;
}
