/*
 * Lays out UTF-8 text as lines, per-character records and textured quads, using glyphs from a font
 * atlas. Populate decodes the text, lets FindTags pick out paired rich text tags, gives each
 * character its style and glyph, breaks lines, measures them, drops those that do not fit the
 * height and then places the quads around the pivot. Glyphs are rasterised in pixels, but layout
 * is done in canvas units, so pixel measures are divided by the scale factor. The preferred size
 * methods run Populate with relaxed limits and read the resulting text size, replacing what the
 * generator held before.
 */
#include "engine/canvas/TextGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/canvas/Font.h"

namespace engine {

// UTF-8



namespace {

// Rich text

enum class TagKind { Bold, Italic, Size, Color };

// Positions are code point indices into the decoded text. ParseTag fills in the kind and payload;
// valid is set only when FindTags finds the partner.
struct Tag {
    size_t start = 0;
    size_t end = 0;  // one past '>'
    TagKind kind = TagKind::Bold;
    bool closing = false;
    float size = 0;
    Color color;
    bool valid = false;
};

// Takes six or eight hex digits without the '#'; six leave alpha at 255. For FF8000 the pairs
// become 255, 128 and 0. On failure out is left untouched.
bool ParseHex(std::u32string_view s, Color& out) {
    if (s.size() != 6 && s.size() != 8) return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < s.size(); i += 2) {
        unsigned x = 0;
        for (size_t k = 0; k < 2; ++k) {
            char32_t c = s[i + k];
            x <<= 4;
            if (c >= '0' && c <= '9') x |= c - '0';
            else if (c >= 'a' && c <= 'f') x |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') x |= c - 'A' + 10;
            else return false;
        }
        v[i / 2] = x;
    }
    out = Color::FromBytes(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]));
    return true;
}

bool NamedColor(std::u32string_view s, Color& out) {
    struct Named {
        const char* name;
        int r, g, b;
    };
    static const Named names[] = {
        {"aqua", 0, 255, 255},    {"black", 0, 0, 0},         {"blue", 0, 0, 255},      {"brown", 165, 42, 42},
        {"cyan", 0, 255, 255},    {"darkblue", 0, 0, 160},    {"fuchsia", 255, 0, 255}, {"green", 0, 128, 0},
        {"grey", 128, 128, 128},  {"lightblue", 173, 216, 230}, {"lime", 0, 255, 0},    {"magenta", 255, 0, 255},
        {"maroon", 128, 0, 0},    {"navy", 0, 0, 128},        {"olive", 128, 128, 0},   {"orange", 255, 165, 0},
        {"purple", 128, 0, 128},  {"red", 255, 0, 0},         {"silver", 192, 192, 192}, {"teal", 0, 128, 128},
        {"white", 255, 255, 255}, {"yellow", 255, 255, 0},
    };
    std::string lower;
    for (char32_t c : s) {
        // Refused before the cast to char, which could otherwise turn a wide code point into an
        // ASCII letter.
        if (c > 127) return false;
        lower.push_back(static_cast<char>(std::tolower(static_cast<int>(c))));
    }
    for (auto& n : names)
        if (lower == n.name) {
            out = Color::FromBytes(n.r, n.g, n.b);
            return true;
        }
    return false;
}

