// The templates of the calorie and history pages and of their rows.

#include "account/records/RecordPages.h"
#include "account/records/RecordViews.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/core/Templates.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "ui/behaviours/Toggles.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;
using namespace record_views;
using theme::TextRole;


// The height of a history list cell. The card inside is 8 lower, 148, which leaves 4 free above
// and below once it is centred.
constexpr float kRowHeight = 156;
constexpr float kPageWidth = 1080;
// The width between the page's side margins. Offsets in x count from the centre, so -kInner / 2 is
// a full-width card's left edge.
constexpr float kInner = kPageWidth - 2 * theme::space::PageMargin;

// A workout row: name and mode tag over the date, calories and duration at
// the right. The whole row is its button ("HistoricalData").
void BuildMyDetails(GameObject& root) {
    auto* rect = root.ReplaceTransform<engine::RectTransform>();
    rect->set_sizeDelta({kInner, kRowHeight - 8});
    theme::MakeRounded(root, theme::color::Surface, theme::radius::Medium);
    // A layout group that controls heights takes the row's height from here, while BuildHistoryRow
    // sets the size by hand.
    root.AddComponent<engine::LayoutElement>()->set_preferredHeight(kRowHeight - 8);
    auto* row = root.AddComponent<MyDetails>();
    row->btn = root.AddComponent<engine::Button>();
    const float x0 = -kInner / 2;
    // Box positions name the centre, so half the width is added to the margin: x0 + 32 + 280 puts
    // the left edge of the 560 wide box 32 inside the row.
    auto* total = Label(root, "Total", "", {560, 56}, 20, x0 + 32 + 280, TextRole::Body, theme::color::TextPrimary,
                        engine::TextAnchor::MiddleLeft);
    total->gameObject()->set_name("Total");
    total->gameObject()->parent()->set_name("TotalBox");
    // The mode tag hangs under the name's object as "Image".
    // On the date's line, after the date.
    auto* tag = Chip(*total->gameObject(), "Image", theme::color::Primary, {190, 44});
    // Chip returns the text, so the tag to place is its parent. A centre at x 495 puts the left
    // edge of the 190 wide tag at 400. With the label filling its box, which ends at 20 + 56 = 76,
    // the y of -34 leads to 110, the middle of the date's box (88 + 22).
    tag->gameObject()->parent()->GetComponent<engine::RectTransform>()->SetPlacement({0, 0}, {0, 0}, {190, 44},
                                                                                     {400 + 95, -34});
    row->smartMode = tag;
    row->smartModeParent = tag->gameObject()->parent();
    row->Total = total;
    row->Data = Label(root, "Data", "", {560, 44}, 88, x0 + 32 + 280, TextRole::Caption,
                      theme::color::TextSecondary, engine::TextAnchor::MiddleLeft);
    // The number is right-aligned and its unit left-aligned, so the gap between them doesn't
    // depend on the number's length. The number's box ends 182 from the row's right edge and the
    // unit's begins at 152, which leaves 30. The duration line uses the same columns.
    row->K = Label(root, "K", "", {150, 56}, 20, kInner / 2 - 32 - 150 - 75, TextRole::Heading,
                   theme::color::TextPrimary, engine::TextAnchor::MiddleRight);
    Label(root, "KUnit", L("kcal"), {120, 56}, 20, kInner / 2 - 32 - 60, TextRole::Caption,
          theme::color::TextSecondary, engine::TextAnchor::MiddleLeft);
    row->Time = Label(root, "Time", "", {150, 44}, 88, kInner / 2 - 32 - 150 - 75, TextRole::Body,
                      theme::color::TextPrimary, engine::TextAnchor::MiddleRight);
    Label(root, "TimeUnit", L("seconds"), {120, 44}, 88, kInner / 2 - 32 - 60, TextRole::Caption,
          theme::color::TextSecondary, engine::TextAnchor::MiddleLeft);
}

// A label button of the calorie page: text on a chip, the "Rect" highlight
// behind it while chosen.
void BuildSelectChild(GameObject& root) {
    auto* rect = root.ReplaceTransform<engine::RectTransform>();
    rect->set_sizeDelta({200, 76});
    // A RowBox controls the widths of its children and takes them from this preferred width, not
    // from sizeDelta.
    root.AddComponent<engine::LayoutElement>()->set_preferredWidth(200);
    // The radius of 38 is half the height of 76, which makes the ends fully round.
    theme::MakeRounded(root, theme::color::SurfaceHigh, 38);
    auto* child = root.AddComponent<SelectChildComponent>();
    child->btn = root.AddComponent<engine::Button>();
    auto* highlight = theme::AddPanel(root, "Rect", theme::color::Primary, 38);
    // Neither the highlight nor the text takes raycasts, so a tap on them still reaches the root's
    // button.
    highlight->raycastTarget = false;
    highlight->set_enabled(false);
    child->tableText = theme::AddLabel(root, "Text", "", TextRole::Caption, theme::color::TextPrimary,
                                       engine::TextAnchor::MiddleCenter);
    child->tableText.Get()->raycastTarget = false;
}

