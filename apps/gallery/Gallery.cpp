/*
 * Builds a demonstration scene entirely in code: one canvas of controls, one of theme samples and
 * a third, sorted above them, with the tab bar that switches between the two. A controller
 * component holds weak references to the three canvases; it shows the chosen section by activating
 * its canvas and deactivating the other. When the screen changes between portrait and landscape it
 * destroys the canvases and builds them again, carrying over only the chosen section, so values
 * the user set in the controls start afresh. The builders rest on small helpers that place
 * children by distance from the parent's top-left corner, and the section sizes are fixed numbers
 * in the units of each canvas's reference resolution.
 */
#include "Gallery.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "engine/canvas/Button.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/CanvasScaler.h"
#include "engine/canvas/Dropdown.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "engine/canvas/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "ui/theme/PageKit.h"

using namespace engine;

namespace gallery {
namespace {

const Color kBackground = Color::FromBytes(36, 42, 56);
const Color kPanel = Color::FromBytes(52, 60, 78);
const Color kAccent = Color::FromBytes(237, 81, 65);
const Color kMuted = Color::FromBytes(87, 91, 103);
const Color kInk = Color::FromBytes(235, 238, 245);

// A white rounded square with a soft edge, 9-sliced by 12 px borders.
SpritePtr PanelSprite() {
    // 36 is three 12 px parts: two corners and a middle that can stretch.
    const int n = 36, radius = 12;
    auto tex = std::make_shared<Texture>(n, n, "panel");
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The nearest point of the inner square 12..23 acts as the corner's centre. Pixels
            // within that square have distance 0 and come out opaque.
            float cx = static_cast<float>(std::clamp(x, radius, n - 1 - radius));
            float cy = static_cast<float>(std::clamp(y, radius, n - 1 - radius));
            float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            // The half pixel centres the fade on the radius: a pixel at distance 12 gets alpha
            // 0.5, one at 11.5 or less is opaque and one at 12.5 or more is clear.
            float a = std::clamp(static_cast<float>(radius) - d + 0.5f, 0.0f, 1.0f);
            tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(a * 255)});
        }
    // The borders equal the corner radius, so slicing stretches the straight parts and leaves the
    // corners round. Change radius and borders together.
    return Sprite::Create(tex, {}, {0.5f, 0.5f}, 100, {12, 12, 12, 12});
}

SpritePtr CircleSprite() {
    const int n = 128;
    auto tex = std::make_shared<Texture>(n, n, "circle");
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // With 128 pixels a side the centre falls between pixels 63 and 64, hence 63.5.
            float dx = static_cast<float>(x) - 63.5f, dy = static_cast<float>(y) - 63.5f;
            float d = std::sqrt(dx * dx + dy * dy);
            // Multiplies an outer fade by an inner one, which leaves a ring: opaque from distance
            // 45 to 63, fading over one pixel on both sides, and empty within 44.
            float a = std::clamp(64.0f - d, 0.0f, 1.0f) * std::clamp(d - 44.0f, 0.0f, 1.0f);
            tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(a * 255)});
        }
    return Sprite::Create(tex);
}

TexturePtr GradientTexture() {
    // The channel formulas rely on this size to fit a byte: at x = 63 red is 252 and blue 66, and
    // at y = 63 green is 183. A wider texture would wrap the red.
    const int w = 64, h = 64;
    auto tex = std::make_shared<Texture>(w, h, "gradient");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            tex->SetPixel(x, y, {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(120 + y),
                                 static_cast<std::uint8_t>(255 - x * 3), 255});
    return tex;
}

// An object placed from the top-left corner of its parent.
RectTransform* Place(const std::string& name, GameObject* parent, float x, float y, float w, float h) {
    GameObject* go = GameObject::Create(name, parent);
    RectTransform* rt = EnsureRectTransform(go);
    // With both anchors on the same corner, sizeDelta is the plain size of the object and does not
    // follow the parent's size.
    rt->SetAnchors({0, 1}, {0, 1});
    rt->set_pivot({0, 1});
    rt->set_sizeDelta({w, h});
    // Callers count y downwards, while anchored positions grow upwards, so y is negated: 40 puts
    // the top edge 40 units below the parent's top.
    rt->set_anchoredPosition({x, -y});
    return rt;
}

Text* Label(GameObject* parent, const std::string& text, int size, TextAnchor anchor = TextAnchor::MiddleLeft,
            Color color = kInk) {
    GameObject* go = GameObject::Create("Text", parent);
    EnsureRectTransform(go)->Stretch(8, 0, 8, 0);
    auto* t = go->AddComponent<Text>();
    t->set_text(text);
    t->set_fontSize(size);
    t->set_alignment(anchor);
    t->set_color(color);
    // The text lies over the control it names; as a raycast target it would take pointer hits
    // meant for what is beneath.
    t->raycastTarget = false;
    return t;
}

// Sliced drawing needs a sprite with borders, such as the one from PanelSprite. That sprite is
// white, so the colour given here is the colour seen.
Image* Panel(GameObject* go, const SpritePtr& sprite, Color color) {
    auto* image = go->AddComponent<Image>();
    image->set_sprite(sprite);
    image->set_type(Image::Type::Sliced);
    image->set_color(color);
    return image;
}

Text* Caption(GameObject* parent, const std::string& text, float x, float y) {
    RectTransform* rt = Place("Caption " + text, parent, x, y, 300, 24);
    return Label(rt->gameObject(), text, 16, TextAnchor::MiddleLeft, Color::FromBytes(160, 168, 184));
}

