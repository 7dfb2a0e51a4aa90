/*
 * Builds the themed pieces of a page as canvas objects: bars, rows, cards, buttons, a scrolling
 * column and the looks of two popups. Nearly all of them start from a bare child rect, then add an
 * image, a label or an icon and hand back pointers for the caller to wire up. Rounded shapes come
 * from white pictures drawn once, cached and tinted through the image colour. Three small
 * components keep parts right after building: tab colours, the split of a list row and the
 * spinner's turn. Tabs need their bar built first.
 */
#include "ui/theme/PageKit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/Mask.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "shell/UiBuild.h"

namespace theme {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;

// Corner textures are at most this many pixels across; larger radii scale
// the same picture up through the sprite's pixels-per-unit.
constexpr int kMaxCornerPixels = 64;

// A white rounded square, 9-sliced so its corners keep `radius` canvas
// units at any size; with `outline` above 0 only a ring that wide.
engine::SpritePtr RoundedSprite(float radius, float outline = 0) {
    // Shared by all callers and never emptied, so each distinct shape is drawn once and its sprite
    // stays alive until the program ends.
    static std::map<std::pair<int, int>, engine::SpritePtr> cache;
    // A radius of 0 would make unitsPerPixel 0 and the divisions by it meaningless, so 1 is the
    // smallest. It is clamped before the key is made, so radii 0 and 1 share one entry.
    radius = std::max(radius, 1.0f);
    // Keys are in quarter units: radii 10 and 10.1 both round to 40 and share whichever sprite was
    // made first. The outline is part of the key, so a filled shape and a ring of the same radius
    // stay apart.
    auto key = std::make_pair(static_cast<int>(std::lround(radius * 4)), static_cast<int>(std::lround(outline * 4)));
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const int px = std::clamp(static_cast<int>(std::ceil(radius)), 1, kMaxCornerPixels);
    // Canvas units covered by one texture pixel. Radius 72 is held to 64 pixels, which gives
    // 1.125; radius 10.5 is drawn with 11 pixels, which gives about 0.95.
    const float unitsPerPixel = radius / static_cast<float>(px);
    // The ring's width arrives in canvas units but is drawn in pixels: an outline of 3 at radius
    // 128 (2 units per pixel) is 1.5 pixels wide.
    const float ring = outline / unitsPerPixel;
    // Two corners plus a middle band two pixels wide, which is the part that 9-slicing stretches.
    const int n = px * 2 + 2;
    auto tex = std::make_shared<engine::Texture>(n, n, "rounded");
    // Softens the edge over one pixel: with r = 64 the result is 1 up to d = 63.5, 0.5 at d = 64
    // and 0 from d = 64.5.
    auto coverage = [](float r, float d) { return std::clamp(r - d + 0.5f, 0.0f, 1.0f); };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            // The nearest point of the middle band, where the corner circles have their centres.
            // With px = 64 and n = 130 it lies between 64 and 66, so along a straight side only
            // one axis adds distance: pixel (0, 64) has d = 63.5 and is fully opaque, while corner
            // pixel (0, 0) has d of about 89.8 and is clear.
            float cx = std::clamp(fx, static_cast<float>(px), static_cast<float>(n - px));
            float cy = std::clamp(fy, static_cast<float>(px), static_cast<float>(n - px));
            float d = std::hypot(fx - cx, fy - cy);
            float a = coverage(static_cast<float>(px), d);
            // Cutting out a smaller disc leaves the ring. Its outer edge is that of the filled
            // shape, so an outline grows inwards and lines up with a fill of the same radius.
            if (ring > 0) a = std::max(0.0f, a - coverage(static_cast<float>(px) - ring, d));
            tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(a * 255))});
        }
    float b = static_cast<float>(px);
    // Dividing 100 by unitsPerPixel makes the border of px pixels come out `radius` units wide:
    // for radius 72, 64 pixels at 1.125 units each. The border must stay equal to px, or the
    // stretched band would cut into the curve.
    auto sprite = engine::Sprite::Create(tex, {}, {0.5f, 0.5f}, 100 / unitsPerPixel, {b, b, b, b});
    cache[key] = sprite;
    return sprite;
}