// A list cell as wide as the page with a workout row centred in it. The row is an instance of the
// MyDetails template and is used at once, so that template must be registered before the first
// cell is built.
void BuildHistoryRow(GameObject& root) {
    auto* rect = root.ReplaceTransform<engine::RectTransform>();
    rect->set_sizeDelta({kPageWidth, kRowHeight});
    auto* view = root.AddComponent<F02_3_OSAHistorical>();
    auto* details = engine::Templates::Instantiate(MyDetails::kTemplate, &root);
    details->GetComponent<engine::RectTransform>()->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {kInner, kRowHeight - 8},
                                                                 {});
    details->set_name("HistoricalData");
    view->myDetails = details->GetComponent<MyDetails>();
}

// Stacks the calorie page from the top down with fixed offsets, each block's top being the
// previous top plus its height and a gap. Counted from the title bar's end, the label bar starts
// at 24 + 300 + 24 = 348, the chart at 448, the sort switch at 448 + 420 + 20 = 888 and the list
// at 888 + 64 + 16 = 968. The heights are repeated as plain numbers, so a changed card height has
// to be changed in the next offset too.
void BuildConsumeDetails(GameObject& root) {
    theme::SetUpPage(root);
    auto* page = root.AddComponent<F02_ConsumeDetails>();
    page->UIDirection = UIDirection::Vertical;
    theme::AddTitleBar(root, L("Calorie details"));

    // All-time calories and their food equivalent.
    auto* card = Card(root, "GrandTotal", {kInner, 300}, theme::size::TitleBar + 24);
    page->grandTotal.total = Label(*card, "total", L("Total calories"), {600, 56}, 28, -kInner / 2 + 40 + 300,
                                   TextRole::Caption, theme::color::TextSecondary, engine::TextAnchor::MiddleLeft);
    page->grandTotal.center = Label(*card, "center", "0", {400, 110}, 90, -kInner / 2 + 40 + 200,
                                    TextRole::Display, theme::color::TextPrimary, engine::TextAnchor::MiddleLeft);
    page->grandTotal.rightUp = Label(*card, "rightUp", L("kcal"), {120, 110}, 90, -kInner / 2 + 40 + 400 + 60,
                                     TextRole::Body, theme::color::TextSecondary, engine::TextAnchor::MiddleLeft);
    page->grandTotal.centerDown = Label(*card, "centerDown", "", {700, 56}, 216, -kInner / 2 + 40 + 350,
                                        TextRole::Body, theme::color::Warning, engine::TextAnchor::MiddleLeft);
    auto* food = Box(*card, "foodImg", {160, 160}, 60, kInner / 2 - 40 - 80)->gameObject();
    page->grandTotal.foodImg = food->AddComponent<engine::Image>();
    page->grandTotal.foodImg.Get()->set_color(engine::Color(1, 1, 1, 0));  // clear until the picture comes
    page->grandTotal.foodImg.Get()->raycastTarget = false;

    // The label bar.
    const float barTop = theme::size::TitleBar + 24 + 300 + 24;
    auto* bar = RowBox(root, "selectParent", {kInner, 76}, barTop, 16);
    page->selectParent = bar;
    page->changeColor = bar->AddComponent<ButtonChangeColor>();

    // The calories of every day of the window.
    const float chartTop = barTop + 76 + 24;
    auto* chartCard = Card(root, "Chart", {kInner, 420}, chartTop);
    auto* chart = ChartIn<charts::LineChart>(*chartCard, "lineChart", {kInner - 80, 300}, 30);
    chart->EnsureSerie(0).color = theme::color::Primary;
    chart->lineWidth = 3;
    page->lineChart = chart;
    page->firstDay = Label(*chartCard, "FirstDay", "", {300, 44}, 346, -kInner / 2 + 40 + 150, TextRole::Small,
                           theme::color::TextSecondary, engine::TextAnchor::MiddleLeft);
    page->tappedDay = Label(*chartCard, "TappedDay", "", {300, 44}, 346, 0, TextRole::Caption,
                            theme::color::TextPrimary, engine::TextAnchor::MiddleCenter);
    page->lastDay = Label(*chartCard, "LastDay", "", {300, 44}, 346, kInner / 2 - 40 - 150, TextRole::Small,
                          theme::color::TextSecondary, engine::TextAnchor::MiddleRight);

    // The sort switch: duration (0) or calories (1).
    const float sortTop = chartTop + 420 + 20;
    Label(root, "SortDuration", L("Duration"), {240, 64}, sortTop, -200, TextRole::Caption,
          theme::color::TextSecondary, engine::TextAnchor::MiddleRight);
    // The switch is 56 high beside labels of 64, so 4 more at the top centres it. It reaches from
    // -60 to 60 and the labels stop at -80 and 80, which leaves 20 on either side.
    page->sliderTK = Switch(root, "sliderTK", {120, 56}, sortTop + 4, 0);
    Label(root, "SortCalories", L("Calories"), {240, 64}, sortTop, 200, TextRole::Caption,
          theme::color::TextSecondary, engine::TextAnchor::MiddleLeft);

    // The workouts.
    auto column = theme::AddScrollColumn(root, "Rows", sortTop + 64 + 16, 0, 8);
    // Side padding of one page margin lines the rows up with the cards above. The casts drop any
    // fraction.
    if (auto* rows = column.content->GetComponent<engine::VerticalLayoutGroup>()) {
        const int margin = static_cast<int>(theme::space::PageMargin);
        rows->set_padding({margin, margin, 0, static_cast<int>(theme::space::M)});
    }
    page->timkAndK_Parent = column.content;
}

