/*
 * Stores finished workouts with their heart-rate data and computes statistics, charts and
 * leaderboards from the stored rows at each request, so no total or rank is kept anywhere. SaveLog
 * creates a workout and returns its id; the heart-rate inserts and the detail pages take that id
 * and go through OwnPlayLog, which limits them to the caller's own workouts. The list and ranking
 * calls read a time window instead, and both leaderboards end in AnswerRanking. Times are kept as
 * fixed-width text, which makes text comparison equal to time comparison throughout.
 */
#include "servers/backend/RecordsRoutes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/RecordsSupport.h"

namespace servers {
namespace {

using nlohmann::ordered_json;
using namespace records;

// The column order of heart_summaries is part of the code: InsertHeartDevice fills it without
// naming columns and ExerciseIntensity reads it by index. In play_logs, created_time and
// created_at hold the same moment as text and as a number, and seq gives the order of saving when
// two workouts share a second. IF NOT EXISTS leaves an existing table as it is, so a column added
// here does not reach a database that already has the table.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS play_logs (
    uuid TEXT PRIMARY KEY,
    seq INTEGER NOT NULL,
    user_uuid TEXT NOT NULL,
    created_time TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    video_uuid TEXT NOT NULL,
    course_uuid TEXT NOT NULL,
    play_style TEXT NOT NULL,
    play_time INTEGER NOT NULL,
    device_code TEXT NOT NULL,
    calorie_score INTEGER NOT NULL,
    difficulty_score INTEGER NOT NULL,
    accuracy_score INTEGER NOT NULL,
    calorie_video INTEGER NOT NULL,
    calorie_device INTEGER NOT NULL,
    total_score INTEGER NOT NULL,
    is_complete TEXT NOT NULL,
    amount_exercise TEXT NOT NULL,
    accuracy_map TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS play_logs_by_user ON play_logs (user_uuid, created_time);
CREATE INDEX IF NOT EXISTS play_logs_by_video ON play_logs (video_uuid, user_uuid);
CREATE TABLE IF NOT EXISTS heart_summaries (
    video_play_uuid TEXT PRIMARY KEY,
    user_uuid TEXT NOT NULL,
    exercise_average INTEGER NOT NULL,
    exercise_max INTEGER NOT NULL,
    exercise_cal INTEGER NOT NULL,
    stage1 TEXT NOT NULL, stage2 TEXT NOT NULL, stage3 TEXT NOT NULL, stage4 TEXT NOT NULL, stage5 TEXT NOT NULL,
    start_time TEXT NOT NULL,
    stop_time TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS heart_points (
    heart_id INTEGER PRIMARY KEY AUTOINCREMENT,
    video_play_uuid TEXT NOT NULL UNIQUE,
    user_uuid TEXT NOT NULL,
    heart_num_map TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS heart_device_uses (
    user_uuid TEXT NOT NULL,
    heart_mac TEXT NOT NULL,
    heart_name TEXT NOT NULL,
    used_time TEXT NOT NULL,
    PRIMARY KEY (user_uuid, heart_mac)
);
)sql";

// Built once at registration and then only read; the handlers that need the clock hold it through
// a shared pointer, which keeps it alive after RegisterRecordsRoutes returns.
struct Context {
    RecordsRoutesOptions options;
    int64_t Now() const { return NowSeconds(options.nowSeconds); }
};
using ContextPtr = std::shared_ptr<const Context>;

// One stored workout.
struct PlayLog {
    std::string uuid, userUuid, createdTime;
    int64_t createdAt = 0;
    std::string videoUuid, courseUuid, playStyle;
    int playTime = 0;
    std::string deviceCode;
    int calorieScore = 0, difficultyScore = 0, accuracyScore = 0, calorieVideo = 0, calorieDevice = 0, totalScore = 0;
    // Completion is kept as the text the app sent, and UserPlayLog counts only "1" as complete.
    // The accuracy map is the text of a JSON object, "{}" when the app sent none.
    std::string isComplete, amountExercise, accuracyMap;
};

// The order is shared by three places: the indexes 0 to 17 in PlayLogOf, the SELECTs that feed it,
// and the value list in SaveLog, which puts seq in front. A column added or moved here must change
// in all of them.
constexpr const char* kPlayLogColumns =
    "uuid, user_uuid, created_time, created_at, video_uuid, course_uuid, play_style, play_time, device_code, "
    "calorie_score, difficulty_score, accuracy_score, calorie_video, calorie_device, total_score, is_complete, "
    "amount_exercise, accuracy_map";

// Expects a row selected with kPlayLogColumns; a row with fewer columns or another order would be
// read wrongly or past its end.
PlayLog PlayLogOf(const DbRow& r) {
    PlayLog p;
    p.uuid = Database::Text(r[0]);
    p.userUuid = Database::Text(r[1]);
    p.createdTime = Database::Text(r[2]);
    p.createdAt = Database::Int(r[3]);
    p.videoUuid = Database::Text(r[4]);
    p.courseUuid = Database::Text(r[5]);
    p.playStyle = Database::Text(r[6]);
    p.playTime = static_cast<int>(Database::Int(r[7]));
    p.deviceCode = Database::Text(r[8]);
    p.calorieScore = static_cast<int>(Database::Int(r[9]));
    p.difficultyScore = static_cast<int>(Database::Int(r[10]));
    p.accuracyScore = static_cast<int>(Database::Int(r[11]));
    p.calorieVideo = static_cast<int>(Database::Int(r[12]));
    p.calorieDevice = static_cast<int>(Database::Int(r[13]));
    p.totalScore = static_cast<int>(Database::Int(r[14]));
    p.isComplete = Database::Text(r[15]);
    p.amountExercise = Database::Text(r[16]);
    p.accuracyMap = Database::Text(r[17]);
    return p;
}

// The caller's workout of that id; none (after answering 404) otherwise.
std::optional<PlayLog> OwnPlayLog(BackendCall& c, const std::string& videoPlayUuid) {
    if (videoPlayUuid.empty()) {
        c.Fail(kBadRequest, "videoPlayUuid is required");
        return std::nullopt;
    }
    // The user is part of the condition, so somebody else's workout gives the same 404 as an id
    // that does not exist. A failed query ends there as well.
    auto rows = c.server.Db()->Query(std::string("SELECT ") + kPlayLogColumns +
                                         " FROM play_logs WHERE uuid = ? AND user_uuid = ?",
                                     {videoPlayUuid, *c.userUuid});
    if (!rows || rows->empty()) {
        c.Fail(kNotFound, "no such play log");
        return std::nullopt;
    }
    return PlayLogOf((*rows)[0]);
}

// A "yyyy-MM-dd HH:mm:ss" bound of a window; absent or empty = open.
// None after answering 400 for a text of another form.
std::optional<std::string> TimeBound(BackendCall& c, const std::string& name, const char* open) {
    std::string v = c.Param(name);
    if (v.empty()) return std::string(open);
    if (!IsDateTimeText(v)) {
        c.Fail(kBadRequest, name + " is not a date in the form yyyy-MM-dd HH:mm:ss");
        return std::nullopt;
    }
    return v;
}

struct Window {
    std::string from, to;
};
// Both ends are inclusive. The open bounds are not real dates, but as text they sort before and
// after every stored time, so the queries need no separate form for a missing bound. A start later
// than the end is not refused and simply matches nothing.
std::optional<Window> WindowParams(BackendCall& c) {
    auto from = TimeBound(c, "startTime", "0000-00-00 00:00:00");
    if (!from) return std::nullopt;
    auto to = TimeBound(c, "endTime", "9999-99-99 99:99:99");
    if (!to) return std::nullopt;
    return Window{*from, *to};
}

// None = every course; else the courses carrying the label (none of them
// when the catalogue is not part of this server).
std::optional<std::set<std::string>> LabelCourses(Database& db, const std::string& labelUuid) {
    if (labelUuid.empty()) return std::nullopt;
    std::set<std::string> out;
    if (!TableExists(db, "course_labels")) return out;
    if (auto rows = db.Query("SELECT course_uuid FROM course_labels WHERE label_uuid = ?", {labelUuid}))
        for (const auto& r : *rows) out.insert(Database::Text(r[0]));
    return out;
}

// The caller's workouts inside the window, newest first.
std::vector<PlayLog> WindowLogs(Database& db, const std::string& user, const Window& w,
                                const std::optional<std::set<std::string>>& courses) {
    std::vector<PlayLog> out;
    // seq decides between workouts saved in the same second, so the later one still comes first.
    auto rows = db.Query(std::string("SELECT ") + kPlayLogColumns +
                             " FROM play_logs WHERE user_uuid = ? AND created_time >= ? AND created_time <= ? "
                             "ORDER BY created_time DESC, seq DESC",
                         {user, w.from, w.to});
    if (!rows) return out;
    for (const auto& r : *rows) {
        PlayLog p = PlayLogOf(r);
        // Without a set there is no filter, while an empty set drops every workout; the two must
        // not be mixed up.
        if (courses && !courses->count(p.courseUuid)) continue;
        out.push_back(std::move(p));
    }
    return out;
}

// Table and column names cannot be bound as parameters and go into the SQL as they are, so they
// must be literals, as both callers pass. A missing table, an unknown id and a failed query all
// give an empty text, which lets callers fall back.
std::string LookupText(Database& db, const char* table, const char* column, const std::string& uuid) {
    if (uuid.empty() || !TableExists(db, table)) return {};
    auto rows = db.Query(std::string("SELECT ") + column + " FROM " + table + " WHERE uuid = ?", {uuid});
    if (!rows || rows->empty()) return {};
    return Database::Text((*rows)[0][0]);
}

// Best total score of each user on a video (all time, or inside a window).
std::map<std::string, int64_t> VideoBests(Database& db, const std::string& videoUuid, const Window* w = nullptr) {
    std::map<std::string, int64_t> out;
    auto rows = w ? db.Query("SELECT user_uuid, MAX(total_score) FROM play_logs WHERE video_uuid = ? AND "
                             "created_time >= ? AND created_time <= ? GROUP BY user_uuid",
                             {videoUuid, w->from, w->to})
                  : db.Query("SELECT user_uuid, MAX(total_score) FROM play_logs WHERE video_uuid = ? GROUP BY user_uuid",
                             {videoUuid});
    if (rows)
        for (const auto& r : *rows) out[Database::Text(r[0])] = Database::Int(r[1]);
    return out;
}

// 1 + the number of users ahead; 0 for a user without a value.
int RankIn(const std::map<std::string, int64_t>& totals, const std::string& user) {
    auto it = totals.find(user);
    if (it == totals.end()) return 0;
    int ahead = 0;
    // Only strictly greater totals count, so equal totals share a rank and the next one skips:
    // totals of 90, 80, 80 and 70 get the ranks 1, 2, 2 and 4.
    for (const auto& [other, total] : totals)
        if (total > it->second) ++ahead;
    return ahead + 1;
}

bool IsJsonObjectText(const std::string& text) {
    // Parsing with exceptions switched off yields a discarded value for broken text. Valid JSON of
    // another kind, such as an array or a bare number, is refused too.
    auto j = nlohmann::json::parse(text, nullptr, false);
    return !j.is_discarded() && j.is_object();
}

// ---- play log and heart log ----

// Seconds of a "HH:MM:SS" video length; none when it is not one.
std::optional<int> SpanSeconds(const std::string& text) {
    int h = 0, m = 0, sec = 0;
    char tail = 0;
    // The final %c catches trailing text: "00:12:30" reads three items and gives 750 seconds,
    // "00:12:30x" reads four and "12:30" only two, so both of those give none.
    if (std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &sec, &tail) != 3 || h < 0 || m < 0 || sec < 0 ||
        h > 99)
        return std::nullopt;
    return h * 3600 + m * 60 + sec;
}

// Why the numbers of a play log cannot come from the app, or none. Rankings
// and totals add them up, so a forged one would top every board: the scores
// are percentages, the time is at most the video's length (with slack for a
// player that overruns), the calories follow the time at a rate no workout
// reaches. The video must be in the catalogue when the catalogue is served.
std::optional<std::string> ImplausiblePlayLog(Database& db, const std::string& videoUuid,
                                              const std::map<std::string, int>& ints) {
    constexpr int kMaxScore = 100;
    constexpr int kNoCatalogueMaxSeconds = 4 * 3600;
    constexpr int kSlackSeconds = 60;
    constexpr int kMaxCaloriesPerMinute = 30;
    // at() throws for a missing name, so the names used in this function must stay in the kInts
    // list of SaveLog. Only upper limits are tested here; SaveLog has already refused negative
    // numbers.
    for (const char* name : {"totalScore", "accuracyScore", "difficultyScore"})
        if (ints.at(name) > kMaxScore) return std::string(name) + " is above " + std::to_string(kMaxScore);
    // The four-hour limit holds when there is no videos table, and also when the video's stored
    // duration is not in the HH:MM:SS form.
    int maxSeconds = kNoCatalogueMaxSeconds;
    auto catalogue = db.Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'videos'");
    if (catalogue && !catalogue->empty()) {
        auto video = db.Query("SELECT duration FROM videos WHERE uuid = ?", {videoUuid});
        if (!video || video->empty()) return "no such video";
        auto length = SpanSeconds(Database::Text(video->front()[0]));
        // A tenth of the length plus one minute is allowed on top: a video of 750 seconds accepts
        // up to 750 + 75 + 60 = 885 seconds.
        if (length) maxSeconds = *length + *length / 10 + kSlackSeconds;
    }
    const int playTime = ints.at("playTime");
    if (playTime > maxSeconds) return "playTime is longer than the video";
    // Started minutes count in full: 885 seconds give 14 + 1 = 15 minutes and a limit of 450
    // calories. The added minute also keeps the limit at 30 for a play of zero seconds.
    const int maxCalories = kMaxCaloriesPerMinute * (playTime / 60 + 1);
    for (const char* name : {"calorieScore", "calorieVideo", "calorieDevice"})
        if (ints.at(name) > maxCalories) return std::string(name) + " is too high for the time played";
    return std::nullopt;
}

void SaveLog(BackendCall& c, const Context& ctx) {
    static constexpr const char* kInts[] = {"accuracyScore", "calorieDevice", "calorieScore", "calorieVideo",
                                            "difficultyScore", "playTime",     "totalScore"};
    std::map<std::string, int> ints;
    for (const char* name : kInts) {
        auto v = IntParam(c, name);
        if (!v) return;
        if (*v < 0) return c.Fail(kBadRequest, std::string(name) + " must not be negative");
        ints[name] = *v;
    }
    PlayLog p;
    p.videoUuid = c.Param("videoUuid");
    p.courseUuid = c.Param("courseUuid");
    p.playStyle = c.Param("playStyle");
    p.deviceCode = c.Param("deviceCode");
    p.isComplete = c.Param("isComplete");
    p.amountExercise = c.Param("amountExercise");
    p.accuracyMap = c.Param("accuracyMap");
    if (p.videoUuid.empty()) return c.Fail(kBadRequest, "videoUuid is required");
    if (p.playStyle != "0" && p.playStyle != "1" && p.playStyle != "2" && p.playStyle != "3")
        return c.Fail(kBadRequest, "playStyle must be 0, 1, 2 or 3");
    // Stored as an empty object rather than an empty text, so the object check below passes and
    // the column holds JSON in every new row.
    if (p.accuracyMap.empty()) p.accuracyMap = "{}";
    if (!IsJsonObjectText(p.accuracyMap)) return c.Fail(kBadRequest, "accuracyMap is not a JSON object");
    if (auto why = ImplausiblePlayLog(*c.server.Db(), p.videoUuid, ints)) return c.Fail(kBadRequest, *why);

    const std::string user = *c.userUuid;
    // The clock is read once, so that the text time and the numeric time of the row name the same
    // second.
    const int64_t now = ctx.Now();
    p.uuid = NewUuid();
    p.userUuid = user;
    p.createdTime = DateTimeText(now);
    p.createdAt = now;
    p.accuracyScore = ints["accuracyScore"];
    p.calorieDevice = ints["calorieDevice"];
    p.calorieScore = ints["calorieScore"];
    p.calorieVideo = ints["calorieVideo"];
    p.difficultyScore = ints["difficultyScore"];
    p.playTime = ints["playTime"];
    p.totalScore = ints["totalScore"];

    Database& db = *c.server.Db();
    ordered_json data;
    // The old bests, the next seq and the insert belong in one transaction: a save by another user
    // in between could change the rank or take the same seq. The old bests have to be read before
    // the insert, as afterwards they would include this workout.
    const bool ok = db.Transaction([&] {
        auto before = VideoBests(db, p.videoUuid);
        const int rankBefore = RankIn(before, user);
        auto best = before.find(user);
        // The first play of a video counts as a new best; repeating the old best score does not.
        const bool newBest = best == before.end() || p.totalScore > best->second;
        // The next number is one above the highest stored, and 1 for an empty table.
        auto seq = db.Query("SELECT COALESCE(MAX(seq), 0) + 1 FROM play_logs");
        if (!seq || seq->empty()) return false;
        if (db.Run(std::string("INSERT INTO play_logs (seq, ") + kPlayLogColumns +
                       ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {Database::Int((*seq)[0][0]), p.uuid, p.userUuid, p.createdTime, p.createdAt, p.videoUuid,
                    p.courseUuid, p.playStyle, int64_t{p.playTime}, p.deviceCode, int64_t{p.calorieScore},
                    int64_t{p.difficultyScore}, int64_t{p.accuracyScore}, int64_t{p.calorieVideo},
                    int64_t{p.calorieDevice}, int64_t{p.totalScore}, p.isComplete, p.amountExercise,
                    p.accuracyMap}) != 1)
            return false;
        const int rankAfter = RankIn(VideoBests(db, p.videoUuid), user);
        // A rank of 0 before means this was the user's first play of the video, which counts as a
        // record. Otherwise the rank must get better: with others at 95 and 90 and an own best of
        // 80, the rank is 3; a new 92 moves it to 2 and sets both records, while an 85 sets only
        // the score record.
        data = {{"newRankRecord", rankBefore == 0 || rankAfter < rankBefore ? "1" : "0"},
                {"rank", std::to_string(rankAfter)},
                {"newScoreRecord", newBest ? "1" : "0"},
                {"videoPlayUuid", p.uuid}};
        return true;
    });
    if (!ok) return c.Fail(kServerError, "the play log could not be stored");
    c.Ok(std::move(data));
}

void InsertHeartDevice(BackendCall& c) {
    // The user id stored below comes from the workout found here, not from a request parameter.
    auto log = OwnPlayLog(c, c.Param("videoPlayUuid"));
    if (!log) return;
    auto average = IntParam(c, "exerciseAverage");
    if (!average) return;
    auto max = IntParam(c, "exerciseMax");
    if (!max) return;
    auto cal = IntParam(c, "exerciseCal");
    if (!cal) return;
    const std::string start = c.Param("exerciseStartTime"), stop = c.Param("exerciseStopTime");
    if (!IsDateTimeText(start) || !IsDateTimeText(stop))
        return c.Fail(kBadRequest, "exerciseStartTime and exerciseStopTime must be dates in the form "
                                   "yyyy-MM-dd HH:mm:ss");
    // Both texts have passed the form check, so comparing them as text compares the times. Equal
    // start and stop are accepted.
    if (stop < start) return c.Fail(kBadRequest, "exerciseStopTime is before exerciseStartTime");
    // The twelve values must follow the column order of the table, as no columns are named. The
    // workout id is the primary key, so sending a summary again replaces the earlier one.
    if (c.server.Db()->Run("INSERT OR REPLACE INTO heart_summaries VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {log->uuid, log->userUuid, int64_t{*average}, int64_t{*max}, int64_t{*cal},
                            c.Param("exerciseStage1"), c.Param("exerciseStage2"), c.Param("exerciseStage3"),
                            c.Param("exerciseStage4"), c.Param("exerciseStage5"), start, stop}) != 1)
        return c.Fail(kServerError, "the heart summary could not be stored");
    c.Ok();
}

// Stores one heart-rate map per workout. The update on conflict matters: INSERT OR REPLACE would
// delete the old row and give the new one another heart_id, the number HistoricalData reports. A
// second call replaces the whole map and does not merge the points.
void InsertHeartPoint(BackendCall& c) {
    auto log = OwnPlayLog(c, c.Param("videoPlayUuid"));
    if (!log) return;
    std::string map = c.Param("heartNumMap");
    if (map.empty()) map = "{}";
    if (!IsJsonObjectText(map)) return c.Fail(kBadRequest, "heartNumMap is not a JSON object");
    auto& db = *c.server.Db();
    // Keeps the heart id of a workout when its points are sent again.
    if (db.Run("INSERT INTO heart_points (video_play_uuid, user_uuid, heart_num_map) VALUES (?, ?, ?) "
               "ON CONFLICT (video_play_uuid) DO UPDATE SET heart_num_map = excluded.heart_num_map",
               {log->uuid, log->userUuid, map}) < 0)
        return c.Fail(kServerError, "the heart points could not be stored");
    c.Ok();
}

void InsertHeartDeviceUse(BackendCall& c, const Context& ctx) {
    const std::string mac = c.Param("heartMac");
    if (mac.empty()) return c.Fail(kBadRequest, "heartMac is required");
    // User and belt address form the key, so using a belt again overwrites its name and time, and
    // the row shows the latest use.
    if (c.server.Db()->Run("INSERT OR REPLACE INTO heart_device_uses VALUES (?, ?, ?, ?)",
                           {*c.userUuid, mac, c.Param("heartName"), DateTimeText(ctx.Now())}) != 1)
        return c.Fail(kServerError, "the belt could not be stored");
    c.Ok();
}

// ---- records ----

std::string WeekBurnTarget(Database& db, const std::string& user) {
    // The weekly target is read out of the user record's JSON, and every gap on the way (no table,
    // no record, broken JSON, no such member) gives "0", so the statistics never fail because of
    // it.
    if (!TableExists(db, "user_profiles")) return "0";
    auto rows = db.Query("SELECT record FROM user_profiles WHERE user_uuid = ?", {user});
    if (!rows || rows->empty()) return "0";
    auto record = nlohmann::json::parse(Database::Text((*rows)[0][0]), nullptr, false);
    if (!record.is_object()) return "0";
    auto target = record.find("userTarget");
    if (target == record.end() || !target->is_object()) return "0";
    auto v = target->find("weekBurnCalories");
    if (v == target->end()) return "0";
    // Whole numbers and texts are both accepted, and a text is passed on unchecked; a number with
    // a fraction falls through to "0".
    if (v->is_number_integer()) return std::to_string(v->get<int64_t>());
    if (v->is_string()) return v->get<std::string>();
    return "0";
}

void SportsInformation(BackendCall& c, const Context& ctx) {
    using namespace std::chrono;
    Database& db = *c.server.Db();
    const std::string user = *c.userUuid;
    // The first ten characters of the time are the date, so this gives one row per day with a
    // workout, however many workouts that day had.
    auto rows = db.Query("SELECT substr(created_time, 1, 10), SUM(calorie_score), SUM(play_time) FROM play_logs "
                         "WHERE user_uuid = ? GROUP BY substr(created_time, 1, 10)",
                         {user});
    if (!rows) return c.Fail(kServerError, "records unavailable");
    const std::string today = DateText(ctx.Now());
    const auto todayDay = DayOf(today);
    // If today's date cannot be read, the week shrinks to today alone and the streak below stays
    // 0.
    const std::string weekStart = todayDay ? DayText(year_month_day{WeekStart(*todayDay)}) : today;
    int64_t calorieDay = 0, calorieWeek = 0, calorieAll = 0, seconds = 0;
    int weekDays = 0;
    std::set<std::string> workoutDays;
    for (const auto& r : *rows) {
        const std::string day = Database::Text(r[0]);
        const int64_t cal = Database::Int(r[1]);
        workoutDays.insert(day);
        calorieAll += cal;
        seconds += Database::Int(r[2]);
        if (day == today) calorieDay = cal;
        // Dates in the form yyyy-MM-dd compare correctly as text. As each row is one day, weekDays
        // counts days with a workout and not workouts.
        if (day >= weekStart && day <= today) {
            calorieWeek += cal;
            ++weekDays;
        }
    }
    // Consecutive days with a workout, ending today.
    int streak = 0;
    // Walks back from today until a day is missing. Workouts today, yesterday and three days ago
    // give 2; without one today the streak is 0, even if yesterday had one.
    if (todayDay)
        for (sys_days d{*todayDay}; workoutDays.count(DayText(year_month_day{d})); d -= days{1}) ++streak;

    // The rank on this page compares the all-time calories of all users, without any window.
    std::map<std::string, int64_t> totals;
    if (auto all = db.Query("SELECT user_uuid, SUM(calorie_score) FROM play_logs GROUP BY user_uuid"))
        for (const auto& r : *all) totals[Database::Text(r[0])] = Database::Int(r[1]);

    // The members named after logins are computed from workout days. The seconds are divided only
    // after summing, so two workouts of 90 seconds give 3 minutes and not 2. calorieDay goes out
    // as text while calorieWeek and calorieAll are numbers.
    c.Ok({{"weekLoginNum", weekDays},
          {"rank", RankIn(totals, user)},
          {"calorieDay", std::to_string(calorieDay)},
          {"calorieWeek", calorieWeek},
          {"weekBurnCalories", WeekBurnTarget(db, user)},
          {"calorieAll", calorieAll},
          {"totalLoginNum", static_cast<int64_t>(workoutDays.size())},
          {"continuousLoginNum", streak},
          {"totalLoginTime", seconds / 60}});
}

// The chart label of a workout's date for a grouping; none for an unknown one.
std::optional<std::string> ChartKey(const std::string& createdTime, const std::string& type) {
    auto day = DayOf(createdTime);
    if (!day) return std::nullopt;
    const std::string text = DayText(*day);  // yyyy-MM-dd
    // The offsets cut year, month and day out of yyyy-MM-dd and leave out the dashes. The parts
    // have a fixed width and the largest unit comes first, so sorting the labels as text sorts
    // them by time.
    if (type == "day") return text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
    if (type == "month") return text.substr(0, 4) + text.substr(5, 2);
    if (type == "year") return text.substr(0, 4);
    // Despite its name, "all" groups by week.
    if (type == "all") return YearWeekText(*day);
    return std::nullopt;
}

void MotionGraphics(BackendCall& c) {
    const std::string type = c.Param("type");
    // Checked up front, because ChartKey answers an unknown grouping with none and every workout
    // would then be left out without an error.
    if (type != "day" && type != "month" && type != "all" && type != "year")
        return c.Fail(kBadRequest, "type must be day, month, all or year");
    auto window = WindowParams(c);
    if (!window) return;
    Database& db = *c.server.Db();
    // The map keeps its labels sorted, which gives the rows their order. A period without a
    // workout has no entry, so the chart gets no zero rows for gaps.
    std::map<std::string, int64_t> calories;
    for (const auto& p : WindowLogs(db, *c.userUuid, *window, LabelCourses(db, c.Param("labelUuid"))))
        if (auto key = ChartKey(p.createdTime, type)) calories[*key] += p.calorieScore;
    auto rows = ordered_json::array();
    for (const auto& [key, total] : calories) rows.push_back({{"totalCalorie", total}, {"createdTime", key}});
    // Taken before the rows are moved into the reply. Everything goes out as one page, or as zero
    // pages when there is nothing to show.
    const int n = static_cast<int>(rows.size());
    c.Reply({{"code", 0},
             {"msg", "success"},
             {"totalPage", n > 0 ? 1 : 0},
             {"pageNum", 1},
             {"total", n},
             {"rows", std::move(rows)}});
}

void UserPlayLog(BackendCall& c) {
    auto window = WindowParams(c);
    if (!window) return;
    Database& db = *c.server.Db();
    auto logs = WindowLogs(db, *c.userUuid, *window, LabelCourses(db, c.Param("labelUuid")));
    int64_t completeNum = 0, totalCalorie = 0, playTime = 0;
    auto list = ordered_json::array();
    for (const auto& p : logs) {
        if (p.isComplete == "1") ++completeNum;
        totalCalorie += p.calorieScore;
        playTime += p.playTime;
        // Without a videos table or a matching entry the video's id stands in for its name, so an
        // entry is never left without a title.
        std::string name = LookupText(db, "videos", "video_name", p.videoUuid);
        list.push_back({{"videoName", name.empty() ? p.videoUuid : name},
                        {"playTime", p.playTime},
                        {"calorieVideo", std::to_string(p.calorieVideo)},
                        {"createdTime", p.createdTime},
                        {"uuid", p.uuid},
                        {"playStyle", p.playStyle}});
    }
    c.Ok({{"completeNum", completeNum},
          {"totalCalorie", totalCalorie},
          {"logList", std::move(list)},
          {"cumulativeNum", static_cast<int64_t>(logs.size())},
          {"playTime", playTime}});
}

// A leaderboard of totals per user, best first, with the caller's entry.
void AnswerRanking(BackendCall& c, const std::map<std::string, int64_t>& totals,
                   const std::map<std::string, int64_t>& lastAt) {
    Database& db = *c.server.Db();
    // Copied out of the map, which is ordered by user id; the stable sort keeps that order among
    // equal totals, so tied users appear in the same order at each request.
    std::vector<std::pair<std::string, int64_t>> order(totals.begin(), totals.end());
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    constexpr size_t kListSize = 100;
    auto list = ordered_json::array();
    // Only the list is cut at 100 entries. Ranks are worked out from all totals, and the caller's
    // own entry is sent apart from the list, so a user in place 250 still sees that rank.
    for (size_t i = 0; i < order.size() && i < kListSize; ++i) {
        const auto& [user, total] = order[i];
        const auto who = DisplayOf(db, user);
        auto last = lastAt.find(user);
        // DataTime is in milliseconds, hence the factor of 1000 on the stored seconds; it is 0 for
        // a user without a time.
        list.push_back({{"name", who.name},
                        {"absUrl", who.headUrl},
                        {"total", total},
                        {"rank", RankIn(totals, user)},
                        {"DataTime", last == lastAt.end() ? int64_t{0} : last->second * 1000}});
    }
    const std::string self = *c.userUuid;
    const int rank = RankIn(totals, self);
    const auto me = DisplayOf(db, self);
    auto mine = totals.find(self);
    const int64_t myTotal = mine == totals.end() ? 0 : mine->second;
    // How far the caller is behind the next better total (0 when first or unranked).
    int64_t distance = 0;
    if (rank > 1) {
        int64_t above = -1;
        // Looks for the smallest total above the caller's, with -1 meaning none found yet. For
        // totals of 300, 250, 250 and 200 the caller with 200 has rank 4 and a distance of 50,
        // measured to the tied pair and not to the leader.
        for (const auto& [user, total] : order)
            if (total > myTotal && (above < 0 || total < above)) above = total;
        if (above > 0) distance = above - myTotal;
    }
    c.Ok({{"distanceRank", distance},
          {"userRank", {{"name", me.name}, {"absUrl", me.headUrl}, {"total", myTotal}, {"rank", rank}}},
          {"userRankList", std::move(list)}});
}

void UserRank(BackendCall& c) {
    const std::string type = c.Param("type");
    // The measure is one of two fixed SQL texts, chosen by the parameter and never built from it.
    // Play time is summed in seconds before it is turned into minutes, and the score adds up all
    // workouts rather than taking the best.
    const char* measure = type == "playTime" ? "SUM(play_time) / 60" : type == "score" ? "SUM(total_score)" : nullptr;
    if (!measure) return c.Fail(kBadRequest, "type must be playTime or score");
    auto window = WindowParams(c);
    if (!window) return;
    auto rows = c.server.Db()->Query(std::string("SELECT user_uuid, ") + measure +
                                         ", MAX(created_at) FROM play_logs WHERE created_time >= ? AND "
                                         "created_time <= ? GROUP BY user_uuid",
                                     {window->from, window->to});
    if (!rows) return c.Fail(kServerError, "records unavailable");
    std::map<std::string, int64_t> totals, lastAt;
    for (const auto& r : *rows) {
        totals[Database::Text(r[0])] = Database::Int(r[1]);
        lastAt[Database::Text(r[0])] = Database::Int(r[2]);
    }
    AnswerRanking(c, totals, lastAt);
}

void VideoRank(BackendCall& c) {
    std::string video = c.Param("videoUuid");
    if (video.empty()) return c.Fail(kBadRequest, "videoUuid is required");
    // The workout result page asks with a play's id: rank that play's video.
    if (auto play = c.server.Db()->Query("SELECT video_uuid FROM play_logs WHERE uuid = ?", {video});
        play && !play->empty())
        video = Database::Text((*play)[0][0]);
    auto window = WindowParams(c);
    if (!window) return;
    // The time sent along is that of each user's latest play in the window, which need not be the
    // play that scored best.
    auto rows = c.server.Db()->Query("SELECT user_uuid, MAX(total_score), MAX(created_at) FROM play_logs WHERE "
                                     "video_uuid = ? AND created_time >= ? AND created_time <= ? GROUP BY user_uuid",
                                     {video, window->from, window->to});
    if (!rows) return c.Fail(kServerError, "records unavailable");
    std::map<std::string, int64_t> totals, lastAt;
    for (const auto& r : *rows) {
        totals[Database::Text(r[0])] = Database::Int(r[1]);
        lastAt[Database::Text(r[0])] = Database::Int(r[2]);
    }
    AnswerRanking(c, totals, lastAt);
}

// The summary and the points arrive in separate calls, so a workout may have either, both or
// neither. The defaults are what the pages show for a missing part.
struct HeartData {
    bool hasSummary = false;
    DbRow summary;  // heart_summaries row
    bool hasPoints = false;
    int64_t heartId = 0;
    std::string heartNumMap = "{}";
};

// Looks up by workout id alone and does not test the owner; callers pass the id of a workout that
// OwnPlayLog has returned.
HeartData HeartOf(Database& db, const std::string& videoPlayUuid) {
    HeartData h;
    if (auto rows = db.Query("SELECT * FROM heart_summaries WHERE video_play_uuid = ?", {videoPlayUuid});
        rows && !rows->empty()) {
        h.hasSummary = true;
        h.summary = (*rows)[0];
    }
    if (auto rows = db.Query("SELECT heart_id, heart_num_map FROM heart_points WHERE video_play_uuid = ?",
                             {videoPlayUuid});
        rows && !rows->empty()) {
        h.hasPoints = true;
        h.heartId = Database::Int((*rows)[0][0]);
        h.heartNumMap = Database::Text((*rows)[0][1]);
    }
    return h;
}

void ExerciseIntensity(BackendCall& c) {
    auto log = OwnPlayLog(c, c.Param("videoPlayUuid"));
    if (!log) return;
    const HeartData h = HeartOf(*c.server.Db(), log->uuid);
    // Without a summary the row is empty and must not be indexed, so each of these members becomes
    // an empty text. The numbers are positions in heart_summaries: 2 to 4 are average, maximum and
    // calories, 5 to 9 the stages, 10 and 11 start and stop.
    auto col = [&](size_t i) { return h.hasSummary ? Database::Text(h.summary[i]) : std::string(); };
    c.Ok({{"videoPlayUuid", log->uuid},
          {"exerciseStartTime", col(10)},
          {"exerciseStopTime", col(11)},
          {"exerciseStage1", col(5)},
          {"exerciseStage2", col(6)},
          {"exerciseStage3", col(7)},
          {"exerciseStage4", col(8)},
          {"exerciseStage5", col(9)},
          {"exerciseCal", col(4)},
          {"exerciseAverage", col(2)},
          {"exerciseMax", col(3)},
          {"heartPointLog", {{"heartNumMap", h.heartNumMap}}}});
}

// Shares of the accuracy values (0..100) in five bands of 20, as "0.00" texts.
ordered_json ScoreBands(const std::string& accuracyMap) {
    int counts[5] = {0, 0, 0, 0, 0};
    int n = 0;
    auto j = nlohmann::json::parse(accuracyMap, nullptr, false);
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            double v = 0;
            if (value.is_number()) v = value.get<double>();
            else if (value.is_string()) {
                // Texts are accepted when they begin with a number. Entries that cannot be read
                // are skipped before n is raised, so they do not lower the shares of the others.
                if (std::sscanf(value.get<std::string>().c_str(), "%lf", &v) != 1) continue;
            } else continue;
            // The upper clamp puts a value of 100 into the last band; 100 / 20 would be 5, one
            // past the end of the array. A value on a border belongs to the higher band, so 20
            // counts in the second.
            int band = static_cast<int>(std::clamp(v, 0.0, 99.999) / 20.0);
            ++counts[band];
            ++n;
        }
    }
    ordered_json out = ordered_json::object();
    for (int i = 0; i < 5; ++i) {
        char buf[16];
        // The shares are fractions of 1, not percentages: the values 10, 50, 55 and 100 give 0.25,
        // 0.00, 0.50, 0.00 and 0.25. Each is rounded alone, so they need not add up to exactly 1,
        // and without readable values all five are "0.00".
        std::snprintf(buf, sizeof buf, "%.2f", n > 0 ? static_cast<double>(counts[i]) / n : 0.0);
        out["exerciseStage" + std::to_string(i + 1)] = buf;
    }
    return out;
}

