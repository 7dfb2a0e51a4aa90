#include "account/records/RecordFigures.h"
#include "account/records/RecordPages.h"
#include "account/records/SettlementPages.h"

#include <filesystem>

#include "engine/canvas/Sprite.h"
#include "account/records/RecordsFixture.h"
#include "shell/UIFormAssetNames.h"
#include "ui/behaviours/Toggles.h"

using namespace records_test;
using namespace std::chrono;
namespace rf = record_figures;

namespace {

// ---- figures ----

TEST(RecordFigures, DurationsShowTheDayPartOnly) {
    // Whole days are dropped, not turned into hours: 90000 s is 86400 + 3600, so one hour is left.
    // 3725 s is 3600 + 2 * 60 + 5. A negative time reads as zero.
    const std::pair<int64_t, const char*> cases[] = {{3725, "01:02:05"}, {90000, "01:00:00"}, {0, "00:00:00"},
                                                      {-5, "00:00:00"}};
    for (auto [seconds, text] : cases) EXPECT_EQ(rf::Duration(seconds), text) << seconds;
}

TEST(RecordFigures, RingsAndZonesReadServerTextsDefensively) {
    // One row per reading; the function pointer lets the three ring helpers share a single loop,
    // since they all take a text and return a value with its maximum.
    struct Case {
        rf::Ring (*ring)(const std::string&);
        const char* text;
        double value, max;
    };
    // The amount ring accepts a fraction or a percentage, so "0.85" and "85" both give 85 of 100,
    // and "130" is cut to the full ring. The completion ring keeps its fraction on a scale of 1.
    // Empty or unreadable text gives 0 and leaves the maximum as it is.
    const Case cases[] = {{rf::AmountRing, "0.85", 85, 100}, {rf::AmountRing, "85", 85, 100},
                          {rf::AmountRing, "130", 100, 100}, {rf::AmountRing, "", 0, 100},
                          {rf::CompletionRing, "1", 1, 1},   {rf::CompletionRing, "0.5", 0.5, 1},
                          {rf::CompletionRing, "x", 0, 1},   {rf::AccuracyRing, "140", 100, 100}};
    for (const auto& c : cases) {
        auto [value, max] = c.ring(c.text);
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        EXPECT_DOUBLE_EQ(max, c.max) << c.text;
    }
    // A zone never falls below 0.01: zero, negative and unreadable texts end there, and so does
    // 0.004, a valid number that is merely too small. Larger values such as 12.5 pass unchanged.
    for (const char* stage : {"0", "", "0.004", "junk", "-3"}) EXPECT_DOUBLE_EQ(rf::ZoneValue(stage), 0.01) << stage;
    EXPECT_DOUBLE_EQ(rf::ZoneValue("12.5"), 12.5);
}

TEST(RecordFigures, HeartRingsMeasureAgainstTheHigherOfWorkoutAndAgeMaximum) {
    // The workout's 200 beats the age maximum of 180 and becomes the top, so the average is 150 /
    // 200 = 75%.
    auto h = rf::HeartPercentage("200", "150", 180);
    EXPECT_DOUBLE_EQ(h.top, 200);
    EXPECT_EQ(h.maxPercent, "100%");
    EXPECT_EQ(h.avgPercent, "75%");
    // Here the age maximum wins, and 90 / 180 gives 50%. A missing average is shown as "0" and not
    // as an empty text.
    h = rf::HeartPercentage("90", "", 180);
    EXPECT_DOUBLE_EQ(h.top, 180);
    EXPECT_EQ(h.maxPercent, "50%");
    EXPECT_EQ(h.avgText, "0");
}

TEST(RecordFigures, ShareKeysAndNumberMaps) {
    // These keys are compared letter for letter. An unknown style such as "9" falls back to the
    // key of style "3", while an empty style gives an empty key.
    const std::pair<const char*, const char*> keys[] = {
        {"0", "share_mormal_model"}, {"1", "share_Intelligent_model"}, {"2", "share_ar_model"},
        {"3", "share_pk_model"},     {"9", "share_pk_model"},          {"", ""}};
    for (auto [style, key] : keys) EXPECT_EQ(rf::ShareKey(style), key) << style;
    // The map keeps the order in which the members were written, so "00:00:20" stays ahead of
    // "00:00:10" although it sorts after it. A value that is no number is kept as 0 and does not
    // drop its member, hence three entries.
    auto members = rf::NumberMap(R"({"00:00:20":"88","00:00:10":"91.5","x":"no"})");
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].first, "00:00:20") << "the order of the text";
    EXPECT_DOUBLE_EQ(members[1].second, 91.5);
    EXPECT_DOUBLE_EQ(members[2].second, 0);
    // Text that is not a JSON object gives an empty map: nothing at all, null, an array, a cut-off
    // brace and a bare number are each tried.
    for (const char* bad : {"", "null", "[1,2]", "{", "7"}) EXPECT_TRUE(rf::NumberMap(bad).empty()) << bad;
    // Latin words are joined with spaces and Chinese ones without, so the same call serves both
    // languages.
    EXPECT_EQ(rf::JoinWords({"Equivalent to", "9", "Hams"}), "Equivalent to 9 Hams");
    EXPECT_EQ(rf::JoinWords({"相當於", "9", "片火腿"}), "相當於9片火腿");
}