// A white ring for the loading spinner (filled radially to an arc).
engine::SpritePtr RingSprite() {
    // The lambda runs on the first call only; later calls return the same sprite, so the spinner's
    // track and arc share one texture.
    static engine::SpritePtr sprite = [] {
        const int n = 128;
        auto tex = std::make_shared<engine::Texture>(n, n, "ring");
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // 63.5 is the middle of pixels 0 to 127, which keeps the ring centred and stops it
                // from wobbling as it turns.
                float dx = static_cast<float>(x) - 63.5f, dy = static_cast<float>(y) - 63.5f;
                float d = std::sqrt(dx * dx + dy * dy);
                // The product of an outer and an inner edge, each one pixel soft: full alpha from
                // d = 51 to d = 63, half at 50.5 and at 63.5, nothing inside 50 or beyond 64.
                float a = std::clamp(64.0f - d, 0.0f, 1.0f) * std::clamp(d - 50.0f, 0.0f, 1.0f);
                tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(a * 255)});
            }
        return engine::Sprite::Create(tex);
    }();
    return sprite;
}

// Swaps the new object's transform for a RectTransform and returns that one. Callers reach the
// object through gameObject() and do the placing themselves.
RectTransform* Child(GameObject& parent, const std::string& name) {
    return GameObject::Create(name, &parent)->ReplaceTransform<RectTransform>();
}

// A full-width strip `top` below the parent's top edge.
void PlaceStrip(RectTransform& rect, float top, float height, float inset) {
    // The anchors span the parent's width, so a negative width delta is a margin: inset 20 makes
    // the strip 40 narrower. The position is that of the strip's centre: top 200 and height 100
    // put it 250 below the edge.
    rect.SetPlacement({0, 1}, {1, 1}, {-2 * inset, height}, {0, -top - height / 2});
}

// Minimum and preferred height are both set so that a layout group does not squeeze the object
// when space runs short.
void PreferHeight(GameObject& go, float height) {
    auto* le = go.AddComponent<engine::LayoutElement>();
    le->set_minHeight(height);
    le->set_preferredHeight(height);
}

engine::Image* Line(GameObject& parent, const std::string& name, bool atTop, float leftInset) {
    RectTransform* r = Child(parent, name);
    r->SetPlacement({0, atTop ? 1.0f : 0.0f}, {1, atTop ? 1.0f : 0.0f}, {-leftInset, 2},
                    {leftInset / 2, atTop ? -1.0f : 1.0f});
    auto* image = r->gameObject()->AddComponent<engine::Image>();
    image->set_color(color::Divider);
    image->raycastTarget = false;
    // Inside a layout group a divider stays where it was put.
    r->gameObject()->AddComponent<engine::LayoutElement>()->set_ignoreLayout(true);
    return image;
}

// Keeps a tab's icon and label in the accent while its toggle is on.
class TabItemLook : public engine::Component {
public:
    // Weak, so a part that has been destroyed reads as null and is skipped in Update.
    engine::Weak<engine::Toggle> toggle;
    engine::Weak<engine::Text> icon;
    engine::Weak<engine::Text> label;

    // Reads the toggle's state each time instead of listening for changes, so a switch made with
    // SetIsOnWithoutNotify is picked up too.
    void Update() override {
        auto* t = toggle.Get();
        if (!t) return;
        Color c = t->isOn() ? color::Primary : color::TextSecondary;
        if (auto* i = icon.Get()) i->set_color(c);
        if (auto* l = label.Get()) l->set_color(c);
    }
};

// Splits a list row between title and detail: the detail as wide as its
// text (at most half the row), the title the rest, so a detail set later
// (from a reply) is neither cut nor wrapped while there is room.
class ListRowLayout : public engine::Component {
public:
    engine::Weak<engine::Text> title;
    engine::Weak<engine::Text> detail;
    // Space kept free at the row's two ends, including the icon and the chevron when the row has
    // them. Both must be set before the first Apply.
    float left = 0;
    float right = 0;

