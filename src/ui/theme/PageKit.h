#pragma once

#include <string>

#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "ui/theme/Theme.h"

// The page kit: the parts every page is built from, in the theme's looks.
// A page template builder typically reads
//
//     theme::SetUpPage(root);
//     auto bar = theme::AddTitleBar(root, GameEntry::GetLocalText("Settings"));
//     auto list = theme::AddScrollColumn(root, "List", theme::size::TitleBar, 0);
//     auto row = theme::AddListRow(*list.content, "Language", "Language", "English", "language");
//     row.button->onClick.AddListener([...] { ... });
//     theme::AddPrimaryButton(root, "Save", "Save", {0, -700});
//
// Placement: buttons and cards are centred on `pos` (anchored position from
// the parent's centre, y up), like the shell's ui_build builders. Rows (input
// rows, list rows) are full-width strips `top` units below the parent's top
// edge, inset by `inset` on both sides; each also carries a LayoutElement of
// its height, so inside AddScrollColumn's content (a vertical layout) the
// column places them and `top` does not matter. The title bar sticks to the
// top of the page, the tab bar to its bottom.
//
// Object names are fixed so tests can tap by path: a button's label is
// "Text"; the back button is named PopupKit::backButtonName ("Back") and so
// runs the page's Back() through the pop-up kit's button messages. Labels
// show text as typed (rich text off); turn it on per label when wanted.
namespace theme {

// Makes `root` a stretched page with the background colour (the page
// template's first call).
engine::Image* SetUpPage(engine::GameObject& root, engine::Color background = color::Background);

// A label of `role` stretched over a new child `name` of `parent`.
engine::Text* AddLabel(engine::GameObject& parent, const std::string& name, const std::string& text, TextRole role,
                       engine::Color colour = color::TextPrimary,
                       engine::TextAnchor anchor = engine::TextAnchor::MiddleLeft);
// An icon glyph of `iconSize` centred on `pos` in a square child `name`.
engine::Text* AddIcon(engine::GameObject& parent, const std::string& name, std::string_view icon,
                      float iconSize = size::Icon, engine::Color colour = color::TextPrimary, engine::Vec2 pos = {});
// A rounded rectangle (9-sliced, anti-aliased corners of `cornerRadius`)
// stretched over a new child `name`; `size` non-zero makes it that size,
// centred instead.
engine::Image* AddPanel(engine::GameObject& parent, const std::string& name, engine::Color colour,
                        float cornerRadius = radius::Medium, engine::Vec2 panelSize = {});
// Gives an existing object the rounded-rectangle look (an Image).
engine::Image* MakeRounded(engine::GameObject& go, engine::Color colour, float cornerRadius = radius::Medium);
// A rounded outline `width` units wide stretched over a new child `name`
// (a frame or a selection ring; it takes no taps).
engine::Image* AddOutline(engine::GameObject& parent, const std::string& name, engine::Color colour,
                          float cornerRadius = radius::Medium, float width = 3);

// ---- Title bar ----
struct TitleBar {
    engine::GameObject* root = nullptr;  // "TitleBar"
    engine::Text* title = nullptr;       // "TitleBar/Title"
    engine::Button* back = nullptr;      // "TitleBar/Back" (null without one)
};
// The bar across the top of `page`, `size::TitleBar` high, with the title
// centred and (when `withBack`) the back button at the left.
TitleBar AddTitleBar(engine::GameObject& page, const std::string& title, bool withBack = true);
// An icon button at the right end of the bar (for example "share" or "more_vert").
engine::Button* AddTitleBarAction(const TitleBar& bar, const std::string& name, std::string_view icon);

// ---- Buttons ----
// Filled with the accent, white bold label, pill-shaped.
engine::Button* AddPrimaryButton(engine::GameObject& parent, const std::string& name, const std::string& label,
                                 engine::Vec2 pos = {}, engine::Vec2 buttonSize = {size::ButtonWidth, size::ButtonHeight});
// Raised surface, accent outline and label: the quieter second choice.
engine::Button* AddSecondaryButton(engine::GameObject& parent, const std::string& name, const std::string& label,
                                   engine::Vec2 pos = {},
                                   engine::Vec2 buttonSize = {size::ButtonWidth, size::ButtonHeight});

// ---- Input row ----
struct InputRow {
    engine::GameObject* root = nullptr;     // `name`
    engine::InputField* field = nullptr;    // on "<name>/Field"
    engine::Text* text = nullptr;           // "<name>/Field/Text"
    engine::Text* placeholder = nullptr;    // "<name>/Field/Placeholder"
    engine::Text* icon = nullptr;           // "<name>/Field/Icon" (null without an icon)
};
// A rounded input on a raised surface, with an optional icon at its left.
// Tap "<name>/Field" to type.
InputRow AddInputRow(engine::GameObject& parent, const std::string& name, const std::string& placeholder,
                     std::string_view icon = {}, float top = 0, float inset = space::PageMargin);

// ---- List row ----
struct ListRow {
    engine::GameObject* root = nullptr;  // `name`, the whole row is the button
    engine::Button* button = nullptr;
    engine::Text* icon = nullptr;        // "<name>/Icon" (null without an icon)
    engine::Text* title = nullptr;       // "<name>/Title"
    engine::Text* detail = nullptr;      // "<name>/Detail", right-aligned before the chevron
    engine::Text* chevron = nullptr;     // "<name>/Chevron" (null without one)
};
// A row on the surface colour with a divider at its bottom: optional icon,
// title, detail text (may be empty, set later) and a chevron.
ListRow AddListRow(engine::GameObject& parent, const std::string& name, const std::string& title,
                   const std::string& detail = {}, std::string_view icon = {}, bool chevron = true, float top = 0,
                   float inset = 0);

// ---- Card with a picture ----
struct Card {
    engine::GameObject* root = nullptr;  // `name`, the whole card is the button
    engine::Button* button = nullptr;
    engine::Image* picture = nullptr;    // "<name>/Picture": set its sprite (or SetWebImage); surface-coloured until then
    engine::Text* title = nullptr;       // "<name>/Title"
    engine::Text* subtitle = nullptr;    // "<name>/Subtitle"
};
// A rounded card: the picture over its upper part, title and subtitle below.
// Its LayoutElement makes it fit grid and row layouts too.
Card AddCard(engine::GameObject& parent, const std::string& name, const std::string& title,
             const std::string& subtitle = {}, engine::Vec2 pos = {}, engine::Vec2 cardSize = size::Card);

// ---- Tab bar ----
struct TabBar {
    engine::GameObject* root = nullptr;  // "TabBar": items share its width equally
    engine::ToggleGroup* group = nullptr;
};
struct TabItem {
    engine::GameObject* root = nullptr;  // "TabBar/<name>"
    engine::Toggle* toggle = nullptr;    // on while its tab is the current one
    engine::Text* icon = nullptr;        // "TabBar/<name>/Icon"
    engine::Text* label = nullptr;       // "TabBar/<name>/Label"
};
// The bar along the bottom of `page`, `size::TabBar` high.
TabBar AddTabBar(engine::GameObject& page);
// One tab: icon over label, accent while on, secondary text colour while off.
// The first item added is on. A tap turns it on (and the others off) and
// raises toggle->onValueChanged(true).
TabItem AddTabItem(const TabBar& bar, const std::string& name, const std::string& label, std::string_view icon);

// ---- Scrolling column ----
struct ScrollColumn {
    engine::ScrollRect* scroll = nullptr;  // on `name`, filling the parent between `top` and `bottom`
    engine::GameObject* content = nullptr; // "<name>/Viewport/Content": a vertical layout growing with its rows
};
ScrollColumn AddScrollColumn(engine::GameObject& parent, const std::string& name, float top, float bottom,
                             float spacing = 0);

// A new child `name` of `parent` with a rect transform (to place by hand).
engine::RectTransform* AddRect(engine::GameObject& parent, const std::string& name);
// A block of a scrolling column's content, `height` high (its LayoutElement
// gives the column the height).
engine::GameObject& AddBlock(engine::GameObject& content, const std::string& name, float height);
// Places a label (SetPlacement on its rect) and hands it back.
engine::Text* PlaceText(engine::Text* text, engine::Vec2 anchorMin, engine::Vec2 anchorMax, engine::Vec2 size,
                        engine::Vec2 pos);

// ---- Pop-ups ----
// Registers the pop-up kit's "Toast" and "Loading" templates in the theme's
// looks (the label and image order UIStack fills: the toast one label; the
// loading pop-up labels 0 title and 1 content, image 0 the cover).
void RegisterPopupLooks();

}  // namespace theme
