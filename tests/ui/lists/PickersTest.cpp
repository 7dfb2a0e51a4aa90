/*
 * Tests pickers that select the row in the middle of a scrolling list: a ruler in tenths, a wheel
 * of texts, and a date picker made of three wheels. A test sets a value or centres a row, runs the
 * app until the movement has ended, and then reads the middle row, labels, colours and raised
 * values. Templates and parameters are set before the first step, in which the lists start.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "ui/lists/ListsFixture.h"
#include "ui/lists/Pickers.h"

using lists_test::ListsFixture;

namespace {

// A ruler of 100.0 .. 249.9 in a view of five rows.
class SelectHeightTest : public ListsFixture {
protected:
    SelectHeightTest() {
        rowTemplate = Template("Tick");
        Child(rowTemplate, "TitleText")->AddComponent<engine::Text>();
        Child(rowTemplate, "BackgroundImage")->AddComponent<engine::Image>();
        selected = Child(canvasObject, "Selected")->AddComponent<engine::Text>();
        ruler = AddList<SelectHeight>({200, 500});
        ruler->_Params.ItemPrefab = rowTemplate;
        // Counted in tenths: row i stands for (1000 + i) / 10, so row 0 is 100.0 and the last, row
        // 1499, is 249.9.
        ruler->_Params.StartValue = 1000;
        ruler->_Params.ValueCount = 1500;
        ruler->_Params.Suffix = "cm";
        ruler->_Params.MidColor = {1, 0, 0, 1};
        ruler->_Params.NomColor = {0, 0, 1, 1};
        ruler->_Params.SelectedText = selected;
    }
    // Gives the ruler 24 frames to come to rest; read earlier, the middle row could still be one
    // it is passing.
    void Settle() { app->RunFor(0.4, 1.0f / 60); }
    std::string LabelOf(int item) const {
        auto* h = ruler->GetItemViewsHolderIfVisible(item);
        // The marker keeps a row that is off screen apart from a visible row whose label is blank.
        return h ? h->root()->FindChild("TitleText")->GetComponent<engine::Text>()->text() : "<not visible>";
    }

    engine::GameObject* rowTemplate = nullptr;
    engine::Text* selected = nullptr;
    SelectHeight* ruler = nullptr;
};

}  // namespace

TEST_F(SelectHeightTest, SetValueIsClampedToTheRulerAndCentresItsRow) {
    ruler->SetSstartValue(170.55f);
    Settle();
    EXPECT_FLOAT_EQ(ruler->GetValue(), 170.5f);
    // 170.55 lands on tick 1705, and 1705 - 1000 = 705.
    EXPECT_EQ(ruler->MiddleHolder()->ItemIndex, 705);
    EXPECT_EQ(selected->text(), "170.5cm");
    // The middle row is the centre of five visible rows.
    EXPECT_EQ(ruler->VisibleItemsCount(), 5);
    EXPECT_EQ(ruler->GetItemViewsHolder(ruler->VisibleItemsCount() / 2)->ItemIndex, 705);

    struct Case {
        float set;
        int row;
        const char* shown;
    };
    // 300 and 50 lie outside the ruler and end on its last and first row, which must still reach
    // the middle although nothing lies beyond them. The last case shows that an ordinary value
    // works after both.
    for (const Case& c : {Case{300, 1499, "249.9cm"}, Case{50, 0, "100.0cm"}, Case{170.55f, 705, "170.5cm"}}) {
        ruler->SetValue(c.set);
        Settle();
        EXPECT_EQ(ruler->MiddleHolder()->ItemIndex, c.row) << c.set;
        EXPECT_EQ(selected->text(), c.shown) << c.set;
    }
}

TEST_F(SelectHeightTest, LabelsStandAtWholeUnitsAndTheMiddleTickIsColoured) {
    ruler->SetSstartValue(100);
    Settle();
    EXPECT_EQ(LabelOf(0), "100");
    EXPECT_EQ(LabelOf(1), "");
    ruler->SetValue(100.5f);
    Settle();
    EXPECT_EQ(LabelOf(5), "");
    // Row 8 becomes the middle of five, so rows 6..10 are visible and row 10, which stands for
    // 101.0, can be read without being the selected one.
    ruler->SetValue(100.8f);
    Settle();
    EXPECT_EQ(LabelOf(10), "101");
    auto* middle = ruler->MiddleHolder()->root()->FindChild("BackgroundImage");
    // MidColor is pure red and NomColor pure blue, so one channel is enough to tell which of them
    // a tick has.
    EXPECT_EQ(middle->GetComponent<engine::Image>()->color().r, 1);
    EXPECT_EQ(middle->transform()->localScale.y, 1);
    auto* tenth = ruler->GetItemViewsHolderIfVisible(10)->root()->FindChild("BackgroundImage");
    EXPECT_EQ(tenth->GetComponent<engine::Image>()->color().b, 1);
    EXPECT_EQ(tenth->transform()->localScale.y, 2);
    // The argument is a row, not a value: 1000 + 355 = 1355 tenths, shown as 135.5.
    EXPECT_EQ(ruler->_Params.GetFloatValue(355, false), "135.5");
    EXPECT_EQ(ruler->_Params.GetFloatValue(350, true), "135.0");
}

namespace {

class AreaPickerTest : public ListsFixture {
protected:
    AreaPickerTest() {
        rowTemplate = Template("AreaRow");
        rowTemplate->AddComponent<engine::Image>();
        Child(rowTemplate, "Label")->AddComponent<engine::Text>();
        wheel = AddList<AreaPickerAdapter>({200, 500});
        wheel->_Params.ItemPrefab = rowTemplate;
        wheel->_Params.selectedColor = {1, 0, 0, 1};
        wheel->_Params.nonSelectedColor = {0, 0, 1, 1};
        wheel->SetTexts({"A", "B", "C", "D", "E", "F", "G", "H"});
        // Keeps each raised value in order, so a test can see repeats and skipped rows as well as
        // the final value.
        wheel->OnSelectedValueChanged.AddListener([this](int v) { changes.push_back(v); });
    }
    std::string LabelOf(int item) const {
        auto* h = wheel->GetItemViewsHolderIfVisible(item);
        return h ? h->root()->GetComponentInChildren<engine::Text>(true)->text() : "<not visible>";
    }

    engine::GameObject* rowTemplate = nullptr;
    AreaPickerAdapter* wheel = nullptr;
    std::vector<int> changes;
};

}  // namespace

TEST_F(AreaPickerTest, RaisesOncePerChangeOfTheMiddleRow) {
    app->Step();
    app->RunFor(0.5, 1.0f / 60);
    EXPECT_TRUE(changes.empty());  // still 0
    EXPECT_EQ(LabelOf(2), "C");
    // The move lasts 0.2 s, about 12 frames for three rows, which leaves frames in which rows 1
    // and 2 are the middle. The run of 0.5 s then covers the rest of it.
    wheel->CentreOn(3, 0.2f);
    app->RunFor(0.5, 1.0f / 60);
    // The wheel passed 1 and 2 on its way to 3; each once.
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(wheel->SelectedValue(), 3);
    // The middle background has faded to the selected colour, alpha kept.
    auto* bg = wheel->MiddleHolder()->root()->GetComponent<engine::Image>();
    EXPECT_FLOAT_EQ(bg->color().r, 1);
    EXPECT_FLOAT_EQ(bg->color().b, 0);
    auto* other = wheel->GetItemViewsHolderIfVisible(2)->root()->GetComponent<engine::Image>();
    EXPECT_FLOAT_EQ(other->color().b, 1);
}

TEST_F(AreaPickerTest, FirstFrameRaisesWhenTheMiddleIsNotZeroAndStepsFollowTheIncrement) {
    // Row r stands for text 2 + 2 * r, so rows 0, 1 and 2 show C, E and G. The middle row starts
    // at 2, which differs from the initial 0, and is therefore raised without any scrolling.
    wheel->_Params.startItemNumber = 2;
    wheel->_Params.increment = 2;
    app->Step();
    app->Step();
    EXPECT_EQ(changes, (std::vector<int>{2}));
    // A duration of 0 jumps, so a single step is enough and no value in between is raised: 2 + 2 *
    // 1 = 4.
    wheel->CentreOn(1, 0);
    app->Step();
    EXPECT_EQ(changes, (std::vector<int>{2, 4}));
    EXPECT_EQ(LabelOf(0), "C");
    EXPECT_EQ(LabelOf(1), "E");
    EXPECT_EQ(LabelOf(2), "G");
    // Row 3 stands for text 8, past the eight texts: it stays blank.
    EXPECT_EQ(LabelOf(3), "");
}

TEST_F(AreaPickerTest, ARowCountAboveTheTextsShowsBlankRows) {
    wheel->SetTexts({"A", "B"});
    // One row is asked for, yet the wheel ends up with four, so rows 2 and 3 have no text to show.
    wheel->ChangeItemsCountWithChecks(1);
    app->Step();
    EXPECT_EQ(wheel->GetItemsCount(), 4);
    wheel->CentreOn(1, 0);
    app->Step();
    EXPECT_EQ(LabelOf(1), "B");
    EXPECT_EQ(LabelOf(2), "");
    EXPECT_EQ(LabelOf(3), "");
}

TEST_F(ListsFixture, DatePickerShowsItsInitialDateAndClampsTheDay) {
    engine::GameObject* rowTemplate = Template("DateRow");
    rowTemplate->AddComponent<engine::Image>();
    Child(rowTemplate, "Label")->AddComponent<engine::Text>();
    auto* picker = engine::GameObject::Create("Picker", canvasObject)->AddComponent<MorvexaDateTimePicker>();
    auto wheel = [&] {
        // Each wheel gets its own list object, and all three share the one row template. At 300
        // high a wheel shows three rows, the middle one being the selection.
        auto* w = AddList<AreaPickerAdapter>({100, 300});
        w->_Params.ItemPrefab = rowTemplate;
        return w;
    };
    picker->YearAdapter = wheel();
    picker->MonthAdapter = wheel();
    picker->DayAdapter = wheel();
    using namespace std::chrono;
    picker->SetInitDate(year_month_day{year{1991}, month{1}, day{1}});
    app->RunFor(0.5, 1.0f / 60);
    EXPECT_EQ(picker->SelectedValue(), (year_month_day{year{1991}, month{1}, day{1}}));

    picker->SetDate(2024, 2, 31);
    app->RunFor(0.5, 1.0f / 60);
    // Wheel values count from 0, so 30 is the 31st. The wheel stays there, and the limit shows in
    // the date read from the picker: February 2024 has 29 days.
    EXPECT_EQ(picker->DayAdapter->SelectedValue(), 30);
    EXPECT_EQ(picker->SelectedValue(), (year_month_day{year{2024}, month{2}, day{29}}));
}
