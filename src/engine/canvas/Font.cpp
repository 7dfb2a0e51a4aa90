/*
 * Turns characters into bitmaps packed in one texture, using a chain of font files. The static
 * makers build the chain from fixed paths or fontconfig matches, and FromFaces drops entries whose
 * regular file is missing. Glyph walks the chain, has Face open each file at the wanted size and
 * style, renders with SDL_ttf and copies the inked box into the atlas, calling Grow when the shelf
 * runs past the texture. Opened faces, metrics and glyphs are cached per size and style. Grow
 * replaces the texture and raises the generation, so atlas coordinates must not be kept across a
 * change of generation.
 */
#include "engine/canvas/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Stays the same for every texture of the atlas: Grow copies the old rows as one block, which
// keeps glyphs in place only while the row length is unchanged.
constexpr int kAtlasWidth = 1024;
constexpr int kAtlasMaxHeight = 4096;

// The static runs the start-up once and keeps its result, so a failure is logged a single time and
// not retried. TTF_WasInit avoids a second TTF_Init when other code has already started the
// library.
bool EnsureTtf() {
    static bool ok = [] {
        if (TTF_WasInit() == 0 && TTF_Init() != 0) {
            Log::Error(std::string("font system failed to start: ") + TTF_GetError(), "canvas");
            return false;
        }
        return true;
    }();
    return ok;
}

bool Exists(const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

// fontconfig's best match for a pattern; when `lang` is given the match
// must cover that language.
bool Match(const std::string& pattern, const char* lang, std::filesystem::path& file, int& index) {
    static bool init = [] {
        if (FcInit() != FcTrue) return false;
        // Lookups happen once, when fonts are first made; the library's
        // caches go at exit rather than lingering as leaks.
        std::atexit([] { FcFini(); });
        return true;
    }();
    if (!init) return false;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat) return false;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    // fontconfig returns its nearest font even when nothing fits the pattern well, which is why
    // the language is checked below rather than taken for granted.
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    // The match is a pattern of its own, so the query can go now. The match has to live until its
    // path is copied, because the string returned by FcPatternGetString belongs to it.
    FcPatternDestroy(pat);
    if (!match) return false;
    bool ok = false;
    FcChar8* path = nullptr;
    int idx = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        FcPatternGetInteger(match, FC_INDEX, 0, &idx);
        ok = true;
        if (lang) {
            FcLangSet* langs = nullptr;
            ok = FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch && langs &&
                 FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) != FcLangDifferentLang;
        }
        if (ok) {
            file = reinterpret_cast<const char*>(path);
            index = idx;
        }
    }
    FcPatternDestroy(match);
    return ok && Exists(file);
}

// Files at the fixed paths win, in the order regular, bold, italic, bold italic. fontconfig is
// asked only when no regular file was found, and then for regular and bold alone. Paths without an
// entry in the index list use face 0.
FontFaceFiles FixedOrMatched(const std::vector<std::filesystem::path>& fixed, const std::vector<int>& fixedIndex,
                             const std::string& pattern, const char* lang) {
    FontFaceFiles f;
    std::filesystem::path* paths[4] = {&f.regular, &f.bold, &f.italic, &f.boldItalic};
    int* indices[4] = {&f.regularIndex, &f.boldIndex, &f.italicIndex, &f.boldItalicIndex};
    for (size_t i = 0; i < 4 && i < fixed.size(); ++i)
        if (Exists(fixed[i])) {
            *paths[i] = fixed[i];
            *indices[i] = i < fixedIndex.size() ? fixedIndex[i] : 0;
        }
    if (f.regular.empty()) {
        Match(pattern, lang, f.regular, f.regularIndex);
        Match(pattern + ":weight=bold", lang, f.bold, f.boldIndex);
    }
    return f;
}

