/*
 * Checks the login rules that can be called directly, with no scene or server: comparing versions,
 * turning link pieces into a map, correcting area 886 numbers and reading the configuration. Most
 * cases sit in tables, and the failure messages quote the input concerned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/login/A04_Login.h"
#include "account/login/DeepLinkLogin.h"
#include "account/login/LoginConfig.h"
#include "account/login/VersionNumber.h"

TEST(VersionNumberTest, ComparesPartByPartAndAMissingPartRanksLower) {
    struct Case {
        const char* app;
        const char* server;
        int order;  // sign of app <=> server
    };
    // Parts compare as numbers, so "1.10" is above "1.9" because 10 > 9. A missing part ranks
    // below even 0, which puts "1.2" under "1.2.0".
    const Case cases[] = {
        {"1.0.0", "1.0.0", 0},  {"1.2", "1.2.0", -1},     {"1.2.0", "1.2", 1},    {"1.10", "1.9", 1},
        {"1.0.0", "1.1.0", -1}, {"2.0", "1.99.99.99", 1}, {"1.2.3.4", "1.2.3.4", 0}, {"0.9.9", "1.0", -1},
    };
    for (const auto& c : cases) {
        auto app = VersionNumber::Parse(c.app);
        auto server = VersionNumber::Parse(c.server);
        ASSERT_TRUE(app && server) << c.app << " / " << c.server;
        auto order = *app <=> *server;
        // Reduces the ordering to -1, 0 or 1 so that it can be compared with the table and
        // printed.
        int sign = order < 0 ? -1 : order > 0 ? 1 : 0;
        EXPECT_EQ(sign, c.order) << c.app << " vs " << c.server;
    }
    // Parse takes two to four parts made of digits alone. Empty parts, signs, spaces, letters and
    // a part too large to hold are refused, not corrected.
    for (const char* bad : {"", "1", "1.2.3.4.5", "1..2", "1.2.", "v1.2", "1.-2", " 1.2", "1.2b", "1.9999999999"})
        EXPECT_FALSE(VersionNumber::Parse(bad)) << '"' << bad << '"';
}

TEST(PartnerLinkTest, ValuesKeepEverythingAfterTheFirstEqualsAndARepeatedKeyRejectsTheLink) {
    const std::vector<std::string> pieces = {"Login", "channelUuid=demo", "dulmEduToken=abc==", "operatorCode=1",
                                             "empty="};
    // Each piece is split at its first '='. "dulmEduToken=abc==" gives the value "abc==", and
    // "empty=" gives a key with an empty value instead of being skipped.
    auto map = DeepLinkLogin::ToDataMap(pieces);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->at("dulmEduToken"), "abc==") << "Base64 padding is part of the token";
    EXPECT_EQ(map->at("channelUuid"), "demo");
    EXPECT_EQ(map->at("empty"), "");
    EXPECT_EQ(map->count("Login"), 0u) << "a piece without '=' is skipped";

    // The token occurs once and is well formed, yet the repeated channelUuid makes the whole
    // result empty.
    const std::vector<std::string> twice = {"Login", "channelUuid=a", "dulmEduToken=x", "channelUuid=b"};
    EXPECT_FALSE(DeepLinkLogin::ToDataMap(twice));
}

TEST(LoginFormRulesTest, AreaCode886NumbersAreCorrectedOrRefused) {
    using Check = A04_Login::PhoneCheck;
    struct Case {
        std::string typed;
        Check result;
        std::string stored;  // the number as written back
    };
    const Case cases[] = {
        {"912345678", Check::Ok, "0912345678"},         // 9 digits get the leading 0
        {"0912345678", Check::Ok, "0912345678"},
        {"12345678", Check::TooShort, "012345678"},     // 8 digits become 9: still short
        {"", Check::TooShort, "0"},
        {"0812345678", Check::Incorrect, "0812345678"}, // 10 digits not beginning "09"
        {"1912345678", Check::Incorrect, "1912345678"},
        {"09123456789", Check::TooLong, "09123456789"},
    };
    for (const auto& c : cases) {
        // TW_886Check rewrites its argument, so it gets a copy and the table keeps the text as
        // typed.
        std::string number = c.typed;
        EXPECT_EQ(A04_Login::TW_886Check(number), c.result) << '"' << c.typed << '"';
        // Checked for refused numbers too: the leading 0 is added before the length is judged, so
        // "" comes back as "0" together with TooShort.
        EXPECT_EQ(number, c.stored) << '"' << c.typed << '"';
    }
}

TEST(LoginFormRulesTest, ConfigurationValuesOutOfShapeTurnTheirFeatureOff) {
    auto good = LoginConfig::FromJson(
        R"({"DemoPhoneNumber":"0900000000","DemoAccountArea":"86","DemoAccountNumber":"13800000000",
            "AreaUnlockCode":"20240315"})");
    ASSERT_TRUE(good.demo);
    EXPECT_EQ(good.demo->accountNumber, "13800000000");
    EXPECT_EQ(good.unlockCode, "20240315");

    // The entries break different rules: a demo number beginning "08", area 886 for the account,
    // ten account digits for area 86, a number where a string is expected, and unlock codes that
    // are too short or contain a letter.
    for (const char* bad : {
             R"({"DemoPhoneNumber":"0800000000","DemoAccountArea":"86","DemoAccountNumber":"13800000000"})",
             R"({"DemoPhoneNumber":"0900000000","DemoAccountArea":"886","DemoAccountNumber":"13800000000"})",
             R"({"DemoPhoneNumber":"0900000000","DemoAccountArea":"86","DemoAccountNumber":"1380000000"})",
             R"({"DemoPhoneNumber":900000000,"AreaUnlockCode":"2024031"})", R"({"AreaUnlockCode":"2024031x"})",
             "not json"}) {
        // Text that is not JSON still gives a usable configuration, with both features off.
        auto config = LoginConfig::FromJson(bad);
        EXPECT_FALSE(config.demo) << bad;
        EXPECT_FALSE(config.unlockCode) << bad;
    }
    EXPECT_TRUE(LoginConfig::Get().demo) << "the shipped asset has development values";
    EXPECT_TRUE(LoginConfig::Get().unlockCode);
}
