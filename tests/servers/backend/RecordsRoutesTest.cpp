// The records and message modules' own rules, straight over HTTP.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "servers/backend/BackendServer.h"
#include "servers/backend/MessageRoutes.h"
#include "servers/backend/RecordsRoutes.h"
#include "servers/backend/RecordsSupport.h"

namespace servers {
namespace {

using nlohmann::json;
using Form = std::vector<std::pair<std::string, std::string>>;

// Each test gets its own server on a loopback port, with the records and message routes sharing
// one clock held by the fixture. The helpers act as whichever user the token belongs to, and the
// tests mostly look at the `code` in the JSON envelope rather than at the HTTP status.
class RecordsRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reads the atomic anew on every call, so both modules see the same time, and a change of
        // `now` while the server runs.
        auto clock = [this] { return now.load(); };
        RegisterRecordsRoutes(server, {clock});
        MessageRoutesOptions messages;
        messages.nowSeconds = clock;
        RegisterMessageRoutes(server, messages);
        std::string error;
        // A fatal failure here leaves SetUp early and gtest skips the test body, so no test runs
        // against a server that did not start.
        ASSERT_TRUE(server.Start(&error)) << error;
        alice = server.IssueToken("alice");
        bob = server.IssueToken("bob");
    }

    // With no reply the result is a null json, and with a body that is not JSON a discarded one.
    // value() throws on both, so a broken exchange fails the test instead of falling back to a
    // default.
    json Post(const std::string& path, const Form& form, const std::string& token) {
        httplib::Client client("127.0.0.1", server.Port());
        httplib::Params params;
        for (const auto& [k, v] : form) params.emplace(k, v);
        auto res = client.Post(path.c_str(), httplib::Headers{{"token", token}}, params);
        return res ? json::parse(res->body, nullptr, false) : json();
    }
    json Get(const std::string& path, const Form& query, const std::string& token) {
        httplib::Client client("127.0.0.1", server.Port());
        httplib::Params params;
        for (const auto& [k, v] : query) params.emplace(k, v);
        auto res = client.Get(path.c_str(), params, httplib::Headers{{"token", token}});
        return res ? json::parse(res->body, nullptr, false) : json();
    }

    static Form PlayLog(const std::string& video, int total) {
        return {{"accuracyScore", "80"}, {"calorieDevice", "10"},  {"calorieScore", "10"},   {"calorieVideo", "10"},
                {"courseUuid", "c-1"},   {"deviceCode", "deviceCode"}, {"difficultyScore", "70"}, {"isComplete", "1"},
                {"playStyle", "1"},      {"playTime", "300"},      {"totalScore", std::to_string(total)},
                {"videoUuid", video},    {"amountExercise", "0"},  {"accuracyMap", "{}"}};
    }
    // Works on its own copy, so the caller's form stays as it was. A name the form does not hold
    // changes nothing: a misspelt field would post the valid log.
    static Form With(Form form, const std::string& name, const std::string& value) {
        for (auto& [k, v] : form)
            if (k == name) v = value;
        return form;
    }