    // Measures the detail first, since the title gets what is left. With 920 units available, a
    // detail whose text needs 200.3 becomes 203 wide, while one that needs 600 stops at 460.
    void Apply() {
        auto* t = title.Get();
        auto* d = detail.Get();
        auto* row = dynamic_cast<RectTransform*>(transform());
        if (!t || !d || !row) return;
        float available = std::max(0.0f, row->rect().width - left - right);
        // Rounding up and adding 2 leaves slack, so the text does not wrap over a fraction of a
        // unit. An empty detail takes no width, and the gap beside the title goes with it.
        float dw = d->text().empty() ? 0 : std::min(std::ceil(d->preferredWidth()) + 2, available / 2);
        RectTransform* dr = d->rectTransform();
        Vec2 size{dw, 0}, pos{-right - dw / 2, 0};
        // Written only when something changed, so a row at rest does not have its rect touched on
        // each pass.
        if (dr->sizeDelta() != size || dr->anchoredPosition() != pos) dr->SetPlacement({1, 0}, {1, 1}, size, pos);
        RectTransform* tr = t->rectTransform();
        // These offsets count from the parent's edges, which relies on the title still having the
        // stretched anchors that AddLabel gave it.
        Vec2 min{left, 0}, max{-right - dw - (dw > 0 ? space::S : 0), 0};
        if (tr->offsetMin() != min || tr->offsetMax() != max) {
            tr->set_offsetMin(min);
            tr->set_offsetMax(max);
        }
    }
    // Measuring again each frame means that code changing the detail text, or the row's width,
    // does not have to tell the row.
    void LateUpdate() override { Apply(); }
};

// Turns its object at a steady pace on unscaled time (the loading spinner
// keeps going while the game is paused).
class Spinner : public engine::Component {
public:
    // A full turn takes 1.2 seconds at 300 degrees per second.
    float degreesPerSecond = 300;
    void Update() override {
        auto* app = engine::App::Current();
        if (!app) return;
        auto& angles = transform()->localEulerAngles;
        // Subtracting turns the object clockwise. The remainder keeps the angle within one turn,
        // so it does not grow and lose float precision while the spinner runs on.
        angles.z = std::fmod(angles.z - degreesPerSecond * app->time().unscaledDeltaTime, 360.0f);
    }
};

// Shared body of the primary and secondary buttons. A radius of half the height makes the ends
// full half circles. The outline is added before the label, so the label is drawn over it. The
// size is given twice, on the rect for free placement and on the LayoutElement for use inside a
// layout group.
engine::Button* MakeButton(GameObject& parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
                           bool primary) {
    RectTransform* rect = Child(parent, name);
    rect->set_anchoredPosition(pos);
    rect->set_sizeDelta(size);
    GameObject& go = *rect->gameObject();
    float r = size.y / 2;
    MakeRounded(go, primary ? color::Primary : color::Surface, r);
    if (!primary) AddOutline(go, "Outline", color::Primary, r, 3);
    auto* button = go.AddComponent<engine::Button>();
    AddLabel(go, "Text", label, TextRole::Button, primary ? color::OnPrimary : color::TextPrimary,
             engine::TextAnchor::MiddleCenter);
    auto* le = go.AddComponent<engine::LayoutElement>();
    le->set_preferredWidth(size.x);
    le->set_preferredHeight(size.y);
    le->set_minHeight(size.y);
    return button;
}

}  // namespace

// Reuses an Image already on the root, so calling it again on the same page just changes the
// colour.
engine::Image* SetUpPage(GameObject& root, Color background) {
    ui_build::Stretch(root);
    auto* image = root.GetComponent<engine::Image>();
    if (!image) image = root.AddComponent<engine::Image>();
    image->set_color(background);
    return image;
}

// Fills the parent until the caller places it otherwise. Rich text is off, so tags in names or
// server text show as typed. Colour and alignment are set after the style, so the arguments win
// over anything the style sets. Labels take no hits, which leaves taps to the button behind them.
engine::Text* AddLabel(GameObject& parent, const std::string& name, const std::string& text, TextRole role,
                       Color colour, engine::TextAnchor anchor) {
    RectTransform* rect = Child(parent, name);
    ui_build::Stretch(*rect->gameObject());
    auto* t = rect->gameObject()->AddComponent<engine::Text>();
    t->set_supportRichText(false);
    t->set_text(text);
    ApplyStyle(*t, role);
    t->set_color(colour);
    t->set_alignment(anchor);
    t->raycastTarget = false;
    return t;
}

