/*
 * Serves battle rooms, the signed tokens for their media channels and an HTML invitation page as
 * routes of the backend server. RegisterBattleRoutes creates the two tables and one Context, which
 * the route lambdas share; it has to run before the server starts, because later registrations are
 * refused. A handler checks its input, reads or changes rooms through the query helpers and
 * answers through BackendCall. A helper that returns none after answering has already written the
 * reply, so its caller just returns. Rooms and members live in SQLite, while the create-rate
 * counters live in memory. LookUpBattleRoom gives a room's roster by channel name, and the video
 * token route checks membership with it.
 */
#include "servers/backend/BattleRoutes.h"

#include <cctype>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/MediaTokens.h"
#include "servers/backend/ProfileRoutes.h"
#include "servers/backend/RecordsSupport.h"

namespace servers {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using namespace records;

// The code column is not unique, because ended rooms keep theirs: only live rooms must differ, and
// FreeCode sees to that. The members' primary key allows one row per user and room. Rooms sort by
// seq, newest first, and members by joined_seq, in the order they came.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS battle_rooms (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    uuid TEXT NOT NULL UNIQUE,
    code TEXT NOT NULL,
    name TEXT NOT NULL,
    status INTEGER NOT NULL,
    course TEXT NOT NULL,
    score_list TEXT NOT NULL,
    owner_uuid TEXT NOT NULL,
    create_time TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS battle_rooms_by_code ON battle_rooms (code, status);
CREATE TABLE IF NOT EXISTS battle_room_members (
    room_uuid TEXT NOT NULL,
    user_uuid TEXT NOT NULL,
    uid INTEGER NOT NULL,
    head_url TEXT NOT NULL,
    nick_name TEXT NOT NULL,
    role_code INTEGER NOT NULL,
    joined_seq INTEGER NOT NULL,
    PRIMARY KEY (room_uuid, user_uuid)
);
)sql";

// These values are stored in the status column, and several queries spell the live ones out as
// `status IN (1, 2)`. Changing a number or adding a live status means changing those queries and
// IsLive together.
constexpr int kWaiting = 1;
constexpr int kStarted = 2;
constexpr int kEnded = 3;
// Room roles as stored in role_code. The roleCode of a video token request is another scale, where
// 1 broadcasts and 2 watches, so a battler (2 here) asks for a token with role 1.
constexpr int kOwner = 1;
constexpr int kBattler = 2;
constexpr int kWatcher = 3;
// Envelope code of a create refused for its rate (HTTP 200).
constexpr int kTooManyCreates = 429;

// One instance serves every battle route that needs it, on whichever server thread runs the
// handler. The options, the secret and the generator are set before the routes are registered and
// only read afterwards; `creates` changes with each request and is touched under its mutex.
struct Context {
    BattleRoutesOptions options;
    std::string secret;
    std::function<int()> nextCode;
    int64_t Now() const { return NowSeconds(options.nowSeconds); }

    // The times of each user's creates within the last minute.
    std::mutex createsMutex;
    // Each deque is oldest first, so expired times can be dropped from the front alone.
    std::map<std::string, std::deque<int64_t>> creates;
    // Counts a create of `user` now; false when the minute's are used up.
    bool MayCreate(const std::string& user) {
        const int64_t now = Now();
        std::lock_guard lock(createsMutex);
        // A sliding window of 60 seconds. With a limit of 3 and creates at 100, 110 and 130, a
        // fourth at 159 is refused since 100 is only 59 seconds old; at 160 that entry is dropped
        // and the create counts.
        auto& times = creates[user];
        while (!times.empty() && now - times.front() >= 60) times.pop_front();
        // A refused try is not recorded, so repeated tries do not lengthen the wait.
        if (static_cast<int>(times.size()) >= options.createsPerMinute) return false;
        times.push_back(now);
        return true;
    }
};
using ContextPtr = std::shared_ptr<Context>;

// ---- lenient reading of the bodies ----

std::string Text(const json& j, const char* key) {
    // A missing key, a null or a value of another type reads as "", so a badly typed field never
    // throws; callers that need a value check for the empty string.
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A fraction is cut toward zero (2.9 gives 2) and a number sent as a string gives 0. Zero
// therefore also means "absent": CreateRoom accepts it as the default status, JoinRoom refuses it
// as a role.
int64_t Number(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return 0;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) return static_cast<int64_t>(it->get<double>());
    return 0;
}

