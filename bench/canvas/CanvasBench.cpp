// Layout, raycast and software rendering of one canvas of 1,000 controls
// (sliced images, buttons with labels, texts and toggles in a grid) on a
// 1280 x 720 screen.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/render/Offscreen.h"

using namespace engine;

namespace {

// One scene serves all the benchmarks here. The raw pointers refer to objects living in `app`, so
// they are valid only as long as it is. A cell size set by one benchmark stays in force for the
// next.
struct Scene {
    std::unique_ptr<App> app;
    RectTransform* grid = nullptr;
    GridLayoutGroup* layout = nullptr;
    EventSystem* events = nullptr;
    std::vector<Vec2> points;

    Scene() {
        // The resolution and the App come before any GameObject: the canvas takes its size from
        // the screen, and the objects need an App to live in.
        Screen::SetResolution(1280, 720);
        app = std::make_unique<App>();
        events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        GameObject* root = GameObject::Create("Canvas");
        root->AddComponent<Canvas>();
        root->AddComponent<GraphicRaycaster>();
        GameObject* bg = GameObject::Create("Background", root);
        EnsureRectTransform(bg)->Stretch();
        bg->AddComponent<Image>()->set_color(Color::FromBytes(36, 42, 56));

        auto tex = std::make_shared<Texture>(24, 24, "panel");
        // White throughout, with alpha 128 where x or y is below 2 and 255 elsewhere, so blending
        // has both translucent and opaque pixels to handle.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(x < 2 || y < 2 ? 128 : 255)});
        // Borders of 6 on each side leave a 12 x 12 centre to stretch. Two borders take 12 units,
        // less than the 20 of a cell's height, so the corners need no squeezing.
        SpritePtr sprite = Sprite::Create(tex, {}, {0.5f, 0.5f}, 100, {6, 6, 6, 6});

        GameObject* gridObject = GameObject::Create("Grid", root);
        grid = EnsureRectTransform(gridObject);
        grid->Stretch(0, 8, 0, 8);
        layout = gridObject->AddComponent<GridLayoutGroup>();
        // With the spacing a column takes 40 units, so a width of 1280 holds 32 columns. The 1,000
        // cells then need 32 rows, which are 32 * 20 + 31 * 2 = 702 high and fit the 720 screen.
        layout->set_cellSize({38, 20});
        layout->set_spacing({2, 2});
        for (int i = 0; i < 1000; ++i) {
            GameObject* cell = GameObject::Create("Cell" + std::to_string(i), gridObject);
            EnsureRectTransform(cell);
            // The remainders keep the channels in byte range, at most 219, 219 and 229, while
            // neighbours differ: cell 1 gets (97, 123, 119).
            Color c = Color::FromBytes(60 + (i * 37) % 160, 70 + (i * 53) % 150, 90 + (i * 29) % 140);
            // The last digit of the index picks the kind, which gives 400 sliced images, 300
            // buttons, 200 texts and 100 toggles, mixed evenly over the grid.
            switch (i % 10) {
                case 0: case 1: case 2: case 3: {
                    auto* img = cell->AddComponent<Image>();
                    img->set_sprite(sprite);
                    img->set_type(Image::Type::Sliced);
                    img->set_color(c);
                    break;
                }
                case 4: case 5: case 6: {
                    auto* img = cell->AddComponent<Image>();
                    img->set_color(c);
                    cell->AddComponent<Button>();
                    GameObject* label = GameObject::Create("Text", cell);
                    EnsureRectTransform(label)->Stretch();
                    auto* t = label->AddComponent<Text>();
                    t->set_text("B" + std::to_string(i));
                    t->set_fontSize(12);
                    t->set_alignment(TextAnchor::MiddleCenter);
                    // The label covers its whole button, so it must not take the pointer; the hit
                    // goes to the button's own image.
                    t->raycastTarget = false;
                    break;
                }
                case 7: case 8: {
                    auto* t = cell->AddComponent<Text>();
                    t->set_text("Label " + std::to_string(i));
                    t->set_fontSize(11);
                    break;
                }
                default: {
                    auto* img = cell->AddComponent<Image>();
                    img->set_color(Color(0.3f, 0.3f, 0.35f, 1));
                    auto* toggle = cell->AddComponent<Toggle>();
                    GameObject* mark = GameObject::Create("Checkmark", cell);
                    EnsureRectTransform(mark)->Stretch(4, 4, 4, 4);
                    auto* m = mark->AddComponent<Image>();
                    m->set_color(Color(0.9f, 0.4f, 0.3f, 1));
                    toggle->graphic = m;
                    // Toggles sit at indices ending in 9, so this turns on every second one (9,
                    // 29, 49 and so on), 50 in all.
                    toggle->set_isOn(i % 20 == 9);
                    break;
                }
            }
        }
        // Lets the new components start and finishes the first layout here, so that the timed
        // loops don't pay for it.
        app->Step();
        Canvas::ForceUpdateCanvases();
        // The fixed seed gives the same 256 points on each run, which keeps results comparable.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(0, 1280), y(0, 720);
        for (int i = 0; i < 256; ++i) points.push_back({x(rng), y(rng)});
    }
};

// Built on the first call and kept until the process ends. The benchmarks call it ahead of their
// loops, so building is not timed.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

// A full relayout of the grid's 1,000 children, as after a resize.
void BM_Layout(benchmark::State& state) {
    Scene& s = TheScene();
    float w = 38;
    for (auto _ : state) {
        // The width must change on each pass, since setting an equal size could leave nothing to
        // lay out. In a 1280-wide grid both widths give 32 columns, so the amount of work stays
        // the same.
        w = w == 38 ? 37.5f : 38;
        s.layout->set_cellSize({w, 20});
        LayoutRebuilder::ForceRebuildLayoutImmediate(s.grid);
    }
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMicrosecond);

// One pointer move: the raycast into every canvas and the enter/exit events.
void BM_Raycast(benchmark::State& state) {
    Scene& s = TheScene();
    size_t i = 0;
    for (auto _ : state) {
        // Successive points are far apart as a rule, so the pointer often changes control and
        // enter and exit handling is timed along with the raycast. The index wraps after 256
        // moves.
        s.events->ProcessPointerMove(s.points[i++ % s.points.size()]);
    }
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

// What a frame with input costs the toolkit: a relayout and a raycast.
void BM_LayoutPlusRaycast(benchmark::State& state) {
    Scene& s = TheScene();
    size_t i = 0;
    float w = 38;
    for (auto _ : state) {
        w = w == 38 ? 37.5f : 38;
        s.layout->set_cellSize({w, 20});
        // Relies on the size change having marked the grid for layout, unlike the direct rebuild
        // in BM_Layout. It runs before the pointer move so that the raycast meets the new
        // rectangles.
        Canvas::ForceUpdateCanvases();
        s.events->ProcessPointerMove(s.points[i++ % s.points.size()]);
    }
}
BENCHMARK(BM_LayoutPlusRaycast)->Unit(benchmark::kMicrosecond);

// A full software render of the canvas at 1280 x 720.
void BM_Render(benchmark::State& state) {
    // Called only to make sure the scene exists, also when this benchmark is run alone through a
    // filter; the renderer is not handed the scene.
    Scene& s = TheScene();
    (void)s;
    OffscreenRenderer target(1280, 720);
    target.Render();  // uploads textures and builds meshes once
    for (auto _ : state) target.Render();
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