// ---- pages against the stand-in ----

// 15 June 2025, noon, local time: every window is measured from here.
const RecordClock::DateTime kNow = local_days(year(2025) / June / 15) + hours(12);

// Adds the fixed clock, stored workouts and calorie page helpers to the shared fixture. Each test
// gets its own server, so the rows it adds are the only workouts it needs to reckon with.
class RecordPagesTest : public RecordsFixture {
protected:
    // Called from the base SetUp before the framework is built, so that each page can be opened by
    // its asset name later.
    void RegisterTemplates() override {
        RegisterRecordListTemplates();
        RegisterSettlementTemplates();
        // The leaderboard is another area's page.
        engine::Templates::Register(UIFormAssetNames::UIView_F02_4_1_ScoreLeaderboard, [](engine::GameObject& root) {
            theme::SetUpPage(root);
            root.AddComponent<UIViewForm>();
        });
    }
    // The base has to run first because it creates the server whose database is written below. The
    // clock is replaced before a test opens its first page, so no window is measured from the real
    // date.
    void SetUp() override {
        RecordsFixture::SetUp();
        RecordClock::Override = [] { return kNow; };
        // The catalogue links no course to a training target; one link makes
        // the filter show something.
        server->Db()->Run("INSERT INTO course_labels VALUES ('course-hiit', 'tg-lose', 9)");
    }
    void TearDown() override {
        // The override is static and would outlive this test, so it is cleared before the rest is
        // taken down.
        RecordClock::Override = nullptr;
        RecordsFixture::TearDown();
    }