double Real(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Returns a reference into `j`, or to a static empty object that outlives the call, so `j` must
// live as long as the result is used. Callers can read fields from it without checking whether the
// object was there.
const json& ObjectOr(const json& j, const char* key) {
    static const json kEmpty = json::object();
    auto it = j.find(key);
    return it != j.end() && it->is_object() ? *it : kEmpty;
}

// Copies a fixed set of fields, so whatever else the client sends is not stored. Missing fields
// become "" or 0, which gives every stored course the same shape and lets CreateRoom read its name
// without a check.
ordered_json CourseOf(const json& c) {
    const json& video = ObjectOr(c, "video");
    return {{"courseDifficulty", Text(c, "courseDifficulty")},
            {"coverUrl", Text(c, "coverUrl")},
            {"name", Text(c, "name")},
            {"teacherFileUrl", Text(c, "teacherFileUrl")},
            {"teacherName", Text(c, "teacherName")},
            {"totalCalorie", Number(c, "totalCalorie")},
            {"totalDuration", Number(c, "totalDuration")},
            {"uuid", Text(c, "uuid")},
            {"video", {{"name", Text(video, "name")}, {"uuid", Text(video, "uuid")}}}};
}

// Anything but an array gives an empty list, and entries that are not objects are skipped; the
// rest keep their order. The result is stored once, when the room is created.
ordered_json ScoreListOf(const json& body) {
    auto out = ordered_json::array();
    auto it = body.find("scoreList");
    if (it == body.end() || !it->is_array()) return out;
    for (const auto& s : *it) {
        if (!s.is_object()) continue;
        out.push_back({{"courseUuid", Text(s, "courseUuid")},
                       {"headUrl", Text(s, "headUrl")},
                       {"nickName", Text(s, "nickName")},
                       {"order", Real(s, "order")},
                       {"score", Real(s, "score")},
                       {"uid", Text(s, "uid")},
                       {"userUuid", Text(s, "userUuid")},
                       {"version", Text(s, "version")},
                       {"videoUuid", Text(s, "videoUuid")}});
    }
    return out;
}

// The signed-in caller's numeric user id; none after answering.
std::optional<int> CallerUid(BackendCall& c, const Context& ctx) {
    // Dereferences both the store and userUuid unchecked. That holds because the routes exist only
    // once the tables were created, and its callers are registered as SignedIn.
    auto own = UserIdOfAccount(*c.server.Db(), *c.userUuid, ctx.Now());
    if (!own) c.Fail(kServerError, "the user record is unavailable");
    return own;
}

// The member uid of a body: the caller's own, whether the body names it or
// leaves it out. Naming anyone else is refused, so nobody joins under (and
// gets the video token of) another member's uid. None after answering.
std::optional<int> OwnMemberUid(BackendCall& c, const Context& ctx, const json& member) {
    auto own = CallerUid(c, ctx);
    if (!own) return std::nullopt;
    auto it = member.find("uid");
    if (it == member.end() || it->is_null()) return own;
    // Compared as 64-bit, so that a large number cannot be narrowed into a match: 4294967297 cut
    // to 32 bits would read as 1. A uid sent as a string or a fraction is refused too, even if its
    // value agrees.
    if (!it->is_number_integer() || it->get<int64_t>() != *own) {
        c.Fail(kNotAllowed, "uid is not the signed-in user's");
        return std::nullopt;
    }
    return own;
}

// ---- rooms as stored ----

struct Room {
    // `course` and `scoreList` hold JSON text just as it is in the table; RoomJson parses it when
    // a reply is built.
    std::string uuid, code, name, course, scoreList, owner, createTime;
    int status = 0;
};

// `where` becomes part of the SQL text, so it has to be a literal from the code; request values go
// through `params`. A failed query and an empty result both give none.
std::optional<Room> RoomWhere(Database& db, const char* where, const std::vector<DbValue>& params) {
    auto rows = db.Query(std::string("SELECT uuid, code, name, status, course, score_list, owner_uuid, create_time "
                                     "FROM battle_rooms WHERE ") +
                             where + " ORDER BY seq DESC LIMIT 1",
                         params);
    if (!rows || rows->empty()) return std::nullopt;
    // The indexes follow the column order of the SELECT above, so a column added in the middle
    // shifts the ones after it.
    const auto& r = (*rows)[0];
    Room room;
    room.uuid = Database::Text(r[0]);
    room.code = Database::Text(r[1]);
    room.name = Database::Text(r[2]);
    room.status = static_cast<int>(Database::Int(r[3]));
    room.course = Database::Text(r[4]);
    room.scoreList = Database::Text(r[5]);
    room.owner = Database::Text(r[6]);
    room.createTime = Database::Text(r[7]);
    return room;
}

bool IsLive(int status) { return status == kWaiting || status == kStarted; }

// Codes are stored padded with zeros, so room 7 is "0007" and the key "7" is not taken for a code.
bool IsFourDigits(const std::string& s) {
    if (s.size() != 4) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

// By uuid, or by the four-digit code of a live room.
std::optional<Room> FindRoom(Database& db, const std::string& key) {
    // The uuid is tried first and finds ended rooms as well. A code finds live rooms only, because
    // an ended room's code may already belong to a newer one.
    if (auto room = RoomWhere(db, "uuid = ?", {key})) return room;
    if (IsFourDigits(key)) return RoomWhere(db, "code = ? AND status IN (1, 2)", {key});
    return std::nullopt;
}

ordered_json MemberJson(const DbRow& r) {
    return {{"headUrl", Database::Text(r[0])},
            {"nickName", Database::Text(r[1])},
            {"roleCode", Database::Int(r[2])},
            {"uid", Database::Int(r[3])},
            {"userUuid", Database::Text(r[4])}};
}

// MemberJson reads these columns by position, so the two change together.
constexpr const char* kMemberColumns = "head_url, nick_name, role_code, uid, user_uuid";

// Queries the members afresh on each call, so the reply shows the table as it is now and not what
// the caller held in memory. RoomList pays this query once per listed room.
ordered_json RoomJson(Database& db, const Room& room) {
    auto members = ordered_json::array();
    if (auto rows = db.Query(std::string("SELECT ") + kMemberColumns +
                                 " FROM battle_room_members WHERE room_uuid = ? ORDER BY joined_seq",
                             {room.uuid}))
        for (const auto& r : *rows) members.push_back(MemberJson(r));
    // Parsing with exceptions off gives a discarded value for broken text. That is neither an
    // object nor an array, so the checks below turn it into {} or [] and the reply keeps its
    // shape.
    auto course = ordered_json::parse(room.course, nullptr, false);
    auto scores = ordered_json::parse(room.scoreList, nullptr, false);
    return {{"code", room.code},
            {"course", course.is_object() ? course : ordered_json::object()},
            {"memberList", std::move(members)},
            {"name", room.name},
            {"scoreList", scores.is_array() ? scores : ordered_json::array()},
            {"status", room.status},
            {"uuid", room.uuid},
            {"createTime", room.createTime}};
}

// None stands for "not a member", and for a failed query as well, so callers treat both as lacking
// the right.
std::optional<int> MemberRole(Database& db, const std::string& room, const std::string& user) {
    auto rows = db.Query("SELECT role_code FROM battle_room_members WHERE room_uuid = ? AND user_uuid = ?",
                         {room, user});
    if (!rows || rows->empty()) return std::nullopt;
    return static_cast<int>(Database::Int((*rows)[0][0]));
}

// One above the highest number instead of a count: when 2 leaves a room of 1, 2 and 3, the next
// member gets 4, where a count would give 3 again and blur the order. An empty room starts at 1.
int64_t NextJoinSeq(Database& db, const std::string& room) {
    auto rows = db.Query("SELECT COALESCE(MAX(joined_seq), 0) + 1 FROM battle_room_members WHERE room_uuid = ?",
                         {room});
    return rows && !rows->empty() ? Database::Int((*rows)[0][0]) : 1;
}

// A four-digit code no live room holds; none when all are taken.
std::optional<std::string> FreeCode(Database& db, Context& ctx) {
    // Returns the padded code when it is free and none when a live room holds it, the reverse of
    // what the name suggests. A failed query counts as held, so a code is handed out only after a
    // query has shown it free.
    auto taken = [&](int code) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", code);
        auto rows = db.Query("SELECT 1 FROM battle_rooms WHERE code = ? AND status IN (1, 2)", {std::string(buf)});
        return !rows || !rows->empty() ? std::optional<std::string>() : std::optional<std::string>(buf);
    };
    // Declared outside the loop because the walk after the random tries starts from the last draw.
    // From 9998 it goes on to 9999, 0000 and 0001; its 9999 steps and the draw itself cover all
    // 10000 codes once.
    int candidate = 0;
    for (int attempt = 0; attempt < 32; ++attempt) {
        const int raw = ctx.nextCode();
        // Brings any integer from the generator into 0 to 9999, including negative ones, for which
        // % alone stays negative: -3 becomes 9997, and 12345 becomes 2345.
        candidate = ((raw % 10000) + 10000) % 10000;
        if (auto free = taken(candidate)) return free;
    }
    // The generator keeps hitting held codes: walk on from the last one.
    for (int step = 1; step < 10000; ++step)
        if (auto free = taken((candidate + step) % 10000)) return free;
    return std::nullopt;
}

// Takes `user` out of the room; a room left empty ends, which frees its code.
bool RemoveMember(Database& db, const std::string& roomUuid, const std::string& user) {
    // Deleting and ending belong together, so callers run this inside a Transaction. Any count but
    // one deleted row is a failure, which covers a user who was not in the room. No role changes
    // when the owner leaves: the room lives on while anyone is left. Emptying a room is the only
    // way its status becomes ended here.
    if (db.Run("DELETE FROM battle_room_members WHERE room_uuid = ? AND user_uuid = ?", {roomUuid, user}) != 1)
        return false;
    auto left = db.Query("SELECT COUNT(*) FROM battle_room_members WHERE room_uuid = ?", {roomUuid});
    if (!left || left->empty()) return false;
    if (Database::Int((*left)[0][0]) == 0)
        return db.Run("UPDATE battle_rooms SET status = ? WHERE uuid = ?", {int64_t{kEnded}, roomUuid}) == 1;
    return true;
}

// ---- routes ----

void CreateRoom(BackendCall& c, Context& ctx) {
    auto body = c.JsonBody();
    if (!body || !body->is_object()) return c.Fail(kBadRequest, "the body is not a JSON object");
    // A missing status reads as 0 and passes like an explicit 1; the stored status is kWaiting in
    // either case.
    const int64_t status = Number(*body, "status");
    if (status != 0 && status != kWaiting) return c.Fail(kBadRequest, "a new room starts with status 1");
    const ordered_json course = CourseOf(ObjectOr(*body, "course"));
    std::string name = Text(*body, "name");
    if (name.empty()) name = course["name"].get<std::string>();

    // The creator's own entry of the member list (or its first entry).
    const std::string user = *c.userUuid;
    // Stays {} when the list is missing or empty. The member is then stored with an empty head URL
    // and nickname, and its uid comes from the account.
    json self = json::object();
    if (auto it = body->find("memberList"); it != body->end() && it->is_array()) {
        for (const auto& m : *it)
            if (m.is_object() && Text(m, "userUuid") == user) {
                self = m;
                break;
            }
        // A matching entry holds at least its userUuid, so an empty `self` means that none
        // matched. The first entry taken instead still has to pass OwnMemberUid, so one that names
        // another user's uid is refused.
        if (self.empty() && !it->empty() && it->front().is_object()) self = it->front();
    }
    auto uid = OwnMemberUid(c, ctx, self);
    if (!uid) return;

    // Placed after the input checks, so a malformed request uses up none of the minute's creates,
    // and before the transaction, so a create that then fails to be stored does count.
    if (!ctx.MayCreate(user)) return c.Fail(kTooManyCreates, "too many rooms created, please wait a minute");

    Database& db = *c.server.Db();
    std::optional<Room> created;
    // The default reason for any storage failure; the lambda replaces it only when the codes run
    // out.
    std::string refusal = "the room could not be stored";
    const bool ok = db.Transaction([&] {
        // One user is in one live room at a time: a new room is a leave of
        // the others, so a user can never hold more than one code.
        auto others = db.Query("SELECT m.room_uuid FROM battle_room_members m JOIN battle_rooms r ON r.uuid = m.room_uuid "
                               "WHERE m.user_uuid = ? AND r.status IN (1, 2)",
                               {user});
        // This list is read completely before the first RemoveMember, which changes the same
        // tables.
        if (!others) return false;
        for (const auto& r : *others)
            if (!RemoveMember(db, Database::Text(r[0]), user)) return false;
        // Chosen after the leaves, so the code of a room that has just ended is free again here,
        // and in the same transaction as the insert, since no unique index guards the code.
        auto code = FreeCode(db, ctx);
        if (!code) {
            refusal = "no free room code";
            return false;
        }
        Room room;
        room.uuid = NewUuid();
        room.code = *code;
        room.name = name;
        room.status = kWaiting;
        room.course = course.dump();
        room.scoreList = ScoreListOf(*body).dump();
        room.owner = user;
        room.createTime = DateTimeText(ctx.Now());
        if (db.Run("INSERT INTO battle_rooms (uuid, code, name, status, course, score_list, owner_uuid, create_time) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   {room.uuid, room.code, room.name, int64_t{room.status}, room.course, room.scoreList, room.owner,
                    room.createTime}) != 1)
            return false;
        // There is no column list, so the values follow the order in kSchema. The closing 1 is
        // joined_seq: the owner is the first member.
        if (db.Run("INSERT INTO battle_room_members VALUES (?, ?, ?, ?, ?, ?, 1)",
                   {room.uuid, user, int64_t{*uid}, Text(self, "headUrl"), Text(self, "nickName"),
                    int64_t{kOwner}}) != 1)
            return false;
        created = std::move(room);
        return true;
    });
    if (!ok || !created) return c.Fail(kServerError, refusal);
    // The members are read back after the transaction, so the reply carries the owner's entry as
    // it was stored.
    c.Ok(RoomJson(db, *created));
}