// Shapes a workout as a log record. The caller picks the name and value of one id member; the
// creation and update fields both come from the workout itself, and info carries the accuracy map
// as JSON text, not as a nested object.
ordered_json AccuracyLog(const PlayLog& p, const char* idKey, const std::string& idValue) {
    return {{"pkId", p.createdAt},   {"createdBy", p.userUuid},   {"createdTime", p.createdTime},
            {"updatedBy", p.userUuid}, {"updatedTime", p.createdTime}, {"validity", "1"},
            {"uuid", p.uuid},        {idKey, idValue},            {"userUuid", p.userUuid},
            {"info", p.accuracyMap}};
}

void HistoricalData(BackendCall& c) {
    auto log = OwnPlayLog(c, c.Param("videoPlayUuid"));
    if (!log) return;
    Database& db = *c.server.Db();
    const HeartData h = HeartOf(db, log->uuid);
    // The user's best workout on this video, the reference curve of the page.
    PlayLog best = *log;
    // Among equal top scores the lowest seq wins, which is the earliest workout. If the query
    // gives nothing, the requested workout serves as its own reference.
    if (auto rows = db.Query(std::string("SELECT ") + kPlayLogColumns +
                                 " FROM play_logs WHERE user_uuid = ? AND video_uuid = ? "
                                 "ORDER BY total_score DESC, seq ASC LIMIT 1",
                             {log->userUuid, log->videoUuid});
        rows && !rows->empty())
        best = PlayLogOf((*rows)[0]);
    ordered_json videoLog = AccuracyLog(*log, "videoPlayUuid", log->uuid);
    // This entry keeps the identifying members but an empty map; the workout's real curve goes out
    // as accuracyUserVideoLog.
    videoLog["info"] = "{}";
    ordered_json data = {
        {"scorePiecewiseMap", ScoreBands(log->accuracyMap)},
        {"accuracyVideoLog", std::move(videoLog)},
        {"accuracyUserVideoLog", AccuracyLog(*log, "videoPlayUuid", log->uuid)},
        {"accuracyUserLog", AccuracyLog(best, "videoUuid", best.videoUuid)},
        {"calorieScore1", log->calorieScore},
        {"calorieScore2", log->calorieVideo},
        {"calorieScore3", log->calorieDevice},
        {"heartPointLog", {{"heartNumMap", h.heartNumMap}}},
        {"heartVideoPointLog",
         {{"heartId", h.heartId},
          {"videoPlayUuid", log->uuid},
          {"intervalSec", 1},
          {"heartNumMap", h.heartNumMap},
          {"validity", "1"},
          {"videoUuid", log->videoUuid}}},
    };
    // Present only when points were stored. The heartVideoPointLog member above is sent in either
    // case, with heart id 0 and an empty map when there are none.
    if (h.hasPoints)
        data["tmorvexaHeartUserPointLog"] = {{"heartId", h.heartId},          {"videoPlayUuid", log->uuid},
                                             {"heartNumMap", h.heartNumMap},  {"validity", "1"},
                                             {"videoUuid", log->videoUuid}, {"userUuid", log->userUuid}};
    c.Ok(std::move(data));
}

