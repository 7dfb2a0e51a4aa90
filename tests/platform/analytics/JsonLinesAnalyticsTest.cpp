/*
 * Checks an analytics sink that appends one JSON object per call to a text file, by making calls
 * and then parsing the file back line by line. The fixture gives the sink a temporary data folder
 * and a clock that tests move by hand, and timer durations are measured on that clock. Super
 * properties registered earlier are merged into later events but not into profiles. Further tests
 * cover a second sink on the same file, text that is not valid Unicode, and a path that cannot be
 * written.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/io/DataFolder.h"
#include "platform/analytics/JsonLinesAnalytics.h"

namespace {

// A broken or half-written line makes parse throw, so reading the file back also proves that each
// line is complete JSON. A missing file gives an empty list.
std::vector<nlohmann::ordered_json> ReadLines(const std::filesystem::path& file) {
    std::vector<nlohmann::ordered_json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::ordered_json::parse(line));
    return out;
}

std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

class JsonLinesAnalyticsTest : public ::testing::Test {
protected:
    // The folder and the clock value are declared before the sink, because members are built in
    // this order: the sink takes its default path from the folder and reads `now` through its
    // lambda.
    engine::TempDataFolder data;
    double now = 100;
    platform::JsonLinesAnalytics sink{{}, [this] { return now; }};
};

TEST_F(JsonLinesAnalyticsTest, WritesOneLinePerCallIntoTheDataFolder) {
    sink.RegisterSuperProperties({{"platform_name", std::string("channel")}});
    sink.Login("user-1");
    sink.Track("main_click", {{"b", std::string("x")}, {"a", 0.1f}, {"n", int32_t{7}}, {"ok", true}});
    sink.TimerStart("course_endtraining");
    // The timer started at 100, so ending it at 112.5 gives a duration of 12.5 s.
    now = 112.5;
    sink.TimerEnd("course_endtraining", {{"train_time", 12.5f}});
    sink.ProfileSet({{"gender", std::string("null")}});
    sink.ProfileSetOnce({{"signup_time", std::string("2023-01-01 10:00:00")}});

    EXPECT_EQ(sink.File(), data.File(platform::JsonLinesAnalytics::DefaultFileName));
    auto lines = ReadLines(sink.File());
    // Registering properties and logging in also write a line each, so seven calls give seven
    // lines.
    ASSERT_EQ(lines.size(), 7u);
    std::vector<std::string> types;
    for (auto& l : lines) types.push_back(l["type"]);
    EXPECT_EQ(types, (std::vector<std::string>{"register_super_properties", "login", "track", "timer_start", "timer_end",
                                               "profile_set", "profile_set_once"}));

    const auto& track = lines[2];
    EXPECT_EQ(track["event"], "main_click");
    EXPECT_EQ(track["login_id"], "user-1");
    // Super properties first, then the event's own, in their order.
    EXPECT_EQ(Keys(track["properties"]), (std::vector<std::string>{"platform_name", "b", "a", "n", "ok"}));
    // The float 0.1f has to come out as 0.1. Widened to a double as it is, it would print as
    // 0.10000000149011612.
    EXPECT_EQ(track["properties"].dump(), R"({"platform_name":"channel","b":"x","a":0.1,"n":7,"ok":true})");

    EXPECT_DOUBLE_EQ(lines[4]["duration"].get<double>(), 12.5);
    EXPECT_EQ(lines[4]["properties"]["platform_name"], "channel");
    // Profiles carry no super properties.
    EXPECT_EQ(Keys(lines[5]["properties"]), (std::vector<std::string>{"gender"}));
}

// Registering a key again replaces its value, and the event's own value beats both, so `k` appears
// once. The event is the third line, after the two registrations.
TEST_F(JsonLinesAnalyticsTest, TimerEndWithoutStartHasNoDurationAndOwnPropertiesWin) {
    sink.RegisterSuperProperties({{"k", std::string("super")}});
    sink.RegisterSuperProperties({{"k", std::string("newer")}});
    sink.TimerEnd("exit_game", {{"k", std::string("own")}});
    auto lines = ReadLines(sink.File());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FALSE(lines[2].contains("duration"));
    EXPECT_EQ(lines[2]["properties"].dump(), R"({"k":"own"})");
}

TEST_F(JsonLinesAnalyticsTest, AppendsAcrossInstancesAndSurvivesBadText) {
    // These bytes are not valid UTF-8, which the JSON library refuses to write by default. The
    // line must still arrive in a form that parses.
    sink.Track("one", {{"bad", std::string("\xff\xfe")}});
    platform::JsonLinesAnalytics second({}, [] { return 0.0; });
    // JSON has no NaN, so the value is written as null.
    second.Track("two", {{"nan", std::numeric_limits<float>::quiet_NaN()}});
    auto lines = ReadLines(sink.File());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["event"], "two");
    EXPECT_TRUE(lines[1]["properties"]["nan"].is_null());
}

TEST(JsonLinesAnalyticsFile, UnwritableFileIsReportedNotThrown) {
    engine::TempDataFolder data;
    std::filesystem::create_directories(data.File("dir"));
    platform::JsonLinesAnalytics sink(data.File("dir"));  // a folder, not a file
    EXPECT_NO_THROW(sink.Track("e", {}));
    // The second call covers a sink whose first write has already failed.
    EXPECT_NO_THROW(sink.Track("e", {}));
}

}  // namespace
