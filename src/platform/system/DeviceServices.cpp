/*
 * Opens desktop settings panels for Android intent actions and reads the language, kernel release
 * and machine names from the environment and the system. Lookups that fail give a fallback or an
 * empty string instead of an error.
 */
#include "platform/system/DeviceServices.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>

namespace platform {

std::string DesktopSettingsOpener::PanelOf(const std::string& action) {
    static const std::map<std::string, std::string> panels = {
        {"android.settings.BLUETOOTH_SETTINGS", "bluetooth"},
        {"android.settings.CAST_SETTINGS", "display"},
        {"android.settings.DISPLAY_SETTINGS", "display"},
        {"android.settings.WIFI_SETTINGS", "wifi"},
        {"android.settings.WIRELESS_SETTINGS", "network"},
        {"android.settings.SOUND_SETTINGS", "sound"},
        {"android.settings.LOCALE_SETTINGS", "region"},
        {"android.settings.DATE_SETTINGS", "datetime"},
        {"android.settings.APPLICATION_DETAILS_SETTINGS", "applications"},
        {"android.settings.LOCATION_SOURCE_SETTINGS", "privacy"},
        {"", "applications"},
    };
    auto it = panels.find(action);
    // An unknown action gives an empty name, and Open then starts the control centre without a
    // panel argument.
    return it == panels.end() ? std::string() : it->second;
}

bool DesktopSettingsOpener::Open(const std::string& action) {
    if (!launcher_) return false;
    std::vector<std::string> argv = {"gnome-control-center"};
    if (auto panel = PanelOf(action); !panel.empty()) argv.push_back(panel);
    // The generic handler is tried only when the launcher reports failure for the first command.
    if (launcher_(argv)) return true;
    return launcher_({"xdg-open", "settings://"});
}

namespace {
std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    // If the file cannot be opened, the read fails and the line stays empty.
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}
}  // namespace

std::string SystemFacts::Language() {
    // The order is the precedence: LC_ALL overrides the others and LANG is the last resort.
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (!v || !*v) continue;
        std::string s(v);
        // Cuts the encoding and modifier: "de_DE.UTF-8" becomes "de_DE", then "de-DE" below.
        // "C.UTF-8" becomes "C" and is skipped.
        s = s.substr(0, s.find_first_of(".@"));
        if (s == "C" || s == "POSIX" || s.empty()) continue;
        for (auto& c : s)
            if (c == '_') c = '-';
        return s;
    }
    return "en-US";
}

std::string SystemFacts::SystemVersion() {
    utsname u{};
    if (uname(&u) != 0) return "";
    return u.release;
}

std::string SystemFacts::Model() { return FirstLine("/sys/class/dmi/id/product_name"); }
std::string SystemFacts::Brand() { return FirstLine("/sys/class/dmi/id/sys_vendor"); }

}  // namespace platform
