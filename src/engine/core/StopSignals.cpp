/*
 * Turns SIGINT and SIGTERM into a flag that a begin-frame hook polls, so quitting happens in the
 * loop and not inside the handler.
 */
#include "engine/core/StopSignals.h"

#include <csignal>

#include <unistd.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

volatile std::sig_atomic_t gStop = 0;

void OnStopSignal(int sig) {
    // _exit may be called from a signal handler and skips the exit handlers; the status is 128
    // plus the signal number, 130 for SIGINT.
    if (gStop) _exit(128 + sig);
    gStop = 1;
}

}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted waits resume; the loop looks at the flag each frame.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() { return gStop != 0; }

void QuitOnStopSignals(App& app) {
    InstallStopSignals();
    app.beginFrameHooks.push_back([&app] {
        if (StopRequested() && !app.IsQuitting()) {
            Log::Info("stop signal: quitting");
            app.Quit();
        }
    });
}

}  // namespace engine
