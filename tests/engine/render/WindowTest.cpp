/*
 * Runs a real window against the app by queueing SDL events and stepping. Push and Click only fill
 * SDL's queue; the window attached to the app handles the events during the next Step, and the
 * tests then look at Screen, the button's clicks, Input or the focus callbacks. Opening or
 * resizing the window changes the Screen size, so tests work from the current size and not from
 * the 400 x 300 set at the start.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Input.h"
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
        // SDL reads this variable when its video part starts, so it must be set before the window
        // opens. The 1 overwrites a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Screen::Reset();
        Screen::SetResolution(400, 300);
        app = std::make_unique<App>();
        std::string error;
        window = Window::Open("test", &error);
        // A skip in SetUp leaves out the test body, but TearDown still runs, so it has to cope
        // with a null window.
        if (!window) GTEST_SKIP() << "no SDL video driver: " << error;
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        GameObject* c = GameObject::Create("Canvas");
        c->AddComponent<Canvas>();
        c->AddComponent<GraphicRaycaster>();
        GameObject* b = GameObject::Create("Ok", c);
        auto* rt = EnsureRectTransform(b);
        rt->SetAnchors({0, 0}, {0, 0});
        rt->set_pivot({0, 0});
        // Together with the position below, the button covers x 20 to 119 and y 200 to 249,
        // measured from the bottom left of the screen.
        rt->set_sizeDelta({100, 50});
        rt->set_anchoredPosition({20, 200});  // top-left area of the window
        b->AddComponent<Image>();
        button = b->AddComponent<Button>();
        window->Attach(*app);
    }
    void TearDown() override {
        // The window is attached to the app, so it goes first, while the app still exists.
        window.reset();
        app.reset();
        Screen::Reset();
    }

    // SDL copies the event into its queue, so the address of the local parameter is needed only
    // during the call.
    static void Push(SDL_Event e) { SDL_PushEvent(&e); }

    std::unique_ptr<App> app;
    std::unique_ptr<Window> window;
    Button* button = nullptr;

    // A press and release at window pixel (x, y), origin at the top left.
    static void Click(int x, int y) {
        // Press and release are queued together, so one Step has to handle both, in order, to make
        // a click.
        SDL_Event down{};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.button = SDL_BUTTON_LEFT;
        down.button.x = x;
        down.button.y = y;
        Push(down);
        SDL_Event up = down;
        up.type = SDL_MOUSEBUTTONUP;
        Push(up);
    }
    static float Aspect() { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }
    static SDL_Rect Usable() {
        SDL_Rect r{};
        // Falls back to the full display bounds when the driver can't report the usable area.
        if (SDL_GetDisplayUsableBounds(0, &r) != 0) SDL_GetDisplayBounds(0, &r);
        return r;
    }
};

TEST_F(WindowTest, OpensAtTheScreensShapeAsLargeAsMostOfTheDisplay) {
    SDL_Rect usable = Usable();
    ASSERT_GT(usable.w, 0);
    // The 400 x 300 screen became the window: 4:3, within 90% of the display, touching one bound.
    EXPECT_NEAR(Aspect(), 4.0f / 3.0f, 0.01f);
    EXPECT_LE(Screen::width(), usable.w * 0.9 + 0.5);
    EXPECT_LE(Screen::height(), usable.h * 0.9 + 0.5);
    // The aspect ties the two sides together, so only one of them can be expected to reach its
    // limit. The 1 px of slack absorbs rounding.
    EXPECT_TRUE(Screen::width() >= static_cast<int>(usable.w * 0.9) - 1 ||
                Screen::height() >= static_cast<int>(usable.h * 0.9) - 1);
}

TEST_F(WindowTest, MouseEventsReachControlsWithTheScreenOriginAtTheBottom) {
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    app->Step();
    // Screen point (50, 230) is that far up from the window's bottom.
    const int h = Screen::height();
    // Click counts y from the top, hence h - 230. The point is 30 px inside the button both ways:
    // 50 - 20 and 230 - 200. The second click, at screen y 50, is well below the button's lower
    // edge at 200.
    Click(50, h - 230);
    app->Step();
    EXPECT_EQ(clicks, 1);
    // The same press low in the window misses the button.
    Click(50, h - 50);
    app->Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, AResizedWindowKeepsThePagesShapeAndInputFollowsTheScreen) {
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    window->SetSize(1000, 600);
    app->Step();
    // 4:3 inside 1000 x 600: 800 x 600, 100 px bars left and right.
    EXPECT_EQ(Screen::width(), 800);
    EXPECT_EQ(Screen::height(), 600);
    // Window x is the 100 px bar plus screen x 50. The picture fills the height, so y needs no
    // offset.
    Click(100 + 50, 600 - 230);
    app->Step();
    EXPECT_EQ(clicks, 1);
    Click(50, 600 - 230);  // in the left bar: the screen's x would be -50
    app->Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, KeysGoDownForTheFrameThatPolledThemAndRepeatsDoNotCount) {
    struct Key { SDL_Keycode sym; bool repeat; };
    auto press = [](Key k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k.sym;
        e.key.repeat = k.repeat ? 1 : 0;
        Push(e);
    };
    press({SDLK_q, false});
    press({SDLK_7, false});
    press({SDLK_SPACE, false});
    app->Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Q));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Alpha7));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    // A key that was not pushed must stay up, so the checks above can't pass by reporting every
    // key as down.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::W));
    press({SDLK_q, true});  // held: the system repeats it
    app->Step();
    // No key up was sent, so Q is still held. Its press belonged to the previous frame, and the
    // repeat must not count as a new one.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Q));
}

TEST_F(WindowTest, ClosingQuitsAndOrientationRefitsTheWindow) {
    // Portrait swaps the sides of the 4:3 screen to 3:4, and the window is fitted to the display
    // again during the next step.
    Screen::set_orientation(ScreenOrientation::Portrait);
    app->Step();
    SDL_Rect usable = Usable();
    EXPECT_NEAR(Aspect(), 3.0f / 4.0f, 0.01f);
    EXPECT_LE(Screen::height(), usable.h * 0.9 + 0.5);
    // The height is the side that meets its limit when the display is wider than 3:4.
    EXPECT_GE(Screen::height(), static_cast<int>(usable.h * 0.9) - 1);
    Screen::set_orientation(ScreenOrientation::LandscapeLeft);
    app->Step();
    EXPECT_NEAR(Aspect(), 4.0f / 3.0f, 0.01f);
    EXPECT_LE(Screen::width(), usable.w * 0.9 + 0.5);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    app->Step();
    EXPECT_TRUE(app->IsQuitting());
}

}  // namespace

namespace {

// Keeps each focus callback in order, so a test can tell one loss from two and not just read the
// latest state.
struct FocusLog : engine::Component {
    std::vector<bool> changes;
    void OnApplicationFocus(bool focus) override { changes.push_back(focus); }
};

}  // namespace

// The app has the focus while its window can be seen; a keyboard focus
// moving to another window leaves it alone.
TEST_F(WindowTest, MinimisingOrHidingTakesTheAppsFocusAndRestoringGivesItBack) {
    auto* log = GameObject::Create("FocusLog")->AddComponent<FocusLog>();
    app->Step();
    auto windowEvent = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        Push(e);
    };
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    app->Step();
    // An empty log also shows that the component got no focus callback in its first frame.
    EXPECT_TRUE(log->changes.empty()) << "another window took the keyboard: the page is still in view";
    // Both events are handled in the same step; the second finds the focus already gone and must
    // not report it again.
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    windowEvent(SDL_WINDOWEVENT_HIDDEN);
    app->Step();
    EXPECT_EQ(log->changes, std::vector<bool>{false}) << "one loss for both";
    // Gaining the keyboard while still minimised does not count as coming back into view, so the
    // log stays as it was.
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    app->Step();
    EXPECT_EQ(log->changes, std::vector<bool>{false});
    // Restoring is enough by itself to undo both the minimise and the hide.
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    app->Step();
    EXPECT_EQ(log->changes, (std::vector<bool>{false, true}));
}