std::vector<FontFaceFiles> DefaultFallbacks() {
    std::vector<FontFaceFiles> out;
    // Simplified Chinese face of the collection; it carries kana as well.
    out.push_back(FixedOrMatched({"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                                  "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"},
                                 {2, 2}, "sans-serif:lang=zh-cn", "zh-cn"));
    FontFaceFiles ja;
    Match("sans-serif:lang=ja", "ja", ja.regular, ja.regularIndex);
    out.push_back(ja);
    out.push_back(FixedOrMatched({"/usr/share/fonts/opentype/tlwg/Loma.otf", "/usr/share/fonts/opentype/tlwg/Loma-Bold.otf",
                                  "/usr/share/fonts/opentype/tlwg/Loma-Oblique.otf",
                                  "/usr/share/fonts/opentype/tlwg/Loma-BoldOblique.otf"},
                                 {}, "sans-serif:lang=th", "th"));
    std::erase_if(out, [](const FontFaceFiles& f) { return f.regular.empty(); });
    return out;
}

// Two entries count as the same when the regular file and its face index agree, so two faces of
// one collection, say index 0 and index 2, are both kept. The earlier entry keeps its place, which
// preserves the priority of the chain.
void AppendUnique(std::vector<FontFaceFiles>& chain, const std::vector<FontFaceFiles>& more) {
    for (auto& f : more) {
        bool dup = std::any_of(chain.begin(), chain.end(), [&](const FontFaceFiles& c) {
            return c.regular == f.regular && c.regularIndex == f.regularIndex;
        });
        if (!dup) chain.push_back(f);
    }
}

int StyleIndex(FontStyle s) { return static_cast<int>(s); }

}  // namespace

struct Font::OpenFace {
    TTF_Font* font = nullptr;
    int ascent = 0;
    ~OpenFace() {
        if (font) TTF_CloseFont(font);
    }
};

// Defined here because the map of unique_ptr<OpenFace> needs the complete type to destroy its
// entries.
Font::~Font() = default;

FontPtr Font::FromFaces(std::string name, std::vector<FontFaceFiles> chain) {
    auto f = std::shared_ptr<Font>(new Font());
    f->name_ = std::move(name);
    std::erase_if(chain, [](const FontFaceFiles& c) { return !Exists(c.regular); });
    f->chain_ = std::move(chain);
    f->atlas_.texture_ = std::make_shared<Texture>(kAtlasWidth, 256, f->name_ + " glyphs");
    return f;
}

// Built on the first call and shared afterwards. FromFile and FindFamily append its chain, so the
// initialiser must not call them: re-entering the initialisation of a static is undefined.
FontPtr Font::Default() {
    static FontPtr font = [] {
        std::vector<FontFaceFiles> chain;
        chain.push_back(FixedOrMatched({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
                                        "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"},
                                       {}, "sans-serif", nullptr));
        AppendUnique(chain, DefaultFallbacks());
        FontPtr f = FromFaces("Sans", chain);
        if (!f->usable()) Log::Error("no font file found: texts will not be drawn or measured", "canvas");
        return f;
    }();
    return font;
}

FontPtr Font::FromFile(const std::filesystem::path& file, std::string name) {
    if (!Exists(file)) return nullptr;
    FontFaceFiles faces;
    faces.regular = file;
    std::vector<FontFaceFiles> chain{faces};
    AppendUnique(chain, Default()->chain());
    return FromFaces(name.empty() ? file.stem().string() : std::move(name), chain);
}

// Falls back to the shared default font when no match is found. No bold italic file is looked up;
// for that style Face slants the bold file or emboldens the italic one.
FontPtr Font::FindFamily(const std::string& family) {
    FontFaceFiles faces;
    if (!Match(family, nullptr, faces.regular, faces.regularIndex)) return Default();
    Match(family + ":weight=bold", nullptr, faces.bold, faces.boldIndex);
    Match(family + ":slant=italic", nullptr, faces.italic, faces.italicIndex);
    std::vector<FontFaceFiles> chain{faces};
    AppendUnique(chain, Default()->chain());
    return FromFaces(family, chain);
}

