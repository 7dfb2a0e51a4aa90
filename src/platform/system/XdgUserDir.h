#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A desktop user folder: the value of `key` (e.g. "XDG_VIDEOS_DIR") in
// ~/.config/user-dirs.dirs with $HOME expanded, else ~/`fallbackName`
// (the temporary folder stands in for a missing HOME).
std::filesystem::path XdgUserDir(const std::string& key, const std::string& fallbackName);

}  // namespace platform
