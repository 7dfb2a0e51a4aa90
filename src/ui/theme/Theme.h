#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/canvas/TextGenerator.h"
#include "engine/core/Math.h"

namespace engine {
class Text;
}  // namespace engine

// The app's looks in one place: every page takes its colours, text sizes,
// spacing, corner radii and icons from here, so the app looks like one app.
// Sizes are canvas units of the app's reference resolution (1080 x 1920 in
// portrait, 1920 x 1080 in landscape); the canvas scaler maps them to the
// window. The builders that put these together are in ui/theme/PageKit.h.
namespace theme {

// ---- Colours: a dark app with one warm accent ----
namespace color {
inline constexpr engine::Color Background = engine::Color::FromBytes(36, 42, 56);   // page (= camera background)
inline constexpr engine::Color Surface = engine::Color::FromBytes(52, 60, 78);      // rows, cards, bars
inline constexpr engine::Color SurfaceHigh = engine::Color::FromBytes(70, 80, 104); // inputs, raised parts
inline constexpr engine::Color Divider = engine::Color::FromBytes(64, 72, 92);
inline constexpr engine::Color Primary = engine::Color::FromBytes(237, 81, 65);     // accent: main actions, selection
inline constexpr engine::Color OnPrimary = engine::Color::FromBytes(255, 255, 255); // text on the accent
inline constexpr engine::Color TextPrimary = engine::Color::FromBytes(235, 238, 245);
inline constexpr engine::Color TextSecondary = engine::Color::FromBytes(160, 168, 184);
inline constexpr engine::Color TextDisabled = engine::Color::FromBytes(110, 116, 130);
inline constexpr engine::Color Success = engine::Color::FromBytes(76, 195, 120);
inline constexpr engine::Color Warning = engine::Color::FromBytes(255, 196, 64);
inline constexpr engine::Color Error = engine::Color::FromBytes(255, 99, 90);
inline constexpr engine::Color Overlay = engine::Color(0, 0, 0, 0.6f);              // behind dialogs
inline constexpr engine::Color ToastBackground = engine::Color(0.06f, 0.07f, 0.09f, 0.88f);
}  // namespace color

// ---- Text: sizes and weights by role ----
enum class TextRole {
    Display,  // big figures (scores, timers)
    Title,    // the title bar
    Heading,  // section and card titles
    Body,     // ordinary text, list rows, inputs
    Button,   // button labels
    Caption,  // secondary lines, details
    Small,    // tab bar labels, badges
};

struct TextStyle {
    int size = 34;
    engine::FontStyle weight = engine::FontStyle::Normal;
};

// Display 72 bold, Title 48 bold, Heading 40 bold, Body 34, Button 36 bold,
// Caption 28, Small 24.
TextStyle Style(TextRole role);
// Gives `text` the size and weight of `role` (colour and font untouched).
void ApplyStyle(engine::Text& text, TextRole role);

// ---- Spacing, radii and the sizes of the kit's parts ----
namespace space {
inline constexpr float XS = 8;
inline constexpr float S = 16;
inline constexpr float M = 24;
inline constexpr float L = 32;
inline constexpr float XL = 48;
inline constexpr float PageMargin = 48;  // left and right edge of page content
}  // namespace space

namespace radius {
inline constexpr float Small = 12;   // chips, small badges
inline constexpr float Medium = 24;  // buttons, inputs, rows
inline constexpr float Large = 40;   // cards, dialogs
// Fully round ends: pass half the part's height (the buttons do).
}  // namespace radius

namespace size {
inline constexpr float TitleBar = 144;
inline constexpr float ButtonHeight = 112;
inline constexpr float ButtonWidth = 640;
inline constexpr float InputRow = 128;
inline constexpr float ListRow = 144;
inline constexpr float TabBar = 168;
inline constexpr float Icon = 56;
inline constexpr engine::Vec2 Card{480, 420};
}  // namespace size

// ---- Icons: glyphs of Debian's Material Design icon font, by name ----
// Names are the font's own ("arrow_back", "home", "person", "search",
// "settings", "play_arrow", "bluetooth", "chevron_right", ...; the list is
// /usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss).

// The UTF-8 text of icon `name`; empty (and an error line once per name)
// for a name the font does not have or when the font is not installed.
std::string Icon(std::string_view name);
bool HasIcon(std::string_view name);
// The icon face with the default text faces after it, so an icon label can
// also carry ordinary characters. Never null (the default font when the icon
// font is missing).
engine::FontPtr IconFont();

}  // namespace theme