void Settlement(BackendCall& c) {
    auto log = OwnPlayLog(c, c.Param("videoPlayUuid"));
    if (!log) return;
    Database& db = *c.server.Db();
    // Counts the user's workouts of the same course over all time, including this one. A workout
    // saved without a course is counted together with the others that have none.
    int64_t playCount = 0;
    if (auto rows = db.Query("SELECT COUNT(*) FROM play_logs WHERE user_uuid = ? AND course_uuid = ?",
                             {log->userUuid, log->courseUuid});
        rows && !rows->empty())
        playCount = Database::Int((*rows)[0][0]);
    // The rank is worked out anew from the best scores of now, so it can differ from the one
    // SaveLog returned if others have played since. It belongs to the user's best play of the
    // video, not necessarily to this one. The course name is empty when no courses table or entry
    // exists.
    c.Ok({{"totalScore", std::to_string(log->totalScore)},
          {"rank", std::to_string(RankIn(VideoBests(db, log->videoUuid), log->userUuid))},
          {"isComplete", log->isComplete},
          {"accuracyScore", std::to_string(log->accuracyScore)},
          {"calorieVideo", std::to_string(log->calorieVideo)},
          {"amountExercise", log->amountExercise},
          {"courseUuid", log->courseUuid},
          {"playCount", std::to_string(playCount)},
          {"courseName", LookupText(db, "courses", "course_name", log->courseUuid)},
          {"playTime", int64_t{log->playTime}}});
}

}  // namespace

