#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "engine/canvas/Button.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/render/Window.h"

using namespace engine;

namespace {

// The window build on SDL's dummy video driver: no display needed,
// real SDL events go through the window's input path.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Screen::Reset();
        Screen::SetResolution(400, 300);
        app = std::make_unique<App>();
        std::string error;
        window = Window::Open("test", &error);
        if (!window) GTEST_SKIP() << "no SDL video driver: " << error;
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        GameObject* c = GameObject::Create("Canvas");
        c->AddComponent<Canvas>();
        c->AddComponent<GraphicRaycaster>();
        GameObject* b = GameObject::Create("Ok", c);
        auto* rt = EnsureRectTransform(b);
        rt->SetAnchors({0, 0}, {0, 0});
        rt->set_pivot({0, 0});
        rt->set_sizeDelta({100, 50});
        rt->set_anchoredPosition({20, 200});  // top-left area of the window
        b->AddComponent<Image>();
        button = b->AddComponent<Button>();
        window->Attach(*app);
    }
    void TearDown() override {
        window.reset();
        app.reset();
        Screen::Reset();
    }

    static void Push(SDL_Event e) { SDL_PushEvent(&e); }

    std::unique_ptr<App> app;
    std::unique_ptr<Window> window;
    Button* button = nullptr;
};

TEST_F(WindowTest, MouseEventsReachControlsWithTheScreenOriginAtTheBottom) {
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    app->Step();
    // Window pixel (50, 70) from the top is screen point (50, 230).
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 50;
    down.button.y = 70;
    Push(down);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    Push(up);
    app->Step();
    EXPECT_EQ(clicks, 1);

    // The same press low in the window misses the button.
    down.button.y = 250;
    up.button.y = 250;
    Push(down);
    Push(up);
    app->Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, ClosingQuitsAndOrientationResizesTheWindow) {
    Screen::set_orientation(ScreenOrientation::Portrait);
    app->Step();
    EXPECT_EQ(Screen::width(), 300);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    app->Step();
    EXPECT_TRUE(app->IsQuitting());
}

}  // namespace