    // A stored workout of the user.
    std::string AddLog(const std::string& created, const std::string& video, const std::string& course,
                       const std::string& style, int playTime, int calories, const std::string& complete = "1",
                       const std::string& amount = "0.85") {
        // The counter is raised first and then serves as both the name and the seq column, so the
        // first workout is "log-1" with seq 1 and no two rows of a test collide.
        const std::string uuid = "log-" + std::to_string(++logs);
        // The calories are bound twice, for calorie_score and calorie_video, and the values follow
        // the order of the question marks. Run has to report exactly one changed row, so a
        // rejected insert shows up here and not as a puzzling empty page later.
        EXPECT_EQ(server->Db()->Run(
                      "INSERT INTO play_logs (uuid, seq, user_uuid, created_time, created_at, video_uuid, course_uuid, "
                      "play_style, play_time, device_code, calorie_score, difficulty_score, accuracy_score, "
                      "calorie_video, calorie_device, total_score, is_complete, amount_exercise, accuracy_map) "
                      "VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, '', ?, 0, 90, ?, 0, 80, ?, ?, '{}')",
                      {uuid, int64_t{logs}, user, created, video, course, style, int64_t{playTime}, int64_t{calories},
                       int64_t{calories}, complete, amount}),
                  1);
        return uuid;
    }
    // The row names on screen, top first.
    static std::vector<std::string> Shown(F02_ConsumeDetails* page) {
        // Returns the uuid of each row in child order. Rows already marked for destruction are
        // skipped because they can still hang under the parent after a reload, and children
        // without MyDetails are no rows.
        std::vector<std::string> out;
        auto* parent = page->timkAndK_Parent.Get();
        for (size_t i = 0; i < parent->childCount(); ++i)
            if (auto* row = parent->GetChild(i)->GetComponent<MyDetails>();
                row && !row->gameObject()->isDestroying() && !row->IsDestroyPending())
                out.push_back(row->logListItem().uuid);
        return out;
    }
    // Taps the chart at the day labelled `label`.
    bool TapDay(F02_ConsumeDetails* page, const std::string& label) {
        // Returns false if the chart has no such label, otherwise whether the tap was taken. The
        // search stops at the first match, so a label that occurs twice means the earlier day.
        auto* chart = page->lineChart.Get();
        const auto& labels = chart->xAxisLabels;
        auto it = std::find(labels.begin(), labels.end(), label);
        if (it == labels.end()) return false;
        // The label's index is also its data index in series 0. Only the x of that point is used;
        // the tap lands at mid-height, so it picks the day whatever its value is.
        const engine::Vec2 local = chart->PointAt(0, static_cast<int>(it - labels.begin()));
        const engine::Vec3 world = chart->rectTransform()->TransformPoint(engine::Vec3(local.x, 0, 0));  // pivot: the centre
        const bool took = ui.TapAt(world.xy());
        h.Step();
        Settle();
        return took;
    }
    bool TapLabel(F02_ConsumeDetails* page, const std::string& name) {
        // The button is found by its object name below the label bar, for example "Label_tg-lose".
        // The frame lets the tap take effect, and Settle then waits for the answers it asked for.
        const bool took = ui.Tap(PathIn(page->selectParent.Get(), name));
        h.Step();
        Settle();
        return took;
    }
    // Lists the buttons in the order the colour switcher holds them, leaving out empty references
    // and objects on their way out.
    std::vector<std::string> LabelButtons(F02_ConsumeDetails* page) {
        std::vector<std::string> out;
        for (auto& b : page->changeColor->buttons)
            if (auto* button = b.Get(); button && !button->gameObject()->isDestroying())
                out.push_back(button->gameObject()->name());
        return out;
    }

    const std::string kConsume = UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_ConsumeDetails);
    const std::string kHistory = UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_3_HistoricalData);
    // Number of workouts stored so far in this test; AddLog derives both uuid and seq from it.
    int64_t logs = 0;
};