// An icon is a text of one glyph from the icon font, with the font size equal to its square box.
// Unlike a label it keeps a fixed size, centred on `pos` relative to its anchors.
engine::Text* AddIcon(GameObject& parent, const std::string& name, std::string_view icon, float iconSize, Color colour,
                      Vec2 pos) {
    RectTransform* rect = Child(parent, name);
    rect->set_anchoredPosition(pos);
    rect->set_sizeDelta({iconSize, iconSize});
    auto* t = rect->gameObject()->AddComponent<engine::Text>();
    t->set_font(IconFont());
    t->set_supportRichText(false);
    t->set_text(Icon(icon));
    t->set_fontSize(static_cast<int>(std::lround(iconSize)));
    t->set_color(colour);
    t->set_alignment(engine::TextAnchor::MiddleCenter);
    // A glyph's box can be a little taller than its line; never cut it off.
    t->set_horizontalOverflow(engine::HorizontalWrapMode::Overflow);
    t->set_verticalOverflow(engine::VerticalWrapMode::Overflow);
    t->raycastTarget = false;
    return t;
}

// Takes over an Image the object already has, so a second call can change the radius or colour.
// The Sliced type is what keeps the corners from stretching with the object.
engine::Image* MakeRounded(GameObject& go, Color colour, float cornerRadius) {
    auto* image = go.GetComponent<engine::Image>();
    if (!image) image = go.AddComponent<engine::Image>();
    image->set_sprite(RoundedSprite(cornerRadius));
    image->set_type(engine::Image::Type::Sliced);
    image->set_color(colour);
    return image;
}

// Give it the same corner radius as the shape underneath, or the two edges will not meet. The ring
// covers the whole parent, so it must not take hits.
engine::Image* AddOutline(GameObject& parent, const std::string& name, Color colour, float cornerRadius, float width) {
    RectTransform* rect = Child(parent, name);
    ui_build::Stretch(*rect->gameObject());
    auto* ring = rect->gameObject()->AddComponent<engine::Image>();
    ring->set_sprite(RoundedSprite(cornerRadius, width));
    ring->set_type(engine::Image::Type::Sliced);
    ring->set_color(colour);
    ring->raycastTarget = false;
    return ring;
}

// A size of {0, 0} means fill the parent. If only one of the two is 0, the size is used as given.
engine::Image* AddPanel(GameObject& parent, const std::string& name, Color colour, float cornerRadius, Vec2 panelSize) {
    RectTransform* rect = Child(parent, name);
    if (panelSize.x == 0 && panelSize.y == 0) ui_build::Stretch(*rect->gameObject());
    else rect->set_sizeDelta(panelSize);
    return MakeRounded(*rect->gameObject(), colour, cornerRadius);
}

// Spans the top of the page; the back button is a square at the left end as wide as the bar is
// high.
TitleBar AddTitleBar(GameObject& page, const std::string& title, bool withBack) {
    TitleBar bar;
    RectTransform* rect = Child(page, "TitleBar");
    rect->SetPlacement({0, 1}, {1, 1}, {0, size::TitleBar}, {0, -size::TitleBar / 2});
    bar.root = rect->gameObject();
    bar.root->AddComponent<engine::Image>()->set_color(color::Background);
    Line(*bar.root, "Divider", false, 0);
    bar.title = AddLabel(*bar.root, "Title", title, TextRole::Title, color::TextPrimary, engine::TextAnchor::MiddleCenter);
    // The same inset on both sides keeps the title centred on the page whether or not there are
    // buttons, and keeps it clear of the back square and of the action square at the right.
    bar.title->rectTransform()->Stretch(size::TitleBar + space::S, 0, size::TitleBar + space::S, 0);
    if (withBack) {
        // The name comes from PopupKit's constant, not from a literal, so the two cannot drift
        // apart.
        RectTransform* back = Child(*bar.root, engine::PopupKit::backButtonName);
        back->SetPlacement({0, 0.5f}, {0, 0.5f}, {size::TitleBar, size::TitleBar}, {size::TitleBar / 2, 0});
        // Invisible but hit: the whole square takes the tap, not only the glyph.
        back->gameObject()->AddComponent<engine::Image>()->set_color(Color(1, 1, 1, 0));
        bar.back = back->gameObject()->AddComponent<engine::Button>();
        AddIcon(*back->gameObject(), "Icon", "arrow_back", size::Icon, color::TextPrimary);
    }
    return bar;
}

