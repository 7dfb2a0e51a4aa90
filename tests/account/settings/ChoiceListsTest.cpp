/*
 * Builds the settings choice lists on a bare canvas panel, taps them through a UI driver and
 * checks which choice they report. Experience, purposes and parts are read and written as
 * positions in the option list, so most checks compare GetValue with indices, before and after a
 * list is rebuilt. The sex choice is a plain true for man. The last test needs no canvas: it
 * checks how picked floats become whole grams and millimetres and how these are printed.
 */
#include <gtest/gtest.h>

#include "account/settings/ChoiceLists.h"
#include "account/settings/SelectSex.h"
#include "engine/canvas/CanvasFixture.h"

namespace {

class ChoiceListsTest : public canvas_test::CanvasFixture {
protected:
    engine::GameObject* Panel(const std::string& name) {
        auto* rect = Rect(name, nullptr, {}, {1200, 700});
        return rect->gameObject();
    }
    void Step() { app->Step(1.0f / 60.0f); }
    engine::UiDriver ui;
};

// Names the items P0, P1 and so on, so a tile's text tells which position it was built from.
backend::SportPurpose Purposes(int count) {
    backend::SportPurpose p;
    for (int i = 0; i < count; ++i) {
        backend::SportPurposeItem item;
        item.name = "P" + std::to_string(i);
        p.sportPurposeItems.push_back(item);
    }
    return p;
}

TEST_F(ChoiceListsTest, SelectSexFollowsTapsAndSetSexWithTheLabelColours) {
    auto* select = BuildSelectSex(*Panel("Sex"), "man", "woman");
    Step();
    EXPECT_TRUE(select->GetSex()) << "man is the default choice";
    ASSERT_TRUE(ui.Tap("Canvas/Sex/woman"));
    Step();
    EXPECT_FALSE(select->GetSex());
    EXPECT_EQ(select->womanText->color(), SelectSex::SelectColor);
    EXPECT_EQ(select->manText->color(), SelectSex::NotSelectColor);
    // Set from code while woman is still on from the tap, so both toggles and both label colours
    // have to swap. No step runs before the checks: the change must show at once.
    select->SetSex(true);
    EXPECT_TRUE(select->GetSex());
    EXPECT_FALSE(select->woman->isOn());
    EXPECT_EQ(select->manText->color(), SelectSex::SelectColor);
    EXPECT_EQ(select->womanText->color(), SelectSex::NotSelectColor);
}

TEST_F(ChoiceListsTest, ExperienceIsOneChoiceByPositionAndAnOutOfRangeIndexLeavesNoneOn) {
    auto* comp = BuildExperienceSportsUIComp(*Panel("Exp"));
    backend::ExperienceSports options;
    options.ExperienceNames = {"none", "some", "lots"};
    comp->SetExperienceSports(options, 0);
    Step();
    ASSERT_EQ(comp->groupParent->childCount(), 3u);
    EXPECT_EQ(comp->GetValue(), 0);
    auto* third = comp->groupParent->GetChild(2);
    EXPECT_EQ(third->GetComponentInChildren<engine::Text>()->text(), "lots");
    ASSERT_TRUE(ui.Tap(third->Path()));
    Step();
    EXPECT_EQ(comp->GetValue(), 2);
    EXPECT_FALSE(comp->toggles[0]->isOn()) << "one of many";

    // Rebuilt at once: the old entries do not count among the positions.
    comp->SetExperienceSports(options, 1);
    EXPECT_EQ(comp->groupParent->childCount(), 3u);
    EXPECT_EQ(comp->GetValue(), 1);
    // Position 7 lies past the three options, so no toggle goes on. GetValue answers 0 for that
    // too, which means a 0 alone does not prove that the first option is on.
    comp->SetExperienceSports(options, 7);
    EXPECT_EQ(comp->GetValue(), 0);
    comp->SetExperienceSports(std::nullopt, 1);
    EXPECT_EQ(comp->groupParent->childCount(), 0u);
    EXPECT_EQ(comp->GetValue(), 0) << "no options save index 0";
}

TEST_F(ChoiceListsTest, PurposesAndPartsAreSeveralChoicesAndIgnoreIndicesBeyondTheOptions) {
    auto* purposes = BuildSportPurposeUIComp(*Panel("Purpose"));
    // Four options have the positions 0 to 3, so 9 is dropped, not clamped to the last one.
    purposes->SetSportPurpose(Purposes(4), {1, 3, 9});
    Step();
    EXPECT_EQ(purposes->GetValue(), (std::vector<int>{1, 3}));
    // Position 0 goes on and 3 goes off, which turns {1, 3} into {0, 1}. The result is in list
    // order, not in the order of the taps.
    ASSERT_TRUE(ui.Tap(purposes->toggles[0]->gameObject()->Path()));
    ASSERT_TRUE(ui.Tap(purposes->toggles[3]->gameObject()->Path()));
    Step();
    EXPECT_EQ(purposes->GetValue(), (std::vector<int>{0, 1}));
    EXPECT_EQ(purposes->toggles[2]->gameObject()->GetComponentInChildren<engine::Text>()->text(), "P2");
    // Each tile's mark is its own and shows exactly its state (once the
    // taps' fades have run).
    app->RunFor(0.3, 1.0f / 60.0f);
    for (auto& t : purposes->toggles) {
        // The alpha check alone would pass for a mark drawn over a different tile, so the parent
        // is checked first.
        ASSERT_EQ(t->graphic->gameObject()->parent(), t->gameObject());
        EXPECT_EQ(t->graphic->tintColor().a, t->isOn() ? 1.0f : 0.0f) << t->gameObject()->name();
    }
    // Positions 0 and 1 were on and still exist in the shorter list, yet the rebuild must not
    // carry them over.
    purposes->SetSportPurpose(Purposes(2), {});
    EXPECT_TRUE(purposes->GetValue().empty()) << "no purpose is an empty choice";
    ASSERT_TRUE(purposes->SportPurposesData);
    EXPECT_EQ(purposes->SportPurposesData->sportPurposeItems.size(), 2u);

    auto* parts = BuildDontMovePartsUIComp(*Panel("Parts"));
    backend::DontMoveParts options;
    options.PartNames = {"knee", "waist", "neck"};
    parts->SetSportPurpose(options, {2, 5});
    Step();
    EXPECT_EQ(parts->GetValue(), (std::vector<int>{2}));
    ASSERT_TRUE(ui.Tap(parts->toggles[1]->gameObject()->Path()));
    Step();
    EXPECT_EQ(parts->GetValue(), (std::vector<int>{1, 2}));
}

}  // namespace

