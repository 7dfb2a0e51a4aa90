// The templates of the workout result page and its two analysis pages.

#include "account/records/RecordViews.h"
#include "account/records/SettlementPages.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;
using namespace record_views;
using theme::TextRole;


// Card width on a 1080-wide page. Horizontal positions below run from the parent's centre to the
// item's centre, so a card spans -kInner / 2 to kInner / 2 and a left-aligned item adds half its
// own width.
constexpr float kInner = 1080 - 2 * theme::space::PageMargin;

// Duration, calories and their food picture: the part both panels share.
void BuildNormalFigures(GameObject& panel, F02_4_0_NormalModeSettlement::NormalMode& mode, float top) {
    // Three equal columns centred at -third, 0 and third. The smart panel passes its SmartMode
    // here as the NormalMode base, so a figure added here shows in both panels.
    const float third = kInner / 3;
    mode.time = Figure(panel, "time", L("Duration"), -third, top, third);
    mode.k = Figure(panel, "k", L("Calories (kcal)"), 0, top, third);
    mode.calorieFood = Figure(panel, "calorieFood", L("Food equivalent"), third, top, third);
    theme::ApplyStyle(*mode.calorieFood.Get(), TextRole::Body);
    // The picture begins 140 below the row's top and is 96 tall. In the smart card, with top 240,
    // it ends at 476, leaving 24 before the rings at 500; in the normal card it ends at 268 of
    // 300.
    auto* icon = Box(panel, "calorieFoodIcon", {96, 96}, top + 140, third)->gameObject();
    mode.calorieFoodIcon = icon->AddComponent<engine::Image>();
    // Zero alpha keeps the empty image from showing as a blank square; whoever sets the food
    // picture has to restore the alpha too.
    mode.calorieFoodIcon.Get()->set_color(engine::Color(1, 1, 1, 0));
    mode.calorieFoodIcon.Get()->raycastTarget = false;
}

// Takes x before top, the reverse of Box and Label, so the two are swapped on the way through. The
// caption starts 10 below the 200-tall ring.
charts::RingChart* Ring(GameObject& panel, const std::string& name, const std::string& caption, float x, float top,
                        engine::Color colour) {
    auto* go = Box(panel, name, {200, 200}, top, x)->gameObject();
    auto* ring = go->AddComponent<charts::RingChart>();
    ring->ringWidth = 20;
    ring->EnsureSerie(0).color = colour;
    ring->raycastTarget = false;
    Label(panel, name + "Caption", caption, {300, 48}, top + 210, x, TextRole::Caption, theme::color::TextSecondary,
          engine::TextAnchor::MiddleCenter);
    return ring;
}