// Mirrors the back button at the right end. The place is fixed, so a bar has room for one action;
// a second would lie on top of the first. Returns null for a bar that was never built.
engine::Button* AddTitleBarAction(const TitleBar& bar, const std::string& name, std::string_view icon) {
    if (!bar.root) return nullptr;
    RectTransform* rect = Child(*bar.root, name);
    rect->SetPlacement({1, 0.5f}, {1, 0.5f}, {size::TitleBar, size::TitleBar}, {-size::TitleBar / 2, 0});
    rect->gameObject()->AddComponent<engine::Image>()->set_color(Color(1, 1, 1, 0));
    auto* button = rect->gameObject()->AddComponent<engine::Button>();
    AddIcon(*rect->gameObject(), "Icon", icon, size::Icon, color::TextPrimary);
    return button;
}

engine::Button* AddPrimaryButton(GameObject& parent, const std::string& name, const std::string& label, Vec2 pos,
                                 Vec2 buttonSize) {
    return MakeButton(parent, name, label, pos, buttonSize, true);
}

engine::Button* AddSecondaryButton(GameObject& parent, const std::string& name, const std::string& label, Vec2 pos,
                                   Vec2 buttonSize) {
    return MakeButton(parent, name, label, pos, buttonSize, false);
}

// The root spans the full width and the inset goes to the field inside it. `top` places the row in
// a plain parent, while the preferred height serves a parent with a layout group.
InputRow AddInputRow(GameObject& parent, const std::string& name, const std::string& placeholder, std::string_view icon,
                     float top, float inset) {
    InputRow row;
    RectTransform* rect = Child(parent, name);
    PlaceStrip(*rect, top, size::InputRow, 0);
    row.root = rect->gameObject();
    PreferHeight(*row.root, size::InputRow);

    RectTransform* fieldRect = Child(*row.root, "Field");
    fieldRect->Stretch(inset, space::XS, inset, space::XS);
    GameObject& fieldObject = *fieldRect->gameObject();
    engine::Image* back = MakeRounded(fieldObject, color::SurfaceHigh, radius::Medium);
    row.field = fieldObject.AddComponent<engine::InputField>();
    row.field->targetGraphic = back;
    // Where the text begins. With an icon it moves to the icon's right edge, space::M +
    // size::Icon, plus a gap of space::S.
    float left = space::L;
    if (!icon.empty()) {
        row.icon = AddIcon(fieldObject, "Icon", icon, size::Icon, color::TextSecondary);
        row.icon->rectTransform()->SetPlacement({0, 0.5f}, {0, 0.5f}, {size::Icon, size::Icon},
                                                {space::M + size::Icon / 2, 0});
        left = space::M + size::Icon + space::S;
    }
    row.placeholder = AddLabel(fieldObject, "Placeholder", placeholder, TextRole::Body, color::TextSecondary);
    // Same rect as the typed text below, so the first character appears exactly where the
    // placeholder stood.
    row.placeholder->rectTransform()->Stretch(left, 0, space::L, 0);
    row.text = AddLabel(fieldObject, "Text", "", TextRole::Body, color::TextPrimary);
    row.text->rectTransform()->Stretch(left, 0, space::L, 0);
    row.field->textComponent = row.text;
    row.field->placeholder = row.placeholder;
    return row;
}

