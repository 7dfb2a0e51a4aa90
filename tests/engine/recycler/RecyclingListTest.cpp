/*
 * Scrolls, resizes and drags recycling lists and compares the rows on show with what the offset
 * implies. With rows of 100 pixels in a 600 pixel view, the expected indices follow from simple
 * division. Changes to the offset or the items show up in the rows after a step of the app, so the
 * tests step before they look at holders. Scrolling is driven directly, by animation, by drag
 * callbacks and through the event system.
 */
#include <gtest/gtest.h>

#include "engine/canvas/EventInterfaces.h"
#include "engine/recycler/RecyclingListFixture.h"

using recycler_test::RecyclingListFixture;
using recycler_test::TestList;

TEST_F(RecyclingListFixture, OnlyVisibleRowsOfALongListHaveViews) {
    TestList* list = MakeList(10000);
    ASSERT_TRUE(list->IsInitialized());
    EXPECT_EQ(VisibleIndices(*list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(list->created, 6);

    // Fling through the whole list, a frame at a time.
    for (int frame = 0; frame < 2000 && list->ContentOffset() < list->MaxOffset(); ++frame) {
        // 537 is no multiple of the row size, so rows are cut at both edges: at offset 537 the
        // view ends at 1137 and shows rows 5 to 11, seven in all. The largest offset of 999400 is
        // reached in 1862 frames, and the last addition is cut to it.
        list->SetContentOffset(list->ContentOffset() + 537);
        app->Step();
        ASSERT_LE(list->VisibleItemsCount(), 7);
        // Allows one spare holder beyond the seven that can be visible.
        ASSERT_LE(list->LiveViewsCount(), 8);
        int first = list->GetItemViewsHolder(0)->ItemIndex;
        EXPECT_EQ(first, static_cast<int>(list->ContentOffset() / 100));
        // The name is written at binding, so this catches a reused row that still shows an earlier
        // item.
        EXPECT_EQ(list->GetItemViewsHolder(0)->root()->name(), "Row" + std::to_string(first));
    }
    EXPECT_DOUBLE_EQ(list->ContentOffset(), 10000 * 100.0 - 600);
    EXPECT_EQ(VisibleIndices(*list), (std::vector<int>{9994, 9995, 9996, 9997, 9998, 9999}));
    // Thousands of rows have passed, yet the holders were reused instead of being made anew.
    EXPECT_LE(list->created, 8);
    EXPECT_EQ(static_cast<int>(canvasObject->GetComponentsInChildren<engine::RectTransform>(false).size()),
              2 + list->VisibleItemsCount());  // canvas, list, visible rows
}

TEST_F(RecyclingListFixture, RowsArePlacedFromTheTopAtTheirOffsets) {
    TestList* list = MakeList(20);
    list->SetContentOffset(150);
    app->Step();
    // The view covers 150 to 750, so row 0 is out, and rows 1 and 7 are partly visible.
    EXPECT_EQ(VisibleIndices(*list), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    auto* row2 = list->GetItemViewsHolderIfVisible(2)->rect();
    // Row 2 starts at 200 in the content, 50 below the top of the view; y points upwards, so that
    // is -50.
    EXPECT_FLOAT_EQ(row2->anchoredPosition().y, -(200.0f - 150.0f));
    EXPECT_FLOAT_EQ(row2->sizeDelta().y, 100);
}

TEST_F(RecyclingListFixture, GridPlacesCellsInLines) {
    rowTemplate->set_name("Cell");
    engine::GameObject* go = engine::GameObject::Create("Grid", canvasObject);
    engine::EnsureRectTransform(go)->set_sizeDelta({300, 250});
    auto* grid = go->AddComponent<TestList>();
    grid->rowTemplate = rowTemplate;
    grid->cellsPerLine = 3;
    grid->defaultItemSize = 100;
    grid->ResetItems(10);
    app->Step();
    // Lines 0..2 intersect the 250-pixel view: items 0..8.
    EXPECT_EQ(grid->VisibleItemsCount(), 9);
    auto* cell4 = grid->GetItemViewsHolderIfVisible(4)->rect();
    EXPECT_FLOAT_EQ(cell4->anchoredPosition().x, 100);
    EXPECT_FLOAT_EQ(cell4->anchoredPosition().y, -100);
    // Ten items at three per line need four lines, the last one holding a single cell.
    EXPECT_DOUBLE_EQ(grid->ContentSize(), 400);
    grid->SetContentOffset(1000);
    app->Step();
    EXPECT_EQ(VisibleIndices(*grid), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(RecyclingListFixture, VariableSizeRowsAreMeasuredFromTheirContent) {
    engine::GameObject* go = engine::GameObject::Create("List", canvasObject);
    engine::EnsureRectTransform(go)->set_sizeDelta({200, 600});
    auto* list = go->AddComponent<TestList>();
    list->rowTemplate = rowTemplate;
    // Filled before ResetItems, since a list that is not empty also switches the rows to sizes
    // taken from their content.
    list->sizes = {300, 50, 50, 400, 10, 10, 10, 10};
    list->ResetItems(8);
    app->Step();
    // Row sizes become known when rows are bound, so a second step lets the layout settle on the
    // measured values.
    app->Step();
    // 300 + 50 + 50 = 400. Row 3 runs from there to 800, past the bottom of the view, so row 4
    // gets no holder.
    EXPECT_DOUBLE_EQ(list->ItemStart(3), 400);
    // 0..600 shows rows 0 to 3 only.
    EXPECT_EQ(VisibleIndices(*list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FLOAT_EQ(list->GetItemViewsHolderIfVisible(3)->rect()->anchoredPosition().y, -400);
}

TEST_F(RecyclingListFixture, SmoothScrollArrivesAfterItsDurationAndReportsOnce) {
    TestList* list = MakeList(100);
    int done = 0;
    // Row 50's centre at the view's centre.
    list->SmoothScrollTo(50, 0.2f, 0.5f, 0.5f, [&] { ++done; });
    // Half of the 0.2 s has passed, so the offset lies strictly between start and target and the
    // callback has not run.
    app->Step(0.1f);
    EXPECT_GT(list->ContentOffset(), 0);
    EXPECT_LT(list->ContentOffset(), 4750);
    EXPECT_EQ(done, 0);
    // Goes well past the end of the animation, so a second report would be counted.
    app->RunFor(0.3f, 1.0f / 60);
    // Row 50 starts at 5000 and its centre is 50 further on; taking off half the view height of
    // 300 gives 4750.
    EXPECT_DOUBLE_EQ(list->ContentOffset(), 50 * 100 + 50 - 300);
    EXPECT_EQ(done, 1);
    // Past the end it stops at the last possible offset.
    list->ScrollTo(99, 0.5f, 0.5f);
    // Centring row 99 would need 9900 + 50 - 300 = 9650, but the last offset is 10000 - 600 =
    // 9400.
    EXPECT_DOUBLE_EQ(list->ContentOffset(), list->MaxOffset());
}

TEST_F(RecyclingListFixture, InsertAndRemoveRebindAndKeepVelocityWhenAsked) {
    TestList* list = MakeList(10);
    list->SetContentOffset(200);
    app->Step();
    list->set_velocity(500);
    // The last argument decides about the velocity: true keeps the 500, and the removal below
    // passes false and stops the list.
    list->InsertItems(0, 5, false, true);
    EXPECT_FLOAT_EQ(list->velocity(), 500);
    EXPECT_EQ(list->GetItemsCount(), 15);
    list->RemoveItems(0, 3, false, false);
    EXPECT_FLOAT_EQ(list->velocity(), 0);
    EXPECT_EQ(list->GetItemsCount(), 12);
    // A removal past the end is cut to what exists.
    list->RemoveItems(10, 100);
    // Of the 12 items, only indices 10 and 11 exist from the given start, so two are removed.
    EXPECT_EQ(list->GetItemsCount(), 10);
    list->ResetItems(0);
    app->Step();
    EXPECT_EQ(list->VisibleItemsCount(), 0);
    // An empty list has nothing to scroll, so the earlier offset must not survive.
    EXPECT_DOUBLE_EQ(list->ContentOffset(), 0);
}

TEST_F(RecyclingListFixture, InitialisedEventAndDragWithInertia) {
    engine::GameObject* go = engine::GameObject::Create("List", canvasObject);
    engine::EnsureRectTransform(go)->set_sizeDelta({200, 600});
    auto* list = go->AddComponent<TestList>();
    list->rowTemplate = rowTemplate;
    int initialised = 0;
    // Added before the first step, because the event fires when the list initialises during a
    // frame; MakeList would already have stepped.
    list->Initialized.AddListener([&] { ++initialised; });
    list->ResetItems(1000);
    EXPECT_FALSE(list->IsInitialized());
    app->Step();
    // The extra step would expose an event that fires again on a later frame.
    app->Step();
    EXPECT_EQ(initialised, 1);

    engine::PointerEventData e;
    list->OnBeginDrag(e);
    // A pointer moving up raises the offset: five drags of 40 make exactly 200.
    e.delta = {0, 40};
    for (int i = 0; i < 5; ++i) {
        list->OnDrag(e);
        // Lets frame time pass between the drags, as in a real gesture.
        app->Step();
    }
    list->OnEndDrag(e);
    EXPECT_DOUBLE_EQ(list->ContentOffset(), 200);
    app->RunFor(1.0f, 1.0f / 60);
    EXPECT_GT(list->ContentOffset(), 300);  // kept moving after the release
    const double settled = list->ContentOffset();
    app->RunFor(10.0f, 1.0f / 60);
    // Inertia has to die out completely within the 10 s, and the next check limits how far the
    // list may glide meanwhile.
    EXPECT_FLOAT_EQ(list->velocity(), 0);
    EXPECT_LT(list->ContentOffset() - settled, 2000);
}

#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Input.h"
#include "engine/canvas/UiDriver.h"

TEST_F(RecyclingListFixture, APointerDragThroughTheEventSystemScrollsTheList) {
    // Input state is static, so it is reset at both ends of the test to keep pointers from leaking
    // between tests.
    engine::Input::Reset();
    canvasObject->AddComponent<engine::GraphicRaycaster>();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    TestList* list = MakeList(100);
    list->gameObject()->AddComponent<engine::Image>();  // takes the pointer
    // Without inertia the offset comes from the drag alone and cannot exceed the 300 pixels of
    // travel.
    list->inertia = false;
    engine::UiDriver ui(app.get());
    ASSERT_TRUE(ui.DragBy("Canvas/List", {0, 300}, 6));
    app->Step();
    // Upwards moves the content up: later rows come in.
    EXPECT_GT(list->ContentOffset(), 200);
    EXPECT_LE(list->ContentOffset(), 300);
    EXPECT_EQ(list->GetItemViewsHolder(0)->ItemIndex, static_cast<int>(list->ContentOffset() / 100));
    engine::Input::Reset();
}

TEST_F(RecyclingListFixture, ASmoothScrollCarriesOnWhenTheItemsAreReplaced) {
    TestList* list = MakeList(30);
    // Aims at row 12 at the top of the view, which is offset 1200.
    list->SmoothScrollTo(12, 0.35f);
    app->RunFor(0.1, 1.0f / 60);
    // Twenty rows allow offsets up to 1400, so the target is still reachable and the animation
    // must go on to it after the reset.
    list->ResetItems(20);  // a wheel's texts replaced while it turns
    app->RunFor(0.5, 1.0f / 60);
    EXPECT_DOUBLE_EQ(list->ContentOffset(), 1200);
    EXPECT_EQ(list->GetItemViewsHolder(0)->ItemIndex, 12);
    // A shorter list ends at its end.
    list->SmoothScrollTo(19, 0.35f);
    app->RunFor(0.1, 1.0f / 60);
    // Ten rows end at offset 1000 - 600 = 400, far short of the target. The animation has to
    // finish there and not keep running towards an item that no longer exists.
    list->ResetItems(10);
    app->RunFor(0.5, 1.0f / 60);
    EXPECT_DOUBLE_EQ(list->ContentOffset(), list->MaxOffset());
    EXPECT_FALSE(list->IsAnimating());
}