// A check mark drawn as a custom mesh: a polyline with thickness.
class CheckMark : public Graphic {
protected:
    void OnPopulateMesh(VertexHelper& vh) override {
        vh.Clear();
        Rect r = GetPixelAdjustedRect();
        Color32 c = Color32::FromColor(color());
        // The points are fractions of the rectangle with y upwards: start at the left, drop to the
        // low point, then rise to the upper right. The mark therefore scales with its box.
        Vec2 pts[3] = {{r.xMin() + r.width * 0.18f, r.yMin() + r.height * 0.52f},
                       {r.xMin() + r.width * 0.42f, r.yMin() + r.height * 0.28f},
                       {r.xMin() + r.width * 0.82f, r.yMin() + r.height * 0.74f}};
        // This is half the stroke, since it is laid off on both sides of the line: a 32-unit box
        // gives 2.56 each way, about 5.1 in total.
        float t = r.width * 0.08f;
        for (int i = 0; i < 2; ++i) {
            Vec2 a = pts[i], b = pts[i + 1];
            Vec2 d = b - a;
            float len = d.Length();
            // The direction turned by a quarter and cut to length t. An empty rectangle makes the
            // points coincide; the zero vector then avoids a division by zero and the quad
            // collapses to nothing.
            Vec2 n = len > 0 ? Vec2(-d.y / len, d.x / len) * t : Vec2();
            // Both segments share one vertex list, so the indices of a quad count from the
            // vertices already there: 0 for the first segment, 4 for the second.
            int s = vh.currentVertCount();
            vh.AddVert(Vec3(a + n), c, {});
            vh.AddVert(Vec3(b + n), c, {});
            vh.AddVert(Vec3(b - n), c, {});
            vh.AddVert(Vec3(a - n), c, {});
            vh.AddTriangle(s, s + 1, s + 2);
            vh.AddTriangle(s + 2, s + 3, s);
        }
    }
};

// A star polygon, to show custom geometry and a mesh effect on it.
class Star : public Graphic {
protected:
    void OnPopulateMesh(VertexHelper& vh) override {
        vh.Clear();
        Rect r = GetPixelAdjustedRect();
        Color32 c = Color32::FromColor(color());
        Vec2 centre = r.center();
        float outer = std::min(r.width, r.height) / 2, inner = outer * 0.45f;
        // Vertex 0 is the hub of a triangle fan; the ten rim points follow as 1 to 10.
        vh.AddVert(Vec3(centre), c, {0.5f, 0.5f});
        for (int i = 0; i < 10; ++i) {
            // Starts at 90 degrees so that a tip points straight up, then steps 36 degrees. Even
            // steps take the outer radius and odd ones the inner, which makes five tips.
            float angle = std::numbers::pi_v<float> / 2 + static_cast<float>(i) * std::numbers::pi_v<float> / 5;
            float radius = i % 2 == 0 ? outer : inner;
            vh.AddVert(Vec3(centre.x + std::cos(angle) * radius, centre.y + std::sin(angle) * radius), c, {});
        }
        // The modulo closes the outline: the last triangle joins rim vertices 10 and 1.
        for (int i = 0; i < 10; ++i) vh.AddTriangle(0, 1 + i, 1 + (i + 1) % 10);
    }
};

// Adds a dark copy of the mesh behind it, offset down and right.
class DropShadow : public BaseMeshEffect {
public:
    // Works on the mesh as a flat list of triangles, three vertices each, and returns twice as
    // many: the star's 10 triangles come in as 30 vertices and leave as 60. The shadow copies go
    // in first because later triangles of a mesh draw over earlier ones; the other order would
    // darken the shape itself. The originals are appended unchanged.
    void ModifyMesh(VertexHelper& vh) override {
        std::vector<UIVertex> stream;
        vh.GetUIVertexStream(stream);
        std::vector<UIVertex> out;
        out.reserve(stream.size() * 2);
        for (UIVertex v : stream) {
            v.position = v.position + Vec3(4, -4, 0);
            v.color = Color32(0, 0, 0, 110);
            out.push_back(v);
        }
        out.insert(out.end(), stream.begin(), stream.end());
        // The old mesh may be cleared here because its vertices were already copied out; without
        // the clear the original would be in the mesh twice.
        vh.Clear();
        vh.AddUIVertexTriangleStream(out);
    }
};

// The size is fixed at 180 x 56, so two buttons at x 20 and 210 fit a column 400 wide. The Button
// is returned so that the caller can change its state.
Button* MakeButton(GameObject* parent, const std::string& name, const std::string& label, float x, float y,
                   const SpritePtr& panel, Color color) {
    RectTransform* rt = Place(name, parent, x, y, 180, 56);
    Panel(rt->gameObject(), panel, color);
    auto* b = rt->gameObject()->AddComponent<Button>();
    Label(rt->gameObject(), label, 22, TextAnchor::MiddleCenter);
    return b;
}

Toggle* MakeToggle(GameObject* parent, const std::string& name, const std::string& label, float x, float y,
                   const SpritePtr& panel, ToggleGroup* group) {
    RectTransform* rt = Place(name, parent, x, y, 190, 40);
    auto* toggle = rt->gameObject()->AddComponent<Toggle>();
    // A 32-unit box set 4 down is centred in the 40-unit row; the label starts at 40, which leaves
    // 8 between them.
    RectTransform* box = Place("Background", rt->gameObject(), 0, 4, 32, 32);
    Image* bg = Panel(box->gameObject(), panel, kMuted);
    toggle->targetGraphic = bg;
    RectTransform* markRect = Place("Checkmark", box->gameObject(), 0, 0, 32, 32);
    auto* mark = markRect->gameObject()->AddComponent<CheckMark>();
    mark->set_color(kInk);
    mark->raycastTarget = false;
    // The toggle shows and hides this graphic with its state, while the box behind it, as
    // targetGraphic, takes the press and hover tints.
    toggle->graphic = mark;
    RectTransform* text = Place("Label", rt->gameObject(), 40, 0, 150, 40);
    Label(text->gameObject(), label, 20);
    toggle->set_group(group);
    return toggle;
}

