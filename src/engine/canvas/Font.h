#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/canvas/TextGenerator.h"
#include "engine/core/Math.h"
#include "engine/media/Texture.h"

namespace engine {

// One font file (or one face of a collection) per style; missing styles
// fall back to the regular face with a synthetic bold or slant.
struct FontFaceFiles {
    std::filesystem::path regular;
    int regularIndex = 0;
    std::filesystem::path bold;
    int boldIndex = 0;
    std::filesystem::path italic;
    int italicIndex = 0;
    std::filesystem::path boldItalic;
    int boldItalicIndex = 0;
};

// A rasterised glyph in a font atlas. Offsets are in pixels from the pen
// position on the baseline (y up): the bitmap's left edge and its top.
struct FontGlyph {
    bool provided = false;  // some face has it (else a box / nothing is drawn)
    float advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int atlasX = 0;  // in atlas pixels, top row first
    int atlasY = 0;
};

// Line metrics of the primary face at one pixel size and style.
struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int lineSkip = 0;
};

// Every glyph a font has rasterised (all sizes and styles), packed into one
// texture (white, coverage in alpha), so every text of a font draws from
// the same texture. The texture grows (and the generation moves on) when
// it fills up; texts laid out against an older generation rebuild.
class FontAtlas {
public:
    const TexturePtr& texture() const { return texture_; }
    std::uint64_t generation() const { return generation_; }

private:
    friend class Font;
    TexturePtr texture_;
    std::uint64_t generation_ = 1;
    int shelfX_ = 1;
    int shelfY_ = 1;
    int shelfHeight_ = 0;
    std::map<std::tuple<char32_t, int, int>, FontGlyph> glyphs_;
};

// A text face with a chain of fallbacks: each character is drawn with the
// first face of the chain that has a glyph for it, so Latin, Chinese,
// Japanese and Thai mix in one label. Measuring and rasterising go through
// SDL2_ttf (FreeType) and need no display.
class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Sans-serif for every script the app ships: DejaVu Sans, then Noto
    // Sans CJK (Chinese, Japanese), then a Thai face; found at the Debian
    // paths or through fontconfig. Shared; never null (an empty chain when no
    // font file exists, which lays out nothing and logs an error once).
    static FontPtr Default();
    // A font from one file (all styles), with the default fallbacks after it.
    // Null when the file cannot be opened.
    static FontPtr FromFile(const std::filesystem::path& file, std::string name = {});
    // A family looked up through fontconfig, with the default fallbacks.
    static FontPtr FindFamily(const std::string& family);
    // Explicit chain (first entry primary).
    static FontPtr FromFaces(std::string name, std::vector<FontFaceFiles> chain);

    const std::string& name() const { return name_; }
    bool usable() const { return !chain_.empty(); }
    bool HasCharacter(char32_t c) const;
    const std::vector<FontFaceFiles>& chain() const { return chain_; }

    // The shared glyph atlas.
    FontAtlas& Atlas() { return atlas_; }
    // Pixel sizes are clamped to 1..512.
    FontMetrics Metrics(int pixelSize, FontStyle style);
    // The glyph of `c`, rasterised into the atlas on first use.
    FontGlyph Glyph(char32_t c, int pixelSize, FontStyle style);

private:
    Font() = default;
    struct OpenFace;
    OpenFace* Face(size_t chainIndex, int pixelSize, FontStyle style);
    void Grow(int neededHeight);

    std::string name_;
    std::vector<FontFaceFiles> chain_;
    FontAtlas atlas_;
    std::map<std::pair<int, int>, FontMetrics> metrics_;
    std::map<std::tuple<size_t, int, int>, std::unique_ptr<OpenFace>> faces_;
};

}  // namespace engine
