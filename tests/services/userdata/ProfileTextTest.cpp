/*
 * Checks the pure text conversions behind the profile settings, with no app or server running:
 * sex, birthday, age and index lists, and the mapping from a locale to a device language and its
 * abbreviation. Most tests walk a table of inputs and print the offending text when a row fails.
 * The tables also fix what damaged input gives, which callers rely on because the parsers return
 * defaults for it.
 */
#include "services/userdata/ProfileText.h"

#include <gtest/gtest.h>

#include "services/userdata/SystemLanguage.h"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr year_month_day Date(int y, unsigned m, unsigned d) { return year{y} / month{m} / day{d}; }

TEST(ProfileText, SexTexts) {
    struct Case {
        const char* text;
        int sex;
        bool set;
    };
    // The marker "#false#" anywhere in the text means the user has not set the value, and the
    // number beside it is still read: "1#false#" gives 1 and false. Text without the marker counts
    // as set even when it is no number, so "a" gives 0 and true. Empty text is not set.
    const Case cases[] = {
        {"2", 2, true},       {"#false#", 0, false}, {"1#false#", 1, false}, {"", 0, false},
        {"a", 0, true},       {" 1 ", 1, true},      {"#false#2#false#", 2, false},
        {"99999999999", 0, true},  // not an int
    };
    for (const auto& c : cases) {
        auto [sex, set] = profile_text::ParseSex(c.text);
        EXPECT_EQ(sex, c.sex) << c.text;
        EXPECT_EQ(set, c.set) << c.text;
    }
}

TEST(ProfileText, BirthdayTexts) {
    struct Case {
        const char* text;
        year_month_day date;
        bool set;
    };
    // Text that is no valid date gives 1991-01-01 and false. The marker only clears the flag and
    // keeps a readable date. A time after a space is accepted, but other trailing characters spoil
    // the whole text.
    const Case cases[] = {
        {"2000-05-06", Date(2000, 5, 6), true},
        {"#false#2000-05-06", Date(2000, 5, 6), false},
        {"2000/5/6", Date(2000, 5, 6), true},
        {"2000-05-06 08:30:00", Date(2000, 5, 6), true},
        {"no date", Date(1991, 1, 1), false},
        {"2001-02-29", Date(1991, 1, 1), false},  // no such day
        {"2000-05-06x", Date(1991, 1, 1), false},
        {"", Date(1991, 1, 1), false},
        {"#false#", Date(1991, 1, 1), false},
    };
    for (const auto& c : cases) {
        auto [date, set] = profile_text::ParseBirthday(c.text);
        EXPECT_EQ(date, c.date) << c.text;
        EXPECT_EQ(set, c.set) << c.text;
    }
    EXPECT_EQ(profile_text::FormatDate(Date(2000, 5, 6)), "2000-05-06");
}

TEST(ProfileText, AgeCountsYearsOf365DaysFromTheBirthday) {
    const auto birthday = Date(2000, 1, 1);
    const local_seconds midnight{local_days{birthday}};
    for (int n : {1, 20, 30}) {
        // One hour before the limit the year does not count yet. For n = 1 that is day 364 at
        // 23:00, which gives 0, while day 365 at midnight gives 1.
        EXPECT_EQ(profile_text::AgeInYears(birthday, midnight + days{365 * n - 1} + 23h), n - 1) << n;
        EXPECT_EQ(profile_text::AgeInYears(birthday, midnight + days{365 * n}), n) << n;
    }
    // Leap days are not special: 2000-01-01 + 365 days is 2000-12-31.
    EXPECT_EQ(profile_text::AgeInYears(birthday, local_seconds{local_days{Date(2000, 12, 31)}}), 1);
    // A moment before the birthday gives 0, not a negative age.
    EXPECT_EQ(profile_text::AgeInYears(birthday, midnight - 1h), 0);
}

TEST(ProfileText, IndexListsOfTheSportsSettings) {
    struct Case {
        const char* text;
        std::vector<int> indices;
    };
    // Pieces between the bars that are not numbers are dropped, and blanks around a number are
    // ignored. Dropping empty pieces matters because JoinIndexList() ends its text with a bar.
    const Case cases[] = {
        {"0|2|", {0, 2}}, {"3", {3}}, {"a|1", {1}}, {"a||1", {1}}, {"|", {}}, {"", {}}, {" 4 |x|5", {4, 5}},
    };
    for (const auto& c : cases) EXPECT_EQ(profile_text::ParseIndexList(c.text), c.indices) << c.text;
    EXPECT_EQ(profile_text::JoinIndexList({2, 0}), "2|0|");
    EXPECT_EQ(profile_text::JoinIndexList({}), "");
}

TEST(SystemLanguageMapping, DeviceLanguagesAndLocales) {
    struct Case {
        const char* locale;
        PhoneLanguage language;
        const char* abb;
    };
    // The encoding and the modifier after "@" play no part. The region matters for Chinese, where
    // TW and HK mean traditional script. A language can be recognised and still have no
    // abbreviation, as German shows.
    const Case cases[] = {
        {"zh_CN.UTF-8", PhoneLanguage::ChineseSimplified, "zh-CN"},
        {"zh_TW.UTF-8", PhoneLanguage::ChineseTraditional, "zh-TW"},
        {"zh_HK", PhoneLanguage::ChineseTraditional, "zh-TW"},
        {"zh-Hant", PhoneLanguage::ChineseTraditional, "zh-TW"},
        {"zh", PhoneLanguage::Chinese, "zh-CN"},
        {"en_GB.UTF-8", PhoneLanguage::English, "en-US"},
        {"ja_JP.eucJP", PhoneLanguage::Japanese, "ja-JP"},
        {"th_TH", PhoneLanguage::Thai, "th-TH"},
        {"de_DE@euro", PhoneLanguage::German, ""},
        {"C", PhoneLanguage::Unknown, ""},
        {"", PhoneLanguage::Unknown, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemLanguage::FromLocale(c.locale), c.language) << c.locale;
        // Uses the language from the table rather than the result of FromLocale(), so a mistake in
        // one mapping does not blur the check of the other.
        EXPECT_EQ(SystemLanguage::SystemLanguageChangToAbb(c.language), c.abb) << c.locale;
    }
}

}  // namespace
