#include "services/crypto/SymmetryEncrypt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/io/DataFolder.h"
#include "platform/crypto/Crypto.h"

namespace services {
namespace {

// Each test starts from the shipped config, read at first use.
class SymmetryEncryptTest : public ::testing::Test {
protected:
    void SetUp() override { SymmetryEncrypt::Reset(); }
    void TearDown() override { SymmetryEncrypt::Reset(); }
};

// Made once with the command-line tools, for the shipped pass phrase:
//   key=$(printf 'tW2mJ7xL9cB6' | iconv -t UTF-16LE | openssl dgst -sha256 -r | cut -d' ' -f1)
//   printf '%s' "$text" | iconv -t UTF-16LE | openssl enc -aes-256-cbc -K $key -iv 00..00 | openssl base64 -A
struct Fixed {
    std::string_view plain;
    std::string_view cipher;
};
constexpr Fixed kFixed[] = {
    {"a", "zG6FuYyQnEXBDzuRJKnqJQ=="},
    {"00", "HrayLZ3BfHJIMWH69JaNcg=="},
    {"abcdefgh", "4JvEoycU7KkNdkmQzmZTM83kDBXYSuHJhWNrs/X/xLA="},
    {"13800138000", "84nY1E67IVtTeUA3hjlEyDhfHk7y9rSV3JvXisdhxiQ="},
    {"+86", "PdFQUoXeunHR5kmIEET+7w=="},
    {"张三", "wK3jkLiLpIUZqpHjE4NEWw=="},
    {"🏃‍♀️ run", "BfUntUBpc5dv0XqQVCWSRUTH2La4f6l4vuOxmNTBXEU="},
    {"line1\nline2", "tVw4nHPpm5syGf+mR4JD0sMHUbJ/PQKbDL8SR5f3n2Y="},
};

TEST_F(SymmetryEncryptTest, MatchesTheFixedTableWithTheShippedPassPhrase) {
    for (const auto& f : kFixed) {
        SCOPED_TRACE(f.plain);
        auto enc = SymmetryEncrypt::Encrypto(f.plain);
        ASSERT_TRUE(enc) << enc.Error();
        EXPECT_EQ(enc.Value(), f.cipher);
        auto dec = SymmetryEncrypt::Decrypto(f.cipher);
        ASSERT_TRUE(dec) << dec.Error();
        EXPECT_EQ(dec.Value(), f.plain);
    }
}

TEST_F(SymmetryEncryptTest, RoundTripsAnyTextAndIsDeterministic) {
    for (std::string_view text : {"😀𝄞 outside the basic plane 🇨🇳", "first\nsecond\r\nthird\n", "\n", " ", "0 0", "00",
                                  "a\0b", "Grüße, 你好!", "{\"json\":[1,2]}"}) {
        SCOPED_TRACE(text);
        auto once = SymmetryEncrypt::Encrypto(text);
        ASSERT_TRUE(once);
        EXPECT_NE(once.Value(), text);
        EXPECT_EQ(SymmetryEncrypt::Encrypto(text).Value(), once.Value());
        EXPECT_EQ(SymmetryEncrypt::Decrypto(once.Value()).Value(), text);
    }
    // A NUL inside the text is kept too.
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(SymmetryEncrypt::Decrypto(SymmetryEncrypt::Encrypto(withNul).Value()).Value(), withNul);
}

TEST_F(SymmetryEncryptTest, EmptyAndZeroPassThroughUnchanged) {
    for (std::string_view text : {"", "0"}) {
        EXPECT_EQ(SymmetryEncrypt::Encrypto(text).Value(), text);
        EXPECT_EQ(SymmetryEncrypt::Decrypto(text).Value(), text);
    }
}

// n UTF-16 units give 16 * (floor(2n / 16) + 1) cipher bytes, written as
// 4 * ceil(bytes / 3) Base64 characters.
TEST_F(SymmetryEncryptTest, CipherLengthFollowsTheUtf16Length) {
    auto expected = [](std::size_t units) {
        const std::size_t bytes = 16 * (2 * units / 16 + 1);
        return 4 * ((bytes + 2) / 3);
    };
    for (std::size_t n = 1; n <= 40; ++n) {
        const std::string ascii(n, 'x');
        EXPECT_EQ(SymmetryEncrypt::Encrypto(ascii).Value().size(), expected(n)) << n;
        // Each of these is one unit in UTF-16 but three bytes in UTF-8.
        std::string han;
        for (std::size_t k = 0; k < n; ++k) han += "汉";
        EXPECT_EQ(SymmetryEncrypt::Encrypto(han).Value().size(), expected(n)) << n;
    }
    EXPECT_EQ(SymmetryEncrypt::Encrypto("x").Value().size(), 24u);
    EXPECT_EQ(SymmetryEncrypt::Encrypto("12345678").Value().size(), 44u);
    // A character outside the basic plane is two units: seven units still
    // fit one block, eight need a second.
    EXPECT_EQ(SymmetryEncrypt::Encrypto("12345😀").Value().size(), 24u);
    EXPECT_EQ(SymmetryEncrypt::Encrypto("123456😀").Value().size(), 44u);
}

TEST_F(SymmetryEncryptTest, BadCipherTextFailsWithoutLeakingIt) {
    // Flipping one bit of the first block turns the padding block's last
    // byte from 0x10 into 0x00: never valid padding.
    auto bytes = platform::crypto::Base64Decode(kFixed[2].cipher).Value();
    bytes[15] ^= 0x10;
    const std::string badPadding = platform::crypto::Base64Encode(bytes);
    const std::string notWholeBlocks = platform::crypto::Base64Encode(std::string(15, 'x'));

    for (const std::string& bad : {std::string("not base64!"), std::string("zG6FuYyQnEXBDzuRJKnqJQ="), std::string("AAAA"),
                                   notWholeBlocks, badPadding, std::string("00")}) {
        SCOPED_TRACE(bad);
        engine::LogCapture log;
        auto dec = SymmetryEncrypt::Decrypto(bad);
        EXPECT_FALSE(dec);
        EXPECT_FALSE(dec.Error().empty());
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "cannot decrypt"));
        EXPECT_FALSE(log.Contains(bad));
    }
}