// Opens a face once per chain position, size and style. The returned pointer is owned by faces_
// and is not null, but its font is null when opening failed or the index is outside the chain.
// Real files are preferred: with bold and italic wanted and only a bold file present, that file is
// opened and TTF_STYLE_ITALIC added.
Font::OpenFace* Font::Face(size_t chainIndex, int pixelSize, FontStyle style) {
    auto key = std::make_tuple(chainIndex, pixelSize, StyleIndex(style));
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second.get();
    auto face = std::make_unique<OpenFace>();
    if (EnsureTtf() && chainIndex < chain_.size()) {
        const FontFaceFiles& files = chain_[chainIndex];
        const std::filesystem::path* path = &files.regular;
        int index = files.regularIndex;
        int synthetic = TTF_STYLE_NORMAL;
        bool wantBold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
        bool wantItalic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
        if (wantBold && wantItalic && !files.boldItalic.empty()) {
            path = &files.boldItalic;
            index = files.boldItalicIndex;
        } else if (wantBold && !files.bold.empty()) {
            path = &files.bold;
            index = files.boldIndex;
            if (wantItalic) synthetic |= TTF_STYLE_ITALIC;
        } else if (wantItalic && !files.italic.empty()) {
            path = &files.italic;
            index = files.italicIndex;
            if (wantBold) synthetic |= TTF_STYLE_BOLD;
        } else {
            if (wantBold) synthetic |= TTF_STYLE_BOLD;
            if (wantItalic) synthetic |= TTF_STYLE_ITALIC;
        }
        face->font = TTF_OpenFontIndex(path->c_str(), pixelSize, index);
        if (face->font) {
            TTF_SetFontStyle(face->font, synthetic);
            TTF_SetFontHinting(face->font, TTF_HINTING_LIGHT);
            face->ascent = TTF_FontAscent(face->font);
        } else {
            Log::Error("cannot open font '" + path->string() + "': " + TTF_GetError(), "canvas");
        }
    }
    OpenFace* raw = face.get();
    // Stored on failure as well, so a broken file is logged once per key instead of for every
    // character.
    faces_[key] = std::move(face);
    return raw;
}

bool Font::HasCharacter(char32_t c) const {
    auto* self = const_cast<Font*>(this);
    for (size_t i = 0; i < chain_.size(); ++i) {
        OpenFace* f = self->Face(i, 16, FontStyle::Normal);
        if (f && f->font && TTF_GlyphIsProvided32(f->font, static_cast<Uint32>(c))) return true;
    }
    return false;
}

FontMetrics Font::Metrics(int pixelSize, FontStyle style) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(pixelSize, StyleIndex(style));
    auto it = metrics_.find(key);
    if (it != metrics_.end()) return it->second;
    FontMetrics m;
    if (OpenFace* f = Face(0, pixelSize, style); f && f->font) {
        m.ascent = TTF_FontAscent(f->font);
        m.descent = TTF_FontDescent(f->font);
        m.lineSkip = TTF_FontLineSkip(f->font);
    } else {
        m.ascent = pixelSize;
        m.lineSkip = pixelSize;
    }
    metrics_[key] = m;
    return m;
}

// Makes room for neededHeight rows by doubling: 300 rows turn a height of 256 into 512. Either
// outcome creates a new texture, so callers must fetch texture_ again afterwards.
void Font::Grow(int neededHeight) {
    FontAtlas& atlas = atlas_;
    const Texture& old = *atlas.texture_;
    int height = old.Height();
    while (height < neededHeight && height < kAtlasMaxHeight) height *= 2;
    // Raised even when the glyphs keep their pixels, because a row taken as a fraction of the
    // height changes: row 128 is at 0.5 of 256 but at 0.25 of 512.
    ++atlas.generation_;
    if (height < neededHeight) {
        // Full: start over; texts rebuild and bring back the glyphs they use.
        atlas.glyphs_.clear();
        atlas.texture_ = std::make_shared<Texture>(kAtlasWidth, 256, old.Name());
        atlas.shelfX_ = atlas.shelfY_ = 1;
        atlas.shelfHeight_ = 0;
        return;
    }
    std::vector<std::uint8_t> pixels(static_cast<size_t>(kAtlasWidth) * static_cast<size_t>(height) * 4, 0);
    // Rows are stored top first at a fixed width, so the old block goes to the start and every
    // cached atlasX and atlasY stays right.
    std::memcpy(pixels.data(), old.Pixels().data(), old.Pixels().size());
    atlas.texture_ = std::make_shared<Texture>(kAtlasWidth, height, std::move(pixels), old.Name());
}

