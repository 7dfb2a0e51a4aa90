#pragma once

// SIGINT and SIGTERM as a request to quit. Without a window nothing turns
// them into a quit event, and their default action ends the process on the
// spot: no shutdown, no settings save, held writes lost. The handler only
// sets a flag that the main loop reads; a second signal ends the process at
// once, for a quit that hangs.

namespace engine {

class App;

void InstallStopSignals();
// InstallStopSignals, and the app quits at the next frame after a signal.
void QuitOnStopSignals(App& app);
// True once SIGINT or SIGTERM came after InstallStopSignals.
bool StopRequested();

}  // namespace engine