std::u32string_view Unquote(std::u32string_view v) {
    // At least two characters are needed, or a lone quote would match itself as both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

// Receives the text between the brackets. Names must match exactly, so an upper-case B is not a
// tag, while colour names ignore case. A true result means only that the tag is well formed;
// pairing comes later.
bool ParseTag(std::u32string_view body, Tag& tag) {
    auto is = [&](std::u32string_view a, const char* b) {
        size_t n = std::char_traits<char>::length(b);
        if (a.size() != n) return false;
        for (size_t i = 0; i < n; ++i)
            if (a[i] != static_cast<char32_t>(b[i])) return false;
        return true;
    };
    if (is(body, "b")) return tag.kind = TagKind::Bold, true;
    if (is(body, "i")) return tag.kind = TagKind::Italic, true;
    if (is(body, "/b")) return tag.kind = TagKind::Bold, tag.closing = true, true;
    if (is(body, "/i")) return tag.kind = TagKind::Italic, tag.closing = true, true;
    if (is(body, "/size")) return tag.kind = TagKind::Size, tag.closing = true, true;
    if (is(body, "/color")) return tag.kind = TagKind::Color, tag.closing = true, true;
    size_t eq = body.find(U'=');
    if (eq == std::u32string_view::npos) return false;
    std::u32string_view key = body.substr(0, eq), value = Unquote(body.substr(eq + 1));
    if (is(key, "size")) {
        std::string digits;
        for (char32_t c : value) {
            if (c > 127) return false;
            digits.push_back(static_cast<char>(c));
        }
        if (digits.empty()) return false;
        char* endp = nullptr;
        float v = std::strtof(digits.c_str(), &endp);
        // The number must use up the whole string and lie above 0 and at most 1000, so 12px is
        // refused because parsing stops at the p. Writing !(v > 0) also refuses NaN.
        if (endp == digits.c_str() || *endp != '\0' || !(v > 0) || v > 1000) return false;
        tag.kind = TagKind::Size;
        tag.size = v;
        return true;
    }
    if (is(key, "color")) {
        Color c;
        bool ok = !value.empty() && value.front() == U'#' ? ParseHex(value.substr(1), c) : NamedColor(value, c);
        if (!ok) return false;
        tag.kind = TagKind::Color;
        tag.color = c;
        return true;
    }
    return false;
}

// Tags that pair up; an opening tag without its closing one shows as text.
std::vector<Tag> FindTags(const std::u32string& text) {
    std::vector<Tag> tags;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != U'<') continue;
        // The search for '>' gives up after 63 characters of body or at another '<'. That second
        // '<' is then tried as a start of its own, so a stray one does not hide a real tag after
        // it.
        size_t j = i + 1;
        while (j < text.size() && text[j] != U'>' && text[j] != U'<' && j - i < 64) ++j;
        if (j >= text.size() || text[j] != U'>') continue;
        Tag t;
        t.start = i;
        t.end = j + 1;
        if (ParseTag(std::u32string_view(text).substr(i + 1, j - i - 1), t)) {
            tags.push_back(t);
            i = j;
        }
    }
    std::vector<size_t> open;
    for (size_t k = 0; k < tags.size(); ++k) {
        if (!tags[k].closing) {
            open.push_back(k);
            continue;
        }
        // A closing tag takes the nearest open tag of its kind and discards those opened after it.
        // In <b><i>x</b>y</i> the </b> removes the pending <i>, so both italic tags show as text.
        // The pairs that remain are properly nested, which lets Populate use simple counters and
        // stacks.
        for (size_t s = open.size(); s-- > 0;) {
            if (tags[open[s]].kind == tags[k].kind) {
                tags[open[s]].valid = true;
                tags[k].valid = true;
                open.resize(s);
                break;
            }
        }
    }
    std::erase_if(tags, [](const Tag& t) { return !t.valid; });
    return tags;
}

// One entry per code point, so indices match the decoded text. Tag characters stay in the list
// with zero advance and no glyph. pixelSize is what the font is asked for; sizeUnits and advance
// are in canvas units.
struct Char {
    char32_t cp = 0;
    bool tag = false;
    FontStyle style = FontStyle::Normal;
    int pixelSize = 0;
    float sizeUnits = 0;
    bool hasColor = false;
    Color color;
    FontGlyph glyph;
    float advance = 0;  // units
};

// Newline is not listed because Populate handles it before asking.
bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || c == 0x00A0; }

// Scripts written without blanks: a line may break between any two of
// their characters.
bool BreaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x0E00 && c <= 0x0E7F) || (c >= 0x3000 && c <= 0x303F) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

// Thai vowel and tone marks sit on the previous letter: no break before them.
bool IsCombining(char32_t c) {
    // The first range holds the general combining accents, so these marks are treated like the
    // Thai ones.
    return (c >= 0x0300 && c <= 0x036F) || c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

FontStyle Combine(bool bold, bool italic) {
    if (bold && italic) return FontStyle::BoldAndItalic;
    if (bold) return FontStyle::Bold;
    if (italic) return FontStyle::Italic;
    return FontStyle::Normal;
}

// width leaves out blanks at the end, ascent is the distance from the line's top to its baseline,
// and height already includes the line spacing.
struct LineRange {
    int start = 0;
    int end = 0;  // exclusive
    float width = 0;
    float ascent = 0;
    float height = 0;
};

}  // namespace