// Follows one open page through loading, sorting, a day tap and two label filters. The steps build
// on each other: several checks are about rows that stay from the step before.
TEST_F(RecordPagesTest, CalorieChartDaysLabelsAndSortingFollowTheServer) {
    // The three workouts are chosen to tell the rules apart: the second is the longest but has the
    // fewest calories, and the one of 20 May lies inside the year but outside the last 7 days.
    const auto a = AddLog("2025-06-13 10:00:00", "video-hiit-1", "course-hiit", "1", 600, 120);
    const auto b = AddLog("2025-06-14 09:00:00", "video-core", "course-core", "0", 900, 95);
    const auto c = AddLog("2025-05-20 08:00:00", "video-arms", "course-arms", "3", 300, 200);

    // The my page hands its totals panel: the all-time calories in "centerNumber".
    auto* panel = engine::GameObject::Create("HistoricalData");
    theme::AddLabel(*panel, "centerNumber", "250", theme::TextRole::Body);
    auto* page = Open<F02_ConsumeDetails>(kConsume, std::any(panel));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->grandTotal.center->text(), "250");
    EXPECT_EQ(page->grandTotal.centerDown->text(), "Equivalent to 9 Hams");
    EXPECT_NE(page->grandTotal.foodImg->sprite(), nullptr);

    // One bucket per day of the year back, the days with a workout under
    // their full date.
    auto& labels = page->lineChart->xAxisLabels;
    // The window runs from 15 June 2024 to 15 June 2025 with both ends included, 365 + 1 days.
    // Index 0 is the first of them and index 365 is today.
    ASSERT_EQ(labels.size(), 366u);
    EXPECT_EQ(labels.front(), "06-15");
    EXPECT_NE(std::find(labels.begin(), labels.end(), "2025-01-01"), labels.end()) << "1 January keeps its year";
    EXPECT_NE(std::find(labels.begin(), labels.end(), "2025-05-20"), labels.end());
    EXPECT_EQ(LabelButtons(page), (std::vector<std::string>{"All", "Label_tg-lose", "Label_tg-shape", "Label_tg-fit"}));

    // The last 7 days, longest first.
    EXPECT_EQ(Shown(page), (std::vector<std::string>{b, a}));
    // Calories compared as text: "95" after "120".
    ASSERT_TRUE(ui.DragBy(PathIn(page->sliderTK.Get()), {200, 0}));
    Settle();
    // Position 1 sorts by calories. Texts are compared character by character and "9" is above
    // "1", so the 95 stays ahead of the 120; a numeric order would swap the two rows.
    EXPECT_EQ(page->sliderTK->value(), 1);
    EXPECT_EQ(Shown(page), (std::vector<std::string>{b, a})) << "\"95\" > \"120\"";
    ASSERT_TRUE(ui.DragBy(PathIn(page->sliderTK.Get()), {-200, 0}));
    Settle();
    EXPECT_EQ(Shown(page), (std::vector<std::string>{b, a}));

    // A day with training lists that day only; a day without leaves the rows.
    ASSERT_TRUE(TapDay(page, "2025-05-20"));
    EXPECT_EQ(Shown(page), (std::vector<std::string>{c}));
    // Counted before the tap, so that the comparison below shows whether tapping an empty day
    // sends anything.
    const size_t asked = RequestsTo("selectUserPlayLog");
    ASSERT_TRUE(TapDay(page, "05-21"));
    EXPECT_EQ(RequestsTo("selectUserPlayLog"), asked) << "nothing to load for an empty day";
    EXPECT_EQ(Shown(page), (std::vector<std::string>{c}));

    // The label filter: the chart and the week's rows of that target only.
    ASSERT_TRUE(TapLabel(page, "Label_tg-lose"));
    // SetUp links only course-hiit to this target, which leaves the workout of 13 June. The filter
    // also ends the day choice: the row of 20 May gives way to the week's rows.
    EXPECT_EQ(page->uuid, "tg-lose");
    EXPECT_EQ(Shown(page), (std::vector<std::string>{a}));
    // Today is index 365, so two days back is 363. The 95 kcal of 14 June drop out of the chart
    // because that course has no link to the target.
    EXPECT_EQ(page->lineChart->GetData(0, 363), 120) << "13 June";
    EXPECT_EQ(page->lineChart->GetData(0, 364), 0) << "14 June is another target's";

    // A window with no workouts keeps the rows it showed.
    ASSERT_TRUE(TapLabel(page, "Label_tg-shape"));
    // No course is linked to this target. The chart is still redrawn with zeros, while the list
    // keeps the row of the filter before it.
    EXPECT_EQ(page->uuid, "tg-shape");
    EXPECT_EQ(Shown(page), (std::vector<std::string>{a})) << "no workout of that target";
    EXPECT_EQ(page->lineChart->GetData(0, 363), 0);
}