// Returns the cached glyph or makes it: choose a face, read the advance, render, trim to the inked
// box, pack, store. Glyphs without ink, or too large for the atlas, are stored with their advance
// and a zero size, so the text still moves on.
FontGlyph Font::Glyph(char32_t c, int pixelSize, FontStyle style) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    FontAtlas& atlas = atlas_;
    if (!atlas.texture_) atlas.texture_ = std::make_shared<Texture>(kAtlasWidth, 256, name_ + " glyphs");
    auto key = std::make_tuple(c, pixelSize, StyleIndex(style));
    auto it = atlas.glyphs_.find(key);
    if (it != atlas.glyphs_.end()) return it->second;
    FontGlyph g;
    OpenFace* face = nullptr;
    for (size_t i = 0; i < chain_.size(); ++i) {
        OpenFace* f = Face(i, pixelSize, style);
        if (f && f->font && TTF_GlyphIsProvided32(f->font, static_cast<Uint32>(c))) {
            face = f;
            g.provided = true;
            break;
        }
    }
    // No face has the character: the primary one draws its own missing-glyph shape, and provided
    // stays false.
    if (!face) face = Face(0, pixelSize, style);
    if (!face || !face->font) return atlas.glyphs_[key] = g;

    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(face->font, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &advance) == 0)
        g.advance = static_cast<float>(advance);
    // Control characters and blanks take no ink.
    bool draw = c >= 0x20 && c != 0x7F && maxx > minx && maxy > miny;
    SDL_Surface* surface = nullptr;
    if (draw) {
        SDL_Color white{255, 255, 255, 255};
        surface = TTF_RenderGlyph32_Blended(face->font, static_cast<Uint32>(c), white);
        // alphaAt reads whole 32-bit pixels and takes the top byte as alpha, which fits ARGB8888.
        // A failed conversion leaves surface null and the glyph without a bitmap.
        if (surface && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(surface);
            surface = converted;
        }
    }
    if (surface) {
        SDL_LockSurface(surface);
        auto alphaAt = [&](int x, int y) {
            auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
            return static_cast<std::uint8_t>(row[x] >> 24);
        };
        int x0 = surface->w, x1 = -1, y0 = surface->h, y1 = -1;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x)
                if (alphaAt(x, y)) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        int w = x1 - x0 + 1, h = y1 - y0 + 1;
        if (x1 >= x0 && y1 >= y0 && w + 2 <= kAtlasWidth && h + 2 <= kAtlasMaxHeight) {
            // Glyphs sit side by side on shelves with one free pixel between them. With shelfX_ at
            // 1015 and a width of 10 the sum is 1026, above 1024, so a new shelf opens below the
            // tallest glyph of this one.
            if (atlas.shelfX_ + w + 1 > kAtlasWidth) {
                atlas.shelfY_ += atlas.shelfHeight_ + 1;
                atlas.shelfX_ = 1;
                atlas.shelfHeight_ = 0;
            }
            if (atlas.shelfY_ + h + 1 > atlas.texture_->Height()) Grow(atlas.shelfY_ + h + 1);
            g.atlasX = atlas.shelfX_;
            g.atlasY = atlas.shelfY_;
            g.width = w;
            g.height = h;
            // SDL_ttf puts the pen at x = min(0, minx) and the face's ascent
            // at the top row of the surface.
            g.left = std::min(0, minx) + x0;
            // With an ascent of 20 and the first inked row at 5, the top lies 15 pixels above the
            // baseline.
            g.top = face->ascent - y0;
            auto& px = atlas.texture_->MutablePixels();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    size_t o = (static_cast<size_t>(g.atlasY + y) * kAtlasWidth + static_cast<size_t>(g.atlasX + x)) * 4;
                    px[o] = px[o + 1] = px[o + 2] = 255;
                    px[o + 3] = alphaAt(x0 + x, y0 + y);
                }
            atlas.shelfX_ += w + 1;
            atlas.shelfHeight_ = std::max(atlas.shelfHeight_, h);
        }
        SDL_UnlockSurface(surface);
        SDL_FreeSurface(surface);
    }
    return atlas.glyphs_[key] = g;
}

}  // namespace engine
