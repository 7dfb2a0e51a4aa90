/*
 * Checks the AES-256-CBC, digest and Base64 helpers against fixed expected values and against
 * input they must refuse. Byte data is written as hex and turned into bytes by one small parser,
 * and one key and IV serve both AES directions. Decryption and decoding return a result that tests
 * false on failure and then carries an error text, so the loops over vectors check the result
 * before they read its value.
 */
#include "platform/crypto/Crypto.h"

#include <gtest/gtest.h>

namespace platform::crypto {
namespace {

Bytes FromHex(std::string_view hex) {
    Bytes out;
    // Takes two digits at a time, so an odd last digit is dropped: "abc" gives the single byte
    // 0xab. The bound is written i + 1 < size because size - 1 would wrap around on an empty
    // string.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

const Bytes kKey = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const Bytes kIv = FromHex("f0e0d0c0b0a090807060504030201000");

// Outputs of `openssl enc -aes-256-cbc -K <kKey> -iv <kIv>`.
struct AesVector {
    std::string_view plain;
    std::string_view cipherHex;
};
// Padding adds 1 to 16 bytes, so the plain lengths 0, 16 and 43 give 16, 32 and 48 cipher bytes.
// The failure test builds on the second entry, whose last block is padding alone.
constexpr AesVector kAesVectors[] = {
    {"", "6dc2fa6c9d4838492909dcf4dd499097"},
    {"sixteen bytes!!!", "7259f384db8635737092a5b876ee08a3e144b76be0dcf16b5f132d379eb42887"},
    {"The quick brown fox jumps over the lazy dog",
     "4ff940b891a431d59bcc45144396b13c6e2bb22cd375f1de8cbc950a062504301afe71c7b7391f29b8b287c4e58d9345"},
};

TEST(Aes256Cbc, MatchesOpenSslCommandLineBothWays) {
    for (const auto& v : kAesVectors) {
        SCOPED_TRACE(v.plain);
        auto enc = Aes256CbcEncrypt(AsBytes(v.plain), kKey, kIv);
        ASSERT_TRUE(enc) << enc.Error();
        EXPECT_EQ(ToHex(enc.Value()), v.cipherHex);
        auto dec = Aes256CbcDecrypt(FromHex(v.cipherHex), kKey, kIv);
        ASSERT_TRUE(dec) << dec.Error();
        EXPECT_EQ(std::string(dec.Value().begin(), dec.Value().end()), v.plain);
    }
}

TEST(Aes256Cbc, DecryptFailuresAreReported) {
    const Bytes good = FromHex(kAesVectors[1].cipherHex);

    // Flipping a bit of the first block flips the same bit of the second
    // plain block: its last byte goes from 0x10 to 0x00, never valid padding.
    Bytes badPadding = good;
    badPadding[15] ^= 0x10;
    Bytes otherKey = kKey;
    // CBC does not check the key; a wrong one shows up as broken padding. Key and cipher text are
    // fixed, so the outcome is the same on each run.
    otherKey[0] ^= 1;
    const Bytes truncated(good.begin(), good.end() - 1);

    struct Case {
        const char* name;
        Bytes cipher;
        Bytes key;
        Bytes iv;
    };
    // Each case spoils one input and keeps the other two valid. Empty input must fail too, since
    // even an empty plain text encrypts to one full block.
    for (const Case& c : {Case{"bad padding", badPadding, kKey, kIv}, Case{"other key", good, otherKey, kIv},
                          Case{"not whole blocks", truncated, kKey, kIv}, Case{"empty", {}, kKey, kIv},
                          Case{"short key", good, Bytes(16, 1), kIv}, Case{"short iv", good, kKey, Bytes(8, 1)}}) {
        SCOPED_TRACE(c.name);
        auto dec = Aes256CbcDecrypt(c.cipher, c.key, c.iv);
        EXPECT_FALSE(dec);
        EXPECT_FALSE(dec.Error().empty());
    }
    EXPECT_FALSE(Aes256CbcEncrypt(AsBytes("x"), Bytes(31, 0), kIv));
}

TEST(Digests, KnownValues) {
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ToHex(Sha256(AsBytes("abc"))), Sha256Hex("abc"));
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex("https://example.com/a.png").size(), 32u);
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // RFC 4648, section 10.
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(plain), encoded);
        auto decoded = Base64Decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(std::string(decoded.Value().begin(), decoded.Value().end()), plain);
    }
    Bytes all(256);
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(Base64Decode(Base64Encode(all)).Value(), all);
    // The bits 11111011 11111111 split into 62, 63 and 60, which covers both symbols that differ
    // in the URL-safe alphabet.
    EXPECT_EQ(Base64Encode(Bytes{0xfb, 0xff}), "+/8=");
}

TEST(Base64, RejectsAnythingButStrictStandardBase64) {
    for (std::string_view bad : {"Zg=", "Zg=a", "Z===", "====", "Zm9v====", "Zm9v\n", "Zm 9v", "Zm-_", "Zm9v\xc3\xa9=",
                                 "abc!", "Zg==Zg=="}) {
        auto decoded = Base64Decode(bad);
        EXPECT_FALSE(decoded) << bad;
        EXPECT_FALSE(decoded.Error().empty());
    }
}

}  // namespace
}  // namespace platform::crypto
