#pragma once

namespace engine {
class App;
}

namespace platform {

// Makes the app's web views real desktop ones: a borderless WebKitGTK window
// kept over the given rectangle of the app's window, driven from the app's
// frame loop; links of a registered scheme come back as messages. False (and
// the scripted fake stays) when the build has no WebKitGTK or no display.
bool InstallWebKitWebViews(engine::App& app);

}  // namespace platform