// `left` and `right` are running margins: each optional part takes its place at the current margin
// and then moves it inwards, so the order of the steps decides the layout.
ListRow AddListRow(GameObject& parent, const std::string& name, const std::string& title, const std::string& detail,
                   std::string_view icon, bool chevron, float top, float inset) {
    ListRow row;
    RectTransform* rect = Child(parent, name);
    PlaceStrip(*rect, top, size::ListRow, inset);
    row.root = rect->gameObject();
    PreferHeight(*row.root, size::ListRow);
    row.root->AddComponent<engine::Image>()->set_color(color::Surface);
    row.button = row.root->AddComponent<engine::Button>();

    float left = space::PageMargin;
    if (!icon.empty()) {
        row.icon = AddIcon(*row.root, "Icon", icon, size::Icon, color::TextSecondary);
        row.icon->rectTransform()->SetPlacement({0, 0.5f}, {0, 0.5f}, {size::Icon, size::Icon},
                                                {left + size::Icon / 2, 0});
        left += size::Icon + space::M;
    }
    // Drawn after the icon has moved `left`, so the divider starts under the title and not under
    // the icon.
    Line(*row.root, "Divider", false, left);
    float right = space::PageMargin;
    if (chevron) {
        row.chevron = AddIcon(*row.root, "Chevron", "chevron_right", size::Icon, color::TextSecondary);
        // The chevron sits space::S nearer the edge than the margin, while `right` grows by the
        // full icon size. That leaves a gap of space::S between the detail and the chevron.
        row.chevron->rectTransform()->SetPlacement({1, 0.5f}, {1, 0.5f}, {size::Icon, size::Icon},
                                                   {-right - size::Icon / 2 + space::S, 0});
        right += size::Icon;
    }
    row.title = AddLabel(*row.root, "Title", title, TextRole::Body);
    row.detail = AddLabel(*row.root, "Detail", detail, TextRole::Caption, color::TextSecondary,
                          engine::TextAnchor::MiddleRight);
    auto* layout = row.root->AddComponent<ListRowLayout>();
    layout->title = row.title;
    layout->detail = row.detail;
    layout->left = left;
    layout->right = right;
    // Splits the row now, without waiting for a frame; it needs the four fields above. If a layout
    // group has yet to give the row its width, LateUpdate puts the split right later.
    layout->Apply();
    return row;
}

// The whole card is one button. The size is also written to a LayoutElement, so cards can stand
// free or in a layout group.
Card AddCard(GameObject& parent, const std::string& name, const std::string& title, const std::string& subtitle, Vec2 pos,
             Vec2 cardSize) {
    Card card;
    RectTransform* rect = Child(parent, name);
    rect->set_anchoredPosition(pos);
    rect->set_sizeDelta(cardSize);
    card.root = rect->gameObject();
    MakeRounded(*card.root, color::Surface, radius::Large);
    card.button = card.root->AddComponent<engine::Button>();
    auto* le = card.root->AddComponent<engine::LayoutElement>();
    le->set_preferredWidth(cardSize.x);
    le->set_preferredHeight(cardSize.y);

    // Height kept below the picture for the two text lines. The title (56) hangs space::S below
    // the picture and the subtitle (44) stands space::M above the card's bottom, so the lines stay
    // apart while space::S + space::M is at most 32. Change these numbers together.
    const float textBlock = 132;
    RectTransform* picture = Child(*card.root, "Picture");
    picture->Stretch(space::S, textBlock, space::S, space::S);
    card.picture = picture->gameObject()->AddComponent<engine::Image>();
    card.picture->set_color(color::SurfaceHigh);
    // Lets the card's own image take the tap.
    card.picture->raycastTarget = false;

    card.title = AddLabel(*card.root, "Title", title, TextRole::Body);
    card.title->set_fontStyle(engine::FontStyle::Bold);
    card.title->rectTransform()->SetPlacement({0, 0}, {1, 0}, {-2 * space::M, 56}, {0, textBlock - space::S - 28});
    card.subtitle = AddLabel(*card.root, "Subtitle", subtitle, TextRole::Caption, color::TextSecondary);
    card.subtitle->rectTransform()->SetPlacement({0, 0}, {1, 0}, {-2 * space::M, 44}, {0, space::M + 22});
    return card;
}