// The controls section, laid out on its own canvas: three columns side by
// side in landscape; in portrait two columns over one wide panel. Room is
// left at the bottom for the section tab bar.
GameObject* BuildControls(bool portrait) {
    // One sprite serves all the panels on this canvas; each image tints it with its own colour.
    SpritePtr panel = PanelSprite();

    GameObject* root = GameObject::Create("Gallery");
    root->AddComponent<Canvas>();
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    // The layout is 1280 x 704 (landscape) or 868 x 1336 (portrait) units;
    // each reference leaves the tab bar's height free below it.
    scaler->set_referenceResolution(portrait ? Vec2(900, 1600) : Vec2(1280, 840));
    // 0 scales by width and 1 by height, so the side that the layout fills is the one that must
    // fit. A 1920 x 1080 window scales by 1080 / 840, about 1.29, and is then about 1493 units
    // wide, leaving roughly 107 on each side of the 1280-unit content.
    scaler->set_matchWidthOrHeight(portrait ? 0.0f : 1.0f);
    root->AddComponent<GraphicRaycaster>();

    GameObject* bg = GameObject::Create("Background", root);
    EnsureRectTransform(bg)->Stretch();
    bg->AddComponent<Image>()->set_color(kBackground);

    // Centred across, from the top: wider screens get even margins.
    RectTransform* area = EnsureRectTransform(GameObject::Create("Content", root));
    area->SetAnchors({0.5f, 1}, {0.5f, 1});
    area->set_pivot({0.5f, 1});
    area->set_sizeDelta(portrait ? Vec2(900, 1600) : Vec2(1280, 840));
    area->set_anchoredPosition({0, 0});
    GameObject* content = area->gameObject();

    RectTransform* title = Place("Title", content, 32, 8, 900, 52);
    Label(title->gameObject(), "<b>Canvas gallery</b>  <size=20><color=#a0a8b8>every control, one canvas</color></size>", 34);

    // Column 1: buttons, toggles, slider, scrollbar.
    GameObject* col1 = Place("Controls", content, 32, 72, 400, 620)->gameObject();
    Panel(col1, panel, kPanel);
    Caption(col1, "Buttons", 20, 12);
    MakeButton(col1, "Primary", "Start", 20, 40, panel, kAccent);
    Button* disabled = MakeButton(col1, "Disabled", "Disabled", 210, 40, panel, kAccent);
    disabled->set_interactable(false);

    Caption(col1, "Toggles (one group)", 20, 112);
    // The group draws nothing; this one-unit object exists only to carry the component that both
    // toggles join.
    auto* group = Place("Group", col1, 0, 0, 1, 1)->gameObject()->AddComponent<ToggleGroup>();
    Toggle* full = MakeToggle(col1, "FullBody", "Full body", 20, 140, panel, group);
    MakeToggle(col1, "UpperBody", "Upper body", 210, 140, panel, group);
    // Sets the starting choice without raising a change event.
    full->SetIsOnWithoutNotify(true);

    Caption(col1, "Slider", 20, 200);
    RectTransform* sliderRect = Place("Slider", col1, 20, 232, 360, 28);
    Image* track = Panel(sliderRect->gameObject(), panel, kMuted);
    (void)track;
    auto* slider = sliderRect->gameObject()->AddComponent<Slider>();
    RectTransform* fillArea = Place("Fill Area", sliderRect->gameObject(), 0, 0, 360, 28);
    // Place pins an object to the corner; Stretch then ties it to the whole parent, so the
    // position and size passed to Place no longer matter. The fill and the sliding areas below are
    // made the same way.
    fillArea->Stretch();
    RectTransform* fill = Place("Fill", fillArea->gameObject(), 0, 0, 0, 0);
    fill->Stretch();
    Panel(fill->gameObject(), panel, kAccent);
    RectTransform* handleArea = Place("Handle Slide Area", sliderRect->gameObject(), 0, 0, 0, 0);
    // The inset of 14 at both ends holds back the 36-unit knob, whose centre runs along this area,
    // so it overhangs the track by about 4 at the extremes.
    handleArea->Stretch(14, 0, 14, 0);
    RectTransform* handle = Place("Handle", handleArea->gameObject(), 0, 0, 0, 0);
    handle->set_sizeDelta({36, 36});
    handle->set_pivot({0.5f, 0.5f});
    auto* knob = handle->gameObject()->AddComponent<Image>();
    knob->set_sprite(panel);
    knob->set_type(Image::Type::Sliced);
    knob->set_color(kInk);
    // The slider moves these two rectangles as its value changes; they must be the children made
    // above, not their areas.
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->targetGraphic = knob;
    slider->set_value(0.62f);

    Caption(col1, "Scrollbar and filled images", 20, 280);
    RectTransform* barRect = Place("Scrollbar", col1, 20, 312, 360, 20);
    Panel(barRect->gameObject(), panel, kMuted);
    auto* bar = barRect->gameObject()->AddComponent<Scrollbar>();
    RectTransform* slide = Place("Sliding Area", barRect->gameObject(), 0, 0, 0, 0);
    slide->Stretch();
    RectTransform* barHandle = Place("Handle", slide->gameObject(), 0, 0, 0, 0);
    Panel(barHandle->gameObject(), panel, kInk);
    bar->handleRect = barHandle;
    bar->set_size(0.3f);
    bar->set_value(0.4f);

    SpritePtr circle = CircleSprite();
    const Image::FillMethod methods[3] = {Image::FillMethod::Radial360, Image::FillMethod::Radial180,
                                          Image::FillMethod::Radial90};
    // The rings stand at x 20, 145 and 270 and are 110 wide, so the last ends at 380 in the
    // 400-unit column. Each has a full muted ring behind the partly filled one, which makes the
    // unfilled share visible.
    for (int i = 0; i < 3; ++i) {
        RectTransform* r = Place("Ring" + std::to_string(i), col1, 20 + 125.0f * static_cast<float>(i), 350, 110, 110);
        auto* back = r->gameObject()->AddComponent<Image>();
        back->set_sprite(circle);
        back->set_color(kMuted);
        RectTransform* fr = Place("Fill", r->gameObject(), 0, 0, 110, 110);
        auto* ring = fr->gameObject()->AddComponent<Image>();
        ring->set_sprite(circle);
        ring->set_color(kAccent);
        ring->set_type(Image::Type::Filled);
        ring->set_fillMethod(methods[i]);
        // The origin is a plain integer whose meaning depends on the fill method, so the
        // 360-degree enum is used for the first ring only.
        ring->set_fillOrigin(i == 0 ? static_cast<int>(Image::Origin360::Top) : 0);
        ring->set_fillAmount(0.7f);
        Label(r->gameObject(), i == 0 ? "70%" : (i == 1 ? "180" : "90"), 22, TextAnchor::MiddleCenter);
    }

    Caption(col1, "Custom mesh with a mesh effect", 20, 478);
    RectTransform* starRect = Place("Star", col1, 20, 506, 96, 96);
    auto* star = starRect->gameObject()->AddComponent<Star>();
    star->set_color(Color::FromBytes(255, 196, 64));
    // A mesh effect acts on the graphic of its own object, so it has to sit beside the Star.
    starRect->gameObject()->AddComponent<DropShadow>();
    RectTransform* tilted = Place("Tilted", col1, 160, 516, 200, 70);
    // Place put the pivot at the top-left corner, so the turn swings around that point and the far
    // end of the 200-unit top edge rises by about 28. The label is a child and turns along.
    tilted->localEulerAngles = Vec3(0, 0, 8);
    auto* raw = tilted->gameObject()->AddComponent<RawImage>();
    raw->set_texture(GradientTexture());
    Label(tilted->gameObject(), "RawImage, rotated", 18, TextAnchor::MiddleCenter);

    // Column 2: text, input field, dropdown.
    GameObject* col2 = Place("Texts", content, portrait ? 468 : 452, 72, 400, 620)->gameObject();
    Panel(col2, panel, kPanel);
    Caption(col2, "Text in every shipped script", 20, 12);
    RectTransform* langs = Place("Languages", col2, 20, 40, 360, 150);
    Text* languages = Label(langs->gameObject(), "Hello, fitness!\n你好，健身！\nこんにちは、フィットネス\nสวัสดี ฟิตเนส", 22,
                            TextAnchor::UpperLeft);
    languages->set_lineSpacing(1.05f);
    Caption(col2, "Rich text and wrapping", 20, 196);
    RectTransform* rich = Place("Rich", col2, 20, 224, 360, 110);
    Label(rich->gameObject(),
          "<color=#ff9e80>Coloured words</color> then <b>bold</b>, <i>italic</i> and <size=28>big</size> words "
          "that wrap onto the next lines of the box and are cut when the box is full, as the ellipsis helpers "
          "measure it.",
          18, TextAnchor::UpperLeft);

    Caption(col2, "Input field", 20, 340);
    RectTransform* fieldRect = Place("Nickname", col2, 20, 368, 360, 48);
    Panel(fieldRect->gameObject(), panel, kInk);
    auto* field = fieldRect->gameObject()->AddComponent<InputField>();
    // Placeholder and entry fill the same rectangle, so their colours tell a hint from typed text.
    // The placeholder is renamed because Label calls each of its objects "Text".
    Text* placeholder = Label(fieldRect->gameObject(), "Nickname", 20, TextAnchor::MiddleLeft, kMuted);
    placeholder->gameObject()->set_name("Placeholder");
    Text* entry = Label(fieldRect->gameObject(), "", 20, TextAnchor::MiddleLeft, Color::FromBytes(30, 30, 30));
    field->textComponent = entry;
    field->placeholder = placeholder;
    field->set_characterLimit(12);
    field->set_text("Morvexa");

    Caption(col2, "Dropdown", 20, 430);
    RectTransform* ddRect = Place("Resolution", col2, 20, 458, 200, 44);
    Panel(ddRect->gameObject(), panel, kMuted);
    auto* dropdown = ddRect->gameObject()->AddComponent<Dropdown>();
    dropdown->captionText = Label(ddRect->gameObject(), "", 20);
    dropdown->AddOptions(std::vector<std::string>{"1080p", "720p", "480p"});
    // The index counts from 0, so this picks "720p"; the options have to be in place before one is
    // chosen.
    dropdown->set_value(1);
    RectTransform* arrow = Place("Arrow", ddRect->gameObject(), 168, 14, 16, 16);
    // A plain square turned by 45 degrees shows as a diamond. It turns about its top-left corner,
    // so it reaches from x 168 to about 191, still within the 200-unit box.
    arrow->localEulerAngles = Vec3(0, 0, 45);
    arrow->gameObject()->AddComponent<Image>()->set_color(kInk);

    Caption(col2, "Canvas group at half alpha", 20, 520);
    RectTransform* faded = Place("Faded", col2, 20, 548, 360, 52);
    // The group's alpha applies to the panel and to the label under it together, so neither colour
    // has to be changed.
    faded->gameObject()->AddComponent<CanvasGroup>()->set_alpha(0.5f);
    Panel(faded->gameObject(), panel, kAccent);
    Label(faded->gameObject(), "Faded panel and label", 20, TextAnchor::MiddleCenter);

    // Column 3: scroll view with a vertical layout, grid.
    GameObject* col3 = Place("Lists", content, portrait ? 32 : 872, portrait ? 716 : 72, portrait ? 836 : 376, 620)
                          ->gameObject();
    Panel(col3, panel, kPanel);
    Caption(col3, "Scroll view (mask, layout, inertia)", 20, 12);
    RectTransform* viewRect = Place("Scroll View", col3, 20, 40, portrait ? 380 : 336, portrait ? 560 : 300);
    Image* viewBg = viewRect->gameObject()->AddComponent<Image>();
    viewBg->set_color(Color::FromBytes(44, 50, 66));
    // Clips the rows to the view rectangle; without it the list would draw over the rest of the
    // panel.
    viewRect->gameObject()->AddComponent<RectMask2D>();
    auto* scroll = viewRect->gameObject()->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    RectTransform* listContent = Place("Content", viewRect->gameObject(), 0, 0, 336, 0);
    // Anchored along the parent's top edge, so with a sizeDelta of 0 the content is exactly as
    // wide as the view. This replaces the 336 given above, and the height is left to the size
    // fitter.
    listContent->SetAnchors({0, 1}, {1, 1});
    listContent->set_sizeDelta({0, 0});
    auto* column = listContent->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->set_padding({8, 8, 8, 8});
    column->set_spacing(6);
    column->set_childForceExpandHeight(false);
    auto* fit = listContent->gameObject()->AddComponent<ContentSizeFitter>();
    // Grows the content to what its rows ask for: 12 rows of 44, 11 gaps of 6 and 16 of padding
    // make 610. That exceeds the view height in both layouts, 300 and 560, so there is always
    // something to scroll.
    fit->set_verticalFit(ContentSizeFitter::FitMode::PreferredSize);
    scroll->set_content(listContent);
    for (int i = 0; i < 12; ++i) {
        GameObject* row = GameObject::Create("Row" + std::to_string(i), listContent->gameObject());
        EnsureRectTransform(row);
        Panel(row, panel, i % 2 ? Color::FromBytes(70, 80, 104) : Color::FromBytes(62, 71, 94));
        auto* le = row->AddComponent<LayoutElement>();
        le->set_preferredHeight(44);
        row->AddComponent<Button>();
        Label(row, "Course " + std::to_string(i + 1) + "  ·  " + std::to_string(10 + i * 5) + " min", 18);
    }
    // 1 is the top of the list. It is set after the rows exist, because the position is a share of
    // the content's overflow.
    scroll->set_verticalNormalizedPosition(1);

    Caption(col3, "Grid layout", portrait ? 436 : 20, portrait ? 12 : 352);
    RectTransform* gridRect = portrait ? Place("Grid", col3, 436, 40, 380, 560) : Place("Grid", col3, 20, 380, 336, 220);
    auto* grid = gridRect->gameObject()->AddComponent<GridLayoutGroup>();
    // Four cells and three gaps take 4 x 72 + 3 x 16 = 336, exactly the landscape width. The 380
    // of portrait still holds four, as a fifth would need 424.
    grid->set_cellSize({72, 66});
    grid->set_spacing({16, 12});
    grid->set_childAlignment(TextAnchor::UpperCenter);
    for (int i = 0; i < 12; ++i) {
        GameObject* cell = GameObject::Create("Cell" + std::to_string(i), gridRect->gameObject());
        EnsureRectTransform(cell);
        float hue = static_cast<float>(i) / 12.0f;
        // Three cosine waves about a third of a turn apart run through the hues while staying
        // within 0..1. Cell 0 is red at about (1, 0.26, 0.26) and cell 6 its opposite at about (0,
        // 0.74, 0.74).
        Color c(0.5f + 0.5f * std::cos(6.2832f * hue), 0.5f + 0.5f * std::cos(6.2832f * (hue - 0.33f)),
                0.5f + 0.5f * std::cos(6.2832f * (hue - 0.67f)), 1);
        Panel(cell, panel, c);
    }
    return root;
}

