/*
 * Works out where persistent data goes: an override held in process-wide state wins, and without
 * one the environment is read afresh on each call. File and Ensure both go through Path, so they
 * follow whatever override is in force at that moment. TempDataFolder swaps the same override in
 * its constructor and puts the old one back in its destructor, so nested instances must end in
 * reverse order of creation.
 */
#include "engine/io/DataFolder.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {

// A function-local static is built on first use, so static initialisers in other files can already
// call in here.
std::mutex& OverrideMutex() {
    static std::mutex m;
    return m;
}

std::filesystem::path& Override() {
    static std::filesystem::path p;
    return p;
}

std::filesystem::path FromEnvironment() {
    // A variable that is set but empty counts as unset, here and in the next two checks. With only
    // HOME=/home/u the result is /home/u/.local/share/morvexa.
    if (const char* dir = std::getenv("MORVEXA_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "morvexa";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share" / "morvexa";
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    // The user id keeps users of a shared temporary folder apart: user 1000 gets morvexa-1000.
    return temp / ("morvexa-" + std::to_string(::getuid()));
}

}  // namespace

std::filesystem::path DataFolder::Path() {
    {
        std::lock_guard lock(OverrideMutex());
        if (!Override().empty()) return Override();
    }
    return FromEnvironment();
}

void DataFolder::SetPath(std::filesystem::path path) {
    std::lock_guard lock(OverrideMutex());
    Override() = std::move(path);
}

std::filesystem::path DataFolder::File(std::string_view relative) { return Path() / relative; }

IoStatus DataFolder::Ensure() {
    const std::filesystem::path path = Path();
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // create_directories also returns false when the folder already exists, so only the error code
    // tells a failure.
    if (ec) return IoStatus::Failure("cannot create data folder " + path.string() + ": " + ec.message());
    if (!std::filesystem::is_directory(path, ec)) return IoStatus::Failure("data folder " + path.string() + " is not a folder");
    return IoStatus::Success();
}

TempDataFolder::TempDataFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    static std::atomic<unsigned> serial{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            base / ("morvexa-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)) + "-" +
                    std::to_string(random() % 1000000u));
        // False without an error means the name is taken, so a leftover folder leads to another
        // attempt and is not reused.
        if (std::filesystem::create_directory(candidate, ec) && !ec) {
            path_ = candidate;
            break;
        }
    }
    // Even when no folder could be made, never fall through to the user's
    // real data folder: point at a path under the temporary folder instead.
    std::filesystem::path target = path_;
    if (target.empty()) {
        Log::Error("cannot create a temporary data folder under " + base.string(), "io");
        target = base / "morvexa-test-unavailable";
    }
    {
        std::lock_guard lock(OverrideMutex());
        previous_ = Override();
        Override() = target;
    }
}

TempDataFolder::~TempDataFolder() {
    {
        std::lock_guard lock(OverrideMutex());
        Override() = previous_;
    }
    // Empty when the constructor had to fall back, and then there is nothing of ours to remove.
    if (!path_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
}

}  // namespace engine
