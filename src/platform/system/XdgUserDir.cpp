/*
 * Looks up a user folder by scanning the desktop's settings file line by line, starting from a
 * fallback that stays when nothing usable is found.
 */
#include "platform/system/XdgUserDir.h"

#include <cstdlib>
#include <fstream>

namespace platform {

std::filesystem::path XdgUserDir(const std::string& key, const std::string& fallbackName) {
    const char* home = std::getenv("HOME");
    std::filesystem::path base = home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
    std::filesystem::path folder = base / fallbackName;
    // user-dirs.dirs lines look like XDG_PICTURES_DIR="$HOME/Bilder".
    std::ifstream dirs(base / ".config" / "user-dirs.dirs");
    std::string line;
    const std::string prefix = key + "=\"";
    while (std::getline(dirs, line)) {
        // The prefix ends in a quote itself, so the size check keeps a line that is only the
        // prefix from passing as a closed value.
        if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.rfind("$HOME", 0) == 0) value = base.string() + value.substr(5);
        // The scan goes on after a match, so the last non-empty value wins.
        if (!value.empty()) folder = value;
    }
    return folder;
}

}  // namespace platform