// ---- The theme section: the app's looks and the page kit, in app units ----

Vec2 AppReference(bool portrait) { return portrait ? Vec2(1080, 1920) : Vec2(1920, 1080); }

// Makes a root canvas whose units match the fixed sizes used by the theme section. The match of
// 0.5 weighs width and height equally when the screen's shape differs from the reference. A higher
// sortingOrder draws on top, which keeps the tab bar above the sections.
GameObject* AppCanvas(const std::string& name, bool portrait, int sortingOrder) {
    GameObject* root = GameObject::Create(name);
    root->AddComponent<Canvas>()->set_sortingOrder(sortingOrder);
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->set_referenceResolution(AppReference(portrait));
    scaler->set_matchWidthOrHeight(0.5f);
    root->AddComponent<GraphicRaycaster>();
    return root;
}

// Relative luminance (sRGB), for picking a label colour a swatch can carry.
float Luminance(Color c) {
    // Undoes the sRGB curve so that the channels can be added as light. The result runs from 0 for
    // black to 1 for white and ignores alpha, so a translucent colour has to be blended first.
    auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

// `c` as it shows over the page background.
Color OverBackground(Color c) {
    // Blends by alpha and returns an opaque colour: alpha 0 gives the background itself and alpha
    // 0.5 the midpoint of the two.
    Color b = theme::color::Background;
    return Color(c.r * c.a + b.r * (1 - c.a), c.g * c.a + b.g * (1 - c.a), c.b * c.a + b.b * (1 - c.a), 1);
}

// The lighter colour goes on top of the division, so the argument order does not matter. Equal
// colours give 1, black and white give 21, and the 0.05 also prevents a division by zero for
// black.
float Contrast(Color a, Color b) {
    float la = Luminance(a) + 0.05f, lb = Luminance(b) + 0.05f;
    return la > lb ? la / lb : lb / la;
}

// The caption takes the top 40 units of a block. The block functions start their content at 48, so
// a taller caption means changing that number in all of them.
Text* SectionCaption(GameObject* parent, const std::string& text) {
    RectTransform* rt = Place("Caption", parent, 0, 0, 600, 40);
    return theme::AddLabel(*rt->gameObject(), "Text", text, theme::TextRole::Caption, theme::color::TextSecondary);
}

// Swatches `w` wide in rows of `perRow`; returns the block's height.
float ColoursBlock(GameObject* parent, float w, int perRow) {
    using namespace theme::color;
    struct Swatch {
        const char* name;
        Color colour;
    };
    const Swatch swatches[] = {{"Background", Background}, {"Surface", Surface},         {"SurfaceHigh", SurfaceHigh},
                               {"Divider", Divider},       {"Primary", Primary},         {"OnPrimary", OnPrimary},
                               {"TextPrimary", TextPrimary}, {"TextSecondary", TextSecondary},
                               {"TextDisabled", TextDisabled}, {"Success", Success},     {"Warning", Warning},
                               {"Error", Error},           {"Overlay", Overlay},         {"Toast", ToastBackground}};
    SectionCaption(parent, "Colours");
    const float gap = 16, h = 88;
    // Shares out what is left after the gaps: five swatches have four gaps, so 64 units come off
    // the width first.
    const float sw = (w - gap * static_cast<float>(perRow - 1)) / static_cast<float>(perRow);
    int i = 0;
    for (const Swatch& s : swatches) {
        float x = static_cast<float>(i % perRow) * (sw + gap), y = 48 + static_cast<float>(i / perRow) * (h + 14);
        RectTransform* r = Place(std::string("Swatch ") + s.name, parent, x, y, sw, h);
        theme::MakeRounded(*r->gameObject(), s.colour, theme::radius::Small);
        // A frame, so swatches as dark as the page still show their edge.
        theme::AddOutline(*r->gameObject(), "Frame", TextDisabled, theme::radius::Small, 2);
        Color shown = OverBackground(s.colour);
        // Compares both possible inks against the blended colour, since the raw one of a
        // translucent swatch is not what the eye sees. A tie goes to TextPrimary.
        Color ink = Contrast(shown, TextPrimary) >= Contrast(shown, Background) ? TextPrimary : Background;
        Text* label = theme::AddLabel(*r->gameObject(), "Name", s.name, theme::TextRole::Small, ink,
                                      TextAnchor::MiddleCenter);
        label->set_fontStyle(FontStyle::Bold);
        label->set_fontSize(22);
        // Lets a long name run past a narrow swatch instead of breaking into two lines.
        label->set_horizontalOverflow(HorizontalWrapMode::Overflow);
        ++i;
    }
    // Rounds up, so a partly filled row counts in full: 14 swatches make 3 rows of five and 5 rows
    // of three. The heights are then 354 and 558, just within the 360 and 560 that BuildTheme sets
    // aside.
    int rows = (i + perRow - 1) / perRow;
    return 48 + static_cast<float>(rows) * (h + 14);
}

void TextBlock(GameObject* parent, float w) {
    SectionCaption(parent, "Text roles");
    struct Role {
        const char* name;
        theme::TextRole role;
        float height;
    };
    // The number in a name is only text and is not read from the theme, so it needs changing by
    // hand if a role's size does. The heights add up to 330; with the 48 for the caption the block
    // needs 378 of its 380.
    const Role roles[] = {{"Display 72", theme::TextRole::Display, 90}, {"Title 48", theme::TextRole::Title, 62},
                          {"Heading 40", theme::TextRole::Heading, 54}, {"Body 34", theme::TextRole::Body, 48},
                          {"Caption 28", theme::TextRole::Caption, 40}, {"Small 24", theme::TextRole::Small, 36}};
    float y = 48;
    for (const Role& r : roles) {
        RectTransform* rt = Place(r.name, parent, 0, y, w, r.height);
        theme::AddLabel(*rt->gameObject(), "Text", r.name, r.role,
                        r.role == theme::TextRole::Caption || r.role == theme::TextRole::Small
                            ? theme::color::TextSecondary
                            : theme::color::TextPrimary);
        y += r.height;
    }
}

void IconsBlock(GameObject* parent, float w) {
    SectionCaption(parent, "Icons by name");
    const char* icons[] = {"arrow_back", "home",     "play_arrow", "videocam", "person",   "settings",
                           "search",     "favorite", "timer",          "bluetooth",      "share",    "emoji_events"};
    const int perRow = 4;
    const float cw = w / perRow, ch = 100;
    // The 12 must match the number of names above. Three rows of 100 below the caption end at 348,
    // and the landscape block is 350 high.
    for (int i = 0; i < 12; ++i) {
        // i / perRow is a whole-number division made before the cast; it gives the row, as the
        // remainder gives the column.
        float x = static_cast<float>(i % perRow) * cw, y = 48 + static_cast<float>(i / perRow) * ch;
        RectTransform* cell = Place(icons[i], parent, x, y, cw, ch);
        theme::AddIcon(*cell->gameObject(), "Icon", icons[i], theme::size::Icon, theme::color::TextPrimary, {0, 18});
        Text* name = theme::AddLabel(*cell->gameObject(), "Name", icons[i], theme::TextRole::Small,
                                     theme::color::TextSecondary, TextAnchor::LowerCenter);
        name->set_fontSize(20);
        name->set_horizontalOverflow(HorizontalWrapMode::Overflow);
    }
}

void ButtonsBlock(GameObject* parent, float w) {
    SectionCaption(parent, "Buttons");
    float bw = (w - 24) / 2;
    // The theme functions fill a parent object, so a slot of the button's size carries the
    // position.
    RectTransform* primary = Place("PrimarySlot", parent, 0, 48, bw, theme::size::ButtonHeight);
    Button* toast = theme::AddPrimaryButton(*primary->gameObject(), "Toast", "Show toast", {}, {bw, theme::size::ButtonHeight});
    RectTransform* secondary = Place("SecondarySlot", parent, bw + 24, 48, bw, theme::size::ButtonHeight);
    Button* loading = theme::AddSecondaryButton(*secondary->gameObject(), "Loading", "Show loading", {},
                                                {bw, theme::size::ButtonHeight});
    // The listeners capture nothing, so they hold no pointer that could go stale when the canvases
    // are rebuilt.
    toast->onClick.AddListener([] { ShowDemoPopup(Popup::Toast); });
    loading->onClick.AddListener([] { ShowDemoPopup(Popup::Loading); });
}

void RowsBlock(GameObject* parent, float w) {
    SectionCaption(parent, "Input and list rows");
    // Holds one input row and two list rows. The last argument of each call below is the row's
    // offset from the top, the sum of the heights before it, so a new row means changing both the
    // height and the offsets.
    RectTransform* rows = Place("Rows", parent, 0, 48, w, theme::size::InputRow + 2 * theme::size::ListRow);
    theme::InputRow phone = theme::AddInputRow(*rows->gameObject(), "Phone", "Phone number", "phone", 0, 0);
    phone.field->set_characterLimit(11);
    phone.field->set_contentType(InputField::ContentType::IntegerNumber);
    theme::AddListRow(*rows->gameObject(), "Language", "Language", "English", "language", true, theme::size::InputRow);
    theme::AddListRow(*rows->gameObject(), "Belt", "Heart rate", "Not paired", "bluetooth", true,
                      theme::size::InputRow + theme::size::ListRow);
}

TexturePtr CoursePicture(int seed) {
    const int w = 96, h = 54;
    auto tex = std::make_shared<Texture>(w, h, "course picture");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Runs diagonally from 0 to just under 1. At either end both colour sets stay between
            // 60 and 237, so the casts to bytes below cannot overflow. Seed 0 selects one set and
            // any other seed the second.
            float t = static_cast<float>(x + y) / static_cast<float>(w + h);
            std::uint8_t r = static_cast<std::uint8_t>(seed ? 60 + 150 * t : 237 - 120 * t);
            std::uint8_t g = static_cast<std::uint8_t>(seed ? 120 + 80 * t : 81 + 60 * t);
            std::uint8_t b = static_cast<std::uint8_t>(seed ? 220 - 60 * t : 65 + 120 * t);
            tex->SetPixel(x, y, {r, g, b, 255});
        }
    return tex;
}

