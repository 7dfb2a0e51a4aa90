#include "engine/render/Window.h"

#include <SDL.h>

#include <algorithm>

#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Input.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/VertexHelper.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/SoftRaster.h"
#include "engine/render/WindowFit.h"

namespace engine {
namespace {

KeyCode MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return Input::KeyForChar(static_cast<char>('a' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return Input::KeyForChar(static_cast<char>('0' + (k - SDLK_0)));
    switch (k) {
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_LEFT: return KeyCode::Left;
        case SDLK_RIGHT: return KeyCode::Right;
        case SDLK_UP: return KeyCode::Up;
        case SDLK_DOWN: return KeyCode::Down;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_ESCAPE: return KeyCode::Escape;
        default: return KeyCode::None;
    }
}

PointerButton MapButton(Uint8 b) {
    if (b == SDL_BUTTON_RIGHT) return PointerButton::Right;
    if (b == SDL_BUTTON_MIDDLE) return PointerButton::Middle;
    return PointerButton::Left;
}

// The usable area of a display (without panels and docks); the whole
// display when the driver cannot tell.
WindowSize UsableArea(int displayIndex) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(displayIndex, &r) != 0 || r.w <= 0 || r.h <= 0) {
        if (SDL_GetDisplayBounds(displayIndex, &r) != 0 || r.w <= 0 || r.h <= 0) return {1280, 720};
    }
    return {r.w, r.h};
}

float ScreenAspect() { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Surface* back = nullptr;  // RGBA picture of the screen painted each frame
    std::unique_ptr<CanvasPainter> painter;
    bool closed = false;
    WindowSize windowSize;  // the window's inside
    WindowRect screenRect;  // where the screen sits in it
    float aspect = 1;      // the page's width / height
    // SDL turns the screen saver off when it opens a window; the first
    // frame hands it back unless a course plays.
    bool keepAwake = true;
    std::shared_ptr<int> token = std::make_shared<int>(0);
    App* app = nullptr;  // told of focus changes once attached
    bool focused = true;

    // The app has the focus while its window can be seen: minimised or
    // hidden it loses it, restored or shown it gets it back. Keyboard focus
    // moving to another window does not count (the page stays in view).
    void SetFocused(bool focus) {
        if (focus == focused) return;
        focused = focus;
        if (app) app->SetFocus(focus);
    }

    // The screen takes the largest part of the window at the page's aspect.
    void PlaceScreen() {
        screenRect = Letterbox(windowSize, aspect);
        if (screenRect.width != Screen::width() || screenRect.height != Screen::height())
            Screen::SetResolution(screenRect.width, screenRect.height);
    }
    // A new page shape (an orientation switch or a resolution set by the
    // app): the window is fitted again to the display at that shape.
    void Refit() {
        aspect = ScreenAspect();
        int display = window ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
        WindowSize size = FitToArea(UsableArea(display), aspect);
        windowSize = size;
        if (window) {
            SDL_SetWindowSize(window, size.width, size.height);
            SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        }
        PlaceScreen();
    }

    ~Impl() {
        painter.reset();
        if (back) SDL_FreeSurface(back);
        if (window) SDL_DestroyWindow(window);
        SDL_StopTextInput();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

std::unique_ptr<Window> Window::Open(const std::string& title, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    w->impl_ = std::make_unique<Impl>();
    Impl& s = *w->impl_;
    // At the page's shape, as large as most of the display allows.
    s.aspect = ScreenAspect();
    s.windowSize = FitToArea(UsableArea(0), s.aspect);
    s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.windowSize.width,
                                s.windowSize.height, SDL_WINDOW_RESIZABLE);
    if (!s.window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(s.window, 160, 160);
    s.PlaceScreen();
    // The same software rasteriser as the screenshots, so both look alike.
    s.painter = std::make_unique<CanvasPainter>();
    SDL_StartTextInput();
    return w;
}

Window::~Window() = default;

void Window::SetSize(int width, int height) {
    SDL_SetWindowSize(impl_->window, std::max(width, 1), std::max(height, 1));
}

bool Window::PumpEvents() {
    Impl& s = *impl_;
    EventSystem* es = EventSystem::current();
    SDL_Event e;
    // A shape the app set since the last frame (an orientation switch)
    // comes first, so no window event undoes it.
    if (Screen::width() != s.screenRect.width || Screen::height() != s.screenRect.height) s.Refit();
    // Window pixels (origin top left) to screen pixels (origin bottom left of
    // the screen's part of the window).
    auto toScreen = [&](int x, int y) {
        return Vec2(static_cast<float>(x - s.screenRect.x), static_cast<float>(s.screenRect.y + s.screenRect.height - y));
    };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                s.closed = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                    s.SetFocused(false);
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                           e.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
                    s.SetFocused(true);
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    // The size it has now: an event queued before a refit
                    // carries the size it had then.
                    int w = 0, h = 0;
                    SDL_GetWindowSize(s.window, &w, &h);
                    s.windowSize = {w, h};
                    s.PlaceScreen();
                }
                break;
            case SDL_MOUSEMOTION:
                if (es) es->ProcessPointerMove(toScreen(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (es) es->ProcessPointerDown(toScreen(e.button.x, e.button.y), 0, MapButton(e.button.button));
                break;
            case SDL_MOUSEBUTTONUP:
                if (es) es->ProcessPointerUp(toScreen(e.button.x, e.button.y), 0, MapButton(e.button.button));
                break;
            case SDL_MOUSEWHEEL: {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                if (es) es->ProcessScroll(toScreen(x, y), Vec2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)));
                break;
            }
            case SDL_TEXTINPUT:
                if (es) es->ProcessText(e.text.text);
                break;
            case SDL_KEYDOWN: {
                KeyCode k = MapKey(e.key.keysym.sym);
                if (k == KeyCode::None) break;
                // A held key repeats for the text fields, not for polling.
                if (!e.key.repeat) Input::RecordKeyDown(k);
                if (es) es->ProcessKey(k);
                break;
            }
            default:
                break;
        }
        es = EventSystem::current();
    }
    // A course that plays keeps the desktop awake; anything else gives the
    // screen saver back to the system.
    const bool awake = Screen::sleepTimeout() == SleepTimeout::NeverSleep;
    if (awake != s.keepAwake) {
        s.keepAwake = awake;
        if (awake) SDL_DisableScreenSaver(); else SDL_EnableScreenSaver();
    }
    // An orientation switch or a new resolution refits the window.
    if (Screen::width() != s.screenRect.width || Screen::height() != s.screenRect.height) s.Refit();
    return !s.closed;
}

