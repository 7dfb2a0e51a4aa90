/*
 * Builds and trims URL text and measures form values. EncodeForm passes each name and value
 * through PercentEncode, so a literal & or = inside them cannot be mistaken for a separator. The
 * functions keep no state and work on bytes; only Utf16Length looks at UTF-8 structure, and
 * HasValueLongerThan relies on it.
 */
#include "platform/http/UrlEncoding.h"

namespace platform {
namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // char may be signed; without the cast a byte such as 0xC3 could give a negative index
        // into kHex. As unsigned it yields %C3.
        auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string EncodeForm(const std::vector<HttpFormField>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out.push_back('&');
        out += PercentEncode(fields[i].name);
        out.push_back('=');
        out += PercentEncode(fields[i].value);
    }
    return out;
}

std::string AppendQuery(std::string_view url, std::string_view query) {
    std::string out(url);
    if (query.empty()) return out;
    out.push_back(url.find('?') == std::string_view::npos ? '?' : '&');
    out.append(query);
    return out;
}

std::string UrlWithoutQuery(std::string_view url) {
    size_t cut = url.find_first_of("?#");
    return std::string(url.substr(0, cut));
}

size_t Utf16Length(std::string_view utf8) {
    size_t units = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        size_t len = 1;
        if (c >= 0xF0 && c <= 0xF4) len = 4;
        else if (c >= 0xE0 && c <= 0xEF) len = 3;
        else if (c >= 0xC2 && c <= 0xDF) len = 2;
        bool valid = len > 1 && i + len <= utf8.size();
        for (size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        // A broken or cut-off sequence advances by one byte, so C3 41 counts as two units; the
        // valid F0 9F 98 80 also counts as two, and C3 A9 as one.
        if (!valid) len = 1;
        // Code points above the basic plane take a surrogate pair.
        units += (len == 4) ? 2 : 1;
        i += len;
    }
    return units;
}

bool HasValueLongerThan(const std::vector<HttpFormField>& fields, size_t maxChars) {
    // A value never has more UTF-16 units than bytes, so the byte size rules out short values
    // without decoding.
    for (const auto& f : fields)
        if (f.value.size() > maxChars && Utf16Length(f.value) > maxChars) return true;
    return false;
}

}  // namespace platform