// Opens the same page object twice, which is how a label bar that only appends would show up: with
// a second "All" and doubled targets.
TEST_F(RecordPagesTest, ReopenedCaloriePageKeepsOneAllButtonAndItsTapSeesANewWorkout) {
    const auto a = AddLog("2025-06-13 10:00:00", "video-hiit-1", "course-hiit", "1", 600, 120);
    // The total can come as plain text as well as inside a panel object. A total of zero still
    // gives a complete sentence with 0.
    auto* page = Open<F02_ConsumeDetails>(kConsume, std::any(std::string("0")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->grandTotal.centerDown->text(), "Equivalent to 0 Hams");
    Back();
    ASSERT_EQ(Open<F02_ConsumeDetails>(kConsume, std::any(std::string("120"))), page) << "the instance is reused";
    EXPECT_EQ(LabelButtons(page), (std::vector<std::string>{"All", "Label_tg-lose", "Label_tg-shape", "Label_tg-fit"}));
    // Counts the children of the bar itself, because LabelButtons leaves out objects that are
    // being destroyed and would not show leftovers.
    EXPECT_EQ(page->selectParent->childCount(), 4u);

    // The developer key B lays the label bar out again at once.
    auto* second = page->selectParent->GetChild(1)->GetComponent<engine::RectTransform>();
    const engine::Vec2 laidOut = second->anchoredPosition();
    // Pushes one button 300 units aside and lets a frame pass. Since it stays there, its return
    // after the key can only come from the key's own layout.
    second->set_anchoredPosition({laidOut.x + 300, laidOut.y});
    h.Step();
    ASSERT_EQ(second->anchoredPosition().x, laidOut.x + 300) << "nothing else lays it out";
    ui.Key(engine::KeyCode::B);
    h.Step();
    EXPECT_EQ(second->anchoredPosition().x, laidOut.x);

    // A day later a new workout: "All" measures its window at the tap.
    RecordClock::Override = [] { return kNow + days(1); };
    const auto d = AddLog("2025-06-16 08:00:00", "video-core", "course-core", "0", 900, 95);
    ASSERT_TRUE(TapLabel(page, "All"));
    EXPECT_EQ(Shown(page), (std::vector<std::string>{d, a}));
    EXPECT_EQ(page->lineChart->xAxisLabels.back(), "2025-06-16");
}

TEST_F(RecordPagesTest, AFoodPictureThatFailsStillGivesTheChartAndLabels) {
    // The picture of 250 kcal is the ham; without it the page goes on.
    std::filesystem::path ham = std::filesystem::path(MORVEXA_SOURCE_DIR) / "assets/_Brakmoor/_UI/ABTexture/Food/ham.png";
    // Makes sure the picture exists in its usual place, so that the failure provoked below comes
    // from the changed root alone.
    ASSERT_TRUE(std::filesystem::exists(ham));
    auto* resource = GameEntry::Resource.Get();
    ASSERT_NE(resource, nullptr);
    // The real root is kept and put back straight after opening, before the first assertion that
    // could leave the test. Open settles the requests, so the page has been through its loading by
    // then.
    const auto root = resource->Assets().Root();
    resource->Assets().SetRoot(h.dataFolder());  // no pictures there
    auto* page = Open<F02_ConsumeDetails>(kConsume, std::any(std::string("250")));
    resource->Assets().SetRoot(root);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->grandTotal.centerDown->text(), "Equivalent to 9 Hams");
    EXPECT_EQ(page->lineChart->xAxisLabels.size(), 366u);
    EXPECT_EQ(LabelButtons(page).size(), 4u);
}

