#pragma once

#include <string>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/TextGenerator.h"

namespace engine {

// A text label drawn with real font metrics. Rich text (when enabled)
// understands <b>, <i>, <size=N> and <color=#RRGGBB[AA]|name>; anything else
// shows as typed. The preferred sizes are the laid-out text's size (width
// unwrapped); VisibleCharacterCount tells how much of the text fits the
// rectangle with the current settings.
class Text : public Graphic, public ILayoutElement {
public:
    Text();

    const std::string& text() const { return text_; }
    void set_text(std::string text);
    const FontPtr& font() const { return font_; }
    void set_font(FontPtr font);
    int fontSize() const { return fontSize_; }
    void set_fontSize(int size);
    FontStyle fontStyle() const { return fontStyle_; }
    void set_fontStyle(FontStyle style);
    TextAnchor alignment() const { return alignment_; }
    void set_alignment(TextAnchor anchor);
    bool supportRichText() const { return richText_; }
    void set_supportRichText(bool value);
    HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
    void set_horizontalOverflow(HorizontalWrapMode mode);
    VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
    void set_verticalOverflow(VerticalWrapMode mode);
    float lineSpacing() const { return lineSpacing_; }
    void set_lineSpacing(float spacing);

    // Settings of this label for a layout box of `extents`.
    TextGenerationSettings GetGenerationSettings(Vec2 extents) const;
    // The layout of the current text in the current rectangle.
    const TextGenerator& cachedTextGenerator();
    // Code points of text() shown in the rectangle (tags included).
    int VisibleCharacterCount();
    // Canvas scale the glyphs are rasterised for.
    float pixelsPerUnit() const;

    TexturePtr mainTexture() const override;

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }

    std::unique_ptr<Component> Clone() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    bool MeshOutdated() const override;
    void CopyTextTo(Text& other) const;

private:
    void Changed();

    std::string text_;
    FontPtr font_;
    int fontSize_ = 14;
    FontStyle fontStyle_ = FontStyle::Normal;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool richText_ = true;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
    float lineSpacing_ = 1;

    TextGenerator generator_;
    bool generatorValid_ = false;
    Vec2 generatorExtents_{};
    float generatorScale_ = 0;
    TexturePtr lastAtlas_;
};

}  // namespace engine
