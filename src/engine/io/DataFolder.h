#pragma once

#include <filesystem>
#include <string_view>

#include "engine/io/IoResult.h"

namespace engine {

// The app's persistent data folder: the key-value stores, cached pictures,
// player icons and share files live here. Resolved on every call, in this
// order: the path given to SetPath, the environment variable
// MORVEXA_DATA_DIR, $XDG_DATA_HOME/morvexa, ~/.local/share/morvexa (and a
// folder under the system temporary folder when there is no home at all).
// Thread-safe.
class DataFolder {
public:
    static std::filesystem::path Path();
    // An empty path removes the override.
    static void SetPath(std::filesystem::path path);
    static void ClearPath() { SetPath({}); }

    // Path() joined with a relative name.
    static std::filesystem::path File(std::string_view relative);
    // Creates the folder (and its parents) when it does not exist yet.
    static IoStatus Ensure();
};

// For tests: makes a fresh, empty folder under the system temporary folder,
// points DataFolder at it for its lifetime, and afterwards restores the
// previous override and removes the folder with everything in it.
class TempDataFolder {
public:
    TempDataFolder();
    ~TempDataFolder();
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path File(std::string_view relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace engine