void JoinRoom(BackendCall& c, const Context& ctx) {
    Database& db = *c.server.Db();
    // Takes the uuid only. A client that has just the four-digit code gets the uuid from the room
    // detail route first.
    auto room = RoomWhere(db, "uuid = ?", {c.Match(1)});
    if (!room) return c.Fail(kNotFound, "no such room");
    if (!IsLive(room->status)) return c.Fail(kGone, "the room has ended");
    auto body = c.JsonBody();
    if (!body || !body->is_object()) return c.Fail(kBadRequest, "the body is not a JSON object");
    const std::string user = *c.userUuid;
    const std::string claimed = Text(*body, "userUuid");
    if (!claimed.empty() && claimed != user) return c.Fail(kNotAllowed, "userUuid is not the signed-in user");
    const int64_t role = Number(*body, "roleCode");
    if (role != kBattler && role != kWatcher) return c.Fail(kBadRequest, "roleCode must be 2 (battle) or 3 (watch)");
    auto uid = OwnMemberUid(c, ctx, *body);
    if (!uid) return;

    // None compares unequal to both roles, so a newcomer asking to battle in a started room is
    // refused like a watcher who asks to switch. A battler or owner who joins again with role 2
    // passes, which lets a client rejoin a running battle.
    auto current = MemberRole(db, room->uuid, user);
    // Battlers join while the room waits; anyone may watch a running battle.
    if (role == kBattler && room->status == kStarted && current != kOwner && current != kBattler)
        return c.Fail(kConflict, "the battle has started; join as a watcher");
    const bool ok = db.Transaction([&] {
        if (current) {
            // The owner keeps its place; others switch between battling and watching.
            const int64_t newRole = *current == kOwner ? kOwner : role;
            // An update instead of a delete and insert keeps joined_seq, so joining again
            // refreshes the name and picture without moving the member in the list.
            return db.Run("UPDATE battle_room_members SET uid = ?, head_url = ?, nick_name = ?, role_code = ? "
                          "WHERE room_uuid = ? AND user_uuid = ?",
                          {int64_t{*uid}, Text(*body, "headUrl"), Text(*body, "nickName"), newRole, room->uuid,
                           user}) == 1;
        }
        // The join number is computed inside the transaction, next to the insert that uses it.
        return db.Run("INSERT INTO battle_room_members VALUES (?, ?, ?, ?, ?, ?, ?)",
                      {room->uuid, user, int64_t{*uid}, Text(*body, "headUrl"), Text(*body, "nickName"), role,
                       NextJoinSeq(db, room->uuid)}) == 1;
    });
    if (!ok) return c.Fail(kServerError, "the join could not be stored");
    c.Ok(true);
}

