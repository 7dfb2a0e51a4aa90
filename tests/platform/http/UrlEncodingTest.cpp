/*
 * Checks the helpers that build and measure URL text: percent encoding, form bodies, adding and
 * removing a query, and value lengths in UTF-16 units. The cases are plain pairs of input and
 * expected result and share no state.
 */
#include "platform/http/UrlEncoding.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UrlEncoding, PercentEncodeKeepsOnlyUnreserved) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Only letters, digits and the four marks - . _ ~ stay as they are. Encoding goes byte by
    // byte, so one character of three bytes gives three escapes. The percent sign is encoded as
    // well, so text that is already encoded would be encoded twice.
    const Case cases[] = {
        {"", ""},
        {"1", "1"},
        {"x y", "x%20y"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a+b=c&d", "a%2Bb%3Dc%26d"},
        {"/?#[]@!$'()*,;:", "%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%3A"},
        {"{\"k\":1}", "%7B%22k%22%3A1%7D"},
        {"\xE4\xB8\xAD", "%E4%B8%AD"},  // a CJK character: its UTF-8 bytes
        {"%", "%25"},
        {"\n", "%0A"},
    };
    for (const auto& c : cases) EXPECT_EQ(PercentEncode(c.in), c.out) << c.in;
}

TEST(UrlEncoding, FormJoinsFieldsInOrderAndKeepsRepeats) {
    EXPECT_EQ(EncodeForm({{"a", "1", {}}, {"b", "x y", {}}}), "a=1&b=x%20y");
    EXPECT_EQ(EncodeForm({{"courseLabelUuid", "a", {}}, {"courseLabelUuid", "b", {}}, {"isAsc", "true", {}}}),
              "courseLabelUuid=a&courseLabelUuid=b&isAsc=true");
    EXPECT_EQ(EncodeForm({{"userSearchContents", "", {}}}), "userSearchContents=");
    EXPECT_EQ(EncodeForm({}), "");
}

TEST(UrlEncoding, QueryAppendAndStrip) {
    EXPECT_EQ(AppendQuery("http://h/p", "a=1&b=x%20y"), "http://h/p?a=1&b=x%20y");
    // An empty query must not leave a bare question mark behind.
    EXPECT_EQ(AppendQuery("http://h/p", ""), "http://h/p");
    // The address already has a query, so the new part is joined with & instead of a second
    // question mark.
    EXPECT_EQ(AppendQuery("http://h/p?x=1", "a=1"), "http://h/p?x=1&a=1");
    EXPECT_EQ(UrlWithoutQuery("http://h:1/vask-api/a?mobile=1&code=9"), "http://h:1/vask-api/a");
    // A fragment is cut off even when there is no query before it.
    EXPECT_EQ(UrlWithoutQuery("http://h/p#frag"), "http://h/p");
    EXPECT_EQ(UrlWithoutQuery("http://h/p"), "http://h/p");
}

TEST(UrlEncoding, LengthCountsUtf16Units) {
    EXPECT_EQ(Utf16Length(""), 0u);
    EXPECT_EQ(Utf16Length("abc"), 3u);
    EXPECT_EQ(Utf16Length("\xC3\xA9"), 1u);              // é
    EXPECT_EQ(Utf16Length("\xE4\xB8\xAD\xE6\x96\x87"), 2u);  // two CJK characters
    EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u);      // an emoji is a surrogate pair
    // 0xFF cannot start a character and 0xC3 lacks its second byte.
    EXPECT_EQ(Utf16Length("\xFF\xC3"), 2u);              // broken bytes count one each

    std::string exactly256(256, 'x');
    // The limit is inclusive: 256 units pass and 257 do not. One long value among several fields
    // is enough.
    EXPECT_FALSE(HasValueLongerThan({{"a", exactly256, {}}}, 256));
    EXPECT_TRUE(HasValueLongerThan({{"a", "1", {}}, {"b", exactly256 + "y", {}}}, 256));
    // 200 CJK characters are 600 bytes but only 200 characters.
    std::string cjk;
    for (int i = 0; i < 200; ++i) cjk += "\xE4\xB8\xAD";
    EXPECT_FALSE(HasValueLongerThan({{"a", cjk, {}}}, 256));
}

}  // namespace
}  // namespace platform