// The layout group shares the width among the tabs. The divider is a child as well, but it ignores
// the layout and so takes no slot.
TabBar AddTabBar(GameObject& page) {
    TabBar bar;
    RectTransform* rect = Child(page, "TabBar");
    rect->SetPlacement({0, 0}, {1, 0}, {0, size::TabBar}, {0, size::TabBar / 2});
    bar.root = rect->gameObject();
    bar.root->AddComponent<engine::Image>()->set_color(color::Surface);
    auto* row = bar.root->AddComponent<engine::HorizontalLayoutGroup>();
    row->set_childControlWidth(true);
    row->set_childControlHeight(true);
    row->set_childForceExpandWidth(true);
    row->set_childForceExpandHeight(true);
    bar.group = bar.root->AddComponent<engine::ToggleGroup>();
    Line(*bar.root, "Divider", true, 0);
    return bar;
}

// Returns an empty item when the bar has no root.
TabItem AddTabItem(const TabBar& bar, const std::string& name, const std::string& label, std::string_view icon) {
    TabItem item;
    if (!bar.root) return item;
    RectTransform* rect = Child(*bar.root, name);
    item.root = rect->gameObject();
    auto* hit = item.root->AddComponent<engine::Image>();
    // Fully transparent, but it makes the whole slot tappable and not just the glyph and the
    // label.
    hit->set_color(Color(1, 1, 1, 0));
    item.toggle = item.root->AddComponent<engine::Toggle>();
    item.toggle->targetGraphic = hit;
    // Must be asked before the toggle joins the group, or the list would no longer be empty.
    // Without a group each tab counts as first and starts on.
    bool first = !bar.group || bar.group->toggles().empty();
    item.toggle->set_group(bar.group);
    // One tab is on from the start, and no change event goes out for it.
    if (first) item.toggle->SetIsOnWithoutNotify(true);
    item.icon = AddIcon(*item.root, "Icon", icon, size::Icon, color::TextSecondary, {0, 20});
    item.icon->rectTransform()->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    item.label = AddLabel(*item.root, "Label", label, TextRole::Small, color::TextSecondary,
                          engine::TextAnchor::MiddleCenter);
    item.label->rectTransform()->SetPlacement({0, 0}, {1, 0}, {0, 36}, {0, space::S + 18});
    auto* look = item.root->AddComponent<TabItemLook>();
    look->toggle = item.toggle;
    look->icon = item.icon;
    look->label = item.label;
    // Colours the tab at once, so the first one does not show a frame in the unselected colour.
    look->Update();
    return item;
}

RectTransform* AddRect(GameObject& parent, const std::string& name) { return Child(parent, name); }

// Sets only a height and leaves position and width to the parent's layout group, such as the
// content of AddScrollColumn.
GameObject& AddBlock(GameObject& content, const std::string& name, float height) {
    auto* rect = Child(content, name);
    auto* le = rect->gameObject()->AddComponent<engine::LayoutElement>();
    le->set_preferredHeight(height);
    le->set_minHeight(height);
    return *rect->gameObject();
}

// Returns its argument so that it can wrap an AddLabel or AddIcon call in one expression. The text
// must not be null.
engine::Text* PlaceText(engine::Text* text, engine::Vec2 anchorMin, engine::Vec2 anchorMax, engine::Vec2 size,
                        engine::Vec2 pos) {
    text->rectTransform()->SetPlacement(anchorMin, anchorMax, size, pos);
    return text;
}

// Three nested rects: the scroll area, a viewport that clips, and the content whose layout group
// stacks the rows. Add rows to `content`, not to the scroll object.
ScrollColumn AddScrollColumn(GameObject& parent, const std::string& name, float top, float bottom, float spacing) {
    ScrollColumn column;
    RectTransform* rect = Child(parent, name);
    rect->Stretch(0, bottom, 0, top);
    column.scroll = rect->gameObject()->AddComponent<engine::ScrollRect>();
    column.scroll->horizontal = false;

    RectTransform* viewport = Child(*rect->gameObject(), "Viewport");
    ui_build::Stretch(*viewport->gameObject());
    // Transparent but hit, so a drag on empty space still scrolls.
    viewport->gameObject()->AddComponent<engine::Image>()->set_color(Color(1, 1, 1, 0));
    viewport->gameObject()->AddComponent<engine::RectMask2D>();

    RectTransform* content = Child(*viewport->gameObject(), "Content");
    content->SetPlacement({0, 1}, {1, 1}, {0, 0}, {0, 0});
    // With the pivot at the top, the content grows downwards as rows are added and its first row
    // stays in place.
    content->set_pivot({0.5f, 1});
    auto* layout = content->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
    layout->set_spacing(spacing);
    layout->set_childControlWidth(true);
    layout->set_childControlHeight(true);
    layout->set_childForceExpandWidth(true);
    // Rows keep their own heights instead of being spread out to fill the column.
    layout->set_childForceExpandHeight(false);
    // Sets the content's height from its rows. It starts at 0, and without this the scroll area
    // would find nothing to scroll.
    content->gameObject()->AddComponent<engine::ContentSizeFitter>()->set_verticalFit(
        engine::ContentSizeFitter::FitMode::PreferredSize);
    column.scroll->set_viewport(viewport);
    column.scroll->set_content(content);
    column.content = content->gameObject();
    return column;
}

