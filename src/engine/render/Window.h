#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class App;

// A desktop window showing the canvases: each frame it feeds the mouse,
// wheel, text and keys to the event system (screen pixels, origin at the
// bottom left) and paints after the frame's canvas update. Closing it asks
// the app to quit.
//
// It opens at the screen's shape (the page's aspect), as large as 90% of
// the display's usable area allows, and is fitted again the same way when
// the screen's shape changes (an orientation switch). The user may resize
// it: the screen then follows the window at the page's aspect (the largest
// such part of the window, centred, with background-coloured bars beside
// it), so the canvas scalers keep every page's layout. Minimising or hiding
// the window takes the app's focus (App::SetFocus(false)); restoring or
// showing it gives it back. Screenshots do not
// go through a window and keep the size they are given.
class Window {
public:
    // Null (and `error` filled) when no display can be opened.
    static std::unique_ptr<Window> Open(const std::string& title, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Hooks input into the start of each frame and painting into its end.
    void Attach(App& app);
    // Handles pending window events; false once the window was closed.
    bool PumpEvents();
    void Present();
    // Resizes the window as a user dragging its edge would: the screen
    // follows at the page's aspect once the window reports its new size.
    void SetSize(int width, int height);

    Color background = Color::FromBytes(36, 42, 56);

private:
    Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