// Checks the reload through a page object that is reused: a workout stored while the page is
// closed has to be there on the next open.
TEST_F(RecordPagesTest, HistoryReloadsOnEveryOpenAndARowOpensItsResult) {
    AddLog("2025-06-13 10:00:00", "video-hiit-1", "course-hiit", "1", 600, 120);
    AddLog("2025-01-02 10:00:00", "video-core", "course-core", "0", 900, 95, "0");
    auto* page = Open<F02_3History>(kHistory);
    ASSERT_NE(page, nullptr);
    Settle();
    EXPECT_EQ(page->time->text(), "1");
    EXPECT_EQ(page->cumulative->text(), "2");
    // 120 + 95 kcal. The second workout is stored as not complete, yet its calories are in the sum
    // and it has a row in the list.
    EXPECT_EQ(page->consume->text(), "215");
    EXPECT_FALSE(page->LineChartParent->activeSelf()) << "charts nothing fills stay hidden";
    EXPECT_EQ(page->osa->Data()->Count(), 2);

    Back();
    const auto fresh = AddLog("2025-06-15 08:00:00", "video-arms", "course-arms", "2", 300, 60);
    ASSERT_EQ(Open<F02_3History>(kHistory), page);
    Settle();
    ASSERT_EQ(page->osa->Data()->Count(), 3) << "the workout finished since the first open";
    EXPECT_EQ(page->cumulative->text(), "3");

    // The workout of 15 June was stored last and has the latest date, so it is expected in the
    // first row. The holder is null when that row is not on screen.
    auto* first = page->osa->GetItemViewsHolder(0);
    ASSERT_NE(first, nullptr);
    auto* row = first->root()->GetComponent<F02_3_OSAHistorical>();
    ASSERT_TRUE(ui.Tap(PathIn(row->myDetails.Get())));
    h.Step();
    auto* result = Current<F02_4_0_NormalModeSettlement>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->logListItem.uuid, fresh);
}

// Runs the four play styles through the same result page, so each case also checks that the panels
// and buttons of the style before it are switched back.
TEST_F(RecordPagesTest, ResultPanelsButtonsAndShareKeysFollowThePlayStyle) {
    struct Case {
        const char* style;
        bool smart, strength, history;
        const char* shareKey;
    };
    // Styles "1" and "3" use the smart panel and the others the normal one. The strength button is
    // missing only for "3", and the history button is there only for "1".
    const Case cases[] = {{"0", false, true, false, "share_mormal_model"},
                          {"1", true, true, true, "share_Intelligent_model"},
                          {"2", false, true, false, "share_ar_model"},
                          {"3", true, false, false, "share_pk_model"}};
    for (const auto& c : cases) {
        // The item carries just uuid, style and time. Play time, rings and course name are not in
        // it, so the page has to fetch them from the server by the uuid.
        backend::LogListItem item;
        item.uuid = AddLog("2025-06-13 10:00:00", "video-hiit-1", "course-hiit", c.style, 3725, 120, "0.5", "130");
        item.playStyle = c.style;
        item.createdTime = "2025-06-13 10:00:00";
        auto* page = Open<F02_4_0_NormalModeSettlement>(UIFormAssetNames::UIView_F02_4_DataSettlement, std::any(item));
        ASSERT_NE(page, nullptr);
        Settle();
        EXPECT_EQ(page->smartModelParent->activeSelf(), c.smart) << c.style;
        EXPECT_EQ(page->normalModelParent->activeSelf(), !c.smart) << c.style;
        EXPECT_EQ(page->strengthButton->gameObject()->activeSelf(), c.strength) << c.style;
        EXPECT_EQ(page->historyButton->gameObject()->activeSelf(), c.history) << c.style;
        // Both panels are filled whichever is visible, so these checks hold for each style: 3725 s
        // as a time, "0.5" as half a completion ring, and "130" cut to 100 in the amount ring.
        EXPECT_EQ(page->normalMode.time->text(), "01:02:05");
        EXPECT_DOUBLE_EQ(page->smartMode.LeftDowm->GetData(0, 0, 0), 0.5);
        EXPECT_DOUBLE_EQ(page->smartMode.middleDown->GetData(0, 0, 0), 100);
        EXPECT_EQ(page->totalName->text(), "HIIT Express");
        ASSERT_TRUE(ui.Tap(PathIn(page, "TitleBar/share")));
        // The key is set within one frame of the tap. The settle after it lets the remaining
        // answers arrive before the page is closed for the next case.
        h.Step();
        EXPECT_EQ(page->shareKey, c.shareKey);
        Settle();
        Back();
    }
}