void CardsBlock(GameObject* parent, float w, float h, bool sideBySide) {
    SectionCaption(parent, "Cards with a picture");
    const char* titles[] = {"Stretching", "Intervals"};
    const char* subtitles[] = {"12 min · Easy", "25 min · Hard"};
    // 48 is the caption and 24 the gap between the cards. Side by side they share the width and
    // take the full remaining height; stacked, a block 460 high gives each (460 - 48 - 24) / 2 =
    // 194.
    float cw = sideBySide ? (w - 24) / 2 : w, ch = sideBySide ? h - 48 : (h - 48 - 24) / 2;
    for (int i = 0; i < 2; ++i) {
        float x = sideBySide ? static_cast<float>(i) * (cw + 24) : 0;
        float y = 48 + (sideBySide ? 0 : static_cast<float>(i) * (ch + 24));
        RectTransform* slot = Place(std::string("CardSlot") + std::to_string(i), parent, x, y, cw, ch);
        theme::Card card = theme::AddCard(*slot->gameObject(), i == 0 ? "Stretch" : "Intervals", titles[i],
                                          subtitles[i], {}, {cw, ch});
        card.picture->set_sprite(Sprite::Create(CoursePicture(i)));
        // White leaves the texture's own colours as they are, since an image's colour multiplies
        // them.
        card.picture->set_color(Color::White());
    }
}