TEST_F(SymmetryEncryptTest, AnotherPassPhraseCannotReadTheStoredText) {
    ASSERT_TRUE(SymmetryEncrypt::SetPassPhrase("Zq8nR3vT5kW1"));
    const auto mine = SymmetryEncrypt::Encrypto("13800138000").Value();
    EXPECT_NE(mine, kFixed[3].cipher);
    EXPECT_EQ(SymmetryEncrypt::Decrypto(mine).Value(), "13800138000");

    engine::LogCapture log;
    EXPECT_FALSE(SymmetryEncrypt::Decrypto(kFixed[3].cipher));
    EXPECT_FALSE(log.Contains("13800138000"));
    EXPECT_FALSE(log.Contains("Zq8nR3vT5kW1"));
    EXPECT_FALSE(SymmetryEncrypt::SetPassPhrase(""));
}

TEST_F(SymmetryEncryptTest, MissingOrBadConfigIsAClearErrorAndNothingEncrypts) {
    engine::TempDataFolder folder;
    const auto root = folder.File("assets");
    std::filesystem::create_directories(root / "config");
    engine::Resources resources(root);

    engine::LogCapture log;
    engine::IoStatus missing = SymmetryEncrypt::LoadConfig(resources);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.Error().find("config/local_cipher.json"), std::string::npos) << missing.Error();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "local_cipher.json"));
    EXPECT_FALSE(SymmetryEncrypt::IsReady());
    EXPECT_FALSE(SymmetryEncrypt::Encrypto("secret"));
    EXPECT_FALSE(SymmetryEncrypt::Decrypto(kFixed[0].cipher));
    EXPECT_TRUE(SymmetryEncrypt::Encrypto("0"));  // pass-through needs no key

    for (const char* body : {R"({"tmpDESkey": ""})", R"({"tmpDESkey": 12})", R"({"other": "x"})", "[1]", "{"}) {
        SCOPED_TRACE(body);
        std::ofstream(root / "config" / "local_cipher.json", std::ios::trunc) << body;
        EXPECT_FALSE(SymmetryEncrypt::LoadConfig(resources));
        EXPECT_FALSE(SymmetryEncrypt::IsReady());
    }

    std::ofstream(root / "config" / "local_cipher.json", std::ios::trunc) << R"({"tmpDESkey": "tW2mJ7xL9cB6"})";
    ASSERT_TRUE(SymmetryEncrypt::LoadConfig(resources));
    EXPECT_EQ(SymmetryEncrypt::Encrypto("a").Value(), kFixed[0].cipher);
}

TEST_F(SymmetryEncryptTest, ShippedConfigHoldsTheDefaultPassPhrase) {
    engine::Resources resources;
    auto config = resources.LoadJson(SymmetryEncrypt::kConfigAsset);
    ASSERT_TRUE(config) << config.Error();
    EXPECT_EQ(config.Value()["tmpDESkey"], "tW2mJ7xL9cB6");
    EXPECT_TRUE(SymmetryEncrypt::LoadConfig());
}

}  // namespace
}  // namespace services