    // Atomic because the clock lambda may run on server threads. It is declared before `server`,
    // so it is destroyed after it.
    std::atomic<int64_t> now{1'715'000'000};
    BackendServer server;
    std::string alice, bob;
};

TEST_F(RecordsRoutesTest, APlayLogWithBadFieldsIsRefusedWithACode) {
    // One broken field per row, the rest valid: a word for a number, a negative time, a style out
    // of range, an empty id, a JSON array where the valid log has an object, and a number too
    // large for 32 bits.
    const std::vector<std::pair<std::string, std::string>> bad{
        {"totalScore", "ninety"}, {"playTime", "-5"},         {"playStyle", "7"},
        {"videoUuid", ""},        {"accuracyMap", "[1, 2]"},  {"calorieScore", "99999999999"},
    };
    for (const auto& [field, value] : bad) {
        auto reply = Post("/vask-api/userVideoPlayLog/save", With(PlayLog("v", 1), field, value), alice);
        // The default is 0 where a refusal is expected and -1 where success (0) is expected, so a
        // reply without a code passes neither check.
        EXPECT_EQ(reply.value("code", 0), 400) << field << "=" << value;
    }
    auto rows = server.Db()->Query("SELECT COUNT(*) FROM play_logs");
    EXPECT_EQ(Database::Int((*rows)[0][0]), 0) << "nothing stored";
    EXPECT_EQ(Post("/vask-api/userVideoPlayLog/save", PlayLog("v", 1), "").value("code", 0), 401);
}

TEST_F(RecordsRoutesTest, RanksComeFromWhatWasSavedWithTiesSharingARank) {
    // Worked through: alice saves 80 and is first; bob saves 80 and shares rank 1; bob's later 60
    // leaves his best at 80, so his rank stays 1 and neither record flag is set.
    auto a = Post("/vask-api/userVideoPlayLog/save", PlayLog("v", 80), alice);
    ASSERT_EQ(a.value("code", -1), 0);
    EXPECT_EQ(a["data"]["rank"], "1");
    auto b = Post("/vask-api/userVideoPlayLog/save", PlayLog("v", 80), bob);
    EXPECT_EQ(b["data"]["rank"], "1") << "a tie shares the rank";
    EXPECT_EQ(b["data"]["newScoreRecord"], "1");
    auto worse = Post("/vask-api/userVideoPlayLog/save", PlayLog("v", 60), bob);
    EXPECT_EQ(worse["data"]["newScoreRecord"], "0");
    EXPECT_EQ(worse["data"]["newRankRecord"], "0");
    EXPECT_EQ(worse["data"]["rank"], "1") << "the best score counts";

    auto board = Get("/vask-api/userTransInfo/selectVideoRank", {{"videoUuid", "v"}}, alice);
    ASSERT_EQ(board.value("code", -1), 0);
    // Three logs were saved, but the board has one row per user. Its ranks are numbers, while the
    // save reply gives them as text.
    ASSERT_EQ(board["data"]["userRankList"].size(), 2u);
    EXPECT_EQ(board["data"]["userRankList"][1]["rank"], 1);
    EXPECT_EQ(board["data"]["distanceRank"], 0);

    // Another user's workout is not readable.
    const std::string id = a["data"]["videoPlayUuid"];
    // The same id succeeds for alice on the next line, so the 404 comes from who is asking and not
    // from a wrong id.
    EXPECT_EQ(Get("/vask-api/userTransInfo/selectSettlement", {{"videoPlayUuid", id}}, bob).value("code", 0), 404);
    EXPECT_EQ(Get("/vask-api/userTransInfo/selectSettlement", {{"videoPlayUuid", id}}, alice).value("code", -1), 0);
}

TEST_F(RecordsRoutesTest, WindowsAndGroupingsMustBeReadable) {
    // A date without a time of day is not accepted as the start of a window.
    EXPECT_EQ(Get("/vask-api/userTransInfo/selectUserPlayLog", {{"startTime", "2024-05-01"}}, alice).value("code", 0),
              400);
    EXPECT_EQ(Get("/vask-api/userTransInfo/selectUserMotionGraphics", {{"type", "hour"}}, alice).value("code", 0), 400);
    EXPECT_EQ(Get("/vask-api/userTransInfo/selectUserRank", {{"type", "calories"}}, alice).value("code", 0), 400);
    auto open = Get("/vask-api/userTransInfo/selectUserMotionGraphics", {{"type", "day"}}, alice);
    EXPECT_EQ(open.value("code", -1), 0);
    // Nothing was saved in this test, so only the type is checked; an empty array is a valid
    // answer.
    EXPECT_TRUE(open["rows"].is_array());
    EXPECT_FALSE(open.contains("data")) << "chart rows come under rows";
}

TEST_F(RecordsRoutesTest, HeartUploadsAreCheckedAndReplaceEarlierOnes) {
    // Heart data hangs on a stored workout, so one is saved first and its id used throughout.
    const std::string id = Post("/vask-api/userVideoPlayLog/save", PlayLog("v", 1), alice)["data"]["videoPlayUuid"];
    EXPECT_EQ(Post("/vask-api/UserHeartLog/insertVideoHeartPoint", {{"heartNumMap", "not json"}, {"videoPlayUuid", id}},
                   alice)
                  .value("code", 0),
              400);
    // The stop time must stay the last entry: the corrected upload below changes it through
    // back().
    Form summary{{"videoPlayUuid", id},       {"exerciseAverage", "100"}, {"exerciseMax", "150"},
                 {"exerciseCal", "20"},       {"exerciseStage1", "0.2"},  {"exerciseStage2", "0.2"},
                 {"exerciseStage3", "0.2"},   {"exerciseStage4", "0.2"},  {"exerciseStage5", "0.2"},
                 {"exerciseStartTime", "2024-05-06 10:00:00"}, {"exerciseStopTime", "2024-05-06 09:00:00"}};
    EXPECT_EQ(Post("/vask-api/UserHeartLog/insertHeartDevice", summary, alice).value("code", 0), 400)
        << "stop before start";
    summary.back().second = "2024-05-06 10:30:00";
    EXPECT_EQ(Post("/vask-api/UserHeartLog/insertHeartDevice", summary, alice).value("code", -1), 0);

    // Two maps for one workout: the second replaces the first whole, so {"a":"1"} is gone and not
    // merged with {"b":"2"}. The map is read back as the text that was sent.
    Post("/vask-api/UserHeartLog/insertVideoHeartPoint", {{"heartNumMap", R"({"a":"1"})"}, {"videoPlayUuid", id}},
         alice);
    Post("/vask-api/UserHeartLog/insertVideoHeartPoint", {{"heartNumMap", R"({"b":"2"})"}, {"videoPlayUuid", id}},
         alice);
    auto curves = Get("/vask-api/userTransInfo/selectHistoricalData", {{"videoPlayUuid", id}}, alice);
    EXPECT_EQ(curves["data"]["heartPointLog"]["heartNumMap"], R"({"b":"2"})");
    EXPECT_EQ(curves["data"]["tmorvexaHeartUserPointLog"]["heartId"], 1) << "the same heart id";

    EXPECT_EQ(Post("/vask-api/UserHeartLog/insertHeartDeviceUse", {{"heartMac", ""}}, alice).value("code", 0), 400);
    EXPECT_EQ(Post("/vask-api/UserHeartLog/insertHeartDeviceUse", {{"heartMac", "AA:BB"}, {"heartName", "Belt"}}, alice)
                  .value("code", -1),
              0);
}

TEST_F(RecordsRoutesTest, UploadNamesAreCleanedAndOnlyPicturesAreKept) {
    httplib::Client client("127.0.0.1", server.Port());
    // The length is given because of the binary signature: 8 bytes of it plus 13 of
    // "-rest-of-file" make 21.
    const std::string png("\x89PNG\r\n\x1a\n-rest-of-file", 21);
    // The name carries a path and a control byte. Both are dropped, which leaves "passwd.png".
    httplib::MultipartFormDataItems items{{"file", png, "../../etc/pass\x01wd.png", "image/png"}};
    auto res = client.Post("/vask-backstage/homepage/upload/dfs/1", items);
    ASSERT_TRUE(res);
    auto reply = json::parse(res->body);
    ASSERT_EQ(reply.value("code", -1), 0);
    EXPECT_EQ(reply["fileName"], "passwd.png");
    auto served = client.Get(reply["url"].get<std::string>().c_str());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, png);
    EXPECT_EQ(client.Get("/vask-backstage/files/00000000-0000-4000-8000-000000000000")->status, 404);

