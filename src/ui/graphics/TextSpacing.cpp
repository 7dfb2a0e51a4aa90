/*
 * Spreads the characters of a finished text mesh. ModifyMesh expands the mesh into a triangle
 * stream, splits the string into lines to learn which stream entries belong to each, and moves
 * every quad by its place in its line. Centred and right-aligned lines then get a second pass that
 * shifts them back. The stream is a copy, so each changed entry goes back into the mesh through
 * WriteEntry.
 */
#include "ui/graphics/TextSpacing.h"

#include <string>
#include <vector>

#include "engine/canvas/Text.h"
#include "engine/canvas/TextGenerator.h"
#include "ui/graphics/UnicodeInlineText.h"

namespace {

bool IsCentre(engine::TextAnchor a) {
    return a == engine::TextAnchor::UpperCenter || a == engine::TextAnchor::MiddleCenter ||
           a == engine::TextAnchor::LowerCenter;
}
bool IsRight(engine::TextAnchor a) {
    return a == engine::TextAnchor::UpperRight || a == engine::TextAnchor::MiddleRight ||
           a == engine::TextAnchor::LowerRight;
}

// Stream entry j back into the quad's vertex: A, B, C of a quad are its
// corners 0..2, D (entry 4) is corner 3; entries 3 and 5 repeat C and A.
void WriteEntry(engine::VertexHelper& vh, const engine::UIVertex& v, int j) {
    // Entry 16 is corner 4 of quad 2, so it lands in vertex 11.
    const int quad = j / 6, corner = j % 6;
    if (corner <= 2) vh.SetUIVertex(v, quad * 4 + corner);
    else if (corner == 4) vh.SetUIVertex(v, quad * 4 + 3);
}

}  // namespace

void TextSpacing::ModifyMesh(engine::VertexHelper& vh) {
    if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
    auto* text = GetComponent<engine::Text>();
    if (!text) return;

    std::vector<engine::UIVertex> stream;
    vh.GetUIVertexStream(stream);
    const int streamSize = static_cast<int>(stream.size());

    // Lines by code point, so characters beyond ASCII count once.
    std::vector<int> lengths;
    {
        // An escape-decoding text draws its decoded string: split that one.
        auto* inlineText = dynamic_cast<UnicodeInlineText*>(text);
        // text() returns the escaped form, because UnicodeInlineText::OnPopulateMesh puts it back
        // after drawing; counting that would give too many characters per line.
        std::u32string chars = engine::DecodeUtf8(inlineText ? UnicodeInlineText::Decode(text->text()) : text->text());
        int current = 0;
        for (char32_t c : chars) {
            if (c == U'\n') {
                lengths.push_back(current);
                current = 0;
            } else {
                ++current;
            }
        }
        lengths.push_back(current);
    }
    std::vector<Line> lines;
    for (size_t i = 0; i < lengths.size(); ++i) {
        const bool last = i + 1 == lengths.size();
        // Every line but the last owns the quad of its line feed.
        const int count = (last && i > 0) ? lengths[i] : lengths[i] + 1;
        // For "ab\ncd" the first line has 3 quads and covers entries 0 to 17, and the second
        // starts at 18 with 2 quads.
        const int start = i == 0 ? 0 : lines.back().EndVertexIndex() + 1;
        lines.emplace_back(start, count);
    }

    const engine::TextAnchor alignment = text->alignment();
    const engine::Vec3 zero;
    for (const Line& line : lines) {
        engine::Vec3 firstOld, firstNew, lastOld, lastNew;
        for (int j = line.StartVertexIndex(); j <= line.EndVertexIndex(); ++j) {
            // A text of a single line is counted one quad too long, and the mesh may hold fewer
            // quads than the string has characters, so entries beyond the stream are skipped.
            if (j < 0 || j >= streamSize) continue;
            engine::UIVertex& v = stream[static_cast<size_t>(j)];
            const engine::Vec3 p = v.position;
            if (firstOld == zero) firstOld = p;
            // The integer division gives all six entries of a quad the same offset: with a spacing
            // of 2, the third character moves by 4.
            const engine::Vec3 q =
                p + engine::Vec3(_textSpacing * static_cast<float>((j - line.StartVertexIndex()) / 6), 0, 0);
            if (firstNew == zero) firstNew = q;
            lastOld = p;
            lastNew = q;
            v.position = q;
            WriteEntry(vh, v, j);
        }
        engine::Vec3 shift;
        // The first quad does not move, so centring takes back half of the last quad's movement
        // and right alignment all of it: if the last quad moved by 8, the line shifts by -4 or -8.
        if (IsCentre(alignment)) shift = (firstOld + lastOld) / 2 - (firstNew + lastNew) / 2;
        else if (IsRight(alignment)) shift = lastOld - lastNew;
        else continue;
        for (int j = line.StartVertexIndex(); j <= line.EndVertexIndex(); ++j) {
            if (j < 0 || j >= streamSize) continue;
            // The stream already holds the spaced positions from the first pass, so the shift adds
            // to them.
            engine::UIVertex& v = stream[static_cast<size_t>(j)];
            v.position = v.position + shift;
            WriteEntry(vh, v, j);
        }
    }
}

std::unique_ptr<engine::Component> TextSpacing::Clone() const {
    auto copy = std::make_unique<TextSpacing>();
    copy->_textSpacing = _textSpacing;
    copy->set_enabled(enabled());
    return copy;
}