void RoomList(BackendCall& c) {
    auto paging = PagingParams(c, 6);
    if (!paging) return;
    std::optional<int> status;
    // An empty `status=` counts as no filter, which lists live rooms only. Ended rooms show up
    // when the client asks for status 3.
    if (c.HasParam("status") && !c.Param("status").empty()) {
        status = IntParam(c, "status");
        if (!status) return;
    }
    Database& db = *c.server.Db();
    const std::string where = status ? "status = ?" : "status IN (1, 2)";
    std::vector<DbValue> params;
    if (status) params.emplace_back(int64_t{*status});
    auto total = db.Query("SELECT COUNT(*) FROM battle_rooms WHERE " + where, params);
    // Limit and offset are appended only now because the count above uses the same vector, and its
    // SQL has no placeholders for them.
    params.emplace_back(int64_t{paging->pageSize});
    params.emplace_back(int64_t{paging->Offset()});
    // Fetches just the uuids and loads each room through RoomWhere, so the list and the detail
    // share one way of building a room. A room that can no longer be loaded is left out of the
    // page, while the total still counts it.
    auto uuids = db.Query("SELECT uuid FROM battle_rooms WHERE " + where + " ORDER BY seq DESC LIMIT ? OFFSET ?",
                          params);
    if (!total || !uuids) return c.Fail(kServerError, "rooms unavailable");
    auto list = ordered_json::array();
    for (const auto& r : *uuids)
        if (auto room = RoomWhere(db, "uuid = ?", {Database::Text(r[0])})) list.push_back(RoomJson(db, *room));
    c.Page(std::move(list), paging->pageNum, paging->pageSize, static_cast<int>(Database::Int((*total)[0][0])));
}

