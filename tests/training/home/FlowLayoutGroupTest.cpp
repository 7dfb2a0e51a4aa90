/*
 * Checks where the flow layout puts chips of given widths and how high it makes itself. The
 * constructor builds a canvas, a column and an empty flow; Lay adds chips, rebuilds the layout at
 * once without running frames, and returns each chip's place measured from the flow's top left.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "training/fitness/FlowLayoutGroup.h"

namespace {

struct Placed {
    float x, y, w;  // from the container's top left, y down
};

// A 1000-wide container under a vertical column, chips of the given
// preferred widths (60 high), laid out at once.
class FlowLayoutGroupTest : public ::testing::Test {
protected:
    FlowLayoutGroupTest() {
        auto* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        engine::EnsureRectTransform(canvas)->set_sizeDelta({1000, 2000});
        column = engine::GameObject::Create("Column", canvas);
        engine::EnsureRectTransform(column)->Stretch();
        auto* layout = column->AddComponent<engine::VerticalLayoutGroup>();
        // The column sets the flow's size: the full width of 1000 and the height the flow asks
        // for. Expanding is off, as it would stretch the flow over the spare height and Height
        // would no longer show what the rows need.
        layout->set_childControlWidth(true);
        layout->set_childControlHeight(true);
        layout->set_childForceExpandHeight(false);
        flowObject = engine::GameObject::Create("Flow", column);
        engine::EnsureRectTransform(flowObject);
        flow = flowObject->AddComponent<FlowLayoutGroup>();
        flow->spacing = {20, 10};
    }
    // Chips add up over calls in one test, and the result covers the earlier ones too.
    std::vector<Placed> Lay(const std::vector<float>& widths) {
        for (float w : widths) {
            auto* chip = engine::GameObject::Create("Chip", flowObject);
            engine::EnsureRectTransform(chip);
            auto* element = chip->AddComponent<engine::LayoutElement>();
            element->set_preferredWidth(w);
            element->set_preferredHeight(60);
        }
        // Starts at the column because the flow's own width comes from it.
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(column->GetComponent<engine::RectTransform>());
        std::vector<Placed> out;
        for (size_t i = 0; i < flowObject->childCount(); ++i) {
            auto* rt = flowObject->GetChild(i)->GetComponent<engine::RectTransform>();
            const auto r = rt->rect();
            // Turns the pivot's position into the top left corner and flips y to point down. A 60
            // high chip with its pivot in the middle and y at -100 gives 100 - 60 * 0.5 = 70.
            out.push_back({rt->anchoredPosition().x - r.width * rt->pivot().x,
                           -rt->anchoredPosition().y - r.height * (1 - rt->pivot().y), r.width});
        }
        return out;
    }
    float Height() { return flowObject->GetComponent<engine::RectTransform>()->rect().height; }

    engine::App app;
    engine::GameObject* column = nullptr;
    engine::GameObject* flowObject = nullptr;
    FlowLayoutGroup* flow = nullptr;
};

TEST_F(FlowLayoutGroupTest, ChipsWrapWhenTheNextWouldPassTheRightEdge) {
    // After 940 the fourth chip would end at 940 + 20 + 400 = 1360, so it starts a row at y 60 +
    // 10 = 70. The last one follows at x 400 + 20 = 420.
    auto placed = Lay({300, 300, 300, 400, 100});
    ASSERT_EQ(placed.size(), 5u);
    // 300 + 20 + 300 + 20 + 300 = 940 fits; the 400 wraps; the 100 follows it.
    const Placed want[] = {{0, 0, 300}, {320, 0, 300}, {640, 0, 300}, {0, 70, 400}, {420, 70, 100}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(placed[i].x, want[i].x);
        EXPECT_FLOAT_EQ(placed[i].y, want[i].y);
        EXPECT_FLOAT_EQ(placed[i].w, want[i].w);
    }
    EXPECT_FLOAT_EQ(Height(), 130) << "two rows and the spacing between them";
}

TEST_F(FlowLayoutGroupTest, AChipWiderThanTheRowIsCutToItAndAnEmptyFlowTakesNoHeight) {
    Lay({});
    EXPECT_FLOAT_EQ(Height(), 0);
    // The first chip is cut from 1500 to 1000 and fills its row, so even 200 more has to wrap.
    auto placed = Lay({1500, 200});
    EXPECT_FLOAT_EQ(placed[0].w, 1000);
    EXPECT_FLOAT_EQ(placed[1].y, 70) << "on its own row";
}

}  // namespace