#include "account/settings/HealthUnits.h"

namespace {

TEST(HealthUnitsTest, PickedValuesStoreTheNearestUnitAndPrintShortest) {
    using namespace health_units;
    // The float nearest to 64.2 is slightly below it, about 64.199997, so cutting off the exact
    // product would store 64199.
    EXPECT_EQ(KilogramsToGrams(64.2f), 64200) << "not one gram short";
    EXPECT_EQ(CentimetresToMillimetres(180.0f), 1800);
    EXPECT_EQ(CentimetresToMillimetres(175.5f), 1755);
    // Every value of a 0.1 ruler (as the ruler forms it) stores its own grams.
    for (int step = 300; step < 1500; ++step) {
        // Divided as a double and only then narrowed, so step 642 becomes the same float as 64.2f.
        // The loop covers 30.0 to 149.9.
        const float kg = static_cast<float>(step / 10.0);
        EXPECT_EQ(KilogramsToGrams(kg), step * 100) << kg;
        EXPECT_EQ(CentimetresToMillimetres(kg), step) << kg;
    }
    // A decimal is printed only when there is one: 1755 gives 175.5, while 1800 gives 180 and not
    // 180.0.
    EXPECT_EQ(HeightText(1755), "175.5cm");
    EXPECT_EQ(HeightText(1800), "180cm");
    EXPECT_EQ(WeightText(64200), "64.2kg");
    EXPECT_EQ(WeightText(0), "0kg");
}

}  // namespace