void BuildSettlement(GameObject& root) {
    theme::SetUpPage(root);
    auto* page = root.AddComponent<F02_4_0_NormalModeSettlement>();
    page->UIDirection = UIDirection::Vertical;
    auto bar = theme::AddTitleBar(root, L("Workout result"));
    theme::AddTitleBarAction(bar, "share", "share");

    // Header: the user, course, date, mode and play count.
    auto* header = Card(root, "Header", {kInner, 240}, theme::size::TitleBar + 24);
    // From the card's left edge, 32 of padding plus half the 120-wide picture; the labels beside
    // it start at 180 and add 250, half their width.
    auto* photo = Box(*header, "myPhoto", {120, 120}, 24, -kInner / 2 + 32 + 60)->gameObject();
    theme::MakeRounded(*photo, theme::color::SurfaceHigh, 60);
    page->myPhoto = photo->GetComponent<engine::Image>();
    page->myName = Label(*header, "myName", "", {500, 56}, 24, -kInner / 2 + 180 + 250, TextRole::Heading,
                         theme::color::TextPrimary, engine::TextAnchor::MiddleLeft);
    page->totalName = Label(*header, "totalName", "", {500, 48}, 88, -kInner / 2 + 180 + 250, TextRole::Body,
                            theme::color::TextPrimary, engine::TextAnchor::MiddleLeft);
    page->playTime = Label(*header, "playTime", "", {500, 44}, 150, -kInner / 2 + 180 + 250, TextRole::Caption,
                           theme::color::TextSecondary, engine::TextAnchor::MiddleLeft);
    auto* modeText = Chip(*Box(*header, "playMode", {200, 48}, 30, kInner / 2 - 32 - 100)->gameObject(), "Mode",
                          theme::color::Primary, {200, 48});
    // Chip returns its text, and two steps up lead to the playMode box, so the component ends up
    // on the box and not on the label.
    auto* mode = modeText->gameObject()->parent()->parent()->AddComponent<F02_4_PlayMode>();
    mode->text = modeText;
    page->playMode = mode;
    auto* countText = Label(*header, "playCount", "", {300, 44}, 150, kInner / 2 - 32 - 150, TextRole::Caption,
                            theme::color::TextSecondary, engine::TextAnchor::MiddleRight);
    auto* count = countText->gameObject()->AddComponent<F02_4_PlayCount>();
    count->text = countText;
    page->playCount = count;

    const float panelTop = theme::size::TitleBar + 24 + 240 + 24;
    // Normal and AR: duration, calories, food.
    auto* normal = Card(root, "NormalMode", {kInner, 300}, panelTop);
    BuildNormalFigures(*normal, page->normalMode, 32);
    page->normalModelParent = normal;
    // Smart and battle: score and rank, the figures and three rings.
    auto* smart = Card(root, "SmartMode", {kInner, 790}, panelTop);
    page->smartMode.ScoreNumber = Figure(*smart, "ScoreNumber", L("Score"), -kInner / 4, 28, kInner / 2);
    page->smartMode.Left = Figure(*smart, "Left", L("Ranking"), kInner / 4, 28, kInner / 2);
    // The y here counts up from the card's centre, unlike the tops used by Box: 395 - 200 = 195
    // puts the button's middle 200 below the top edge. At 72 tall it covers 164 to 236 and just
    // clears the figures at 240.
    auto* rankButton = theme::AddSecondaryButton(*smart, "LeftButton", L("Leaderboard"), {kInner / 4, 790 / 2 - 200},
                                                 {300, 72});
    page->smartMode.LeftButton = rankButton;
    BuildNormalFigures(*smart, page->smartMode, 240);
    page->smartMode.LeftDowm = Ring(*smart, "LeftDowm", L("Completion"), -kInner / 3, 500, theme::color::Success);
    page->smartMode.middleDown = Ring(*smart, "middleDown", L("Amount of exercise"), 0, 500, theme::color::Warning);
    page->smartMode.rightDown = Ring(*smart, "rightDown", L("Accuracy"), kInner / 3, 500, theme::color::Primary);
    page->smartModelParent = smart;
    // Both cards occupy the same place, so one has to be inactive; the normal one is left showing.
    smart->SetActive(false);

    // The middle of the buttons lies 140 above the bottom of a 1920-high page, at -820. With
    // centres kInner / 4 + 8 either side and widths of kInner / 2 - 24, a gap of 40 stays between
    // them.
    const float buttonsY = -1920 / 2 + 140;
    page->strengthButton = theme::AddSecondaryButton(root, "strengthButton", L("Exercise intensity"),
                                                     {-kInner / 4 - 8, buttonsY}, {kInner / 2 - 24, 112});
    page->historyButton = theme::AddSecondaryButton(root, "historyButton", L("Historical comparison"),
                                                    {kInner / 4 + 8, buttonsY}, {kInner / 2 - 24, 112});
}

void BuildIntensity(GameObject& root) {
    theme::SetUpPage(root);
    auto* page = root.AddComponent<F02_4_2_ExerciseIntensityAnalysis>();
    page->UIDirection = UIDirection::Vertical;
    theme::AddTitleBar(root, L("Exercise intensity"));
    // Running top edge: a step adds the height of the card just placed plus 24, so 440 gives 464
    // and 420 gives 444. Resizing a card means changing its step too, or the next one no longer
    // lines up.
    float top = theme::size::TitleBar + 24;
    auto* zones = Card(root, "Zones", {kInner, 440}, top);
    Label(*zones, "Title", L("Minutes in each heart-rate zone"), {kInner - 64, 56}, 20, 0, TextRole::Heading,
          theme::color::TextPrimary, engine::TextAnchor::MiddleLeft);
    auto* zoneChart = ChartIn<charts::BarChart>(*zones, "heartZone", {kInner - 96, 300}, 96);
    zoneChart->itemColors = {theme::color::TextSecondary, theme::color::Success, theme::color::Warning,
                             engine::Color::FromBytes(255, 140, 60), theme::color::Error};
    page->heartZone = zoneChart;
    top += 464;
    auto* curve = Card(root, "Curve", {kInner, 420}, top);
    Label(*curve, "Title", L("Heart rate"), {kInner - 64, 56}, 20, 0, TextRole::Heading, theme::color::TextPrimary,
          engine::TextAnchor::MiddleLeft);
    auto* line = ChartIn<charts::LineChart>(*curve, "heartLine", {kInner - 96, 280}, 96);
    line->EnsureSerie(0).color = theme::color::Error;
    page->heartLine = line;
    top += 444;
    auto* rings = Card(root, "Percentages", {kInner, 440}, top);
    // The tuples carry pointers to the page's own handles, so the assignments through ring,
    // percent and value reach the page even though the loop copies the tuple. Both tuples need the
    // same element types for the list to compile.
    for (auto [name, caption, x, ring, value, percent] :
         {std::tuple{"Max", "Max heart rate", -kInner / 4, &page->heartPercentageMax, &page->maxHeart,
                     &page->maxHeartPercentage},
          std::tuple{"Avg", "Average heart rate", kInner / 4, &page->heartPercentageAvg, &page->avgHeart,
                     &page->avgHeartPercentage}}) {
        auto* go = Box(*rings, std::string("heartPercentage") + name, {220, 220}, 40, x)->gameObject();
        auto* chart = go->AddComponent<charts::RingChart>();
        chart->ringWidth = 22;
        chart->EnsureSerie(0).color = theme::color::Error;
        *ring = chart;
        *percent = theme::AddLabel(*go, std::string(name) + "Percentage", "--", TextRole::Heading,
                                   theme::color::TextPrimary, engine::TextAnchor::MiddleCenter);
        Label(*rings, std::string(name) + "Caption", L(caption), {400, 48}, 280, x, TextRole::Caption,
              theme::color::TextSecondary, engine::TextAnchor::MiddleCenter);
        *value = Label(*rings, std::string(name) + "Heart", "--", {400, 64}, 330, x, TextRole::Heading,
                       theme::color::TextPrimary, engine::TextAnchor::MiddleCenter);
    }
    // Shown over the charts when the workout had no heart-rate belt.
    auto* none = Card(root, "NoHeartData", {kInner - 96, 200}, theme::size::TitleBar + 24 + 464 + 140);
    theme::MakeRounded(*none, theme::color::SurfaceHigh, theme::radius::Large);
    theme::AddLabel(*none, "Text", L("No heart rate data for this workout"), TextRole::Body, theme::color::TextPrimary,
                    engine::TextAnchor::MiddleCenter);
    // Lies over the curve card, covering 140 to 340 of its 420, and begins hidden; the page
    // reaches it through notHeartData.
    none->SetActive(false);
    page->notHeartData.emplace_back(none);
}

