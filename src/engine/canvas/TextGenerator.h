#pragma once

#include "engine/core/Utf8.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas/VertexHelper.h"
#include "engine/core/Math.h"
#include "engine/media/Texture.h"

namespace engine {

class Font;
using FontPtr = std::shared_ptr<Font>;

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// How a text is laid out: font, size (canvas units), style, rich text,
// anchoring inside the extents, wrapping and line spacing (a multiple of
// the font's line height). scaleFactor is the canvas scale: glyphs are
// rasterised at fontSize * scaleFactor pixels and measured back in units.
struct TextGenerationSettings {
    FontPtr font;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1;
    bool richText = true;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    Vec2 generationExtents{};
    Vec2 pivot{0.5f, 0.5f};
    Color color{1, 1, 1, 1};
    float scaleFactor = 1;
};

struct UICharInfo {
    Vec2 cursorPos{};  // pen position (left, baseline) in text space
    float charWidth = 0;
    bool visible = false;  // drawn (false for tags, blanks, breaks, cut lines)
};

struct UILineInfo {
    int startCharIdx = 0;  // code-point index of the line's first character
    float height = 0;
    float topY = 0;
};

// Lays out a text: lines, the position of every character and one quad
// (4 vertices) per code point of the source, tags, blanks and line feeds
// included (those quads have no area), for every character on a line that
// is shown. Counts are in code points of the source text, rich-text tags
// included, so they index the string the caller holds.
class TextGenerator {
public:
    // False (and an empty result) without a usable font.
    bool Populate(std::string_view utf8, const TextGenerationSettings& settings);

    int characterCount() const { return characterCount_; }
    // Characters up to the end of the last line that fits in the extents
    // (all of them when the text overflows vertically).
    int characterCountVisible() const { return characterCountVisible_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    const std::vector<UILineInfo>& lines() const { return lines_; }
    const std::vector<UICharInfo>& characters() const { return characters_; }
    const std::vector<UIVertex>& verts() const { return verts_; }
    // Glyph atlas the quads' uvs refer to, and its generation at layout.
    const TexturePtr& atlas() const { return atlas_; }
    std::uint64_t atlasGeneration() const { return atlasGeneration_; }
    // Size of the laid-out text (widest line, all lines) in units.
    Vec2 textSize() const { return textSize_; }

    float GetPreferredWidth(std::string_view utf8, const TextGenerationSettings& settings);
    float GetPreferredHeight(std::string_view utf8, const TextGenerationSettings& settings);

private:
    int characterCount_ = 0;
    int characterCountVisible_ = 0;
    std::vector<UILineInfo> lines_;
    std::vector<UICharInfo> characters_;
    std::vector<UIVertex> verts_;
    TexturePtr atlas_;
    std::uint64_t atlasGeneration_ = 0;
    Vec2 textSize_{};
};

}  // namespace engine