// The rectangle only marks out the area. The block functions do not read it and get their sizes as
// arguments, so callers pass the same numbers twice and must keep them equal.
GameObject* Block(GameObject* parent, const std::string& name, float x, float y, float w, float h) {
    return Place(name, parent, x, y, w, h)->gameObject();
}

GameObject* BuildTheme(bool portrait) {
    GameObject* root = AppCanvas("Theme", portrait, 0);
    GameObject* page = GameObject::Create("Page", root);
    theme::SetUpPage(*page);
    theme::TitleBar bar = theme::AddTitleBar(*page, "Theme and page kit");
    theme::AddTitleBarAction(bar, "More", "more_vert");
    // The content starts one medium space below the title bar, in both orientations.
    const float m = theme::space::PageMargin, top = theme::size::TitleBar + theme::space::M;
    if (portrait) {
        const float w = 1080 - 2 * m, half = (w - 24) / 2;
        // The colour block reports its real height and the blocks under it follow from that, so
        // more swatches push them down. The other heights here are fixed numbers.
        float h = ColoursBlock(Block(page, "Colours", m, top, w, 360), w, 5);
        float y = top + h + 16;
        TextBlock(Block(page, "Text", m, y, half, 380), half);
        IconsBlock(Block(page, "Icons", m + half + 24, y, half, 380), half);
        y += 380 + 16;
        ButtonsBlock(Block(page, "Buttons", m, y, w, 160), w);
        y += 160 + 24;
        const float rowsW = 560;
        RowsBlock(Block(page, "Rows", m, y, rowsW, 464), rowsW);
        // The cards take whatever height remains down to 24 above the tab bar. Anything added
        // higher up makes them shorter.
        CardsBlock(Block(page, "Cards", m + rowsW + 24, y, w - rowsW - 24, 1920 - theme::size::TabBar - 24 - y),
                   w - rowsW - 24, 1920 - theme::size::TabBar - 24 - y, false);
    } else {
        // Three equal columns, after taking off both page margins and the two gaps between them.
        const float gap = 40, w = (1920 - 2 * m - 2 * gap) / 3;
        const float bottom = 1080 - theme::size::TabBar - theme::space::M;
        float h = ColoursBlock(Block(page, "Colours", m, top, w, 560), w, 3);
        ButtonsBlock(Block(page, "Buttons", m, top + h + 16, w, 160), w);
        float x2 = m + w + gap, x3 = x2 + w + gap;
        TextBlock(Block(page, "Text", x2, top, w, 380), w);
        IconsBlock(Block(page, "Icons", x2, top + 370, w, 350), w);
        RowsBlock(Block(page, "Rows", x3, top, w, 464), w);
        CardsBlock(Block(page, "Cards", x3, top + 480, w, bottom - top - 480), w, bottom - top - 480, true);
    }
    return root;
}

