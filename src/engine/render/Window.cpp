#include "engine/render/Window.h"

#include <SDL.h>

#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/SoftRaster.h"

namespace engine {
namespace {

KeyCode MapKey(SDL_Keycode k) {
    switch (k) {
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

}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Surface* back = nullptr;  // RGBA picture painted each frame
    std::unique_ptr<CanvasPainter> painter;
    bool closed = false;
    // SDL turns the screen saver off when it opens a window; the first
    // frame hands it back unless a course plays.
    bool keepAwake = true;
    int width = 0;
    int height = 0;
    std::shared_ptr<int> token = std::make_shared<int>(0);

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
    s.width = Screen::width();
    s.height = Screen::height();
    s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height,
                                SDL_WINDOW_RESIZABLE);
    if (!s.window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // The same software rasteriser as the screenshots, so both look alike.
    s.painter = std::make_unique<CanvasPainter>();
    SDL_StartTextInput();
    return w;
}

Window::~Window() = default;

bool Window::PumpEvents() {
    Impl& s = *impl_;
    EventSystem* es = EventSystem::current();
    SDL_Event e;
    auto toScreen = [&](int x, int y) { return Vec2(static_cast<float>(x), static_cast<float>(s.height - y)); };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                s.closed = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    s.width = e.window.data1;
                    s.height = e.window.data2;
                    if (s.width != Screen::width() || s.height != Screen::height()) Screen::SetResolution(s.width, s.height);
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
                if (es && k != KeyCode::None) es->ProcessKey(k);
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
    // An orientation switch or a new resolution resizes the window.
    if (Screen::width() != s.width || Screen::height() != s.height) {
        s.width = Screen::width();
        s.height = Screen::height();
        SDL_SetWindowSize(s.window, s.width, s.height);
    }
    return !s.closed;
}

void Window::Present() {
    Impl& s = *impl_;
    if (!s.back || s.back->w != s.width || s.back->h != s.height) {
        if (s.back) SDL_FreeSurface(s.back);
        s.back = SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_ABGR8888);
        if (!s.back) return;
    }
    SDL_LockSurface(s.back);
    SoftRaster raster(static_cast<std::uint8_t*>(s.back->pixels), s.back->w, s.back->h, s.back->pitch);
    s.painter->Paint(raster, background);
    SDL_UnlockSurface(s.back);
    // The window's own surface has the display's pixel format: SDL converts.
    if (SDL_Surface* screen = SDL_GetWindowSurface(s.window)) {
        SDL_BlitSurface(s.back, nullptr, screen, nullptr);
        SDL_UpdateWindowSurface(s.window);
    }
}

void Window::Attach(App& app) {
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