    // The picture itself is fine; only the part's name differs from the expected "file".
    httplib::MultipartFormDataItems wrongPart{{"picture", png, "a.png", "image/png"}};
    EXPECT_EQ(json::parse(client.Post("/vask-backstage/homepage/upload/dfs/1", wrongPart)->body).value("code", 0), 400);
}

TEST_F(RecordsRoutesTest, MessagePagingAndFeedbackNeedUsableInput) {
    EXPECT_EQ(Get("/vask-api/user/message/selectUserMessageTypeListByPage", {{"pageNum", "0"}}, alice).value("code", 0),
              400);
    // An unknown message type is a 404, not an empty page.
    EXPECT_EQ(Get("/vask-api/user/message/selectUserMessageListByPage", {{"messageTypeUuid", "nope"}}, alice)
                  .value("code", 0),
              404);
    EXPECT_EQ(Get("/vask-api/feedback/saveFeedbackUserRecord", {{"detail", ""}}, alice).value("code", 0), 400);
    EXPECT_EQ(Get("/vask-api/feedback/saveFeedbackUserRecord", {{"detail", "x"}, {"typeUuid", "fb-none"}}, alice)
                  .value("code", 0),
              400);
    EXPECT_EQ(Get("/vask-api/share/getSharePictureByUserData", {{"shareKey", "other"}}, alice).value("code", 0), 400);
    // Both dates are readable, but the window ends on 1 March, before it starts on 31 March.
    EXPECT_EQ(Get("/vask-api/share/getSharePictureByUserHistoryData",
                  {{"shareKey", "share_history_data"}, {"scopeTimeStr", "2024-03-31"}, {"scopeTimeEnd", "2024-03-01"}},
                  alice)
                  .value("code", 0),
              400);
    // The token is alice's while the form names bob, so the request is refused with the records
    // module's own code.
    EXPECT_EQ(Get("/vask-api/activity/data/getJumpAddressByActivity",
                  {{"activityUuid", "act-spring"}, {"userUuid", "bob"}}, alice)
                  .value("code", 0),
              records::kNotAllowed);
}