// Builds the sections, switches between them by the tab bar and builds
// them again when the screen turns (a window resized past square).
class GalleryController : public Component {
public:
    // Outlives a rebuild: Build reads it to mark the right tab and to show the right canvas. It
    // has to be set before the first Build if another section should open first.
    Section section = Section::Controls;

    // Replaces all three canvases for the present orientation. It can be called at any time: the
    // first call finds an empty list, and a canvas already destroyed elsewhere is skipped because
    // its weak reference yields null.
    void Build() {
        for (auto& w : canvases_)
            if (GameObject* go = w.Get()) GameObject::Destroy(go);
        canvases_.clear();
        // Records the orientation being built. Update compares against it, so without this line it
        // would rebuild on every frame after a turn.
        portrait_ = !Screen::isLandscape();
        GameObject* controls = BuildControls(portrait_);
        GameObject* themed = BuildTheme(portrait_);
        GameObject* tabsCanvas = AppCanvas("Sections", portrait_, 1);
        theme::TabBar bar = theme::AddTabBar(*tabsCanvas);
        theme::TabItem controlsTab = theme::AddTabItem(bar, "Controls", "Controls", "widgets");
        theme::TabItem themeTab = theme::AddTabItem(bar, "Theme", "Theme", "palette");
        (section == Section::Theme ? themeTab : controlsTab).toggle->SetIsOnWithoutNotify(true);
        (section == Section::Theme ? controlsTab : themeTab).toggle->SetIsOnWithoutNotify(false);
        // The listeners belong to the tab canvas, which is not a child of the controller and may
        // outlast it, so they hold a weak reference and check it. They act only on a tab turning
        // on; the other tab turning off is part of the same change and needs no answer.
        Weak<GalleryController> self(this);
        controlsTab.toggle->onValueChanged.AddListener([self](bool on) {
            if (auto* me = self.Get(); me && on) me->Show(Section::Controls);
        });
        themeTab.toggle->onValueChanged.AddListener([self](bool on) {
            if (auto* me = self.Get(); me && on) me->Show(Section::Theme);
        });
        // The order matters: Show takes index 0 as the controls and index 1 as the theme. The tab
        // canvas is listed only so that the next Build destroys it.
        canvases_ = {Weak<GameObject>(controls), Weak<GameObject>(themed), Weak<GameObject>(tabsCanvas)};
        // Both section canvases are created active; this hides the one not chosen.
        Show(section);
    }