void RegisterRecordsRoutes(BackendServer& s, RecordsRoutesOptions options) {
    auto ctx = std::make_shared<const Context>(Context{std::move(options)});
    // Without a database or its tables no route is registered at all. The handlers rely on this,
    // as they use the database pointer without testing it.
    if (!s.Db() || !s.Db()->Exec(kSchema)) {
        engine::Log::Error("records tables could not be created", "backend-server");
        return;
    }
    constexpr auto kSignedIn = TokenRule::SignedIn;
    // The accuracy and heart-rate maps of the longest course fit well inside.
    constexpr size_t kMapBodyLimit = 4 * 1024 * 1024;
    // Only the two routes that receive maps get the larger body limit; the others are registered
    // without one of their own.
    s.Post("/vask-api/userVideoPlayLog/save", kSignedIn, [ctx](BackendCall& c) { SaveLog(c, *ctx); }, kMapBodyLimit);
    s.Post("/vask-api/UserHeartLog/insertHeartDevice", kSignedIn, InsertHeartDevice);
    s.Post("/vask-api/UserHeartLog/insertVideoHeartPoint", kSignedIn, InsertHeartPoint, kMapBodyLimit);
    s.Post("/vask-api/UserHeartLog/insertHeartDeviceUse", kSignedIn,
           [ctx](BackendCall& c) { InsertHeartDeviceUse(c, *ctx); });
    s.Get("/vask-api/userTransInfo/selectUserSportsInformation", kSignedIn,
          [ctx](BackendCall& c) { SportsInformation(c, *ctx); });
    s.Get("/vask-api/userTransInfo/selectUserMotionGraphics", kSignedIn, MotionGraphics);
    s.Get("/vask-api/userTransInfo/selectUserPlayLog", kSignedIn, UserPlayLog);
    s.Get("/vask-api/userTransInfo/selectUserRank", kSignedIn, UserRank);
    s.Get("/vask-api/userTransInfo/selectVideoRank", kSignedIn, VideoRank);
    s.Get("/vask-api/userTransInfo/selectExerciseIntensity", kSignedIn, ExerciseIntensity);
    s.Get("/vask-api/userTransInfo/selectHistoricalData", kSignedIn, HistoricalData);
    s.Get("/vask-api/userTransInfo/selectSettlement", kSignedIn, Settlement);
}

}  // namespace servers
