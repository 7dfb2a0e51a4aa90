/*
 * Serves the app's messages, help and feedback, share pictures, activity links, version checks and
 * picture uploads from the backend's database. RegisterMessageRoutes sets the server's hooks,
 * creates and seeds the tables, then binds each handler to its address. A handler checks its
 * parameters, queries the database and answers through the BackendCall, and it returns right after
 * a failure has been answered. Handlers that need the clock or the upload limits share one
 * constant Context. The operator key and the listener for new messages live in a process-wide map
 * guarded by one mutex, which AddMessage, OnMessageAdded and OperatorKey also use.
 */
#include "servers/backend/MessageRoutes.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "platform/crypto/Crypto.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/RecordsSupport.h"
#include "servers/backend/SharePictures.h"

namespace servers {
namespace {

using nlohmann::ordered_json;
using namespace records;

// Run on each registration, so every statement has to tolerate a filled database: tables are
// created only when absent, and seeds with a taken primary key are skipped. Editing a seed
// therefore leaves a database that already holds that row unchanged. The inserts here and in the
// handlers name no columns, so adding or reordering a column means changing each matching VALUES
// list. No foreign keys are declared; the handlers look up the referenced rows themselves.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS message_types (
    uuid TEXT PRIMARY KEY, type_name TEXT NOT NULL, icon_path TEXT NOT NULL, sort_no INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS messages (
    uuid TEXT PRIMARY KEY, type_uuid TEXT NOT NULL, title TEXT NOT NULL, picture_path TEXT NOT NULL,
    send_time TEXT NOT NULL,
    content TEXT NOT NULL,
    content_type INTEGER NOT NULL  -- 0 HTML, 1 web address, 2 course JSON
);
CREATE TABLE IF NOT EXISTS message_reads (
    user_uuid TEXT NOT NULL, message_uuid TEXT NOT NULL, read_time TEXT NOT NULL,
    PRIMARY KEY (user_uuid, message_uuid)
);
CREATE TABLE IF NOT EXISTS faq_types (
    type_id INTEGER PRIMARY KEY, type_name TEXT NOT NULL, type_url TEXT NOT NULL, sort_no INTEGER NOT NULL,
    file_oss_uuid TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS faq_infos (
    fq_id INTEGER PRIMARY KEY, fq_type INTEGER NOT NULL, fq_title TEXT NOT NULL, fq_desc TEXT NOT NULL,
    sort_no INTEGER NOT NULL
);
-- An entry shown under another list than its own topic's (the login page's
-- agreements) carries its own topic name here.
CREATE TABLE IF NOT EXISTS faq_info_type_names (fq_id INTEGER PRIMARY KEY, type_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS feedback_types (uuid TEXT PRIMARY KEY, type_name TEXT NOT NULL, sort_no INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS feedbacks (
    uuid TEXT PRIMARY KEY, user_uuid TEXT NOT NULL, detail TEXT NOT NULL, linkman_name TEXT NOT NULL,
    phone TEXT NOT NULL, created_time TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS feedback_screenshots (
    feedback_uuid TEXT NOT NULL, sort_no INTEGER NOT NULL, upload_uuid TEXT NOT NULL,
    PRIMARY KEY (feedback_uuid, sort_no)
);
CREATE TABLE IF NOT EXISTS feedback_choices (
    feedback_uuid TEXT NOT NULL, sort_no INTEGER NOT NULL, type_uuid TEXT NOT NULL,
    PRIMARY KEY (feedback_uuid, sort_no)
);
CREATE TABLE IF NOT EXISTS activities (uuid TEXT PRIMARY KEY, url TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS app_versions (
    id INTEGER PRIMARY KEY, mobile_system TEXT NOT NULL, version_no TEXT NOT NULL, version_name TEXT NOT NULL,
    version_status TEXT NOT NULL, update_type TEXT NOT NULL, file_oss_uuid TEXT NOT NULL,
    version_description TEXT NOT NULL, download_count INTEGER NOT NULL, android_url TEXT NOT NULL,
    ios_url TEXT NOT NULL, create_time TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS uploads (
    uuid TEXT PRIMARY KEY, file_name TEXT NOT NULL, content_type TEXT NOT NULL, bytes BLOB NOT NULL,
    size INTEGER NOT NULL, created_time TEXT NOT NULL
);

INSERT OR IGNORE INTO message_types VALUES
    ('mt-system', 'System notices', '{serve}/static/pictures/icon-message-system.png', 1),
    ('mt-activity', 'Activities', '{serve}/static/pictures/icon-message-activity.png', 2);
INSERT OR IGNORE INTO messages VALUES
    ('msg-welcome', 'mt-system', 'Welcome to Morvexa', '', '2024-01-02 09:00:00',
     '<p>Welcome! Put the phone where the camera sees all of you and start your first workout.</p>', 0),
    ('msg-version', 'mt-system', 'A new version is out', '', '2024-02-01 09:00:00', '', 0),
    ('msg-spring', 'mt-activity', 'Spring challenge', '{serve}/static/pictures/spring.png', '2024-03-01 09:00:00',
     '{serve}/activity/spring', 1),
    ('msg-course', 'mt-activity', 'Course of the week', '', '2024-03-08 09:00:00', '{"courseUUid":"course-sample","courseShowLabelUuids":["lb-part-full","lb-type-cardio"]}', 2);
-- Topic 1 is help and feedback, 3 about; 2 holds the agreements the login
-- page shows.
INSERT OR IGNORE INTO faq_types VALUES
    (1, 'Help and feedback', '', 1, ''),
    (2, 'Agreements', '', 2, ''),
    (3, 'About', '', 3, ''),
    (4, 'Training', '', 4, '');
INSERT OR IGNORE INTO faq_infos VALUES
    (1, 1, 'How do I pair a belt?', '<p>Wear the belt, open My, Heart-rate belt, and pick it from the list.</p>', 1),
    (2, 2, 'Privacy policy', '<h1>Privacy policy</h1><p>Camera pictures are scored on the phone and never sent.</p>', 1),
    (3, 3, 'About Morvexa', '<h1>Morvexa</h1><p>Train along with a coach video while your camera scores your moves.</p>', 1),
    (4, 4, 'Where should the camera stand?', '<p>About three metres away, at waist height.</p>', 1),
    (5, 4, 'Why is my score low?', '<p>Keep your whole body in the picture and follow the coach closely.</p>', 2),
    (6, 2, 'User agreement', '<h1>User agreement</h1><p>By using the app you agree to train at your own pace.</p>', 0);
-- The login page reads list 2 as: the user agreement, then the privacy policy.
INSERT OR IGNORE INTO faq_info_type_names VALUES (6, 'User agreement'), (2, 'Privacy policy');
INSERT OR IGNORE INTO feedback_types VALUES
    ('fb-bug', 'Something does not work', 1),
    ('fb-course', 'Courses and videos', 2),
    ('fb-idea', 'Ideas', 3);
INSERT OR IGNORE INTO activities VALUES ('act-spring', '{serve}/activity/spring');
-- The home page's weekly challenge banner.
INSERT OR IGNORE INTO activities VALUES ('457290eed5be4d4ab8129901c4457d71', '{serve}/activity/weekly');
)sql";

// Upload builds its links from this prefix plus the uuid; the ServeFile route pattern spells the
// same path out again, so both must change together.
constexpr const char* kFilesPath = "/vask-backstage/files/";

// Per server: the operator key and the listener of added messages.
struct Hooks {
    // Compared with the X-Operator-Key header by OperatorAddMessage. An empty key matches nothing,
    // see SameKey.
    std::string operatorKey;
    // Called with the new message's uuid after the row is stored; may be empty, in which case
    // AddMessage skips it.
    std::function<void(const std::string&)> onAdded;
};
// Must be held for each access to AllHooks. It is not recursive, so nothing called under it may
// reach for the hooks again.
std::mutex& HooksMutex() {
    static std::mutex m;
    return m;
}
// Keyed by the server's address, which lets several servers in one process keep separate keys and
// listeners. A function-local static is built on first use, so there is no dependence on static
// initialisation order between source files.
std::map<const BackendServer*, Hooks>& AllHooks() {
    static std::map<const BackendServer*, Hooks> hooks;
    return hooks;
}
// Reply code for uploads whose leading bytes are not those of an accepted picture format; the
// number follows HTTP's "Unsupported Media Type".
constexpr int kNotAnImage = 415;

// Options shared by the handlers. The route lambdas capture the shared pointer by value, which
// keeps the options alive after RegisterMessageRoutes has returned; being const, they can be read
// without a lock.
struct Context {
    MessageRoutesOptions options;
    // Goes through the clock in the options, so the times stored by MarkRead, SaveFeedback and
    // Upload and the day used by ShareUserData all follow the same source.
    int64_t Now() const { return NowSeconds(options.nowSeconds); }
};
using ContextPtr = std::shared_ptr<const Context>;

// The address the request came to, for links the server hands out.
std::string ServeAddress(const BackendCall& c) {
    std::string host = c.request.get_header_value("Host");
    if (host.empty()) return c.server.BaseUrl();
    return "http://" + host;
}

std::string WithServe(const BackendCall& c, std::string text) {
    const std::string key = "{serve}";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        const std::string serve = ServeAddress(c);
        text.replace(at, key.size(), serve);
        // The search resumes behind the inserted address, so the inserted text is never scanned
        // again and the loop ends whatever the address contains.
        at += serve.size();
    }
    return text;
}

// ---- messages ----

void MessageTypes(BackendCall& c) {
    // The second argument is the page size of 10 for requests that name none.
    auto paging = PagingParams(c, 10);
    if (!paging) return;
    Database& db = *c.server.Db();
    auto total = db.Query("SELECT COUNT(*) FROM message_types");
    // One row per type with its newest message and the caller's unread count. A message is unread
    // when message_reads has no row for this user and message, so a new message needs no row per
    // user. With the two seeded system notices and one of them read, the count is 1. Sorting
    // send_time as text gives time order because the format runs from year down to second.
    auto rows = db.Query(
        "SELECT t.uuid, t.type_name, t.icon_path, "
        " (SELECT m.send_time FROM messages m WHERE m.type_uuid = t.uuid ORDER BY m.send_time DESC LIMIT 1), "
        " (SELECT m.title FROM messages m WHERE m.type_uuid = t.uuid ORDER BY m.send_time DESC LIMIT 1), "
        " (SELECT COUNT(*) FROM messages m WHERE m.type_uuid = t.uuid AND NOT EXISTS "
        "   (SELECT 1 FROM message_reads r WHERE r.user_uuid = ? AND r.message_uuid = m.uuid)) "
        "FROM message_types t ORDER BY t.sort_no LIMIT ? OFFSET ?",
        {*c.userUuid, int64_t{paging->pageSize}, int64_t{paging->Offset()}});
    if (!rows || !total) return c.Fail(kServerError, "messages unavailable");
    auto list = ordered_json::array();
    for (const auto& r : *rows)
        list.push_back({{"messageTypeIconPath", WithServe(c, Database::Text(r[2]))},
                        {"messageTypeName", Database::Text(r[1])},
                        {"messageTypeUuid", Database::Text(r[0])},
                        {"newestMessageSendTime", Database::Text(r[3])},
                        {"newestTitle", Database::Text(r[4])},
                        {"unreadMessageNumber", Database::Int(r[5])}});
    // The total counts all types, not the rows of this page, so a client can tell whether further
    // pages exist.
    c.Page(std::move(list), paging->pageNum, paging->pageSize, static_cast<int>(Database::Int((*total)[0][0])));
}

void MessageList(BackendCall& c) {
    const std::string type = c.Param("messageTypeUuid");
    if (type.empty()) return c.Fail(kBadRequest, "messageTypeUuid is required");
    auto paging = PagingParams(c, 10);
    if (!paging) return;
    Database& db = *c.server.Db();
    // An unknown type is answered as not found, which keeps it apart from a known type that has no
    // messages and gets an empty page.
    auto known = db.Query("SELECT 1 FROM message_types WHERE uuid = ?", {type});
    if (!known || known->empty()) return c.Fail(kNotFound, "no such message type");
    auto total = db.Query("SELECT COUNT(*) FROM messages WHERE type_uuid = ?", {type});
    // The parameters are bound in the order of the question marks: the user for the read check in
    // the select list, then the type, then limit and offset. The content itself is not sent, only
    // whether there is any; the seeded 'msg-version' has empty content and gets isHaveContent "0".
    auto rows = db.Query(
        "SELECT m.send_time, m.uuid, m.picture_path, "
        " EXISTS (SELECT 1 FROM message_reads r WHERE r.user_uuid = ? AND r.message_uuid = m.uuid), "
        " m.title, m.content <> '' "
        "FROM messages m WHERE m.type_uuid = ? ORDER BY m.send_time DESC LIMIT ? OFFSET ?",
        {*c.userUuid, type, int64_t{paging->pageSize}, int64_t{paging->Offset()}});
    if (!rows || !total) return c.Fail(kServerError, "messages unavailable");
    auto list = ordered_json::array();
    for (const auto& r : *rows)
        list.push_back({{"messageSendTime", Database::Text(r[0])},
                        {"messageUuid", Database::Text(r[1])},
                        {"picturePath", WithServe(c, Database::Text(r[2]))},
                        {"readState", Database::Int(r[3]) ? "1" : "0"},
                        {"title", Database::Text(r[4])},
                        {"isHaveContent", Database::Int(r[5]) ? "1" : "0"}});
    c.Page(std::move(list), paging->pageNum, paging->pageSize, static_cast<int>(Database::Int((*total)[0][0])));
}

// Reading the detail does not mark the message as read; that takes a separate call to MarkRead.
// The placeholder is replaced in the content whatever its type is, so web addresses and HTML can
// both link back to this server.
void MessageDetail(BackendCall& c) {
    const std::string id = c.Param("messageTaskUuid");
    if (id.empty()) return c.Fail(kBadRequest, "messageTaskUuid is required");
    auto rows = c.server.Db()->Query("SELECT content, content_type FROM messages WHERE uuid = ?", {id});
    if (!rows || rows->empty()) return c.Fail(kNotFound, "no such message");
    c.Ok({{"content", WithServe(c, Database::Text((*rows)[0][0]))}, {"type", Database::Int((*rows)[0][1])}});
}

// Marks the given messages as read for the caller, all with the same time. An empty list succeeds
// and changes nothing.
void MarkRead(BackendCall& c, const Context& ctx) {
    Database& db = *c.server.Db();
    const std::string now = DateTimeText(ctx.Now());
    const auto ids = c.Params("messageTaskUuids");
    const bool ok = db.Transaction([&] {
        // Selecting from messages makes an unknown id insert no row, and OR IGNORE keeps the first
        // read time of a message already marked. Both cases report zero rows and are fine, so only
        // a negative result counts as failure and stops the transaction.
        for (const auto& id : ids)
            if (db.Run("INSERT OR IGNORE INTO message_reads SELECT ?, uuid, ? FROM messages WHERE uuid = ?",
                       {*c.userUuid, now, id}) < 0)
                return false;
        return true;
    });
    if (!ok) return c.Fail(kServerError, "read state could not be stored");
    c.Ok();
}

// ---- help and feedback ----

void FaqTypes(BackendCall& c) {
    auto rows = c.server.Db()->Query(
        "SELECT type_id, type_name, type_url, sort_no, file_oss_uuid FROM faq_types ORDER BY sort_no");
    if (!rows) return c.Fail(kServerError, "help unavailable");
    auto list = ordered_json::array();
    for (const auto& r : *rows)
        list.push_back({{"typeId", Database::Int(r[0])},
                        {"typeName", Database::Text(r[1])},
                        {"typeUrl", WithServe(c, Database::Text(r[2]))},
                        {"sortNo", Database::Int(r[3])},
                        {"fileOssUuid", Database::Text(r[4])}});
    // Taken before the list is moved into the reply. The whole list goes out as a single page; its
    // size is raised to 1 for an empty list, so the reply does not carry a page size of 0.
    const int n = static_cast<int>(list.size());
    c.Page(std::move(list), 1, std::max(n, 1), n);
}

// Lists the entries of one topic. This route is public because the login page shows its agreements
// before anybody has signed in.
void FaqInfos(BackendCall& c) {
    auto type = IntParam(c, "fqType");
    if (!type) return;
    // An entry's own name from faq_info_type_names wins over the name of its topic. Entry 2 of the
    // seeds is shown as "Privacy policy" instead of "Agreements", while entry 1 has no own name
    // and falls back to "Help and feedback".
    auto rows = c.server.Db()->Query(
        "SELECT i.fq_id, i.fq_desc, i.sort_no, i.fq_title, i.fq_type, COALESCE(n.type_name, t.type_name) "
        "FROM faq_infos i JOIN faq_types t ON t.type_id = i.fq_type "
        "LEFT JOIN faq_info_type_names n ON n.fq_id = i.fq_id WHERE i.fq_type = ? ORDER BY i.sort_no",
        {int64_t{*type}});
    if (!rows) return c.Fail(kServerError, "help unavailable");
    auto list = ordered_json::array();
    for (const auto& r : *rows)
        list.push_back({{"fqId", Database::Int(r[0])},
                        {"fqDesc", Database::Text(r[1])},
                        {"sortNo", Database::Int(r[2])},
                        {"fqTitle", Database::Text(r[3])},
                        {"fqType", Database::Int(r[4])},
                        {"typeName", Database::Text(r[5])}});
    const int n = static_cast<int>(list.size());
    c.Page(std::move(list), 1, std::max(n, 1), n);
}

// The uuids listed here are the ones SaveFeedback accepts in typeUuid.
void FeedbackTypes(BackendCall& c) {
    auto rows = c.server.Db()->Query("SELECT uuid, type_name, sort_no FROM feedback_types ORDER BY sort_no");
    if (!rows) return c.Fail(kServerError, "feedback types unavailable");
    auto list = ordered_json::array();
    for (const auto& r : *rows)
        list.push_back(
            {{"uuid", Database::Text(r[0])}, {"typeName", Database::Text(r[1])}, {"sortNo", Database::Int(r[2])}});
    const int n = static_cast<int>(list.size());
    c.Page(std::move(list), 1, std::max(n, 1), n);
}

// Stores a feedback with its screenshots and chosen types. Every reference is checked before
// anything is written, so a bad id can be named in the reply; the rows then go in together or not
// at all.
void SaveFeedback(BackendCall& c, const Context& ctx) {
    constexpr size_t kMaxDetail = 2000;
    const std::string detail = c.Param("detail");
    if (detail.empty()) return c.Fail(kBadRequest, "detail is required");
    // Counted as the page's counter counts, not in bytes.
    if (engine::Utf16UnitCount(detail) > kMaxDetail)
        return c.Fail(kBadRequest, "detail is longer than 2000 characters");
    const auto screenshots = c.Params("screenshotOssUuids");
    const auto types = c.Params("typeUuid");
    Database& db = *c.server.Db();
    // A screenshot has to be uploaded first: the id expected here is the fileUuId that Upload
    // returned.
    for (const auto& id : screenshots) {
        auto known = db.Query("SELECT 1 FROM uploads WHERE uuid = ?", {id});
        if (!known || known->empty()) return c.Fail(kBadRequest, "unknown screenshot " + id);
    }
    for (const auto& id : types) {
        auto known = db.Query("SELECT 1 FROM feedback_types WHERE uuid = ?", {id});
        if (!known || known->empty()) return c.Fail(kBadRequest, "unknown feedback type " + id);
    }
    const std::string uuid = NewUuid();
    const bool ok = db.Transaction([&] {
        if (db.Run("INSERT INTO feedbacks VALUES (?, ?, ?, ?, ?, ?)",
                   {uuid, *c.userUuid, detail, c.Param("linkmanName"), c.Param("phone"), DateTimeText(ctx.Now())}) !=
            1)
            return false;
        // The position in the request becomes sort_no. It keeps the user's order and is part of
        // the primary key, so the same picture listed twice still makes two distinct rows.
        for (size_t i = 0; i < screenshots.size(); ++i)
            if (db.Run("INSERT INTO feedback_screenshots VALUES (?, ?, ?)",
                       {uuid, static_cast<int64_t>(i), screenshots[i]}) != 1)
                return false;
        for (size_t i = 0; i < types.size(); ++i)
            if (db.Run("INSERT INTO feedback_choices VALUES (?, ?, ?)", {uuid, static_cast<int64_t>(i), types[i]}) !=
                1)
                return false;
        return true;
    });
    if (!ok) return c.Fail(kServerError, "the feedback could not be stored");
    c.Ok(nullptr, "Thank you for your feedback");
}

// ---- share pictures ----

void AnswerPicture(BackendCall& c, const ShareCard& card) {
    // An empty result means that drawing failed. Otherwise the PNG bytes are sent as Base64 text,
    // since raw bytes cannot stand in a JSON string.
    auto png = DrawShareCard(card);
    if (png.empty()) return c.Fail(kServerError, "the picture could not be drawn");
    c.Ok(platform::crypto::Base64Encode(png));
}

// Calories per day of the caller between two days (inclusive).
std::vector<double> DailyCalories(Database& db, const std::string& user, std::chrono::year_month_day from,
                                  std::chrono::year_month_day to) {
    using namespace std::chrono;
    // One value per calendar day, oldest first, so an index in the result is the number of days
    // after the first day.
    std::vector<double> out;
    // play_logs is not among the tables created by kSchema. Without it the caller still gets a
    // full row of zeros; both ends count, so the 4th to the 10th is a difference of 6 and gives 7
    // values.
    if (!TableExists(db, "play_logs")) return std::vector<double>(
        static_cast<size_t>((sys_days{to} - sys_days{from}).count() + 1), 0.0);
    // The query returns only days that have logs, so its sums are collected by day text first and
    // the gaps are filled below. The first ten characters of created_time are the date, and in
    // that form BETWEEN on text compares in calendar order. A failed query leaves the map empty
    // and each day at 0.
    std::map<std::string, double> byDay;
    if (auto rows = db.Query("SELECT substr(created_time, 1, 10), SUM(calorie_score) FROM play_logs WHERE "
                             "user_uuid = ? AND substr(created_time, 1, 10) BETWEEN ? AND ? "
                             "GROUP BY substr(created_time, 1, 10)",
                             {user, DayText(from), DayText(to)}))
        for (const auto& r : *rows) byDay[Database::Text(r[0])] = static_cast<double>(Database::Int(r[1]));
    // Walking in sys_days steps over month and year ends correctly; a year_month_day on its own
    // has no day arithmetic.
    for (sys_days d{from}; d <= sys_days{to}; d += days{1}) {
        auto it = byDay.find(DayText(year_month_day{d}));
        out.push_back(it == byDay.end() ? 0.0 : it->second);
    }
    return out;
}

// A range of days with both ends included, as DailyCalories and the ranking query read it.
struct Scope {
    std::chrono::year_month_day from, to;
};
// scopeTimeStr..scopeTimeEnd as "yyyy-MM-dd", at most a year; none after 400.
std::optional<Scope> ScopeParams(BackendCall& c) {
    using namespace std::chrono;
    // Checks the form before converting, because the conversion below dereferences its result
    // without testing it.
    auto from = c.Param("scopeTimeStr"), to = c.Param("scopeTimeEnd");
    if (!IsDateText(from) || !IsDateText(to)) {
        c.Fail(kBadRequest, "scopeTimeStr and scopeTimeEnd must be dates in the form yyyy-MM-dd");
        return std::nullopt;
    }
    Scope s{*DayOf(from), *DayOf(to)};
    // The span is the difference in days, so a single day gives 0 and is accepted, while an end
    // before the start gives a negative number and is refused. The upper limit bounds the number
    // of bars DailyCalories can produce.
    const auto span = (sys_days{s.to} - sys_days{s.from}).count();
    if (span < 0 || span > 366) {
        c.Fail(kBadRequest, "the scope must run forwards and cover at most a year");
        return std::nullopt;
    }
    return s;
}

// Answers the request itself when the key differs, so a caller only has to return on false. The
// message names the expected key.
bool CheckKey(BackendCall& c, const char* expected) {
    if (c.Param("shareKey") == expected) return true;
    c.Fail(kBadRequest, std::string("shareKey must be ") + expected);
    return false;
}

// Draws the card for one finished or broken-off workout from its play log. Unlike the other share
// pictures, this one accepts any shareKey that is not empty.
void ShareSettle(BackendCall& c) {
    if (c.Param("shareKey").empty()) return c.Fail(kBadRequest, "shareKey is required");
    const std::string id = c.Param("videoPlayUuid");
    Database& db = *c.server.Db();
    std::optional<std::vector<DbRow>> rows;
    // The condition on user_uuid limits the search to the caller's own logs. Another user's log,
    // an unknown id and a missing table all end in the same "no such play log" answer.
    if (TableExists(db, "play_logs"))
        rows = db.Query("SELECT total_score, accuracy_score, difficulty_score, calorie_score, is_complete, "
                        "accuracy_map FROM play_logs WHERE uuid = ? AND user_uuid = ?",
                        {id, *c.userUuid});
    if (!rows || rows->empty()) return c.Fail(kNotFound, "no such play log");
    const auto& r = (*rows)[0];
    ShareCard card;
    // The accuracy curve of the workout, in time-key order.
    auto map = nlohmann::json::parse(Database::Text(r[5]), nullptr, false);
    if (map.is_object())
        for (const auto& [key, value] : map.items()) {
            // Points may be stored as numbers or as text. Text that does not start with a number
            // gives 0, as does any other JSON type, so each key still yields exactly one bar.
            double v = 0;
            if (value.is_number()) v = value.get<double>();
            else if (value.is_string()) v = std::atof(value.get<std::string>().c_str());
            card.bars.push_back(v);
        }
    // Reached when the stored map is empty, is not an object or cannot be parsed; the parse above
    // is told not to throw and hands back a value that is no object. The four scores then serve as
    // bars, in the order total, accuracy, difficulty, calories.
    if (card.bars.empty())
        card.bars = {static_cast<double>(Database::Int(r[0])), static_cast<double>(Database::Int(r[1])),
                     static_cast<double>(Database::Int(r[2])), static_cast<double>(Database::Int(r[3]))};
    // The column is read as text and may hold a fraction: "0.5" gives a progress of 0.5, and "1"
    // stands for a complete workout.
    const std::string complete = Database::Text(r[4]);
    card.progress = complete == "1" ? 1.0 : std::atof(complete.c_str());
    AnswerPicture(c, card);
}

void ShareUserData(BackendCall& c, const Context& ctx) {
    using namespace std::chrono;
    if (!CheckKey(c, "share_my_data")) return;
    auto today = DayOf(DateText(ctx.Now()));
    if (!today) return c.Fail(kServerError, "no date");
    ShareCard card;
    // Today and the six days before it, seven bars in all. The subtraction is done in sys_days so
    // that it crosses month ends: for 2024-03-03 the first day is 2024-02-26.
    card.bars = DailyCalories(*c.server.Db(), *c.userUuid, year_month_day{sys_days{*today} - days{6}}, *today);
    // The last bar is today, index 6 of the seven.
    card.highlighted = static_cast<int>(card.bars.size()) - 1;
    AnswerPicture(c, card);
}

void ShareHistory(BackendCall& c) {
    if (!CheckKey(c, "share_history_data")) return;
    auto scope = ScopeParams(c);
    if (!scope) return;
    ShareCard card;
    card.bars = DailyCalories(*c.server.Db(), *c.userUuid, scope->from, scope->to);
    AnswerPicture(c, card);
}

// Draws the ten longest total play times of all users within the scope, one bar per user in
// falling order. With no logs the card is drawn without bars.
void ShareTimeRanking(BackendCall& c) {
    if (!CheckKey(c, "share_time_ranking_data")) return;
    auto scope = ScopeParams(c);
    if (!scope) return;
    Database& db = *c.server.Db();
    ShareCard card;
    if (TableExists(db, "play_logs"))
        if (auto rows = db.Query("SELECT user_uuid, SUM(play_time) FROM play_logs WHERE "
                                 "substr(created_time, 1, 10) BETWEEN ? AND ? GROUP BY user_uuid "
                                 "ORDER BY SUM(play_time) DESC LIMIT 10",
                                 {DayText(scope->from), DayText(scope->to)}))
            for (const auto& r : *rows) {
                // Read before the push, the current size is the index this user's bar is about to
                // get. A caller outside the top ten matches no row, and highlighted keeps its
                // default.
                if (Database::Text(r[0]) == *c.userUuid) card.highlighted = static_cast<int>(card.bars.size());
                // The summed play time is divided by 60 for the bar, so 5400 gives 90.
                card.bars.push_back(static_cast<double>(Database::Int(r[1])) / 60.0);
            }
    AnswerPicture(c, card);
}

// ---- activity and version ----

void JumpAddress(BackendCall& c) {
    const std::string activity = c.Param("activityUuid");
    if (activity.empty()) return c.Fail(kBadRequest, "activityUuid is required");
    // The parameter is optional and defaults to the signed-in user. Naming anybody else is
    // refused, so the link handed out always carries the caller's own uuid.
    std::string user = c.Param("userUuid");
    if (user.empty()) user = *c.userUuid;
    if (user != *c.userUuid) return c.Fail(kNotAllowed, "userUuid is not the signed-in user");
    auto rows = c.server.Db()->Query("SELECT url FROM activities WHERE uuid = ?", {activity});
    if (!rows || rows->empty()) return c.Fail(kNotFound, "no such activity");
    // The query part is appended with "?", so an address stored in activities must not have a
    // query of its own. For 'act-spring' the result ends in
    // "/activity/spring?activityUuid=act-spring&userUuid=" and the user's uuid.
    c.Ok(WithServe(c, Database::Text((*rows)[0][0])) + "?activityUuid=" + activity + "&userUuid=" + user);
}

// The newest version of a system is the row with the highest id; version numbers and dates are not
// compared. A row added for an update therefore needs a higher id than the present ones.
void SelectVersion(BackendCall& c) {
    const std::string system = c.Param("mobileSystem");
    if (system != "Android" && system != "Apple") return c.Fail(kBadRequest, "mobileSystem must be Android or Apple");
    auto rows = c.server.Db()->Query(
        "SELECT version_no, android_url, ios_url, version_description, update_type FROM app_versions "
        "WHERE mobile_system = ? ORDER BY id DESC LIMIT 1",
        {system});
    if (!rows || rows->empty()) return c.Fail(kNotFound, "no version for " + system);
    const auto& r = (*rows)[0];
    c.Ok({{"versionNo", Database::Text(r[0])},
          {"androidUrl", WithServe(c, Database::Text(r[1]))},
          {"iosUrl", WithServe(c, Database::Text(r[2]))},
          {"versionDescription", Database::Text(r[3])},
          {"updateType", Database::Text(r[4])}});
}

void VersionList(BackendCall& c) {
    auto rows = c.server.Db()->Query(
        "SELECT id, version_no, version_name, version_status, update_type, file_oss_uuid, version_description, "
        "download_count, mobile_system, create_time FROM app_versions ORDER BY id DESC");
    if (!rows) return c.Fail(kServerError, "versions unavailable");
    auto list = ordered_json::array();
    // The table has no columns for device, agent or the users who created and changed a row, so
    // those fields are sent empty to keep the shape of the reply. updateTime repeats the creation
    // time for the same reason.
    for (const auto& r : *rows)
        list.push_back({{"id", Database::Int(r[0])},
                        {"versionNo", Database::Text(r[1])},
                        {"versionName", Database::Text(r[2])},
                        {"versionStatus", Database::Text(r[3])},
                        {"updateType", Database::Text(r[4])},
                        {"fileOssUuid", Database::Text(r[5])},
                        {"versionDescription", Database::Text(r[6])},
                        {"downloadCount", Database::Int(r[7])},
                        {"deviceBrand", ""},
                        {"systemModel", Database::Text(r[8])},
                        {"systemVersion", ""},
                        {"agentCode", ""},
                        {"createUserUuid", ""},
                        {"createTime", Database::Text(r[9])},
                        {"updateUserUuid", ""},
                        {"updateTime", Database::Text(r[9])},
                        {"validity", "1"}});
    const int n = static_cast<int>(list.size());
    c.Page(std::move(list), 1, std::max(n, 1), n);
}

// ---- operator: new messages ----

bool SameKey(const std::string& a, const std::string& b) {
    // Refusing empty keys matters: OperatorKey returns an empty string for a server without hooks,
    // and an absent header may be empty too, so the two would otherwise match.
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char diff = 0;
    // Collects the differences of all bytes instead of stopping at the first, so the time taken
    // does not depend on how much of the key was right.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Lets an operator publish a message over HTTP. The route itself is public, so the key check has
// to stay ahead of everything else here.
void OperatorAddMessage(BackendCall& c) {
    if (!SameKey(c.request.get_header_value("X-Operator-Key"), OperatorKey(c.server)))
        return c.Fail(kNotAllowed, "operator key required", 403);
    NewMessage m;
    // Set only when the request has the parameter; otherwise the default in NewMessage remains.
    // The same goes for contentType below.
    if (c.HasParam("typeUuid")) m.typeUuid = c.Param("typeUuid");
    m.title = c.Param("title");
    m.content = c.Param("content");
    m.picturePath = c.Param("picturePath");
    if (m.title.empty()) return c.Fail(kBadRequest, "title is required");
    if (c.HasParam("contentType")) {
        auto type = IntParam(c, "contentType");
        if (!type) return;
        m.contentType = *type;
    }
    auto uuid = AddMessage(c.server, m);
    // AddMessage gives no value for an unknown type as well as for a failed insert, hence one text
    // covering both.
    if (!uuid) return c.Fail(kBadRequest, "no such message type, or the message could not be stored");
    c.Ok({{"messageUuid", *uuid}});
}

// The activity pages the seeds point at: a plain page with a way back.
void ActivityPage(BackendCall& c) {
    // The name goes into the HTML without escaping. That relies on the route pattern, which lets
    // through only lower-case letters, digits and hyphens; a wider pattern would need escaping
    // here.
    const std::string name = c.Match(1);
    c.Raw(200,
          "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + name +
              "</title></head><body><h1>Activity: " + name +
              "</h1><p>Train on five days this week to finish the challenge.</p>"
              "<p><a href=\"morvexa://back\">Back to the app</a></p></body></html>",
          "text/html; charset=utf-8");
}

// ---- picture upload ----

bool LooksLikeImage(const std::string& bytes) {
    // Only the leading signature is compared, the picture is not decoded. Content shorter than a
    // signature cannot equal it and is refused.
    static const std::string kPng("\x89PNG\r\n\x1a\n", 8);
    static const std::string kJpeg("\xFF\xD8\xFF", 3);
    return bytes.compare(0, kPng.size(), kPng) == 0 || bytes.compare(0, kJpeg.size(), kJpeg) == 0;
}

// The file name without any folder part and without control characters.
std::string SafeFileName(const std::string& name) {
    // Both kinds of slash count as separators, since the name may come from any system:
    // "C:\pics\a.png" and "pics/a.png" both leave "a.png". A name ending in a slash leaves nothing
    // and becomes "upload" below.
    std::string base = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    std::string out;
    // The cast is needed where char is signed: the bytes of non-ASCII UTF-8 letters would be
    // negative, compare below 0x20 and be dropped.
    for (char ch : base)
        if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) out.push_back(ch);
    if (out.empty() || out == "." || out == "..") out = "upload";
    return out.substr(0, 128);
}

// Stores one picture and answers with its links. The checks run from cheap to costly, and the
// database is touched only once the content has passed them all.
void Upload(BackendCall& c, const Context& ctx) {
    const auto* part = c.Part("file");
    if (!part || part->filename.empty()) return c.Fail(kBadRequest, "no file part named file");
    if (part->content.size() > ctx.options.maxUploadBytes)
        return c.Fail(413, "the file is larger than " + std::to_string(ctx.options.maxUploadBytes) + " bytes", 413);
    if (part->content.empty()) return c.Fail(kBadRequest, "the file is empty");
    if (!LooksLikeImage(part->content)) return c.Fail(kNotAnImage, "the file is not a PNG or JPEG picture");
    const std::string uuid = NewUuid();
    const std::string fileName = SafeFileName(part->filename);
    // LooksLikeImage has admitted just two signatures by now, so the first byte is enough to tell
    // them apart. The type comes from the content, not from what the client declared.
    const std::string type = part->content.compare(0, 1, "\x89") == 0 ? "image/png" : "image/jpeg";
    Database& db = *c.server.Db();
    // The transaction returns false both for a full store and for a database error; this flag
    // tells them apart afterwards, so that each gets its own answer.
    bool full = false;
    const bool stored = db.Transaction([&] {
        // The sum is taken in the same transaction as the insert, so that the quota decision and
        // the new row belong together. With a quota of 100 bytes and 90 used, a file of 10 still
        // fits and one of 11 is refused.
        auto used = db.Query("SELECT COALESCE(SUM(size), 0) FROM uploads");
        if (!used || used->empty()) return false;
        const auto total = static_cast<uint64_t>(std::max<int64_t>(0, Database::Int(used->front()[0])));
        if (total + part->content.size() > ctx.options.uploadQuotaBytes) {
            full = true;
            return false;
        }
        // The content is bound like text, so the cast makes SQLite store it as a BLOB.
        return db.Run("INSERT INTO uploads VALUES (?, ?, ?, CAST(? AS BLOB), ?, ?)",
                      {uuid, fileName, type, part->content, static_cast<int64_t>(part->content.size()),
                       DateTimeText(ctx.Now())}) == 1;
    });
    if (full) return c.Fail(413, "the server has no room for more uploads", 413);
    if (!stored) return c.Fail(kServerError, "the file could not be stored");
    const std::string url = kFilesPath + uuid;
    // Reply writes the whole body, which puts the file's fields beside code and msg at the top
    // level. Links come both absolute and as a bare path; fileUuId is what SaveFeedback later
    // takes as a screenshot id.
    c.Reply({{"code", 0},
             {"msg", "success"},
             {"fileName", fileName},
             {"absUrl", ServeAddress(c) + url},
             {"url", url},
             {"fileUuId", uuid}});
}

// Sends the stored bytes with the content type that Upload derived from them. Access needs only
// the uuid, as the route is public.
void ServeFile(BackendCall& c) {
    auto rows = c.server.Db()->Query("SELECT content_type, bytes FROM uploads WHERE uuid = ?", {c.Match(1)});
    if (!rows || rows->empty()) return c.Fail(kNotFound, "no such file", 404);
    c.Raw(200, Database::Text((*rows)[0][1]), Database::Text((*rows)[0][0]));
}

// The app's own build version, so that a run of the app with its servers
// passes the version check.
std::string BuildVersion(const MessageRoutesOptions& options) {
    // A version given in the options wins, and no file is read then.
    if (!options.appVersion.empty()) return options.appVersion;
    std::filesystem::path assets = std::filesystem::path(MORVEXA_SOURCE_DIR) / "assets";
    // A non-empty environment variable replaces the assets folder of the source tree.
    if (const char* env = std::getenv("MORVEXA_ASSETS"); env && *env) assets = env;
    std::ifstream in(assets / "config" / "build_info.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A missing file leaves the text empty, and parsing is told not to throw, so a missing, broken
    // or incomplete file all end in the fallback below instead of stopping the server.
    auto info = nlohmann::json::parse(text.str(), nullptr, false);
    if (info.is_object() && info.contains("GameVersion") && info["GameVersion"].is_string())
        return info["GameVersion"].get<std::string>();
    engine::Log::Warning("no build version found; the version list starts at 1.0.0", "backend-server");
    return "1.0.0";
}

// The leading number of a dotted version ("1" of "1.2.0"); 0 when none.
long MajorOf(const std::string& version) {
    return std::strtol(version.c_str(), nullptr, 10);
}

// The version list: two older releases (when the build's major number
// leaves room below it), then the build's version as the newest of each
// system. Tests add newer rows for the update cases.
void SeedVersions(Database& db, const std::string& build) {
    // The rows use the fixed ids 1 to 4, and a row already stored under its id stays as it is, so
    // running this again adds no duplicates. Ids also set the order: the current Android row has
    // 3, above 1 and 2, and is the one SelectVersion finds.
    const int64_t id = 1;
    // A build such as "0.9.1" has major number 0 and gets no older rows, because 0.8.0 and 0.9.0
    // are only sure to lie below a build from 1.0 on.
    if (MajorOf(build) >= 1) {
        db.Run("INSERT OR IGNORE INTO app_versions VALUES (?, 'Android', '0.8.0', 'First release', '1', '1', '', "
               "'First release.', 0, '{serve}/download/morvexa-0.8.0.apk', '', '2024-01-01 00:00:00')",
               {id});
        db.Run("INSERT OR IGNORE INTO app_versions VALUES (?, 'Android', '0.9.0', 'Battles', '1', '1', '', "
               "'Online battles and heart-rate belts.', 0, '{serve}/download/morvexa-0.9.0.apk', '', "
               "'2024-03-01 00:00:00')",
               {id + 1});
    }
    db.Run("INSERT OR IGNORE INTO app_versions VALUES (?, 'Android', ?, 'Current', '1', '1', '', "
           "'The current release.', 0, ?, '', '2024-06-01 00:00:00')",
           {id + 2, build, "{serve}/download/morvexa-" + build + ".apk"});
    db.Run("INSERT OR IGNORE INTO app_versions VALUES (?, 'Apple', ?, 'Current', '1', '1', '', "
           "'The current release.', 0, '', '{serve}/download/ios', '2024-06-01 00:00:00')",
           {id + 3, build});
}

}  // namespace

// Stores a message and tells the server's listener about it. Returns the new uuid, or nothing when
// the server has no database, the type is unknown or the insert fails; the listener is not called
// in those cases.
std::optional<std::string> AddMessage(BackendServer& server, const NewMessage& message) {
    Database* db = server.Db();
    if (!db) return std::nullopt;
    auto known = db->Query("SELECT 1 FROM message_types WHERE uuid = ?", {message.typeUuid});
    if (!known || known->empty()) return std::nullopt;
    const std::string uuid = NewUuid();
    const std::string content = message.content;
    if (db->Run("INSERT INTO messages VALUES (?, ?, ?, ?, ?, ?, ?)",
                {uuid, message.typeUuid, message.title, message.picturePath,
                 DateTimeText(NowSeconds(nullptr)), content, int64_t{message.contentType}}) != 1)
        return std::nullopt;
    // The listener is copied under the lock and called after its release. Called inside, a
    // listener that uses OnMessageAdded or OperatorKey would wait for a mutex its own thread
    // already holds.
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard lock(HooksMutex());
        auto it = AllHooks().find(&server);
        if (it != AllHooks().end()) listener = it->second.onAdded;
    }
    if (listener) listener(uuid);
    return uuid;
}

// Replaces the former listener, as there is one per server; an empty function switches it off.
// Call it after RegisterMessageRoutes, which resets the hooks and would drop a listener set
// earlier.
void OnMessageAdded(BackendServer& server, std::function<void(const std::string& messageUuid)> listener) {
    std::lock_guard lock(HooksMutex());
    AllHooks()[&server].onAdded = std::move(listener);
}

// Returns a copy made under the lock. For a server that was never registered the key is empty, and
// SameKey then refuses each request.
std::string OperatorKey(const BackendServer& server) {
    std::lock_guard lock(HooksMutex());
    auto it = AllHooks().find(&server);
    return it == AllHooks().end() ? std::string() : it->second.operatorKey;
}

// Call once the server's database is open. If the tables cannot be created, the error is logged
// and no route of this group is added, though the hooks have been set by then.
void RegisterMessageRoutes(BackendServer& s, MessageRoutesOptions options) {
    {
        // A server at the address of an earlier one starts without its hooks.
        std::lock_guard lock(HooksMutex());
        // Without a configured key a random one is made, which OperatorKey can hand to code in the
        // same process. This has to come before the options are moved into the context below.
        AllHooks()[&s] = Hooks{options.operatorKey.empty() ? NewUuid() : options.operatorKey, nullptr};
    }
    auto ctx = std::make_shared<const Context>(Context{std::move(options)});
    std::string error;
    if (!s.Db() || !s.Db()->Exec(kSchema, &error)) {
        engine::Log::Error("message tables could not be created: " + error, "backend-server");
        return;
    }
    // Needs the app_versions table, so it follows the schema.
    SeedVersions(*s.Db(), BuildVersion(ctx->options));
    // Handlers that dereference c.userUuid must be registered with this rule, since a public
    // request may have no user.
    constexpr auto kSignedIn = TokenRule::SignedIn;
    constexpr auto kPublic = TokenRule::Public;
    s.Get("/vask-api/user/message/selectUserMessageTypeListByPage", kSignedIn, MessageTypes);
    s.Get("/vask-api/user/message/selectUserMessageListByPage", kSignedIn, MessageList);
    s.Get("/vask-api/user/message/getUserMessageDetail", kSignedIn, MessageDetail);
    s.Post("/vask-api/user/message/updateUserMessageReadState", kSignedIn,
           [ctx](BackendCall& c) { MarkRead(c, *ctx); });
    s.Get("/vask-api/sysConfig/getFaqTypeList", kSignedIn, FaqTypes);
    s.Get("/vask-api/sysConfig/getFaqInfoList", kPublic, FaqInfos);
    s.Get("/vask-api/feedback/getFeedbackTypeList", kSignedIn, FeedbackTypes);
    s.Get("/vask-api/feedback/saveFeedbackUserRecord", kSignedIn, [ctx](BackendCall& c) { SaveFeedback(c, *ctx); });
    s.Get("/vask-api/share/getSharePictureBySettleIntelligentModelData", kSignedIn, ShareSettle);
    s.Get("/vask-api/share/getSharePictureByUserData", kSignedIn, [ctx](BackendCall& c) { ShareUserData(c, *ctx); });
    s.Get("/vask-api/share/getSharePictureByUserHistoryData", kSignedIn, ShareHistory);
    s.Get("/vask-api/share/getSharePictureByUserTimeRankingData", kSignedIn, ShareTimeRanking);
    s.Get("/vask-api/activity/data/getJumpAddressByActivity", kSignedIn, JumpAddress);
    s.Post("/vask-api/version/selectVersion", kPublic, SelectVersion);
    s.Get("/vask-api/version/list", kSignedIn, VersionList);
    // The file plus the multipart framing around it.
    s.Post("/vask-backstage/homepage/upload/dfs/1", kPublic, [ctx](BackendCall& c) { Upload(c, *ctx); },
           ctx->options.maxUploadBytes + 64 * 1024);
    // The pattern admits 36 characters of lower-case hex digits and hyphens, the length of a uuid
    // in text form; the group in it is what ServeFile reads as Match(1).
    s.Get(R"(/vask-backstage/files/([0-9a-f\-]{36}))", kPublic, ServeFile);
    s.Post("/operator/message/add", kPublic, OperatorAddMessage);
    s.Get(R"(/activity/([a-z0-9-]{1,32}))", kPublic, ActivityPage);
}

}  // namespace servers