    // Changes visibility only and builds nothing, so a hidden section keeps its state. Before the
    // first Build the list is empty, and the call just records the section for Build to use.
    void Show(Section s) {
        section = s;
        if (GameObject* c = canvases_.size() > 0 ? canvases_[0].Get() : nullptr) c->SetActive(s == Section::Controls);
        if (GameObject* t = canvases_.size() > 1 ? canvases_[1].Get() : nullptr) t->SetActive(s == Section::Theme);
    }

    void Update() override {
        // The two flags are opposites while the layout fits the screen, so equality means it has
        // turned: portrait_ true with a landscape screen, or both false.
        if (portrait_ == Screen::isLandscape()) Build();
    }

private:
    bool portrait_ = false;
    // Weak, because the canvases are root objects of the scene and can be destroyed without the
    // controller knowing.
    std::vector<Weak<GameObject>> canvases_;
};

}  // namespace

// Returns the controller's object, which is what ShowSection expects. The canvases are roots of
// their own, not its children. They exist when this returns, since Build is called directly
// instead of waiting for a frame.
GameObject* BuildGallery(Section section) {
    // Reuses an event system that is already present and creates one only when there is none; the
    // controls need it for input.
    if (!EventSystem::current()) GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    // Comes before the canvases, whose buttons open pop-ups by name.
    theme::RegisterPopupLooks();
    GameObject* root = GameObject::Create("GalleryController");
    auto* controller = root->AddComponent<GalleryController>();
    controller->section = section;
    controller->Build();
    return root;
}

// Creates a new pop-up on each call. If the kit returns null for the name, nothing is shown.
void ShowDemoPopup(Popup popup) {
    if (popup == Popup::Toast) {
        if (UIPopup* p = PopupKit::Create("Toast")) {
            p->SetText(0, "Saved: a toast in the theme's looks");
            p->Show();
        }
    } else if (UIPopup* p = PopupKit::Create("Loading")) {
        // As the app's generic loading pop-up: the title only, a clear cover.
        p->SetText(0, "Loading...");
        p->SetLabelVisible(1, false);
        p->SetImageColor(0, Color(0, 0, 0, 0.3f));
        // No real work is running that could close the loading pop-up, so it hides itself after
        // three seconds.
        p->autoHideSeconds = 3;
        p->Show();
    }
}

// A null gallery, or an object without the controller, is ignored.
void ShowSection(GameObject* gallery, Section section) {
    if (auto* controller = gallery ? gallery->GetComponent<GalleryController>() : nullptr) controller->Show(section);
}

}  // namespace gallery
