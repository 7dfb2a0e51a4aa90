// morvexa-gallery: one canvas with every control of the UI toolkit.
//   morvexa-gallery                      opens a window (needs a display)
//   morvexa-gallery --screenshot FILE    writes the picture as PNG, headless
//   --portrait                           lays it out on a portrait screen

#include <cstdio>
#include <cstring>
#include <string>

#include "Gallery.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Window.h"

int main(int argc, char** argv) {
    std::string screenshot;
    bool portrait = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--portrait") == 0) {
            portrait = true;
        } else {
            std::fprintf(stderr, "usage: %s [--screenshot FILE] [--portrait]\n", argv[0]);
            return 2;
        }
    }
    engine::Screen::SetResolution(1280, 720);
    if (portrait) engine::Screen::set_orientation(engine::ScreenOrientation::Portrait);

    if (!screenshot.empty()) {
        engine::App app;
        gallery::BuildGallery();
        app.Step();
        std::string error;
        if (!engine::SaveScreenshot(screenshot, engine::Color::FromBytes(36, 42, 56), &error)) {
            std::fprintf(stderr, "screenshot failed: %s\n", error.c_str());
            return 1;
        }
        std::printf("wrote %s (%dx%d)\n", screenshot.c_str(), engine::Screen::width(), engine::Screen::height());
        return 0;
    }

    engine::App app(engine::App::ClockMode::Wall);
    std::string error;
    auto window = engine::Window::Open("Morvexa gallery", &error);
    if (!window) {
        std::fprintf(stderr, "%s\n(use --screenshot FILE without a display)\n", error.c_str());
        return 1;
    }
    gallery::BuildGallery();
    window->Attach(app);
    app.Run(60);
    return 0;
}