// Shows a second workout on the page object that showed the first, then presses the button on it.
// Both items have style "1", whose smart panel holds that button.
TEST_F(RecordPagesTest, LeaderboardButtonOpensWithTheWorkoutShownAtTapTime) {
    backend::LogListItem first, second;
    first.uuid = AddLog("2025-06-13 10:00:00", "video-hiit-1", "course-hiit", "1", 600, 120);
    first.playStyle = second.playStyle = "1";
    second.uuid = AddLog("2025-06-14 10:00:00", "video-core", "course-core", "1", 600, 100);
    auto* page = Open<F02_4_0_NormalModeSettlement>(UIFormAssetNames::UIView_F02_4_DataSettlement, std::any(first));
    Back();
    ASSERT_EQ(Open<F02_4_0_NormalModeSettlement>(UIFormAssetNames::UIView_F02_4_DataSettlement, std::any(second)),
              page);
    ASSERT_TRUE(ui.Tap(PathIn(page->smartMode.LeftButton.Get())));
    h.Step();
    // The leaderboard is registered as a bare form in this test, so the check is on the asset name
    // of the page on top.
    EXPECT_EQ(stack->CurrentPanel()->UIFormAssetName(), UIFormAssetNames::UIView_F02_4_1_ScoreLeaderboard);
}

}  // namespace

namespace {

// Pictures are checked only by counting pixels near a theme colour, with low limits that tell
// drawn from missing. The pages without a count are just rendered and saved when a folder is set.
TEST_F(RecordPagesTest, ScreenshotsOfTheCalorieHistoryResultAndAnalysisPages) {
    AddLog("2025-06-13 10:00:00", "video-hiit-1", "course-hiit", "1", 600, 120);
    AddLog("2025-06-14 09:00:00", "video-core", "course-core", "0", 900, 95);
    AddLog("2025-05-20 08:00:00", "video-arms", "course-arms", "3", 300, 200);
    auto* calories = Open<F02_ConsumeDetails>(kConsume, std::any(std::string("1300")));
    ASSERT_NE(calories, nullptr);
    h.RunFor(1);  // the chart's fade-in
    auto shot = Shoot("records-calorie-details");
    // The line is thin, so 20 pixels are enough, while the chosen label is a filled button and has
    // to show more than 200.
    EXPECT_GT(PixelsNear(shot, calories->lineChart->gameObject(), theme::color::Primary), 20) << "the calorie line";
    EXPECT_GT(PixelsNear(shot, calories->changeColor->gameObject(), theme::color::Primary), 200)
        << "the chosen label";
    Back();

    auto* history = Open<F02_3History>(kHistory);
    ASSERT_NE(history, nullptr);
    Settle();
    Shoot("records-history");
    Back();

    backend::LogListItem item;
    // Completion "1" fills its ring, and "0.6" gives 60 of 100 in the amount ring, which is why
    // the second count below asks for fewer pixels.
    item.uuid = AddLog("2025-06-13 11:00:00", "video-hiit-1", "course-hiit", "1", 3725, 250, "1", "0.6");
    item.playStyle = "1";
    item.createdTime = "2025-06-13 11:00:00";
    auto* result = Open<F02_4_0_NormalModeSettlement>(UIFormAssetNames::UIView_F02_4_DataSettlement, std::any(item));
    ASSERT_NE(result, nullptr);
    h.RunFor(1);
    shot = Shoot("records-result-smart");
    EXPECT_GT(PixelsNear(shot, result->smartMode.LeftDowm->gameObject(), theme::color::Success), 300)
        << "a full completion ring";
    EXPECT_GT(PixelsNear(shot, result->smartMode.middleDown->gameObject(), theme::color::Warning), 150)
        << "part of the amount ring";

    // Style "1" is the one that shows both buttons, so the two further pages can be reached from
    // this one result, with a Back between them.
    ASSERT_TRUE(ui.Tap(PathIn(result->strengthButton.Get())));
    h.Step();
    Settle();
    h.RunFor(1);
    Shoot("records-intensity");
    Back();
    ASSERT_TRUE(ui.Tap(PathIn(result->historyButton.Get())));
    h.Step();
    Settle();
    h.RunFor(1);
    Shoot("records-comparison");
}

}  // namespace
