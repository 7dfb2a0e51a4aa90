/*
 * Logs that web pages show as placeholders and returns false without setting a factory.
 */
#include "platform/webview/webkit/WebKitWebViews.h"

#include "engine/core/Log.h"

namespace platform {

bool InstallWebKitWebViews(engine::App&) {
    engine::Log::Info("built without WebKitGTK: web pages show as placeholders", "webview");
    return false;
}

}  // namespace platform
