/*
 * Opens the health data page against a test server and checks what it shows, sends and draws.
 * Height and weight are changed through a ruler pop-up, whose saved value must reach both the
 * page's label and the request. Weight history is written straight into the server's table, and
 * the page picks it up when it is opened or reopened, so rows have to be added before that. The
 * chart is checked twice, by its series data and by the dots in a screenshot.
 */
#include "account/settings/SettingsFixture.h"

#include "account/settings/HealthData.h"
#include "engine/canvas/RectTransform.h"

using namespace login_test;
using settings_test::kRows;
using settings_test::Near;
using settings_test::Shoot;

namespace {

class HealthDataTest : public settings_test::SettingsPageTest {
protected:
    HealthDataForm* OpenPage() {
        auto* page = OpenInfoPage<HealthDataForm>("HealthData");
        Settle();
        return page;
    }
    // Bypasses the app, so a page that is already open knows nothing of the row until it fetches
    // again. The weight is in whole grams.
    void AddWeight(const std::string& date, int grams) {
        server->Db()->Run("INSERT OR REPLACE INTO user_weights (user_uuid, date, weight) VALUES (?, ?, ?)",
                          {std::string("user-1"), date, int64_t{grams}});
    }
    // The half second lets the pop-up finish showing before its controls are used. Callers check
    // the result for null.
    SelectHeightAndWeightPop* OpenRuler(HealthDataForm* page, const std::string& row) {
        EXPECT_TRUE(ui.Tap(PathOf(page, kRows + row)));
        h.RunFor(0.5);
        return Popped<SelectHeightAndWeightPop>();
    }
    // Reads the latest request only, so an earlier save cannot satisfy a later check. An empty
    // string means that nothing was sent.
    std::string Sent(const std::string& field) {
        auto sent = client->To("updateUserSigns");
        return sent.empty() ? std::string() : Field(sent.back(), field);
    }
    // An item without values becomes -1, which no weight can be, so a gap fails the comparison
    // instead of being skipped. No series at all gives an empty list.
    std::vector<double> Points(HealthDataForm* page) {
        std::vector<double> out;
        const auto& series = page->LineTable->series;
        if (!series.empty())
            for (const auto& item : series[0].data) out.push_back(item.data.empty() ? -1 : item.data[0]);
        return out;
    }
};

TEST_F(HealthDataTest, HeightAndWeightShowInCentimetresAndKilogramsAndAreStoredToTheNearestUnit) {
    ASSERT_TRUE(EnterMain());
    // Stored in millimetres and grams before the page opens: 1755 has to read 175.5cm and 70000
    // has to read 70kg.
    GameEntry::UserData->SaveHeight(1755);
    GameEntry::UserData->SaveWeight(70000);
    Settle();
    auto* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->HeightText->text(), "175.5cm");
    EXPECT_EQ(page->WeightText->text(), "70kg");

    auto* height = OpenRuler(page, "HeightBtn");
    ASSERT_NE(height, nullptr);
    EXPECT_FLOAT_EQ(height->SelectHeight->GetValue(), 175.5f) << "the ruler starts at the stored height";
    height->SelectHeight->SetValue(180);
    // Gives the ruler time to come to rest on the new value before it is saved.
    h.RunFor(0.4);
    Shoot("settings-health-height");
    ASSERT_TRUE(ui.Tap(height->gameObject()->Path() + "/Panel/SaveBtn"));
    Settle();
    EXPECT_EQ(page->HeightText->text(), "180cm");
    EXPECT_EQ(Sent("stature"), "1800");

    auto* weight = OpenRuler(page, "WeightBtn");
    ASSERT_NE(weight, nullptr);
    // The weight row opens the same pop-up type, so the SelectHeight member holds kilograms here.
    EXPECT_FLOAT_EQ(weight->SelectHeight->GetValue(), 70.0f);
    weight->SelectHeight->SetValue(64.2f);
    h.RunFor(0.4);
    ASSERT_TRUE(ui.Tap(weight->gameObject()->Path() + "/Panel/SaveBtn"));
    Settle();
    EXPECT_EQ(page->WeightText->text(), "64.2kg");
    EXPECT_EQ(Sent("weight"), "64200") << "not one gram short";
    EXPECT_EQ(GameEntry::UserData->GetWeight(), 64200);
}

