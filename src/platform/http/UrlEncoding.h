#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/HttpTypes.h"

namespace platform {

// Percent-encodes the UTF-8 bytes of `text`: the unreserved characters of
// RFC 3986 (A-Z a-z 0-9 - . _ ~) stay, every other byte becomes %XX with
// upper-case hex digits. A space becomes %20, never "+".
std::string PercentEncode(std::string_view text);

// name=value pairs joined by "&" in field order, names and values encoded as
// by PercentEncode. Serves both the query of a GET and a url-encoded body.
// An empty list gives "".
std::string EncodeForm(const std::vector<HttpFormField>& fields);

// `url` + "?" + `query`; "&" instead of "?" when `url` already has a query.
// An empty query leaves the URL unchanged.
std::string AppendQuery(std::string_view url, std::string_view query);

// The URL without its query and fragment, for log lines: queries carry
// user input and codes that do not belong in a log.
std::string UrlWithoutQuery(std::string_view url);

// Length of `utf8` in UTF-16 code units, the "characters" that the 256-
// character multipart rule of form bodies counts. Bytes that are not valid
// UTF-8 count one each.
size_t Utf16Length(std::string_view utf8);

// True when some field value is longer than `maxChars` (counted as by
// Utf16Length).
bool HasValueLongerThan(const std::vector<HttpFormField>& fields, size_t maxChars);

}  // namespace platform