void RoomDetail(BackendCall& c) {
    Database& db = *c.server.Db();
    // Accepts a uuid or a live room's code and does not ask for membership, so an invited user can
    // look at a room before joining it.
    auto room = FindRoom(db, c.Match(1));
    if (!room) return c.Fail(kNotFound, "no such room");
    c.Ok(RoomJson(db, *room));
}

void MemberDetail(BackendCall& c) {
    Database& db = *c.server.Db();
    auto room = RoomWhere(db, "uuid = ?", {c.Match(1)});
    if (!room) return c.Fail(kNotFound, "no such room");
    auto uid = ParseInt(c.Match(2));
    if (!uid) return c.Fail(kBadRequest, "uid is not a whole number");
    // The table's key is the user's uuid, not the uid, so the order and limit settle on the
    // earliest member should two rows share a uid.
    auto rows = db.Query(std::string("SELECT ") + kMemberColumns +
                             " FROM battle_room_members WHERE room_uuid = ? AND uid = ? ORDER BY joined_seq LIMIT 1",
                         {room->uuid, int64_t{*uid}});
    if (!rows || rows->empty()) return c.Fail(kNotFound, "no such member");
    c.Ok(MemberJson((*rows)[0]));
}

void UpdateRoom(BackendCall& c) {
    Database& db = *c.server.Db();
    auto room = RoomWhere(db, "uuid = ?", {c.Match(1)});
    if (!room) return c.Fail(kNotFound, "no such room");
    auto status = ParseInt(c.Match(2));
    // Ended cannot be set here; it comes from the last member leaving. Going from started back to
    // waiting is allowed, which opens the room to new battlers again.
    if (!status || (*status != kWaiting && *status != kStarted))
        return c.Fail(kBadRequest, "status must be 1 (waiting) or 2 (started)");
    // Any role will do, watchers included.
    if (!MemberRole(db, room->uuid, *c.userUuid)) return c.Fail(kNotAllowed, "only a member may change the room");
    if (!IsLive(room->status)) return c.Fail(kGone, "the room has ended");
    if (db.Run("UPDATE battle_rooms SET status = ? WHERE uuid = ?", {int64_t{*status}, room->uuid}) != 1)
        return c.Fail(kServerError, "the room could not be changed");
    c.Ok(true);
}