void BuildComparison(GameObject& root) {
    theme::SetUpPage(root);
    auto* page = root.AddComponent<F02_4_3_HistoricalDataAnalysis>();
    page->UIDirection = UIDirection::Vertical;
    theme::AddTitleBar(root, L("Historical comparison"));
    // Index 0 is this workout, 1 the coach and 2 the user's best. Line series, legend chips and
    // calorie bars take their colours by this index, so the data must keep that order for the
    // legend to hold.
    const engine::Color colours[] = {theme::color::Primary, theme::color::Success, theme::color::Warning};
    float top = theme::size::TitleBar + 16;
    // Each call places a card at top and then moves top down by 416, the card's 400 plus a gap of
    // 16, so the order of the calls is the order on the page. The four cards begin 16, 432, 848
    // and 1264 below the title bar.
    auto card = [&](const std::string& name, const std::string& title) {
        auto* c = Card(root, name, {kInner, 400}, top);
        Label(*c, "Title", L(title), {kInner - 64, 52}, 16, 0, TextRole::Heading, theme::color::TextPrimary,
              engine::TextAnchor::MiddleLeft);
        top += 416;
        return c;
    };
    auto* score = card("Score", "Stage scores");
    auto* bars = ChartIn<charts::BarChart>(*score, "scoreComparison", {kInner - 96, 280}, 90);
    bars->EnsureSerie(0).color = theme::color::Primary;
    page->scoreComparison = bars;

    auto* accuracy = card("Accuracy", "Accuracy");
    auto* lines = ChartIn<charts::LineChart>(*accuracy, "accuracyComparison", {kInner - 96, 240}, 90);
    for (int s = 0; s < 3; ++s) lines->EnsureSerie(s).color = colours[s];
    page->accuracyComparison = lines;
    const char* legends[] = {"This workout", "The coach", "Your best"};
    engine::Weak<GameObject>* slots[] = {&page->t0, &page->t1, &page->t2};
    for (int s = 0; s < 3; ++s) {
        auto* chip = Chip(*Box(*accuracy, "t" + std::to_string(s), {260, 44}, 340, -kInner / 3 + s * kInner / 3)
                               ->gameObject(),
                          "Legend", colours[s], {260, 44});
        // The translated legend replaces the start text given to Chip. The slot gets the box two
        // levels up, so switching it off hides chip and text together.
        chip->set_text(L(legends[s]));
        *slots[s] = chip->gameObject()->parent()->parent();
    }

    auto* calories = card("Calories", "Calories");
    auto* calorieBars = ChartIn<charts::BarChart>(*calories, "consumptionComparison", {kInner - 96, 280}, 90);
    calorieBars->itemColors = {colours[0], colours[1], colours[2]};
    page->consumptionComparison = calorieBars;

    auto* heart = card("Heart", "Heart rate");
    auto* heartLines = ChartIn<charts::LineChart>(*heart, "heartRateCurveComparison", {kInner - 96, 280}, 90);
    for (int s = 0; s < 3; ++s) heartLines->EnsureSerie(s).color = colours[s];
    page->heartRateCurveComparison = heartLines;
}

}  // namespace

// Stores the builders under the names used to open the pages. The result page goes by its plain
// asset name and the analysis pages by what GetAssetBundleNameMy returns, so an opener must ask
// with the same form.
void RegisterSettlementTemplates() {
    engine::Templates::Register(UIFormAssetNames::UIView_F02_4_DataSettlement, BuildSettlement);
    engine::Templates::Register(
        UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_4_2_ExerciseIntensityAnalysis),
        BuildIntensity);
    engine::Templates::Register(
        UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_4_3_HistoricalDataAnalysis),
        BuildComparison);
}
