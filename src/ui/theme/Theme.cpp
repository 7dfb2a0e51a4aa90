/*
 * Turns text roles into font sizes and weights, and icon names into the UTF-8 text and font that
 * draw them. The name table is parsed from the icon package's SCSS list on the first lookup, and
 * the font is loaded on the first request; both then stay for the life of the process. A name that
 * is not in the table or a font that does not load is logged, and the caller gets an empty string
 * or the default font instead of a failure.
 */
#include "ui/theme/Theme.h"

#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "engine/canvas/Font.h"
#include "engine/canvas/Text.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

namespace theme {
namespace {

constexpr const char* kIconFontFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
// The package's own name-to-code-point list (a SCSS map of `"name": hex,`
// lines); reading it keeps every icon of the font reachable by name.
constexpr const char* kIconNamesFile = "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss";

// Parses line by line without a real SCSS parser: a quoted name, a colon, then bare hex digits. A
// line of another shape is skipped, and a file that cannot be opened gives an empty map.
std::map<std::string, char32_t, std::less<>> ReadIconNames() {
    std::map<std::string, char32_t, std::less<>> names;
    std::ifstream in(kIconNamesFile);
    std::string line;
    while (std::getline(in, line)) {
        size_t open = line.find('"');
        // A failed search passes npos on to the next one, so the single test of colon covers a
        // missing quote as well.
        size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        size_t colon = close == std::string::npos ? close : line.find(':', close);
        if (colon == std::string::npos) continue;
        size_t pos = line.find_first_not_of(" \t", colon + 1);
        if (pos == std::string::npos) continue;
        char32_t code = 0;
        size_t digits = 0;
        // Reading ends at the first character that is not a hex digit, normally the comma. For
        // example "home": e88a, gives 14, 232, 3720 and then 59530 (0xE88A). Six digits at most
        // keep the sum well inside char32_t.
        for (; pos < line.size() && digits < 6; ++pos, ++digits) {
            char c = line[pos];
            int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (v < 0) break;
            code = code * 16 + static_cast<char32_t>(v);
        }
        if (digits == 0 || code == 0 || code > 0x10FFFF) continue;
        // emplace keeps the first entry when a name occurs twice.
        names.emplace(line.substr(open + 1, close - open - 1), code);
    }
    return names;
}

const std::map<std::string, char32_t, std::less<>>& IconNames() {
    // A static local is initialised once, even with several threads calling, so an unreadable list
    // is reported once and not tried again.
    static const auto names = [] {
        auto n = ReadIconNames();
        if (n.empty()) engine::Log::Error(std::string("icon names not found (") + kIconNamesFile + ")", "ui");
        return n;
    }();
    return names;
}

}  // namespace

TextStyle Style(TextRole role) {
    using engine::FontStyle;
    switch (role) {
        case TextRole::Display: return {72, FontStyle::Bold};
        case TextRole::Title: return {48, FontStyle::Bold};
        case TextRole::Heading: return {40, FontStyle::Bold};
        case TextRole::Body: return {34, FontStyle::Normal};
        case TextRole::Button: return {36, FontStyle::Bold};
        case TextRole::Caption: return {28, FontStyle::Normal};
        case TextRole::Small: return {24, FontStyle::Normal};
    }
    // Reached only by a value outside the enum; it gets TextStyle's defaults, 34 and normal.
    return {};
}

void ApplyStyle(engine::Text& text, TextRole role) {
    TextStyle s = Style(role);
    text.set_fontSize(s.size);
    text.set_fontStyle(s.weight);
}

bool HasIcon(std::string_view name) { return IconNames().find(name) != IconNames().end(); }

std::string Icon(std::string_view name) {
    // No name asks for no icon (a slot left empty), not for a missing one.
    if (name.empty()) return {};
    auto it = IconNames().find(name);
    if (it != IconNames().end()) return engine::EncodeUtf8(it->second);
    // The set of reported names is shared by all callers, so the lock covers both the insert and
    // the log line. The successful path above returns without taking it.
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(std::string(name)).second) engine::Log::Error("no icon named '" + std::string(name) + "'", "ui");
    return {};
}

engine::FontPtr IconFont() {
    // The outcome of the first call is kept, the fallback included: a font file installed later is
    // not picked up until the next start.
    static const engine::FontPtr font = [] {
        engine::FontPtr f = engine::Font::FromFile(kIconFontFile, "Icons");
        if (!f) {
            engine::Log::Error(std::string("icon font not found (") + kIconFontFile + "): icons will not show", "ui");
            f = engine::Font::Default();
        }
        return f;
    }();
    return font;
}

}  // namespace theme
