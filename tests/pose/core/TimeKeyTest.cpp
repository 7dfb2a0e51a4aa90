/*
 * Checks the conversions between seconds, time spans and the "hh:mm:ss:fff" keys under which poses
 * and coach frames are stored. Two tables cover seconds to key and key to seconds, and single
 * tests cover rounding, ticks below a millisecond and extreme input. The last test chains the
 * conversions, because a key made by flooring must come back unchanged after it is parsed and
 * normalised.
 */
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "pose/core/EngineUtils.h"

namespace Morvexa {
namespace {

// One time and its three keys: exact to the millisecond, cut down to a 100 ms step, and rounded to
// the nearest step with halves going up. For 1.25 s these end in 250, 200 and 300.
struct SecondsCase {
    float seconds;
    const char* exact;
    const char* floor;
    const char* normalize;
};

// GoogleTest prints a parameter with this operator, which it finds because it shares the struct's
// namespace; without it, a failing case would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const SecondsCase& c) { return out << c.seconds << " s"; }

class SecondsToKeyTest : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(SecondsToKeyTest, WritesAllThreeKeys) {
    const SecondsCase& c = GetParam();
    EXPECT_EQ(EngineUtils::CvtTime2String(c.seconds), c.exact);
    EXPECT_EQ(EngineUtils::CvtTime2StringFloor(c.seconds), c.floor);
    EXPECT_EQ(EngineUtils::CvtTime2StringNormalize(c.seconds), c.normalize);
}

// In the carry row, 59.99 s is 59990 ms, nearest to 60000, so the normalised key moves on to
// minute 1 while the floored one stays at 59:900. In the last row, 90000 s is 25 hours and is
// written as hour 1.
INSTANTIATE_TEST_SUITE_P(Table, SecondsToKeyTest,
                         ::testing::Values(SecondsCase{0.0f, "00:00:00:000", "00:00:00:000", "00:00:00:000"},
                                           SecondsCase{1.23f, "00:00:01:230", "00:00:01:200", "00:00:01:200"},
                                           SecondsCase{1.25f, "00:00:01:250", "00:00:01:200", "00:00:01:300"},
                                           SecondsCase{0.05f, "00:00:00:050", "00:00:00:000", "00:00:00:100"},
                                           SecondsCase{0.0494f, "00:00:00:049", "00:00:00:000", "00:00:00:000"},
                                           SecondsCase{5.04f, "00:00:05:040", "00:00:05:000", "00:00:05:000"},
                                           SecondsCase{5.05f, "00:00:05:050", "00:00:05:000", "00:00:05:100"},
                                           // carries into the minutes
                                           SecondsCase{59.99f, "00:00:59:990", "00:00:59:900", "00:01:00:000"},
                                           SecondsCase{75.3f, "00:01:15:300", "00:01:15:300", "00:01:15:300"},
                                           SecondsCase{3599.96f, "00:59:59:960", "00:59:59:900", "01:00:00:000"},
                                           // whole days are not written
                                           SecondsCase{90000.0f, "01:00:00:000", "01:00:00:000", "01:00:00:000"}));

// Seconds is 0 for text that is not a key, so a caller cannot tell such text from the key of time
// zero.
struct KeyCase {
    const char* key;
    double seconds;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << '"' << c.key << '"'; }

class KeyToSecondsTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyToSecondsTest, ParsesOrGivesZero) {
    const KeyCase& c = GetParam();
    EXPECT_FLOAT_EQ(EngineUtils::CvtTime2Float(c.key), static_cast<float>(c.seconds)) << c.key;
}

// Fields have a fixed width and range, and the fraction takes three or four digits. With four,
// 5000 tenths of a millisecond are 0.5 s, so "00:00:02:5000" is 2 + 0.5 + 0.9 = 3.4 s. Signs,
// leading spaces and other separators are refused.
INSTANTIATE_TEST_SUITE_P(Table, KeyToSecondsTest,
                         ::testing::Values(KeyCase{"00:00:01:100", 1.1}, KeyCase{"00:01:15:300", 75.3},
                                           KeyCase{"23:59:59:999", 86399.999},
                                           // four fraction digits: tenths of ms, plus 900 ms
                                           KeyCase{"00:00:01:1000", 2.0}, KeyCase{"00:00:02:5000", 3.4},
                                           KeyCase{"00:00:01:1234", 2.0234},
                                           // not keys
                                           KeyCase{"24:00:00:000", 0}, KeyCase{"00:60:00:000", 0},
                                           KeyCase{"00:00:60:000", 0}, KeyCase{"0:00:01:100", 0},
                                           KeyCase{"00:0:01:100", 0}, KeyCase{"00:00:01:10", 0},
                                           KeyCase{"00:00:01:10000", 0}, KeyCase{" 00:00:01:100", 0},
                                           KeyCase{"00-00-01-100", 0}, KeyCase{"+0:00:01:100", 0},
                                           KeyCase{"", 0}));

TEST(TimeKeyTest, SpanRoundingIsToTheWholeMillisecondHalvesAwayFromZero) {
    using std::chrono::milliseconds;
    // 1.5 ms becomes 2 ms, and -1.5 ms becomes -2 ms rather than -1 ms.
    EXPECT_EQ(EngineUtils::CvtTime2TimeSpan(0.0015f), std::chrono::duration_cast<TimeSpan>(milliseconds(2)));
    EXPECT_EQ(EngineUtils::CvtTime2TimeSpan(-0.0015f), std::chrono::duration_cast<TimeSpan>(milliseconds(-2)));
    EXPECT_EQ(EngineUtils::CvtTime2TimeSpan(0.0004f), TimeSpan::zero());
}

TEST(TimeKeyTest, FloorAndNormalizeKeepSubMillisecondTicks) {
    // A four-digit key carries tenths of milliseconds; the 100 ms steps move
    // whole milliseconds only.
    const TimeSpan span = EngineUtils::CvtTime2TimeSpan("00:00:01:2675");  // 1.2675 s + 0.9 s
    // The span is 2.1675 s, or 21,675,000 ticks of 100 ns. Its 2167 whole milliseconds go down to
    // 2100 here and up to 2200 below, and the remaining half millisecond, 5000 ticks, is carried
    // over in both.
    EXPECT_EQ(EngineUtils::FloorTimeSpan(span).count(), 21'005'000);
    EXPECT_EQ(EngineUtils::NormalizeTimeSpan(span).count(), 22'005'000);
}

TEST(TimeKeyTest, NonFiniteSecondsGiveAKeyNotACrash) {
    EXPECT_EQ(EngineUtils::CvtTime2String(std::numeric_limits<float>::quiet_NaN()), "00:00:00:000");
    // For infinite or huge input only the shape is promised: 12 characters, the length of
    // "hh:mm:ss:fff". Which time they show is left open.
    EXPECT_EQ(EngineUtils::CvtTime2StringFloor(std::numeric_limits<float>::infinity()).size(), 12u);
    EXPECT_EQ(EngineUtils::CvtTime2StringNormalize(-std::numeric_limits<float>::infinity()).size(), 12u);
    EXPECT_EQ(EngineUtils::CvtTime2StringNormalize(3.0e38f).size(), 12u);
}

TEST(TimeKeyTest, EveryRequestKeyOfATenMinuteVideoFindsItselfAgain) {
    // A pose request is keyed by the floored time; the scorers parse the key
    // back to seconds and look the coach frame up by the normalised key. The
    // two must agree at every 100 ms step, or poses stop matching frames.
    for (int step = 0; step <= 6000; ++step) {
        // The extra 0.03 s keeps the time clear of the step's edge, so float error in the
        // multiplication cannot push the floor into the step before.
        const float seconds = static_cast<float>(step) * 0.1f + 0.03f;
        const std::string key = EngineUtils::CvtTime2StringFloor(seconds);
        // Rounding to the nearest step absorbs the small error of holding the parsed key as a
        // float.
        ASSERT_EQ(EngineUtils::CvtTime2StringNormalize(EngineUtils::CvtTime2Float(key)), key) << seconds;
        ASSERT_EQ(EngineUtils::CvtTime2String(EngineUtils::CvtTime2TimeSpan(key)), key);
    }
}

}  // namespace
}  // namespace Morvexa
