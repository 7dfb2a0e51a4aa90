/*
 * Converts between UTF-8 bytes and code points, and counts or cuts text by decoding it first.
 * Malformed input turns into U+FFFD instead of an error, so counts and prefixes include those
 * marks and a prefix may hold different bytes from its source.
 */
#include "engine/core/Utf8.h"

namespace engine {

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
        } else {
            len = 0;
        }
        if (len >= 2) {
            // A sequence cut off by the end of the text fails here, before a byte past the end is
            // read.
            bool ok = i + len <= s.size();
            // Drops the length bits of the lead byte: for C3 A9 the mask is 0x1F, which leaves 3,
            // and the next byte makes (3 << 6) | 0x29 = 0xE9.
            char32_t v = b & (0x7F >> len);
            for (size_t k = 1; ok && k < len; ++k) {
                auto c = static_cast<unsigned char>(s[i + k]);
                if ((c & 0xC0) != 0x80) ok = false;
                else v = (v << 6) | (c & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF are invalid.
            static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
            if (ok && v >= minimum[len] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                cp = v;
            } else {
                // Only the lead byte is skipped, so decoding picks up again at the byte after it.
                // C0 80 thus gives two U+FFFD, one for the overlong lead and one for the stray 80.
                len = 1;
            }
        } else if (len == 0) {
            len = 1;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string EncodeUtf8(char32_t c) {
    std::string out;
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) out += EncodeUtf8(c);
    return out;
}

size_t CodePointCount(std::string_view utf8) { return DecodeUtf8(utf8).size(); }

size_t Utf16UnitCount(std::string_view utf8) {
    size_t units = 0;
    // Code points above U+FFFF take a surrogate pair in UTF-16.
    for (char32_t cp : DecodeUtf8(utf8)) units += cp > 0xFFFF ? 2 : 1;
    return units;
}

std::string Utf8Prefix(std::string_view utf8, size_t count) {
    std::u32string cps = DecodeUtf8(utf8);
    // Cutting by whole code points keeps a multi-byte sequence from being split.
    if (cps.size() > count) cps.resize(count);
    return EncodeUtf8(cps);
}

}  // namespace engine
