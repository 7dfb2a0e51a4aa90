// Play log, heart log and the record queries, end to end against the
// stand-in backend.

#include <chrono>

#include "engine/core/Log.h"
#include "backend/api/RecordsApiFixture.h"
#include "servers/backend/RecordsSupport.h"
#include "shell/BrakmoorTool.h"

namespace records_test {
namespace {

using namespace std::chrono;

// Midnight at the start of a calendar date, as wall time without a zone. The chart and heart calls
// take such values, and the expected row bounds are compared with them.
local_seconds Day(int y, unsigned m, unsigned d) { return local_days{year{y} / month{m} / day{d}}; }

// Follows one workout through every query that should show it. The token member decides who the
// caller is, so the test switches users by assigning it between saves and must switch back before
// it queries.
TEST_F(RecordsApiTest, SaveLogPostsTheFourteenFieldsInOrderAndFeedsRecordsAndRankings) {
    const std::string id = Save(PlayLog("video-1", 90, 120));
    ASSERT_FALSE(id.empty());
    const auto sent = client->Last();
    EXPECT_EQ(sent.method, platform::HttpMethod::Post);
    EXPECT_EQ(HeaderOf(sent, "token"), userA);
    ASSERT_EQ(sent.body.kind, platform::HttpBody::Kind::UrlEncodedForm);
    // The vectors are compared element by element, so a field that is missing, added or moved
    // fails here. The indexed checks that follow rely on this order.
    EXPECT_EQ(Names(sent.body.fields),
              (std::vector<std::string>{"accuracyScore", "calorieDevice", "calorieScore", "calorieVideo", "courseUuid",
                                        "deviceCode", "difficultyScore", "isComplete", "playStyle", "playTime",
                                        "totalScore", "videoUuid", "amountExercise", "accuracyMap"}));
    // Positions 0, 12 and 13 are accuracyScore, amountExercise and accuracyMap in the list above.
    // The values are form text, so an empty map travels as the two characters {}.
    EXPECT_EQ(sent.body.fields[0].value, "80");
    EXPECT_EQ(sent.body.fields[12].value, "0");
    EXPECT_EQ(sent.body.fields[13].value, "{}");

    // Another user beats the score on the same video; a third trails.
    token = userB;
    // Scores of 95 and 50 around the caller's 90 put the caller in the middle, so a rank of 2
    // cannot come from a list that is unsorted or holds one user only.
    Save(PlayLog("video-1", 95, 60));
    token = userC;
    Save(PlayLog("video-1", 50, 30));
    token = userA;

    // Three workouts are stored by now, but the history must hold the caller's one only. Its
    // cumulativeNum, completeNum and totalCalorie therefore describe that single log and not the
    // video.
    auto history = Run<backend::SelectUserPlayLog>([&](auto ok, auto fail) {
        MorvexaWebAPI::SelectUserPlayLog("2024-05-01 00:00:00", "2024-05-31 23:59:59", "", ok, fail);
    });
    ASSERT_TRUE(history.ok);
    ASSERT_EQ(history.ok->data.logList.size(), 1u) << "only the caller's workouts";
    EXPECT_EQ(history.ok->data.logList[0].uuid, id);
    EXPECT_EQ(history.ok->data.logList[0].playStyle, "1");
    EXPECT_EQ(history.ok->data.logList[0].playTime, 600);
    EXPECT_EQ(history.ok->data.cumulativeNum, 1);
    EXPECT_EQ(history.ok->data.completeNum, 1);
    EXPECT_EQ(history.ok->data.totalCalorie, 120);
    // The empty label is still sent, as a labelUuid field with an empty value, and the fields keep
    // this order. Last() is read before the next call replaces it.
    EXPECT_EQ(QueryFields(client->Last().url),
              (std::vector<std::pair<std::string, std::string>>{
                  {"startTime", "2024-05-01 00:00:00"}, {"endTime", "2024-05-31 23:59:59"}, {"labelUuid", ""}}));

    auto videoRank = Run<backend::SelectUserRank>([&](auto ok, auto fail) {
        MorvexaWebAPI::SelectVideoRank("2024-05-01 00:00:00", "2024-05-31 23:59:59", "video-1", ok, fail);
    });
    ASSERT_TRUE(videoRank.ok);
    // Sorted by score the video has 95, 90 and 50. The caller is second with 90, and distanceRank
    // is the gap to the user ahead: 95 - 90 = 5.
    EXPECT_EQ(videoRank.ok->data.userRank.rank, 2);
    EXPECT_EQ(videoRank.ok->data.userRank.total, 90);
    EXPECT_EQ(videoRank.ok->data.distanceRank, 5);
    // Asserted before indexing. The list runs from the highest total down, so index 0 is the 95
    // and index 2 carries rank 3.
    ASSERT_EQ(videoRank.ok->data.userRankList.size(), 3u);
    EXPECT_EQ(videoRank.ok->data.userRankList[0].total, 95);
    EXPECT_EQ(videoRank.ok->data.userRankList[2].rank, 3);

    auto timeRank = Run<backend::SelectUserRank>([&](auto ok, auto fail) {
        MorvexaWebAPI::SelectUserRank("2024-05-01 00:00:00", "2024-05-31 23:59:59", "playTime", ok, fail);
    });
    ASSERT_TRUE(timeRank.ok);
    // The log holds 600 seconds and the ranking counts minutes: 600 / 60 = 10.
    EXPECT_EQ(timeRank.ok->data.userRank.total, 10) << "minutes";
    EXPECT_EQ(timeRank.ok->data.userRank.rank, 1) << "equal totals share the rank";

    auto totals = Run<backend::SelectUserSportsInformation>(
        [&](auto ok, auto fail) { MorvexaWebAPI::UserInformation(ok, fail); });
    ASSERT_TRUE(totals.ok);
    // With a single workout by this user the overall, weekly and daily sums are all 120. Note the
    // types: calorieDay arrives as text, the other two as numbers.
    EXPECT_EQ(totals.ok->data.calorieAll, 120);
    EXPECT_EQ(totals.ok->data.calorieWeek, 120);
    EXPECT_EQ(totals.ok->data.calorieDay, "120");
    EXPECT_EQ(totals.ok->data.rank, 1);

    auto summary = Run<backend::SelectSettlement>(
        [&](auto ok, auto fail) { MorvexaWebAPI::SelectSettlement(id, ok, fail); });
    ASSERT_TRUE(summary.ok);
    // The settlement of one workout, looked up by the id that saving returned. Score and rank are
    // text here while playTime is a number, so the expected values differ in type from those of
    // the ranking.
    EXPECT_EQ(summary.ok->data.totalScore, "90");
    EXPECT_EQ(summary.ok->data.rank, "2");
    EXPECT_EQ(summary.ok->data.playTime, 600);

    // A second, better workout is a new best and moves the rank up.
    auto again = Run<backend::SaveLogData>(
        [&](auto ok, auto fail) { MorvexaWebAPI::SaveLog(PlayLog("video-1", 99, 10), ok, fail); });
    // This save goes through Run and not through Save because the reply itself is checked. A score
    // of 99 beats the caller's own 90 and the leading 95, so the rank goes from 2 to 1 and both
    // record flags are "1".
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.ok->data.rank, "1");
    EXPECT_EQ(again.ok->data.newScoreRecord, "1");
    EXPECT_EQ(again.ok->data.newRankRecord, "1");
    // No call in this long sequence may have raised a failure event, even one whose callback
    // looked fine.
    EXPECT_TRUE(events.empty());
}

TEST_F(RecordsApiTest, ARankingPageCanAbortItsPendingRequest) {
    std::optional<backend::ResponseData> failure;
    // The request is aborted before any frame is stepped, so it is still pending. Aborting must
    // end in the failure callback, not in silence, or a page waiting for an answer would hang.
    auto handle = MorvexaWebAPI::SelectUserRank(
        "2024-05-01 00:00:00", "2024-05-31 23:59:59", "score",
        [](const backend::SelectUserRank&) { ADD_FAILURE() << "an aborted request has no success"; },
        [&](const backend::ResponseData& f) { failure = f; });
    ASSERT_TRUE(handle.IsValid());
    handle.Abort();
    // The failure is awaited with stepped frames, so the test does not depend on whether Abort
    // reports inside the call or later.
    Wait([&] { return failure.has_value(); });
    // An aborted request has no server code; both the callback and the failure event report -1.
    EXPECT_EQ(failure->code, -1);
    EXPECT_EQ(events, std::vector<int>{-1});
}

TEST_F(RecordsApiTest, ALongAccuracyMapTravelsAsMultipartAndIsStored) {
    auto log = PlayLog("video-2", 70, 50);
    std::string map = "{";
    // Adds one entry per second, from "00:00:00:000":"50" to "00:00:39:000":"89". The std::string
    // in the middle is needed, since two plain character pointers cannot be added.
    for (int i = 0; i < 40; ++i) map += (i ? "," : "") + std::string("\"00:00:") + (i < 10 ? "0" : "") +
                                        std::to_string(i) + ":000\":\"" + std::to_string(50 + i) + "\"";
    map += "}";
    // Each entry is 19 characters, so 40 entries, 39 commas and two braces make 801. The check
    // keeps the map long if the loop is changed; the short {} of the first test went out
    // URL-encoded.
    ASSERT_GT(map.size(), 256u);
    log.accuracyMap = map;
    const std::string id = Save(log);
    // Has to be read before the next query, which becomes the last request.
    EXPECT_EQ(client->Last().body.kind, platform::HttpBody::Kind::MultipartForm);

    auto curves = Run<backend::selectHistoricalData>(
        [&](auto ok, auto fail) { MorvexaWebAPI::SelectHistoricalData(id, ok, fail); });
    ASSERT_TRUE(curves.ok);
    // The map must come back character for character, which shows that the multipart form lost or
    // escaped nothing.
    EXPECT_EQ(curves.ok->data.accuracyUserVideoLog.info, map);
    EXPECT_EQ(curves.ok->data.calorieScore1, 50);
    EXPECT_EQ(curves.ok->data.tmorvexaHeartUserPointLog.heartId, 0) << "no heart points yet";
}

TEST_F(RecordsApiTest, HeartSummaryAndPointsBelongToTheStoredWorkout) {
    const std::string id = Save(PlayLog("video-3", 60, 40));
    // The five shares add up to 1.0. The first number, 120, and the third share come back below as
    // exerciseAverage and exerciseStage3.
    auto summary = Run<backend::ResponsePageData>([&](auto ok, auto fail) {
        MorvexaWebAPI::InsertHeartDevice(id, 120, 168, 40, "0.1", "0.2", "0.3", "0.3", "0.1",
                                         Day(2024, 5, 15) + hours{12}, Day(2024, 5, 15) + hours{12} + minutes{10}, ok,
                                         fail);
    });
    ASSERT_TRUE(summary.ok) << (summary.fail ? summary.fail->msg : "");
    // A copy, so later requests cannot change it. The count of 11 is asserted because the two
    // times are read at positions 9 and 10, the last ones.
    const auto fields = client->Last().body.fields;
    ASSERT_EQ(fields.size(), 11u);
    EXPECT_EQ(fields[9].name, "exerciseStartTime");
    EXPECT_EQ(fields[9].value, "2024-05-15 12:00:00");
    EXPECT_EQ(fields[10].value, "2024-05-15 12:10:00");

    // A null map is a valid call: it is sent as {} and the server accepts it.
    auto none = Run<backend::ResponsePageData>(
        [&](auto ok, auto fail) { MorvexaWebAPI::InsertHeartPoint(id, nullptr, ok, fail); });
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(client->Last().body.fields[0].name, "heartNumMap");
    EXPECT_EQ(client->Last().body.fields[0].value, "{}");

    // A std::map iterates in key order, so the JSON text made from it is predictable and can be
    // compared as a plain string below.
    const std::map<std::string, std::string> points{{"00:00:01:000", "96"}, {"00:00:02:000", "101"}};
    auto sent = Run<backend::ResponsePageData>(
        [&](auto ok, auto fail) { MorvexaWebAPI::InsertHeartPoint(id, &points, ok, fail); });
    ASSERT_TRUE(sent.ok);

    auto zones = Run<backend::SelectExerciseIntensity>(
        [&](auto ok, auto fail) { MorvexaWebAPI::SelectExerciseIntensity(id, ok, fail); });
    ASSERT_TRUE(zones.ok);
    EXPECT_EQ(zones.ok->data.exerciseAverage, "120");
    EXPECT_EQ(zones.ok->data.exerciseStage3, "0.3");
    EXPECT_EQ(zones.ok->data.exerciseStopTime, "2024-05-15 12:10:00");
    // The points sent second have replaced the empty map stored by the call before.
    EXPECT_EQ(zones.ok->data.heartPointLog.heartNumMap, R"({"00:00:01:000":"96","00:00:02:000":"101"})");

    // Someone else's workout is not found for this user.
    token = userB;
    auto foreign = Run<backend::ResponsePageData>(
        [&](auto ok, auto fail) { MorvexaWebAPI::InsertHeartPoint(id, &points, ok, fail); });
    ASSERT_TRUE(foreign.fail);
    EXPECT_EQ(foreign.fail->code, 404);
    // The callback gets the 404 while the event carries 200, so the two numbers must not be taken
    // for the same code. The single entry also shows that the earlier calls raised no event.
    EXPECT_EQ(events, std::vector<int>{200});
}

TEST_F(RecordsApiTest, ChartRowsAreReDatedForDayMonthAndWeek) {
    // The server clock is set before each save, because the workout's date comes from it. The two
    // saves on 14 May must fall into one row, the others into rows of their own.
    serverNow = LocalSeconds(2024, 5, 14, 9);
    Save(PlayLog("video-4", 10, 100));
    serverNow = LocalSeconds(2024, 5, 14, 18);
    Save(PlayLog("video-4", 10, 50));
    serverNow = LocalSeconds(2024, 6, 2, 8);
    Save(PlayLog("video-4", 10, 30));
    serverNow = LocalSeconds(2024, 12, 31, 8);  // in week 1 of 2025
    Save(PlayLog("video-4", 10, 7));

    // Asks for one chart type and steps until the rows arrive. If they never do, an empty list is
    // returned, so the size checks stop the test before anything is indexed.
    auto rows = [&](const std::string& type) {
        std::optional<std::vector<backend::RowsItem>> got;
        MorvexaWebAPI::GetRowsData(Day(2024, 1, 1), Day(2025, 1, 31), type, "",
                                   [&](std::vector<backend::RowsItem> r) { got = std::move(r); });
        Wait([&] { return got.has_value(); });
        return got.value_or(std::vector<backend::RowsItem>{});
    };

    auto days = rows("day");
    EXPECT_EQ(QueryFields(client->Last().url)[0].second, "2024-01-01 00:00:00");
    EXPECT_EQ(QueryFields(client->Last().url)[2], (std::pair<std::string, std::string>{"type", "day"}));
    ASSERT_EQ(days.size(), 3u);
    // Calories of one day are added up: 100 + 50 = 150. The end of a day row is the next midnight,
    // so it lies outside the day.
    EXPECT_EQ(days[0].createdTime, "2024-05-14");
    EXPECT_EQ(days[0].totalCalorie, 150);
    EXPECT_EQ(days[0].startTime, Day(2024, 5, 14));
    EXPECT_EQ(days[0].endTime, Day(2024, 5, 15));

    auto months = rows("month");
    ASSERT_EQ(months.size(), 3u);
    // Month rows end on the first of the following month, and December has to roll over into
    // January 2025.
    EXPECT_EQ(months[0].createdTime, "2024-05");
    EXPECT_EQ(months[0].startTime, Day(2024, 5, 1));
    EXPECT_EQ(months[0].endTime, Day(2024, 6, 1));
    EXPECT_EQ(months[2].createdTime, "2024-12");
    EXPECT_EQ(months[2].endTime, Day(2025, 1, 1));

    auto weeks = rows("all");
    ASSERT_EQ(weeks.size(), 3u);
    // 14 May 2024 is a Tuesday, so its week runs from Monday the 13th to Sunday the 19th. Unlike
    // day and month rows, a week row ends on its last day and not on the day after.
    EXPECT_EQ(weeks[0].createdTime, "05-13/05-19");
    EXPECT_EQ(weeks[0].startTime, Day(2024, 5, 13));
    EXPECT_EQ(weeks[0].endTime, Day(2024, 5, 19));
    EXPECT_EQ(weeks[2].createdTime, "12-30/01-05") << "31 December 2024 is in the first week of 2025";
    EXPECT_EQ(weeks[2].startTime, Day(2024, 12, 30));
}

// The server writes year-weeks the way the app's week helpers read them.
TEST(RecordsYearWeek, EveryDayOfTwoYearsLandsInTheWeekTheAppReadsBack) {
    // Walks all 731 days of 2023 and 2024, across the turn of the year where week and calendar
    // year disagree: 1 January 2023 is a Sunday and belongs to the week that began on 26 December
    // 2022.
    for (sys_days d{year{2023} / January / 1}; d < sys_days{year{2025} / January / 1}; d += days{1}) {
        const year_month_day ymd{d};
        const std::string text = servers::records::YearWeekText(ymd);
        auto start = Brakmoor::Tool::GetWeekStartTime(text);
        ASSERT_TRUE(start) << text;
        // The server side counts in system days and the app in local time, so the day count is
        // wrapped as local_days to make both the same type. The floor drops any time of day.
        EXPECT_EQ(local_days{(servers::records::WeekStart(ymd)).time_since_epoch()}, floor<days>(*start)) << text;
    }
}

TEST(RecordsRedate, ARowWithAnUnreadableDateIsLeftOutAndLogged) {
    auto row = [](std::string created) {
        backend::RowsItem r;
        r.createdTime = std::move(created);
        r.totalCalorie = 5;
        return r;
    };
    struct Case {
        std::string type;
        std::vector<std::string> created;
        std::vector<std::string> kept;
    };
    // In the month case 202405 is kept and becomes 2024-05, while the input 2024-05 is itself
    // unreadable and 202413 has no such month. 29 February exists in 2024 but not in 2023. Week 10
    // of 2024 starts on 4 March, and there is no week 54. An unknown type passes its text through
    // unchanged.
    const std::vector<Case> cases{
        {"month", {"202405", "2024-05", "202413"}, {"2024-05"}},
        {"day", {"20240229", "20230229", "2024051"}, {"2024-02-29"}},
        {"all", {"202410", "2024x1", "2024999999999", "202454", "20240"}, {"03-04/03-10"}},
        {"other", {"whatever"}, {"whatever"}},
    };
    for (const auto& c : cases) {
        std::vector<backend::RowsItem> in;
        for (const auto& t : c.created) in.push_back(row(t));
        // A new capture for each case, so warnings are counted for that case alone.
        engine::LogCapture log;
        auto out = MorvexaWebAPI::RedateRows(in, c.type);
        std::vector<std::string> kept;
        for (const auto& r : out) kept.push_back(r.createdTime);
        EXPECT_EQ(kept, c.kept) << c.type;
        size_t warnings = 0;
        for (const auto& line : log.Lines())
            if (line.text.find("left out") != std::string::npos) ++warnings;
        // One warning for each row left out: the week case has five inputs and keeps one, so it
        // needs four.
        EXPECT_EQ(warnings, c.created.size() - c.kept.size()) << c.type;
    }
}

// One bad row from the server costs only that row.
class RecordsBadRowTest : public RecordsApiTest {
protected:
    // Answers the chart query with three fixed rows whatever range or type is asked for. The dates
    // are written in the day form, so the test has to ask for "day".
    void RegisterOverrides(servers::BackendServer& s) override {
        s.Get("/vask-api/userTransInfo/selectUserMotionGraphics", servers::TokenRule::SignedIn,
              [](servers::BackendCall& c) {
                  auto rows = nlohmann::ordered_json::array();
                  rows.push_back({{"totalCalorie", 10}, {"createdTime", "20240501"}});
                  rows.push_back({{"totalCalorie", 20}, {"createdTime", "May 2nd"}});
                  rows.push_back({{"totalCalorie", 30}, {"createdTime", "20240503"}});
                  c.Reply({{"code", 0}, {"msg", "success"}, {"rows", rows}});
              });
    }
};

TEST_F(RecordsBadRowTest, GetRowsDataStillDeliversTheReadableRows) {
    std::optional<std::vector<backend::RowsItem>> got;
    engine::LogCapture log;
    MorvexaWebAPI::GetRowsData(Day(2024, 5, 1), Day(2024, 5, 31), "day", "",
                               [&](std::vector<backend::RowsItem> r) { got = std::move(r); });
    Wait([&] { return got.has_value(); });
    // The rows around the bad one keep their order and are re-dated as usual.
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0].createdTime, "2024-05-01");
    EXPECT_EQ((*got)[1].createdTime, "2024-05-03");
    // The warning must quote the unreadable text, so that the row can be found. A dropped row is
    // not a failed request, hence no event.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "May 2nd"));
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace records_test
