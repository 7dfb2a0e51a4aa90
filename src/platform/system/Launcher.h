#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Starts a desktop program without waiting for it (argv[0] looked up in
// PATH). False when it could not be started.
using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

// The default launcher: posix_spawnp, the child reaped by a detached thread.
bool SpawnDetached(const std::vector<std::string>& argv);

}  // namespace platform
