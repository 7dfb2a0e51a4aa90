/*
 * Sets up a canvas and a recycling list whose rows record how they are created and bound. A test
 * asks the fixture for a list, which is given the shared row template and an item count and is
 * stepped once so that its rows exist. The list then calls back into the test class to create
 * holders and to bind them to items.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/recycler/RecyclingList.h"

namespace recycler_test {

// A list whose rows record what they were bound to.
class TestList : public engine::RecyclingList {
public:
    // Has to be set before the first step after ResetItems, because creating a holder dereferences
    // it.
    engine::GameObject* rowTemplate = nullptr;
    // Counts new holders, not binds, so it stays small when rows are reused.
    int created = 0;
    std::vector<int> binds;
    std::vector<float> sizes;  // per item, when set: rows take these sizes from their content

    std::string TitleOf(const engine::BaseItemViewsHolder& h) const { return h.root()->name(); }

protected:
    std::unique_ptr<engine::BaseItemViewsHolder> CreateViewsHolder(int itemIndex) override {
        ++created;
        auto h = std::make_unique<engine::BaseItemViewsHolder>();
        h->Init(*rowTemplate, ContentRect(), itemIndex);
        return h;
    }
    void UpdateViewsHolder(engine::BaseItemViewsHolder& holder) override {
        binds.push_back(holder.ItemIndex);
        // The name is rewritten at each bind, so a row that was moved without being bound again
        // shows its old index.
        holder.root()->set_name("Row" + std::to_string(holder.ItemIndex));
        // Indexed by item, so a filled list needs an entry for each item.
        if (!sizes.empty()) holder.rect()->set_sizeDelta({100, sizes[static_cast<size_t>(holder.ItemIndex)]});
    }
    bool ItemsHaveContentSize() const override { return !sizes.empty(); }
};

// An app with a canvas, a 200 x 600 list of 100-pixel rows (six rows fill
// the view) and an inactive row template.
class RecyclingListFixture : public ::testing::Test {
protected:
    RecyclingListFixture() {
        // The screen state is static and may have been changed by an earlier test, so it is reset
        // before the app is made.
        engine::Screen::Reset();
        app = std::make_unique<engine::App>();
        canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::Canvas>();
        engine::EnsureRectTransform(canvasObject);
        rowTemplate = engine::GameObject::Create("RowTemplate", canvasObject);
        engine::EnsureRectTransform(rowTemplate);
        // Keeps the template out of searches for active objects, so counting active transforms
        // gives the rows on show.
        rowTemplate->SetActive(false);
    }
    ~RecyclingListFixture() override {
        // The app and its objects go first, while the screen is still in the state they were
        // using.
        app.reset();
        engine::Screen::Reset();
    }

    template <class L = TestList>
    L* MakeList(int count, engine::Vec2 size = {200, 600}) {
        // The list type needs the rowTemplate and defaultItemSize members. Tests that must set
        // sizes or listeners before the first step build their list by hand.
        engine::GameObject* go = engine::GameObject::Create("List", canvasObject);
        engine::EnsureRectTransform(go)->set_sizeDelta(size);
        L* list = go->AddComponent<L>();
        list->rowTemplate = rowTemplate;
        list->defaultItemSize = 100;
        list->ResetItems(count);
        // The reset alone makes no rows; the step does, so callers get a list that is ready.
        app->Step();
        return list;
    }

    // The holder is looked up by its position among the visible rows, from 0 up, and then asked
    // for the item it shows.
    std::vector<int> VisibleIndices(const engine::RecyclingList& list) const {
        std::vector<int> out;
        for (int i = 0; i < list.VisibleItemsCount(); ++i) out.push_back(list.GetItemViewsHolder(i)->ItemIndex);
        return out;
    }

    std::unique_ptr<engine::App> app;
    engine::GameObject* canvasObject = nullptr;
    engine::GameObject* rowTemplate = nullptr;
};

}  // namespace recycler_test
