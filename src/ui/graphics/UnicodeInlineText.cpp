#include "ui/graphics/UnicodeInlineText.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/canvas/TextGenerator.h"

namespace {

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One escape of the text: where it is and what it says.
struct Escape {
    size_t begin = 0;
    size_t end = 0;                    // one past the last digit
    std::optional<std::uint32_t> code;  // low 16 bits; none when not a number
};

std::optional<std::uint32_t> ParseHex(std::string_view digits) {
    std::uint64_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(d);
        // Checking after each digit also keeps the 64-bit value from overflowing on a long run.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    // Longer numbers lose their upper bits: 1F600 yields F600.
    return static_cast<std::uint32_t>(value & 0xFFFF);
}

std::vector<Escape> FindEscapes(std::string_view text) {
    std::vector<Escape> found;
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] != '\\' || text[i + 1] != 'u' || !IsAlnum(text[i + 2])) continue;
        size_t end = i + 2;
        while (end < text.size() && IsAlnum(text[end])) ++end;
        found.push_back({i, end, ParseHex(text.substr(i + 2, end - i - 2))});
        // The loop's own increment then continues right at the end of this escape.
        i = end - 1;
    }
    return found;
}

bool IsHigh(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string UnicodeInlineText::Decode(std::string_view text) {
    std::vector<Escape> escapes = FindEscapes(text);
    if (escapes.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (size_t k = 0; k < escapes.size(); ++k) {
        const Escape& e = escapes[k];
        out.append(text.substr(pos, e.begin - pos));
        pos = e.end;
        if (!e.code) {
            out.append(text.substr(e.begin, e.end - e.begin));
            continue;
        }
        std::uint32_t code = *e.code;
        // Our text is UTF-8: the two halves of a character beyond the basic
        // plane, written as two escapes in a row, are one code point.
        if (IsHigh(code) && k + 1 < escapes.size() && escapes[k + 1].begin == e.end && escapes[k + 1].code &&
            IsLow(*escapes[k + 1].code)) {
            // D83D followed by DE00 gives 10000 + F400 + 200 = 1F600 in hex. The second escape is
            // used up here, hence the extra step of k.
            code = 0x10000 + ((code - 0xD800) << 10) + (*escapes[k + 1].code - 0xDC00);
            pos = escapes[k + 1].end;
            ++k;
        } else if (IsHigh(code) || IsLow(code)) {
            // Half of a pair on its own is no valid character, so the replacement character takes
            // its place.
            code = 0xFFFD;
        }
        out.append(engine::EncodeUtf8(static_cast<char32_t>(code)));
    }
    out.append(text.substr(pos));
    return out;
}

void UnicodeInlineText::SetLayoutDirty() {
    if (!_disableDirty) Text::SetLayoutDirty();
}

void UnicodeInlineText::SetVerticesDirty() {
    if (!_disableDirty) Text::SetVerticesDirty();
}

void UnicodeInlineText::SetMaterialDirty() {
    if (!_disableDirty) Text::SetMaterialDirty();
}

void UnicodeInlineText::OnPopulateMesh(engine::VertexHelper& vh) {
    std::string kept = text();
    // The flag has to cover both set_text calls; a dirty mark let through here would ask for
    // another rebuild from within this one.
    _disableDirty = true;
    set_text(Decode(kept));
    Text::OnPopulateMesh(vh);
    set_text(std::move(kept));
    _disableDirty = false;
}

std::unique_ptr<engine::Component> UnicodeInlineText::Clone() const {
    auto copy = std::make_unique<UnicodeInlineText>();
    CopyTextTo(*copy);
    return copy;
}
