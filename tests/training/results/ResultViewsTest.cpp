/*
 * Checks the formatting functions behind the training results, then the three views that put such
 * values on screen. The formatting tests call results_text directly and need no framework. The
 * view tests share a fixture that boots a headless app and places texts, images and charts on a
 * canvas; each test wires them into a view's public fields, calls SetData and reads the widgets
 * back. The heart view takes its numbers from a data node, which has to be filled before SetData,
 * and is also rendered offscreen so that single pixels can be compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/GameObject.h"
#include "support/CanvasPlace.h"
#include "engine/render/Offscreen.h"
#include "shell/GameEntry.h"
#include "support/HeadlessApp.h"
#include "training/results/ResultViews.h"
#include "training/results/ResultsText.h"

namespace {

TEST(ResultsText, RankTexts) {
    struct Case {
        std::string rank;
        std::optional<std::string> shown;
    };
    // Both edges of the range are covered: 1 and 100 appear as they are, 0 and 101 become the
    // fallback text. Input that is no whole number gives no value at all, so a caller can tell
    // "not ranked" from "nothing to show".
    for (const auto& c : {Case{"100", "100"}, Case{"1", "1"}, Case{"101", "No ranking"}, Case{"0", "No ranking"},
                          Case{"", std::nullopt}, Case{"abc", std::nullopt}, Case{"12.5", std::nullopt}})
        EXPECT_EQ(results_text::RankText(c.rank, "No ranking"), c.shown) << c.rank;
}

TEST(ResultsText, HeartPointsOfAThreeValueCurveAndTheOutboxHeart) {
    // A key is the sample's index times ten seconds, so index 2 lands at 00:00:20. Whole values
    // are written without decimals.
    const auto points = results_text::HeartPointMap({90, 120.5f, 101});
    const std::map<std::string, std::string> expected = {{"00:00:00", "90"}, {"00:00:10", "120.5"}, {"00:00:20", "101"}};
    EXPECT_EQ(points, expected);
    EXPECT_TRUE(results_text::HeartPointMap({}).empty());

    D06_HeartData heart;
    heart.ExerciseIntensityInterval2 = 1.5f;
    heart.AvgHeartRate = 104.9f;
    heart.MaxHeartRate = 150.7f;
    heart.ExerciseHeartRateCurve = {90, 100};
    // The log cuts fractions: 104.9 becomes 104 and 150.7 becomes 150, while the heart view
    // further down rounds. Calories are passed separately from the heart data.
    const PlayLogHeart out = results_text::MakePlayLogHeart(heart, 321);
    EXPECT_EQ(out.average, 104);
    EXPECT_EQ(out.max, 150);
    EXPECT_EQ(out.calories, 321);
    EXPECT_EQ(out.stages, (std::array<std::string, 5>{"0", "1.5", "0", "0", "0"}));
    EXPECT_EQ(out.points.size(), 2u);
}

TEST(ResultsText, ClipTimesAsTimeSpans) {
    struct Case {
        std::string key, shown;
    };
    // The last part of a key is milliseconds and comes out as seven fraction digits, so 045 keeps
    // its leading zero as .0450000. A zero fraction is dropped together with its point.
    for (const auto& c : {Case{"00:00:12:300", "00:00:12.3000000"}, Case{"00:00:12:000", "00:00:12"},
                          Case{"01:02:03:045", "01:02:03.0450000"}})
        EXPECT_EQ(results_text::TimeSpanText(c.key), c.shown) << c.key;
    // 3725.9 s is 3600 + 120 + 5.9, and the fraction is cut, not rounded up to 06.
    EXPECT_EQ(results_text::Hms(3725.9f), "01:02:05");
}

// The three views on a canvas, with their texts and marks, on a booted
// framework (data nodes, resources for the food picture).
class ResultViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::Reset();
        engine::Screen::SetResolution(480, 270);
        h.BootFramework();
        GameEntry::PublishAll();
        // The wording differs from its key, so a label reading "None yet" proves that the view
        // looked the text up instead of printing the key.
        GameEntry::LocalTextSource = [](const std::string& key) { return key == "No ranking" ? "None yet" : key; };
        h.Step();
        canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        // The text source is static and would outlive this fixture, so it is taken back before the
        // next test in the process.
        GameEntry::LocalTextSource = nullptr;
        GameEntry::ClearAll();
        engine::Screen::Reset();
    }
    // A null parent means the canvas. Positions count from the lower left: the bar chart placed at
    // y 140 with height 120 has its top at 260.
    template <class T>
    T* Place(const std::string& name, float x, float y, float w, float hgt, engine::GameObject* parent = nullptr) {
        return testing_support::PlaceAt(parent ? parent : canvas, name, x, y, w, hgt)->AddComponent<T>();
    }
    engine::Text* TextAt(const std::string& name, float x, float y) {
        auto* t = Place<engine::Text>(name, x, y, 100, 24);
        // A text no test expects, so a check cannot pass on a label that SetData left untouched.
        t->set_text("laid out");
        return t;
    }

    testing_support::HeadlessApp h;
    engine::GameObject* canvas = nullptr;
};

TEST_F(ResultViewsTest, SummaryShowsRankMarksAndFood) {
    auto* view = Place<PlayReplayOver>("Over", 0, 0, 10, 10);
    view->DurationText = TextAt("Duration", 0, 0);
    view->ScoreText = TextAt("Score", 0, 30);
    view->CaloriesText = TextAt("Calories", 0, 60);
    view->RankText = TextAt("Rank", 0, 90);
    view->CaloriesHamburgerText = TextAt("Food", 0, 120);
    view->CaloriesIcon = Place<engine::Image>("FoodIcon", 200, 0, 64, 64);
    auto* newRank = engine::GameObject::Create("NewRank", canvas);
    auto* newScore = engine::GameObject::Create("NewScore", canvas);
    view->NewRank = newRank;
    view->NewScore = newScore;

    struct Case {
        std::string rank, newScoreRecord;
        float calories;
        std::string rankShown, food;
        bool newScoreShown;
    };
    // One view runs through the cases in this order, and the empty rank relies on the row before
    // it having written "None yet". The food count does not simply grow with the calories: 250
    // gives X9, but 300 gives X4.
    const Case cases[] = {{"100", "1", 250, "100", "X9", true},
                          {"101", "0", 300, "None yet", "X4", false},
                          {"", "", 1000, "None yet", "X2", false},  // empty: the earlier text stays
                          {"0", "1", 0, "None yet", "X0", true}};
    for (const auto& c : cases) {
        // Switched off again for each case, so the check below proves that SetData turned it on
        // whatever the rank. The new score mark is not reset: it has to follow the record flag
        // both ways, on, off and on again.
        newRank->SetActive(false);
        backend::SaveLogRankData answer;
        answer.rank = c.rank;
        answer.newScoreRecord = c.newScoreRecord;
        view->SetData(nullptr, PlayReplayOverData(3725, 87.6f, c.calories, answer));
        EXPECT_EQ(view->RankText.Get()->text(), c.rankShown) << c.rank;
        EXPECT_EQ(view->CaloriesHamburgerText.Get()->text(), c.food) << c.calories;
        EXPECT_EQ(newScore->activeSelf(), c.newScoreShown) << c.newScoreRecord;
        EXPECT_TRUE(newRank->activeSelf());
    }
    EXPECT_EQ(view->DurationText.Get()->text(), "01:02:05");
    EXPECT_EQ(view->ScoreText.Get()->text(), "88");
    // The picture may arrive some frames after SetData, so the app is pumped until the sprite is
    // set or the limit runs out.
    ASSERT_TRUE(h.PumpUntil([&] { return view->CaloriesIcon.Get()->sprite() != nullptr; }, 10));
    EXPECT_NE(view->CaloriesIcon.Get()->sprite(), nullptr) << "the burger picture loaded";
}

TEST_F(ResultViewsTest, HeartViewFillsChartsAndTextsFromTheDataNode) {
    auto* view = Place<PlayReplayHeart>("Heart", 0, 0, 10, 10);
    auto* bars = Place<charts::BarChart>("Bars", 10, 140, 200, 120);
    auto* line = Place<charts::LineChart>("Line", 230, 140, 240, 120);
    auto* maxRing = Place<charts::RingChart>("MaxRing", 40, 10, 110, 110);
    auto* avgRing = Place<charts::RingChart>("AvgRing", 200, 10, 110, 110);
    bars->itemColors = {engine::Color(0.3f, 0.7f, 1, 1), engine::Color(0.3f, 0.9f, 0.4f, 1),
                        engine::Color(1, 0.85f, 0.2f, 1), engine::Color(1, 0.55f, 0.1f, 1),
                        engine::Color(1, 0.25f, 0.25f, 1)};
    bars->axisWidth = 0;
    line->axisWidth = 0;
    line->EnsureSerie(0).color = engine::Color(1, 0.3f, 0.3f, 1);
    // With the top fixed at 200, the sample of 150 sits 150 / 200 x 120 = 90 px above the chart's
    // base at 140, which is y 230.
    line->maxValue = 200;
    for (auto* ring : {maxRing, avgRing}) {
        ring->ringColor = engine::Color(1, 0.3f, 0.3f, 1);  // the share reached
        ring->EnsureSerie(0).color = engine::Color(0.25f, 0.25f, 0.3f, 1);  // drawn: the rest
        ring->ringWidth = 16;
        // Running counterclockwise from the top, a rest of 15 % (54 degrees) lies on the upper
        // left.
        ring->clockwise = false;
    }
    view->lianchart1 = bars;
    view->lianchart2 = line;
    view->lianchart3 = maxRing;
    view->lianchart4 = avgRing;
    view->HeartText1 = TextAt("H1", 0, 0);
    view->HeartText2 = TextAt("H2", 0, 0);
    view->HeartText3 = TextAt("H3", 0, 0);
    view->HeartText4 = TextAt("H4", 0, 0);
    view->HeartText5 = TextAt("H5", 0, 0);
    view->maxHeartText = TextAt("Max", 0, 0);
    view->maxHeartPText = TextAt("MaxP", 0, 0);
    view->avgHeartText = TextAt("Avg", 0, 0);
    view->avgHeartPText = TextAt("AvgP", 0, 0);
    for (auto* t : {view->HeartText1.Get(), view->HeartText2.Get(), view->HeartText3.Get(), view->HeartText4.Get(),
                    view->HeartText5.Get(), view->maxHeartText.Get(), view->maxHeartPText.Get(),
                    view->avgHeartText.Get(), view->avgHeartPText.Get()})
        t->gameObject()->SetActive(false);  // checked by value; the screenshot shows the charts

    D06_HeartData heart;
    heart.ExerciseIntensityInterval2 = 1.5f;
    heart.ExerciseHeartRateCurve = {100, 150, 100};
    heart.MaxHeartRatePercentage = 0.85f;
    heart.AvgHeartRatePercentage = 0.5f;
    heart.MaxHeartRate = 161.4f;
    heart.AvgHeartRate = 120.5f;
    auto* var = new VarD06_HeartData();
    var->Value = heart;
    // The view reads the heart data from this node, so it must be stored before SetData, whose own
    // argument is empty here.
    h.DataNode()->SetData(VarD06_HeartData::VarName, var);
    view->SetData(nullptr, {});

    // A zone without any value enters the chart as 0.001, while its label still shows the true
    // 0.0.
    EXPECT_EQ(bars->GetData(0, 0), 0.001);
    EXPECT_EQ(bars->GetData(0, 1), 1.5);
    EXPECT_EQ(bars->GetData(0, 4), 0.001);
    EXPECT_EQ(view->HeartText1.Get()->text(), "0.0");
    EXPECT_EQ(view->HeartText2.Get()->text(), "1.5");
    EXPECT_EQ(line->xAxisLabels, (std::vector<std::string>{"", "", ""}));
    // The ring's series holds the share not reached, 1 - 0.85 = 0.15.
    EXPECT_NEAR(maxRing->GetData(0, 0, 0), 0.15, 1e-6);
    EXPECT_EQ(view->maxHeartPText.Get()->text(), "85%");
    EXPECT_EQ(view->maxHeartText.Get()->text(), "161");
    // Rounded, not cut: 120.5 goes up to 121 while 161.4 above goes down to 161.
    EXPECT_EQ(view->avgHeartText.Get()->text(), "121");

    h.RunFor(1.0);  // the fade-in ends
    engine::Canvas::ForceUpdateCanvases();
    // The same size as the screen, so layout numbers serve directly as pixel positions.
    engine::OffscreenRenderer renderer(480, 270);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    renderer.Render(engine::Color::Black());
    const auto file = std::filesystem::temp_directory_path() / "results_heart_view.png";
    ASSERT_TRUE(renderer.SavePng(file));
    std::cout << "screenshot: " << file.string() << "\n";
    auto p = renderer.ReadPixels();
    // Pixel rows count from the top but the layout from the bottom, so y is flipped: y 250 reads
    // row 270 - 1 - 250 = 19.
    auto at = [&](int x, int y) { return p->GetPixel(x, p->Height() - 1 - y); };
    auto near = [](engine::Rgba8 c, int r, int g, int b) {
        return std::abs(c.r - r) <= 3 && std::abs(c.g - g) <= 3 && std::abs(c.b - b) <= 3;
    };
    // Bars: 40 px slots; the second (1.5 of 1.5) reaches the top in green.
    EXPECT_TRUE(near(at(70, 250), 77, 230, 102));
    EXPECT_TRUE(near(at(30, 150), 0, 0, 0));     // zone 1 at 0.001: no height to speak of
    // The curve peaks in the middle at 150 of 200.
    EXPECT_TRUE(near(at(350, 230), 255, 77, 77));
    EXPECT_TRUE(near(at(350, 250), 0, 0, 0));
    // Max ring: 85 % shows coloured; the drawn 15 % sits just left of the top.
    EXPECT_TRUE(near(at(136, 65), 255, 77, 77));   // right side: reached
    // The ring's centre is (95, 65). This point is 10 px left of it and 47 px up, about 12 degrees
    // left of the top and so inside the 54-degree rest.
    EXPECT_TRUE(near(at(85, 112), 64, 64, 77));    // upper left, near the top: the rest
    // Mean ring at 50 %: the left half is the drawn rest.
    EXPECT_TRUE(near(at(208, 65), 64, 64, 77));
    EXPECT_TRUE(near(at(302, 65), 255, 77, 77));
}

TEST_F(ResultViewsTest, ClipViewShowsAccuracyAndTimes) {
    auto* view = Place<PlayReplayVideo>("Clip", 0, 0, 10, 10);
    view->AccuracyText = TextAt("Accuracy", 0, 0);
    view->StartTimeText = TextAt("Start", 0, 30);
    view->EndTimeText = TextAt("End", 0, 60);
    view->SetData(nullptr, ReplayData(72.6f, 12.3f, 15.0f, "/tmp/clip.mp4"));
    EXPECT_EQ(view->AccuracyText.Get()->text(), "73");
    EXPECT_EQ(view->StartTimeText.Get()->text(), "00:00:12.3000000");
    EXPECT_EQ(view->EndTimeText.Get()->text(), "00:00:15");
    // A payload of another type must not replace the clip already held.
    view->SetData(nullptr, std::string("not a clip"));  // logged, kept
    EXPECT_EQ(view->data.RecordVideoPath, "/tmp/clip.mp4");
}

}  // namespace