TEST(RecordsSupport, YearWeeksAndStrictNumbers) {
    using namespace std::chrono;
    struct Case {
        year_month_day day;
        const char* week;
    };
    // The cases fit weeks from Monday to Sunday where week 1 is the one holding 1 January. Monday
    // 30 December 2024 thus opens 202501, and Sunday 3 January 2021 still closes 202101, while
    // Sunday 27 December 2020 ends 202052.
    for (const auto& c : {Case{2024y / December / 30, "202501"}, Case{2023y / January / 1, "202301"},
                          Case{2021y / January / 3, "202101"}, Case{2020y / December / 27, "202052"},
                          Case{2024y / May / 13, "202420"}})
        EXPECT_EQ(records::YearWeekText(c.day), c.week);
    EXPECT_EQ(records::ParseInt("42"), 42);
    EXPECT_EQ(records::ParseInt("-7"), -7);
    // The whole text must be a plain decimal number: no blanks, tail, plus sign or hex prefix.
    // 2147483648 is one more than a 32-bit int holds.
    for (const char* bad : {"", "4 2", "42x", "+1", "2147483648", "0x10"}) EXPECT_FALSE(records::ParseInt(bad)) << bad;
    // 29 February exists in 2024 but not in 2023, so the calendar is checked and not just the
    // shape.
    EXPECT_TRUE(records::IsDateTimeText("2024-02-29 23:59:59"));
    for (const char* bad : {"2023-02-29 10:00:00", "2024-01-01 24:00:00", "2024-01-01", "2024-01-01T10:00:00"})
        EXPECT_FALSE(records::IsDateTimeText(bad)) << bad;
}

}  // namespace
}  // namespace servers