TEST_F(HealthDataTest, ChartTitles) {
    // The weight is the same for each entry because only the dates matter to the title. The local
    // h is the history and hides the fixture's h.
    auto history = [](std::vector<std::string> dates) {
        backend::UserWeightChange h;
        for (auto& d : dates) h.data.push_back({d, 60000});
        return h;
    };
    const std::string base = GameEntry::GetLocalText("Weight data sheet");
    // No date leaves the plain title, one date is put in brackets, and several give the first and
    // the last, so 2026-03-08 does not appear. The dates are copied as they stand, with the time
    // of day if there is one.
    EXPECT_EQ(HealthDataForm::ChartTitleText(history({})), base);
    EXPECT_EQ(HealthDataForm::ChartTitleText(history({"2026-03-01"})), base + "(2026-03-01)");
    EXPECT_EQ(HealthDataForm::ChartTitleText(history({"2026-03-01", "2026-03-08", "2026-03-15 08:00:00"})),
              base + "(2026-03-01 - 2026-03-15 08:00:00)");
    // The year, the leading zeros and the time are left out. Text that is not a date comes back
    // unchanged instead of as an empty label.
    EXPECT_EQ(HealthDataForm::AxisDate("2026-03-05"), "3/5");
    EXPECT_EQ(HealthDataForm::AxisDate("2026-12-25 10:00:00"), "12/25");
    EXPECT_EQ(HealthDataForm::AxisDate("yesterday"), "yesterday");
}

TEST_F(HealthDataTest, TheWeightHistoryIsDrawnAndAFailedRefreshLeavesTheChartEmptyWithItsTitle) {
    ASSERT_TRUE(EnterMain());
    AddWeight("2026-03-01", 64200);
    AddWeight("2026-03-08", 63500);
    AddWeight("2026-03-15", 62800);
    auto* page = OpenPage();
    ASSERT_NE(page, nullptr);
    // Compared as exact doubles, so the grams must not pass through a float on the way: 64.2f
    // widened to double is not equal to 64.2.
    EXPECT_EQ(Points(page), (std::vector<double>{64.2, 63.5, 62.8}));
    EXPECT_EQ(page->LineTable->xAxisLabels, (std::vector<std::string>{"3/1", "3/8", "3/15"}));
    const std::string title = GameEntry::GetLocalText("Weight data sheet") + "(2026-03-01 - 2026-03-15)";
    EXPECT_EQ(page->ChartTitle->text(), title);

    // The points where the chart says they are: the accent dot on the card.
    h.RunFor(1.0);  // the fade-in
    auto shot = Shoot("settings-health");
    auto* rect = page->LineTable->rectTransform();
    for (int i = 0; i < 3; ++i) {
        // PointAt answers in the chart's own coordinates, so the point is carried to world space
        // before it is looked up in the screenshot.
        const engine::Vec2 at = rect->LocalToWorld().Apply(page->LineTable->PointAt(0, i));
        bool dot = false;
        // Searches three pixels to each side and stops at the first match, so rounding in the
        // drawing does not fail the test.
        for (int dx = -3; dx <= 3 && !dot; ++dx)
            for (int dy = -3; dy <= 3 && !dot; ++dy)
                dot = Near(shot, at + engine::Vec2(dx, dy), theme::color::Primary, 30);
        EXPECT_TRUE(dot) << "point " << i << " at " << at.x << "," << at.y;
    }
    EXPECT_GT(page->LineTable->PointAt(0, 0).y, page->LineTable->PointAt(0, 2).y) << "the weight went down";

    // Reopened while the user information cannot be fetched.
    TapBack();
    // Spoils the address of this one request and leaves the others alone. It is set between
    // closing and reopening, so the first load was a good one.
    client->bend = [](platform::HttpClientRequest& r) {
        if (r.url.find("getUserInfoVOByToken") != std::string::npos) r.url += "-gone";
    };
    ASSERT_NE(TapRow<HealthDataForm>(Current<MyInfoForm>(), "HealthData"), nullptr);
    Settle();
    client->bend = nullptr;
    // The page pointer is still the one from the first opening. The old points and axis labels
    // must be cleared, while the title keeps the date range of the last good load.
    EXPECT_TRUE(Points(page).empty());
    EXPECT_EQ(page->ChartTitle->text(), title);
    EXPECT_EQ(page->XAxisLabels->childCount(), 0u);
}

TEST_F(HealthDataTest, NoHistoryGivesAnEmptyChartUnderThePlainTitleAndOneRecordOnePoint) {
    ASSERT_TRUE(EnterMain());
    auto* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Points(page).empty());
    EXPECT_EQ(page->ChartTitle->text(), GameEntry::GetLocalText("Weight data sheet"));
    TapBack();
    // Added between two openings, so the second one must fetch again and not show the empty
    // history it had before.
    AddWeight("2026-04-02", 58000);
    ASSERT_NE(TapRow<HealthDataForm>(Current<MyInfoForm>(), "HealthData"), nullptr);
    Settle();
    EXPECT_EQ(Points(page), (std::vector<double>{58.0}));
    EXPECT_EQ(page->ChartTitle->text(), GameEntry::GetLocalText("Weight data sheet") + "(2026-04-02)");
}

}  // namespace
