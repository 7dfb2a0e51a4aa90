#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class App;

// A desktop window showing the canvases: each frame it feeds the mouse,
// wheel, text and keys to the event system (screen pixels, origin at the
// bottom left), follows the screen's size (an orientation switch resizes
// it; resizing it resizes the screen) and paints after the frame's canvas
// update. Closing it asks the app to quit.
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

    Color background = Color::FromBytes(36, 42, 56);

private:
    Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