void LeaveRoom(BackendCall& c) {
    Database& db = *c.server.Db();
    auto room = RoomWhere(db, "uuid = ?", {c.Match(1)});
    if (!room) return c.Fail(kNotFound, "no such room");
    const std::string user = *c.userUuid;
    auto rows = db.Query("SELECT uid FROM battle_room_members WHERE room_uuid = ? AND user_uuid = ?",
                         {room->uuid, user});
    if (!rows || rows->empty()) return c.Fail(kNotAllowed, "not a member of this room");
    // Compared as text, so the path must spell the number exactly as stored: "007" does not match
    // 7.
    if (std::to_string(Database::Int((*rows)[0][0])) != c.Match(2))
        return c.Fail(kNotAllowed, "the user id is not the signed-in member's");
    const bool ok = db.Transaction([&] { return RemoveMember(db, room->uuid, user); });
    if (!ok) return c.Fail(kServerError, "the leave could not be stored");
    c.Ok();
}

// ---- media tokens ----

ordered_json RtmToken(const Context& ctx, const std::string& user, const std::string& account) {
    // `kind` tells this token from a video token, since both are signed with the same secret. The
    // nonce is a new uuid each time, so two tokens issued in the same second still differ.
    MediaTokenClaims claims;
    claims.kind = "rtm";
    claims.userUuid = user;
    claims.userAccount = account;
    claims.issuedAt = ctx.Now();
    claims.nonce = NewUuid();
    return {{"rtmToken", SignMediaToken(ctx.secret, claims)}, {"userAccount", account}};
}

