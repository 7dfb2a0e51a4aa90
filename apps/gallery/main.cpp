// morvexa-gallery: one canvas with every control of the UI toolkit.
//   morvexa-gallery                      opens a window (needs a display)
//   morvexa-gallery --screenshot FILE    writes the picture as PNG, headless
//   --portrait                           lays it out on a portrait screen
//   --section controls|theme             the section shown first
//   --popup toast|loading                shows that pop-up (for a screenshot)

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
    gallery::Section section = gallery::Section::Controls;
    std::string popup;
    for (int i = 1; i < argc; ++i) {
        // An option that takes a value matches only when another argument follows, so a trailing
        // --screenshot with no file name falls through to the usage message and exit code 2.
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--portrait") == 0) {
            portrait = true;
        } else if (std::strcmp(argv[i], "--section") == 0 && i + 1 < argc &&
                   (std::strcmp(argv[i + 1], "controls") == 0 || std::strcmp(argv[i + 1], "theme") == 0)) {
            // The condition has already checked the word, so anything but "theme" is "controls"
            // here. An unknown word such as "--section icons" ends in the usage branch instead.
            section = std::strcmp(argv[++i], "theme") == 0 ? gallery::Section::Theme : gallery::Section::Controls;
        } else if (std::strcmp(argv[i], "--popup") == 0 && i + 1 < argc &&
                   (std::strcmp(argv[i + 1], "toast") == 0 || std::strcmp(argv[i + 1], "loading") == 0)) {
            popup = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--screenshot FILE] [--portrait] [--section controls|theme] [--popup toast|loading]\n", argv[0]);
            return 2;
        }
    }
    engine::Screen::SetResolution(1280, 720);
    // The orientation has to be set before BuildGallery, which lays out for the current screen.
    if (portrait) engine::Screen::set_orientation(engine::ScreenOrientation::Portrait);

    if (!screenshot.empty()) {
        engine::App app;
        gallery::BuildGallery(section);
        app.Step();
        // The pop-up is added after the first step, so it gets half a second of app time of its
        // own before the picture is taken.
        if (!popup.empty()) {
            gallery::ShowDemoPopup(popup == "toast" ? gallery::Popup::Toast : gallery::Popup::Loading);
            app.RunFor(0.5);
        }
        std::string error;
        // A failed save returns 1, so a script can tell it from the 2 of a wrong command line.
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
    // Without a window there is nothing to attach the app to. The run ends here with the reason
    // and does not fall back to a screenshot.
    if (!window) {
        std::fprintf(stderr, "%s\n(use --screenshot FILE without a display)\n", error.c_str());
        return 1;
    }
    // The gallery is built once the window is known to exist, and the window is attached before
    // Run starts the frames.
    gallery::BuildGallery(section);
    window->Attach(app);
    app.Run(60);
    return 0;
}
