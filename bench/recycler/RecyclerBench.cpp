// Scrolling a 100,000-row paged list at 60 frames a second of virtual time:
// the cost of one whole engine frame and how many row views exist.

#include <benchmark/benchmark.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "ui/lists/MorvexaOSAListAdapter.h"

namespace {

// A row with a label and a picture, filled on every bind.
class BenchRow : public engine::Component, public IOSAListItem {
public:
    // The data must hold an int, or std::any_cast throws. The label is looked up on the first bind
    // and kept, so later binds of the same view pay only for the new text. Record 5 at index 5
    // reads "Row 5 / 5".
    void SetData(const std::any& data, int index) override {
        if (!label) label = gameObject()->GetComponentInChildren<engine::Text>(true);
        if (label) label->set_text("Row " + std::to_string(index) + " / " + std::to_string(std::any_cast<int>(data)));
    }
    // The copy starts with a null label, so it looks for the Text under its own object on its
    // first bind instead of writing into the one this row has cached.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<BenchRow>(); }

private:
    engine::Text* label = nullptr;
};

void BM_ScrollPagedList(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    engine::Screen::Reset();
    auto app = std::make_unique<engine::App>();
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::EnsureRectTransform(canvas);

    engine::GameObject* row = engine::GameObject::Create("Row", canvas);
    engine::EnsureRectTransform(row);
    row->AddComponent<engine::Image>();
    row->AddComponent<BenchRow>();
    engine::GameObject* labelObject = engine::GameObject::Create("Label", row);
    engine::EnsureRectTransform(labelObject)->set_sizeDelta({300, 40});
    labelObject->AddComponent<engine::Text>();
    row->SetActive(false);

    engine::GameObject* listObject = engine::GameObject::Create("List", canvas);
    engine::EnsureRectTransform(listObject)->set_sizeDelta({720, 1280});
    auto* list = listObject->AddComponent<MorvexaOSAListAdapter>();
    list->ItemPrefab = row;
    list->defaultItemSize = 120;
    std::vector<int> records;
    records.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) records.push_back(i);
    list->InsertItemAtEnd(records);
    list->_LoadedAll = true;
    // This step runs before the timing loop, which keeps the first frame after the insert out of
    // the result.
    app->Step();

    // About 3 rows a frame, wrapping to the top at the end.
    const double step = 3.3 * 120;
    int maxLive = 0;
    for (auto _ : state) {
        // Each frame moves 396 units. 100,000 rows of 120 are about 12,000,000 units, so the
        // offset returns to the top after roughly 30,300 frames.
        double next = list->ContentOffset() + step;
        if (next >= list->MaxOffset()) next = 0;
        list->SetContentOffset(next);
        app->Step(1.0f / 60);
        // Taken after every step, so the counter holds the peak of the whole run, while
        // visible_rows below is the count at the last frame.
        maxLive = std::max(maxLive, list->LiveViewsCount());
    }
    state.counters["live_views_max"] = maxLive;
    state.counters["visible_rows"] = list->VisibleItemsCount();
    state.counters["frames"] = static_cast<double>(state.iterations());
    // The list is a raw pointer, so its counts are read above, before the app goes away.
    app.reset();
    engine::Screen::Reset();
}

}  // namespace

BENCHMARK(BM_ScrollPagedList)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