// The video token of the request's channel, uid and role; none after
// answering 400.
std::optional<ordered_json> RtcToken(BackendCall& c, const Context& ctx) {
    // The checks run from the form of the parameters, to the caller's own uid, to the room's
    // roster, so the database is not queried for a malformed request.
    const std::string channel = c.Param("channelName");
    if (channel.empty() || channel.size() > 64) {
        c.Fail(kBadRequest, "channelName must be 1 to 64 characters");
        return std::nullopt;
    }
    auto role = IntParam(c, "roleCode");
    if (!role) return std::nullopt;
    if (*role != 1 && *role != 2) {
        c.Fail(kBadRequest, "roleCode must be 1 (broadcaster) or 2 (audience)");
        return std::nullopt;
    }
    auto uid = IntParam(c, "uid");
    if (!uid) return std::nullopt;
    auto expires = IntParam(c, "privilegeExpiredTs", 0);
    if (!expires) return std::nullopt;
    // Zero, also the default, goes into the claims as it is. Any other value has to lie strictly
    // ahead: at time 1000, 1000 is refused and 1001 accepted.
    if (*expires < 0 || (*expires != 0 && *expires <= ctx.Now())) {
        c.Fail(kBadRequest, "privilegeExpiredTs must be 0 or a moment to come");
        return std::nullopt;
    }
    auto own = CallerUid(c, ctx);
    if (!own) return std::nullopt;
    if (*uid != *own) {
        c.Fail(kNotAllowed, "tokens are only for the signed-in user's own uid");
        return std::nullopt;
    }
    // A room's channel is its members': watchers may only watch.
    if (auto roster = LookUpBattleRoom(c.server, channel)) {
        // These checks apply when the channel name is a room's uuid; for other names only the
        // own-uid rule above holds. An ended room has a roster without members, so it gives out no
        // more tokens.
        if (!roster->Member(*own)) {
            c.Fail(kNotAllowed, "only the room's members get tokens for its channel");
            return std::nullopt;
        }
        if (*role == 1 && !roster->MayBroadcast(*own)) {
            c.Fail(kNotAllowed, "only the room's owner and battlers broadcast");
            return std::nullopt;
        }
    }
    MediaTokenClaims claims;
    claims.kind = "rtc";
    claims.userUuid = *c.userUuid;
    claims.channelName = channel;
    claims.uid = *uid;
    claims.roleCode = *role;
    claims.privilegeExpiredTs = *expires;
    claims.issuedAt = ctx.Now();
    claims.nonce = NewUuid();
    return ordered_json{{"channelName", channel},
                        {"rtcToken", SignMediaToken(ctx.secret, claims)},
                        {"privilegeExpiredTs", *expires},
                        {"roleCode", *role},
                        {"uid", *uid}};
}

void BuildRtmToken(BackendCall& c, const Context& ctx) {
    auto account = IntParam(c, "userAccount");
    if (!account) return;
    auto own = CallerUid(c, ctx);
    if (!own) return;
    // The account is the numeric user id, the same number that serves as uid in the video token.
    if (*account != *own) return c.Fail(kNotAllowed, "tokens are only for the signed-in user's own account");
    c.Ok(RtmToken(ctx, *c.userUuid, std::to_string(*account)));
}

void BuildRtcToken(BackendCall& c, const Context& ctx) {
    if (auto token = RtcToken(c, ctx)) c.Ok(std::move(*token));
}

void BuildBothTokens(BackendCall& c, const Context& ctx) {
    auto rtc = RtcToken(c, ctx);
    if (!rtc) return;
    // Takes the uid that RtcToken has already matched to the caller, so both tokens name the same
    // user. It has to be read before the next line moves `*rtc` away.
    auto rtm = RtmToken(ctx, *c.userUuid, std::to_string((*rtc)["uid"].get<int>()));
    c.Ok({{"rtcToken", std::move(*rtc)}, {"rtmToken", std::move(rtm)}});
}

// Works character by character, so the & of an entity just written is not escaped again. Both
// kinds of quote are covered, which makes the result fit for attribute values as well as text.
std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += ch;
        }
    }
    return out;
}

std::string UrlEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned matters here: a byte above 127 as a negative char would be undefined for isalnum
    // and would index `hex` out of range. The byte 0xC3 gives 12 and 3, so "%C3"; a space gives
    // "%20".
    for (unsigned char ch : text) {
        if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

// The page an invitation link opens in a browser: who invites to which
// room, and the link that opens the app on it. Every value comes from the
// link's query, so each is escaped for where it goes.
void InvitationPage(BackendCall& c) {
    // The loop below counts to 4, the length of this array. An absent parameter stays in the link
    // with an empty value.
    const char* fields[] = {"roomCode", "inviter", "inviterUuid", "inviterRole"};
    std::string appLink = "morvexa://pk-room?";
    for (size_t i = 0; i < 4; ++i)
        appLink += std::string(i ? "&" : "") + fields[i] + "=" + UrlEncoded(c.Param(fields[i]));
    const std::string code = HtmlEscaped(c.Param("roomCode"));
    const std::string inviter = HtmlEscaped(c.Param("inviter"));
    // The link is escaped twice for two places: each value was url-encoded above, and the whole
    // link is HTML-escaped here because the & between its fields stands inside an href attribute.
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Battle invitation</title></head>\n"
                       "<body><h1>" + inviter + " invites you to a battle</h1>\n<p>Room <b>" + code +
                       "</b></p>\n<p><a href=\"" + HtmlEscaped(appLink) + "\">Open in the app</a></p>\n</body></html>\n";
    c.Raw(200, std::move(html), "text/html; charset=utf-8");
}

}  // namespace

