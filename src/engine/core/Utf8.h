#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// UTF-8 helpers for code-point counting and cutting. Invalid bytes decode
// as U+FFFD, one per byte; surrogates and values above U+10FFFF encode as
// U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);
std::string EncodeUtf8(char32_t codePoint);
size_t CodePointCount(std::string_view utf8);
// The length in UTF-16 units, as input fields and their counters count it.
size_t Utf16UnitCount(std::string_view utf8);
// The first `count` code points.
std::string Utf8Prefix(std::string_view utf8, size_t count);

}  // namespace engine