void Window::Present() {
    Impl& s = *impl_;
    const WindowRect& r = s.screenRect;
    if (!s.back || s.back->w != r.width || s.back->h != r.height) {
        if (s.back) SDL_FreeSurface(s.back);
        s.back = SDL_CreateRGBSurfaceWithFormat(0, r.width, r.height, 32, SDL_PIXELFORMAT_ABGR8888);
        if (!s.back) return;
    }
    SDL_LockSurface(s.back);
    SoftRaster raster(static_cast<std::uint8_t*>(s.back->pixels), s.back->w, s.back->h, s.back->pitch);
    s.painter->Paint(raster, background);
    SDL_UnlockSurface(s.back);
    // The window's own surface has the display's pixel format: SDL converts.
    if (SDL_Surface* screen = SDL_GetWindowSurface(s.window)) {
        // Bars in the background colour where the window is wider or
        // taller than the page.
        if (r.x > 0 || r.y > 0 || r.width < screen->w || r.height < screen->h) {
            Color32 c = Color32::FromColor(background);
            SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, c.r, c.g, c.b));
        }
        SDL_Rect at{r.x, r.y, r.width, r.height};
        SDL_BlitSurface(s.back, nullptr, screen, &at);
        SDL_UpdateWindowSurface(s.window);
    }
}

void Window::Attach(App& app) {
    impl_->app = &app;
    std::weak_ptr<int> alive = impl_->token;
    app.beginFrameHooks.push_back([this, alive, &app] {
        if (alive.expired()) return;
        if (!PumpEvents()) app.Quit();
    });
    app.endOfFrameHooks.push_back([this, alive] {
        if (!alive.expired()) Present();
    });
}

}  // namespace engine
