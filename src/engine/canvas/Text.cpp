/*
 * Holds the settings of a label and turns them into mesh quads through a cached TextGenerator.
 * Setters that change something call Changed, which drops the cached layout and marks vertices and
 * layout dirty; cachedTextGenerator lays out again on the next request. The rectangle, the canvas
 * scale and the font atlas can change without a setter here, so they are compared on each request.
 * Preferred sizes are measured with a separate generator and leave the cache alone.
 */
#include "engine/canvas/Text.h"

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Font.h"
#include "engine/canvas/RectTransform.h"

namespace engine {

Text::Text() : font_(Font::Default()) {}

void Text::Changed() {
    generatorValid_ = false;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::set_text(std::string text) {
    if (text_ == text) return;
    text_ = std::move(text);
    Changed();
}

void Text::set_font(FontPtr font) {
    // Null selects the default font before the comparison, so passing null twice causes no second
    // layout.
    if (!font) font = Font::Default();
    if (font_ == font) return;
    font_ = std::move(font);
    Changed();
}

void Text::set_fontSize(int size) {
    // A size of 0 is stored as such, but the generator lays it out as 1.
    if (size < 0) size = 0;
    if (fontSize_ == size) return;
    fontSize_ = size;
    Changed();
}

void Text::set_fontStyle(FontStyle style) {
    if (fontStyle_ == style) return;
    fontStyle_ = style;
    Changed();
}

void Text::set_alignment(TextAnchor anchor) {
    if (alignment_ == anchor) return;
    alignment_ = anchor;
    Changed();
}

void Text::set_supportRichText(bool value) {
    if (richText_ == value) return;
    richText_ = value;
    Changed();
}

void Text::set_horizontalOverflow(HorizontalWrapMode mode) {
    if (horizontalOverflow_ == mode) return;
    horizontalOverflow_ = mode;
    Changed();
}

void Text::set_verticalOverflow(VerticalWrapMode mode) {
    if (verticalOverflow_ == mode) return;
    verticalOverflow_ = mode;
    Changed();
}

void Text::set_lineSpacing(float spacing) {
    if (lineSpacing_ == spacing) return;
    lineSpacing_ = spacing;
    Changed();
}

// Stays above zero, with 1 when there is no canvas or its factor is not positive, because the
// generator divides by it.
float Text::pixelsPerUnit() const {
    Canvas* c = canvas();
    float s = c ? c->scaleFactor() : 1;
    return s > 0 ? s : 1;
}

TextGenerationSettings Text::GetGenerationSettings(Vec2 extents) const {
    TextGenerationSettings s;
    s.font = font_;
    s.fontSize = fontSize_;
    s.fontStyle = fontStyle_;
    s.lineSpacing = lineSpacing_;
    s.richText = richText_;
    s.textAnchor = alignment_;
    s.horizontalOverflow = horizontalOverflow_;
    s.verticalOverflow = verticalOverflow_;
    s.generationExtents = extents;
    RectTransform* rt = rectTransform();
    s.pivot = rt ? rt->pivot() : Vec2(0.5f, 0.5f);
    s.color = color();
    s.scaleFactor = pixelsPerUnit();
    return s;
}

const TextGenerator& Text::cachedTextGenerator() {
    Vec2 extents = GetPixelAdjustedRect().size();
    float scale = pixelsPerUnit();
    // The atlas generation is part of the test because the vertices hold UVs into one state of the
    // atlas; after it changes they would point at the wrong glyphs.
    bool stale = !generatorValid_ || extents != generatorExtents_ || scale != generatorScale_ ||
                 (font_ && generator_.atlasGeneration() != font_->Atlas().generation());
    if (stale) {
        generator_.Populate(text_, GetGenerationSettings(extents));
        generatorValid_ = true;
        generatorExtents_ = extents;
        generatorScale_ = scale;
    }
    return generator_;
}

int Text::VisibleCharacterCount() { return cachedTextGenerator().characterCountVisible(); }

TexturePtr Text::mainTexture() const { return font_ ? font_->Atlas().texture() : nullptr; }

bool Text::MeshOutdated() const {
    // A generation of 0 does not count as outdated.
    return font_ && generator_.atlasGeneration() != 0 && generator_.atlasGeneration() != font_->Atlas().generation();
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    // The colour is baked into the vertices: lay out again when it changed.
    generatorValid_ = false;
    const TextGenerator& g = cachedTextGenerator();
    const auto& verts = g.verts();
    // The generator emits four vertices per character, tags and blanks included, so each group of
    // four is one quad.
    for (size_t i = 0; i + 3 < verts.size(); i += 4) {
        std::array<UIVertex, 4> quad{verts[i], verts[i + 1], verts[i + 2], verts[i + 3]};
        vh.AddUIVertexQuad(quad);
    }
}

float Text::preferredWidth() const {
    TextGenerator g;
    return g.GetPreferredWidth(text_, GetGenerationSettings(Vec2()));
}

float Text::preferredHeight() const {
    // A local generator is used because measuring overwrites the layout held by the generator that
    // does it.
    TextGenerator g;
    Vec2 extents = GetPixelAdjustedRect().size();
    // Wrapping follows the current width. The height can be 0 since GetPreferredHeight turns
    // truncation off.
    return g.GetPreferredHeight(text_, GetGenerationSettings(Vec2(extents.x, 0)));
}

// The layout cache is not copied: Clone passes a new Text, whose generatorValid_ starts false.
void Text::CopyTextTo(Text& other) const {
    CopyGraphicTo(other);
    other.text_ = text_;
    other.font_ = font_;
    other.fontSize_ = fontSize_;
    other.fontStyle_ = fontStyle_;
    other.alignment_ = alignment_;
    other.richText_ = richText_;
    other.horizontalOverflow_ = horizontalOverflow_;
    other.verticalOverflow_ = verticalOverflow_;
    other.lineSpacing_ = lineSpacing_;
}

std::unique_ptr<Component> Text::Clone() const {
    auto t = std::make_unique<Text>();
    CopyTextTo(*t);
    return t;
}

}  // namespace engine
