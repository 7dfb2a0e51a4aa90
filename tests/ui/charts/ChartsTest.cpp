#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "support/CanvasPlace.h"
#include "engine/render/Offscreen.h"
#include "ui/charts/Charts.h"

namespace {

class ChartsTest : public ::testing::Test {
protected:
    ChartsTest() {
        engine::Screen::Reset();
        engine::Screen::SetResolution(320, 240);
        app = std::make_unique<engine::App>();
        canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::Canvas>();
    }
    ~ChartsTest() override {
        app.reset();
        engine::Screen::Reset();
    }
    // An object whose lower left corner is at (x, y) on screen.
    template <typename T>
    T* Place(const std::string& name, float x, float y, float w, float h) {
        return testing_support::PlaceAt(canvasObject, name, x, y, w, h)->AddComponent<T>();
    }
    engine::TexturePtr Shoot(const std::string& name) {
        engine::Canvas::ForceUpdateCanvases();
        engine::OffscreenRenderer renderer(320, 240);
        EXPECT_TRUE(renderer.ok()) << renderer.error();
        renderer.Render(engine::Color::Black());
        const auto file = std::filesystem::temp_directory_path() / name;
        EXPECT_TRUE(renderer.SavePng(file));
        std::cout << "screenshot: " << file.string() << "\n";
        return renderer.ReadPixels();
    }
    static engine::Rgba8 At(const engine::TexturePtr& p, int x, int y) { return p->GetPixel(x, p->Height() - 1 - y); }
    static bool Is(engine::Rgba8 p, int r, int g, int b) {
        return std::abs(p.r - r) <= 3 && std::abs(p.g - g) <= 3 && std::abs(p.b - b) <= 3;
    }

    std::unique_ptr<engine::App> app;
    engine::GameObject* canvasObject = nullptr;
};

TEST_F(ChartsTest, SeriesItemsAndLabelsAreKeptClearedAndUpdated) {
    auto* chart = Place<charts::LineChart>("Line", 0, 0, 100, 100);
    chart->AddXAxisData("a");
    chart->AddData(0, 5);
    chart->AddData(1, 2, 10);
    ASSERT_EQ(chart->series.size(), 2u);
    EXPECT_EQ(chart->series[1].name, "serie1");
    EXPECT_EQ(chart->GetData(1, 0, 1), 10);
    EXPECT_EQ(chart->GetData(3, 7, 2), 0) << "missing values read 0";
    EXPECT_TRUE(chart->UpdateData(2, 1, 1, 0.15));
    EXPECT_EQ(chart->GetData(2, 1, 1), 0.15);
    EXPECT_EQ(chart->GetData(2, 1, 0), 0);
    EXPECT_FALSE(chart->UpdateData(-1, 0, 0, 1));
    chart->ClearData();
    EXPECT_TRUE(chart->xAxisLabels.empty());
    for (const auto& s : chart->series) EXPECT_TRUE(s.data.empty());
}

TEST_F(ChartsTest, FadeInGrowsTheValuesOverItsDuration) {
    auto* bars = Place<charts::BarChart>("Bars", 0, 0, 100, 100);
    bars->AddData(0, 4);
    bars->fadeDuration = 0.5f;
    bars->AnimationFadeIn();
    EXPECT_EQ(bars->BarRect(0, 0).height, 0);
    app->RunFor(0.25f, 0.05f);
    EXPECT_NEAR(bars->fadeProgress(), 0.5f, 0.06f);
    EXPECT_NEAR(bars->BarRect(0, 0).height, 50, 6);
    app->RunFor(0.5f, 0.05f);
    EXPECT_EQ(bars->fadeProgress(), 1.0f);
    EXPECT_FLOAT_EQ(bars->BarRect(0, 0).height, 100);
}

TEST_F(ChartsTest, BarsLineAndRingDrawAtTheirValues) {
    // Five bars, the second twice as high as the others.
    auto* bars = Place<charts::BarChart>("Bars", 10, 10, 150, 100);
    bars->axisWidth = 0;
    bars->maxValue = 2;
    bars->EnsureSerie(0).color = engine::Color(1, 0, 0, 1);
    for (double v : {1.0, 2.0, 1.0, 0.0, 1.0}) bars->AddData(0, v);

    // A line from the lower left to the upper right.
    auto* line = Place<charts::LineChart>("Line", 170, 10, 140, 100);
    line->axisWidth = 0;
    line->lineWidth = 6;
    line->EnsureSerie(0).color = engine::Color(0, 1, 0, 1);
    for (double v : {0.0, 50.0, 100.0}) line->AddData(0, v);

    // A ring with a quarter drawn (clockwise from the top) over a blue ring.
    auto* ring = Place<charts::RingChart>("Ring", 110, 120, 100, 100);
    ring->ringColor = engine::Color(0, 0, 1, 1);
    ring->ringWidth = 20;
    ring->EnsureSerie(0).color = engine::Color(1, 1, 1, 1);
    ring->AddData(0, 0.25, 1);

    const auto p = Shoot("ui_charts.png");
    // Slots of 30 px; bars 18 px wide in the middle of each.
    EXPECT_TRUE(Is(At(p, 25, 55), 255, 0, 0));   // first bar, half height
    EXPECT_TRUE(Is(At(p, 25, 65), 0, 0, 0));     // above it
    EXPECT_TRUE(Is(At(p, 55, 105), 255, 0, 0));  // the second reaches the top
    EXPECT_TRUE(Is(At(p, 40, 20), 0, 0, 0));     // the gap between slots
    EXPECT_TRUE(Is(At(p, 115, 15), 0, 0, 0));    // a zero draws no bar
    EXPECT_TRUE(Is(At(p, 240, 60), 0, 255, 0));  // the line through the middle
    EXPECT_TRUE(Is(At(p, 240, 90), 0, 0, 0));
    EXPECT_TRUE(Is(At(p, 180, 100), 0, 0, 0));   // above the line
    EXPECT_TRUE(Is(At(p, 180, 200), 255, 255, 255));  // upper right quarter of the ring: the arc
    EXPECT_TRUE(Is(At(p, 140, 200), 0, 0, 255));      // upper left: the ring beneath
    EXPECT_TRUE(Is(At(p, 160, 170), 0, 0, 0));        // the hole
}

}  // namespace