// Hands PopupKit two named templates. The build functions are only stored here, and they fill in
// the root and popup they are given.
void RegisterPopupLooks() {
    engine::PopupTemplate toast;
    toast.autoHideSeconds = 2.0f;
    toast.showAnimation.offset = {0, -40};
    toast.build = [](GameObject& root, engine::UIPopup& popup) {
        // 72 is half of 144, so the toast has round ends; change both together.
        engine::Image* panel = AddPanel(root, "Background", color::ToastBackground, 72, {840, 144});
        RectTransform* rect = panel->rectTransform();
        rect->SetAnchors({0.5f, 0.25f}, {0.5f, 0.25f});
        // Taps go through to the page while the toast shows.
        panel->raycastTarget = false;
        engine::Text* label = AddLabel(*panel->gameObject(), "Label", "", TextRole::Body, color::TextPrimary,
                                       engine::TextAnchor::MiddleCenter);
        label->rectTransform()->Stretch(space::XL, space::S, space::XL, space::S);
        popup.labels = {label};
        popup.images = {};
    };
    engine::PopupKit::Register("Toast", toast);

    engine::PopupTemplate loading;
    loading.build = [](GameObject& root, engine::UIPopup& popup) {
        // The cover takes every tap while loading; UIStack sets its colour.
        engine::Image* cover = ui_build::AddImage(root, "Cover", Color(0, 0, 0, 0), true);
        engine::Image* panel = AddPanel(root, "Panel", color::ToastBackground, radius::Large, {560, 400});
        GameObject& box = *panel->gameObject();
        RectTransform* spinnerRect = Child(box, "Spinner");
        spinnerRect->set_sizeDelta({128, 128});
        spinnerRect->set_anchoredPosition({0, 70});
        // The track is a faint full ring that stays still. The arc is its child, drawn over it,
        // and is the only part that turns.
        auto* track = spinnerRect->gameObject()->AddComponent<engine::Image>();
        track->set_sprite(RingSprite());
        track->set_color(Color(1, 1, 1, 0.15f));
        RectTransform* arcRect = Child(*spinnerRect->gameObject(), "Arc");
        ui_build::Stretch(*arcRect->gameObject());
        auto* arc = arcRect->gameObject()->AddComponent<engine::Image>();
        arc->set_sprite(RingSprite());
        arc->set_color(color::Primary);
        // The fill amount needs the Filled type; 0.3 of a full circle is an arc of 108 degrees.
        arc->set_type(engine::Image::Type::Filled);
        arc->set_fillMethod(engine::Image::FillMethod::Radial360);
        arc->set_fillAmount(0.3f);
        arcRect->gameObject()->AddComponent<Spinner>();
        auto label = [&](const std::string& name) {
            engine::Text* t = AddLabel(box, name, "", TextRole::Body, color::TextPrimary, engine::TextAnchor::MiddleCenter);
            t->rectTransform()->SetPlacement({0, 0}, {1, 0}, {-2 * space::L, 120}, {0, 60 + space::M});
            return t;
        };
        engine::Text* title = label("Title");
        engine::Text* content = label("Content");
        // The title comes first, then the content. Keep this order, because the list carries no
        // names.
        popup.labels = {title, content};
        popup.images = {cover};
    };
    engine::PopupKit::Register("Loading", loading);
}

}  // namespace theme