bool TextGenerator::Populate(std::string_view utf8, const TextGenerationSettings& settings) {
    // Results are cleared before the font is checked, so a false return leaves an empty layout and
    // a text size of zero.
    characterCount_ = 0;
    characterCountVisible_ = 0;
    lines_.clear();
    characters_.clear();
    verts_.clear();
    atlas_.reset();
    textSize_ = Vec2();
    Font* font = settings.font.get();
    if (!font || !font->usable()) return false;
    float scale = settings.scaleFactor > 0 && std::isfinite(settings.scaleFactor) ? settings.scaleFactor : 1;
    int baseSize = std::max(1, settings.fontSize);

    for (int attempt = 0; attempt < 2; ++attempt) {
        // Taken before glyphs are requested, since requesting them can change the atlas; the
        // comparison at the end of the pass depends on it.
        std::uint64_t generation = font->Atlas().generation();
        std::u32string text = DecodeUtf8(utf8);
        characterCount_ = static_cast<int>(text.size());

        // Styles per character.
        std::vector<Char> chars(text.size());
        std::vector<Tag> tags = settings.richText ? FindTags(text) : std::vector<Tag>{};
        bool baseBold = settings.fontStyle == FontStyle::Bold || settings.fontStyle == FontStyle::BoldAndItalic;
        bool baseItalic = settings.fontStyle == FontStyle::Italic || settings.fontStyle == FontStyle::BoldAndItalic;
        int bold = 0, italic = 0;
        std::vector<float> sizes;
        std::vector<Color> colors;
        size_t tagIndex = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            // Tags are sorted by start and do not overlap, so one index is enough to walk them.
            if (tagIndex < tags.size() && tags[tagIndex].start == i) {
                const Tag& t = tags[tagIndex++];
                switch (t.kind) {
                    // A count rather than a flag keeps the text bold after an inner </b> while an
                    // outer <b> is still open.
                    case TagKind::Bold: bold += t.closing ? -1 : 1; break;
                    case TagKind::Italic: italic += t.closing ? -1 : 1; break;
                    case TagKind::Size:
                        if (t.closing) { if (!sizes.empty()) sizes.pop_back(); }
                        else sizes.push_back(t.size);
                        break;
                    case TagKind::Color:
                        if (t.closing) { if (!colors.empty()) colors.pop_back(); }
                        else colors.push_back(t.color);
                        break;
                }
                for (size_t k = t.start; k < t.end && k < text.size(); ++k) {
                    chars[k].cp = text[k];
                    chars[k].tag = true;
                }
                // Stops on the tag's last character because the loop's own increment steps past
                // it.
                i = t.end - 1;
                continue;
            }
            Char& c = chars[i];
            c.cp = text[i];
            c.style = Combine(baseBold || bold > 0, baseItalic || italic > 0);
            c.sizeUnits = sizes.empty() ? static_cast<float>(baseSize) : sizes.back();
            // Size 14 at scale 1.5 asks for 21 pixel glyphs; an advance of 12 pixels then counts
            // as 8 units. The clamp keeps requests within 1 to 512 pixels.
            c.pixelSize = std::clamp(static_cast<int>(std::lround(c.sizeUnits * scale)), 1, 512);
            c.hasColor = !colors.empty();
            if (c.hasColor) c.color = colors.back();
            // Line break characters get no glyph and keep an advance of 0.
            if (c.cp == U'\n' || c.cp == U'\r') continue;
            char32_t shown = c.cp == U'\t' ? U' ' : c.cp;
            c.glyph = font->Glyph(shown, c.pixelSize, c.style);
            c.advance = c.glyph.advance / scale;
        }

        // Lines.
        bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap && settings.generationExtents.x > 0;
        // The small tolerance stops rounding errors from wrapping text that is exactly as wide as
        // the box.
        float limit = settings.generationExtents.x + 0.001f;
        std::vector<LineRange> lines;
        int n = static_cast<int>(chars.size());
        int lineStart = 0;
        int lastBreak = -1;  // a line may end just before this index
        float width = 0;
        auto widthOf = [&](int a, int b) {
            float w = 0;
            for (int k = a; k < b; ++k) w += chars[static_cast<size_t>(k)].advance;
            return w;
        };
        auto endLine = [&](int end) {
            lines.push_back({lineStart, end, 0, 0, 0});
            lineStart = end;
            lastBreak = -1;
        };
        for (int i = 0; i < n; ++i) {
            const Char& c = chars[static_cast<size_t>(i)];
            if (c.tag) continue;
            if (c.cp == U'\n') {
                // The newline belongs to the line it ends, which keeps the ranges contiguous.
                endLine(i + 1);
                width = 0;
                continue;
            }
            bool blank = IsBlank(c.cp);
            // One blank after a word may hang past the edge (it ends the
            // line unseen); further blanks wrap like letters, so a run of
            // blanks fills lines instead of hanging on the last one forever.
            if (wrap && blank && width + c.advance > limit && width > 0 && i > lineStart &&
                IsBlank(chars[static_cast<size_t>(i - 1)].cp)) {
                endLine(i);
                width = 0;
            }
            // Breaks at the last opportunity, or inside the word if the line has none. The width >
            // 0 test lets a character wider than the box still take a line. With limit 50 and
            // advances of 10, "abc defg" overflows at e: the line ends after the blank, and d is
            // measured again as the start of the next one.
            if (wrap && !blank && width + c.advance > limit && width > 0) {
                if (lastBreak > lineStart) {
                    endLine(lastBreak);
                    width = widthOf(lineStart, i);
                } else {
                    endLine(i);
                    width = 0;
                }
            }
            // Allows a break before such a character too, for example where Latin letters run into
            // Chinese ones.
            if (!IsCombining(c.cp) && (BreaksAnywhere(c.cp)) && i > lineStart) lastBreak = i;
            width += c.advance;
            if (blank || BreaksAnywhere(c.cp)) {
                int next = i + 1;
                // Keep marks that follow with their letter.
                while (next < n && IsCombining(chars[static_cast<size_t>(next)].cp)) ++next;
                // When marks follow, no break is recorded here; a Thai mark records one itself
                // once no further mark comes after it.
                if (next == i + 1) lastBreak = i + 1;
            }
        }
        // Empty text still gets one line, and a final newline opens an empty one: "a" plus a
        // newline gives the ranges 0..2 and 2..2.
        if (lineStart < n || lines.empty() || (n > 0 && chars[static_cast<size_t>(n - 1)].cp == U'\n'))
            lines.push_back({lineStart, n, 0, 0, 0});

        // Line metrics; blanks at a line's end do not count for alignment.
        FontMetrics baseMetrics = font->Metrics(std::clamp(static_cast<int>(std::lround(baseSize * scale)), 1, 512),
                                                settings.fontStyle);
        for (auto& l : lines) {
            float ascent = 0, skip = 0;
            int lastInk = l.start;
            for (int k = l.start; k < l.end; ++k) {
                const Char& c = chars[static_cast<size_t>(k)];
                if (c.tag || c.cp == U'\n' || c.cp == U'\r') continue;
                FontMetrics m = font->Metrics(c.pixelSize, c.style);
                // The tallest character on the line decides its ascent and height, so one large
                // word pushes the whole line down.
                ascent = std::max(ascent, static_cast<float>(m.ascent) / scale);
                skip = std::max(skip, static_cast<float>(m.lineSkip) / scale);
                if (!IsBlank(c.cp)) lastInk = k + 1;
            }
            // No measurable character, as on an empty line: the base font size supplies the
            // height.
            if (skip == 0) {
                ascent = static_cast<float>(baseMetrics.ascent) / scale;
                skip = static_cast<float>(baseMetrics.lineSkip) / scale;
            }
            l.ascent = ascent;
            l.height = skip * settings.lineSpacing;
            l.width = widthOf(l.start, lastInk);
        }

        // Lines that fit the height.
        size_t visibleLines = lines.size();
        if (settings.verticalOverflow == VerticalWrapMode::Truncate) {
            float used = 0;
            visibleLines = 0;
            for (auto& l : lines) {
                // Stops at the first line that does not fit, even if a later one is shorter. With
                // a height of 40 and lines of 16, two fit, as the third would reach 48.
                if (used + l.height > settings.generationExtents.y + 0.01f) break;
                used += l.height;
                ++visibleLines;
            }
        }
        // Lines are contiguous, so the start of the first hidden line equals the number of
        // characters before it, tags and newlines included.
        characterCountVisible_ = visibleLines == lines.size() ? n : lines[visibleLines].start;

        float textHeight = 0, textWidth = 0;
        for (size_t k = 0; k < visibleLines; ++k) {
            textHeight += lines[k].height;
            textWidth = std::max(textWidth, lines[k].width);
        }
        textSize_ = Vec2(textWidth, textHeight);

        // Placement relative to the pivot.
        Vec2 ext = settings.generationExtents;
        int anchor = static_cast<int>(settings.textAnchor);
        // Relies on TextAnchor listing its values row by row, left to right and top to bottom.
        // Value 4 gives 0.5 on both axes, the centre.
        float hAlign = static_cast<float>(anchor % 3) * 0.5f;
        float vAlign = static_cast<float>(anchor / 3) * 0.5f;
        float left = -settings.pivot.x * ext.x;
        // Coordinates have the pivot as origin and y pointing up. For a height of 40, pivot 0.5,
        // text height 16 and middle alignment, top is 20 - 12 = 8, so the text spans 8 to -8.
        float top = (1 - settings.pivot.y) * ext.y - (ext.y - textHeight) * vAlign;

        const Texture* tex = font->Atlas().texture().get();
        float aw = tex ? static_cast<float>(tex->Width()) : 1, ah = tex ? static_cast<float>(tex->Height()) : 1;
        float y = top;
        for (size_t k = 0; k < visibleLines; ++k) {
            const LineRange& l = lines[k];
            UILineInfo info;
            info.startCharIdx = l.start;
            info.height = l.height;
            info.topY = y;
            lines_.push_back(info);
            float baseline = y - l.ascent;
            float x = left + (ext.x - l.width) * hAlign;
            for (int i = l.start; i < l.end; ++i) {
                const Char& c = chars[static_cast<size_t>(i)];
                UICharInfo ci;
                ci.cursorPos = Vec2(x, baseline);
                ci.charWidth = c.advance;
                bool ink = !c.tag && c.glyph.width > 0 && c.glyph.height > 0;
                ci.visible = ink;
                // Added for tags and newlines too, so an index here is also an index into the
                // decoded text.
                characters_.push_back(ci);
                Color col = settings.color;
                // A colour tag replaces the label's colour but its alpha is multiplied by the
                // label's, so fading the label fades tagged words as well.
                if (c.hasColor) col = Color(c.color.r, c.color.g, c.color.b, c.color.a * settings.color.a);
                Color32 c32 = Color32::FromColor(col);
                UIVertex v[4];
                for (auto& vv : v) vv.color = c32;
                if (ink) {
                    float x0 = x + static_cast<float>(c.glyph.left) / scale;
                    float x1 = x0 + static_cast<float>(c.glyph.width) / scale;
                    float y1 = baseline + static_cast<float>(c.glyph.top) / scale;
                    float y0 = y1 - static_cast<float>(c.glyph.height) / scale;
                    float u0 = static_cast<float>(c.glyph.atlasX) / aw;
                    float u1 = static_cast<float>(c.glyph.atlasX + c.glyph.width) / aw;
                    // Atlas rows count from the top while v counts from the bottom. A 16 high
                    // glyph at row 32 of a 256 high atlas has v from 0.8125 to 0.875.
                    float vTop = 1 - static_cast<float>(c.glyph.atlasY) / ah;
                    float vBottom = 1 - static_cast<float>(c.glyph.atlasY + c.glyph.height) / ah;
                    // Corners run clockwise from the top left.
                    v[0].position = Vec3(x0, y1);
                    v[0].uv0 = Vec2(u0, vTop);
                    v[1].position = Vec3(x1, y1);
                    v[1].uv0 = Vec2(u1, vTop);
                    v[2].position = Vec3(x1, y0);
                    v[2].uv0 = Vec2(u1, vBottom);
                    v[3].position = Vec3(x0, y0);
                    v[3].uv0 = Vec2(u0, vBottom);
                } else {
                    // A quad of zero area at the cursor keeps four vertices per character.
                    for (auto& vv : v) vv.position = Vec3(x, baseline);
                }
                for (auto& vv : v) verts_.push_back(vv);
                x += c.advance;
            }
            y -= l.height;
        }
        atlas_ = font->Atlas().texture();
        atlasGeneration_ = font->Atlas().generation();
        // The atlas grew while glyphs were added: lay out again so every
        // quad's uvs refer to the final texture.
        if (atlasGeneration_ == generation) break;
        lines_.clear();
        characters_.clear();
        verts_.clear();
    }
    return true;
}

// Without wrapping only newlines end a line, so the result is the widest of those lines, or 0 when
// the font is missing or unusable.
float TextGenerator::GetPreferredWidth(std::string_view utf8, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.generationExtents = Vec2();
    Populate(utf8, s);
    return textSize_.x;
}

// Keeps the caller's width and wrap mode, since wrapping decides the number of lines; only
// truncation is switched off, so the given height does not limit the result.
float TextGenerator::GetPreferredHeight(std::string_view utf8, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    Populate(utf8, s);
    return textSize_.y;
}

}  // namespace engine