// Puts the counts above a paged list of workouts. The list makes its row instance while the page
// is being built, so the history row template must be registered by then.
void BuildHistory(GameObject& root) {
    theme::SetUpPage(root);
    auto* page = root.AddComponent<F02_3History>();
    page->UIDirection = UIDirection::Vertical;
    auto bar = theme::AddTitleBar(root, L("Training history"));
    theme::AddTitleBarAction(bar, "share", "share");

    auto* card = Card(root, "Counts", {kInner, 220}, theme::size::TitleBar + 24);
    const float third = kInner / 3;
    page->time = Figure(*card, "time", L("Workouts completed"), -third, 36, third);
    page->cumulative = Figure(*card, "cumulative", L("Cumulative count"), 0, 36, third);
    page->consume = Figure(*card, "consume", L("Calories (kcal)"), third, 36, third);

    // Day, week and month charts: nothing fills them, so they stay hidden.
    auto* charts = Box(root, "LineChartParent", {kInner, 400}, theme::size::TitleBar + 268)->gameObject();
    page->LineChartParent = charts;
    auto* buttons = charts->AddComponent<F02_3SelectButtonCtrl>();
    for (const char* name : {"Day", "Week", "Month"})
        buttons->Btns.emplace_back(theme::AddSecondaryButton(*charts, name, L(name), {0, 0}, {200, 80}));
    page->selectButton = buttons;
    page->chartDay = ChartIn<charts::LineChart>(*charts, "chartDay", {kInner, 300}, 100);
    page->chartWeek = ChartIn<charts::LineChart>(*charts, "chartWeek", {kInner, 300}, 100);
    page->chartMonth = ChartIn<charts::LineChart>(*charts, "chartMonth", {kInner, 300}, 100);
    charts->SetActive(false);

    Label(root, "ListTitle", L("Workouts of the last year"), {kInner, 56}, theme::size::TitleBar + 268, 0,
          TextRole::Heading, theme::color::TextPrimary, engine::TextAnchor::MiddleLeft);
    page->osa = PagedListOf<backend::LogListItem>(root, F02_3_OSAHistorical::kTemplate, theme::size::TitleBar + 268 + 72,
                                                  kRowHeight);
}

}  // namespace

// Links each template name to its builder. The templates nest, as the history page makes a history
// row and that makes a MyDetails row, so this has to run before one of them is instantiated. The
// two pages are stored under the names GetAssetBundleNameMy returns and must be asked for by the
// same names.
void RegisterRecordListTemplates() {
    engine::Templates::Register(MyDetails::kTemplate, BuildMyDetails);
    engine::Templates::Register(SelectChildComponent::kTemplate, BuildSelectChild);
    engine::Templates::Register(F02_3_OSAHistorical::kTemplate, BuildHistoryRow);
    engine::Templates::Register(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_ConsumeDetails),
                                BuildConsumeDetails);
    engine::Templates::Register(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_3_HistoricalData),
                                BuildHistory);
}