// The pointer leads into `members`, so it is valid only while the roster lives and its list is
// unchanged. Null means that the uid is not in the room.
const BattleRoomMember* BattleRoomRoster::Member(int uid) const {
    for (const auto& m : members)
        if (m.uid == uid) return &m;
    return nullptr;
}

bool BattleRoomRoster::IsOwner(int uid) const {
    const auto* m = Member(uid);
    return m && m->roleCode == kOwner;
}

bool BattleRoomRoster::MayBroadcast(int uid) const {
    const auto* m = Member(uid);
    return m && (m->roleCode == kOwner || m->roleCode == kBattler);
}

// Matches the room's uuid only, not its code. The result is a copy taken at the time of the call,
// so later joins and leaves do not show in it. Ended rooms are returned too, with their status. If
// the member query fails, the roster comes back empty, and every membership question is answered
// with no.
std::optional<BattleRoomRoster> LookUpBattleRoom(BackendServer& server, const std::string& channelName) {
    Database* db = server.Db();
    if (!db || channelName.empty()) return std::nullopt;
    auto room = RoomWhere(*db, "uuid = ?", {channelName});
    if (!room) return std::nullopt;
    BattleRoomRoster roster;
    roster.uuid = room->uuid;
    roster.status = room->status;
    if (auto rows = db->Query("SELECT uid, role_code FROM battle_room_members WHERE room_uuid = ? ORDER BY joined_seq",
                              {room->uuid}))
        for (const auto& r : *rows)
            roster.members.push_back({static_cast<int>(Database::Int(r[0])), static_cast<int>(Database::Int(r[1]))});
    return roster;
}

void RegisterBattleRoutes(BackendServer& s, BattleRoutesOptions options) {
    auto ctx = std::make_shared<Context>();
    ctx->secret = options.mediaTokenSecret.empty() ? DefaultMediaTokenSecret() : options.mediaTokenSecret;
    // A generator passed in the options is called as it is, without the lock the default one has,
    // and may return any integer since FreeCode brings it into range.
    if (options.nextRoomCode) {
        ctx->nextCode = options.nextRoomCode;
    } else {
        // Handlers run on several threads and mt19937 is not thread-safe, hence the mutex. Both
        // are held by shared_ptr because std::function needs a copyable callable, and copies must
        // share one generator state.
        auto rng = std::make_shared<std::mt19937>(std::random_device{}());
        auto mutex = std::make_shared<std::mutex>();
        ctx->nextCode = [rng, mutex] {
            std::lock_guard lock(*mutex);
            return std::uniform_int_distribution<int>(0, 9999)(*rng);
        };
    }
    // Moved only after the secret and the generator were read from `options`.
    ctx->options = std::move(options);
    std::string error;
    // Without tables no route is registered, not even the invitation page. That is why the
    // handlers can use Db() without a null check.
    if (!s.Db() || !s.Db()->Exec(kSchema, &error)) {
        engine::Log::Error("battle tables could not be created: " + error, "backend-server");
        return;
    }
    constexpr auto kSignedIn = TokenRule::SignedIn;
    s.Get("/h5/share/pk-room", TokenRule::Public, InvitationPage);
    // The lambda copies the shared_ptr, so the Context lives as long as the routes do, well past
    // the end of this function.
    s.Get("/vask-pk/buildRtmToken", kSignedIn, [ctx](BackendCall& c) { BuildRtmToken(c, *ctx); });
    s.Get("/vask-pk/interactiveLive/buildRtcToken", kSignedIn, [ctx](BackendCall& c) { BuildRtcToken(c, *ctx); });
    s.Get("/vask-pk/agora/buildToken", kSignedIn, [ctx](BackendCall& c) { BuildBothTokens(c, *ctx); });
    s.Post("/vask-pk/room", kSignedIn, [ctx](BackendCall& c) { CreateRoom(c, *ctx); });
    s.Post("/vask-pk/room/join/([^/]+)", kSignedIn, [ctx](BackendCall& c) { JoinRoom(c, *ctx); });
    // The list before the detail: "list" would read as a room id.
    s.Get("/vask-pk/room/list", kSignedIn, RoomList);
    s.Get("/vask-pk/room/member/([^/]+)/([^/]+)", kSignedIn, MemberDetail);
    s.Get("/vask-pk/room/([^/]+)", kSignedIn, RoomDetail);
    // The order against the next route does not matter: [^/]+ stops at a slash, so the three
    // segments after "room" here cannot match the two-segment update pattern.
    s.Put("/vask-pk/room/leave/([^/]+)/([^/]+)", kSignedIn, LeaveRoom);
    s.Put("/vask-pk/room/([^/]+)/([^/]+)", kSignedIn, UpdateRoom);
}

}  // namespace servers
