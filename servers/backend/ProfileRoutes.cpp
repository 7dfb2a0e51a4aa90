/*
 * Serves the system configuration, the signed-in user's profile, the weight history and online
 * periods from SQLite tables. RegisterProfileRoutes creates the tables, seeds the configuration
 * and then binds the handlers, which share one Context for options and clock. A profile is one
 * JSON text per user: LoadProfile reads or creates it, a handler's edit changes the copy in
 * memory, and StoreProfile writes it back, with EditProfile holding the three steps in one
 * transaction. UserIdOfAccount reads the user's number from that same record, so the profile
 * replies and its callers agree on it.
 */
#include "servers/backend/ProfileRoutes.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "servers/backend/BackendServer.h"

namespace servers {
namespace {

// The longest short profile text (name, real name, area, ...), in UTF-16
// units as the input fields count.
constexpr size_t kShortTextLimit = 64;
// Where the message routes serve uploaded files.
constexpr const char* kUploadedFilesPath = "/vask-backstage/files/";

using nlohmann::ordered_json;

constexpr std::string_view kChannel = "backend-server";

// Made with IF NOT EXISTS, so a restart keeps the stored rows. The keys carry rules the handlers
// rely on: a unique config_key lets SeedConfig skip stored settings, (user_uuid, date) allows one
// weight a day, and AUTOINCREMENT keeps SQLite from giving a deleted profile's user_id to a new
// user.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS sys_config (
    config_id INTEGER PRIMARY KEY AUTOINCREMENT,
    config_name TEXT NOT NULL DEFAULT '',
    config_key TEXT NOT NULL UNIQUE,
    config_value TEXT NOT NULL DEFAULT '',
    config_type TEXT NOT NULL DEFAULT 'Y',
    create_time TEXT NOT NULL DEFAULT '',
    update_time TEXT NOT NULL DEFAULT '',
    remark TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS user_profiles (
    user_id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_uuid TEXT NOT NULL UNIQUE,
    record TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS user_weights (
    user_uuid TEXT NOT NULL,
    date TEXT NOT NULL,
    weight INTEGER NOT NULL,
    PRIMARY KEY (user_uuid, date)
);
CREATE TABLE IF NOT EXISTS user_evaluations (
    user_uuid TEXT PRIMARY KEY,
    done_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS online_times (
    uuid TEXT PRIMARY KEY,
    user_uuid TEXT NOT NULL,
    access TEXT NOT NULL,
    online_end_time TEXT NOT NULL,
    quit TEXT NOT NULL DEFAULT ''
);
)sql";

// Shown user ids start here, so they look like the real service's.
constexpr int64_t kUserIdBase = 10000;

struct Context {
    ProfileRoutesOptions options;
    int64_t Now() const { return options.nowSeconds ? options.nowSeconds() : static_cast<int64_t>(std::time(nullptr)); }
};

// Uses the server's local time zone, so a day in the weight history starts at local midnight. The
// buffer must hold the result and its end mark; the longest format here needs 20 of the 32 bytes.
std::string FormatTime(int64_t seconds, const char* format) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &local);
    return buf;
}

std::string DateTimeText(int64_t seconds) { return FormatTime(seconds, "%Y-%m-%d %H:%M:%S"); }
std::string DateText(int64_t seconds) { return FormatTime(seconds, "%Y-%m-%d"); }

// Draws 32 hex digits, four random bits each, and puts dashes before digits 8, 12, 16 and 20
// (counted from 0), which gives groups of 8-4-4-4-12 and 36 characters. No version bits are set.
std::string RandomUuid() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device rd;
    std::string out;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
        out.push_back(kHex[rd() & 15]);
    }
    return out;
}

// Takes the text only if strtoll uses it to the end: "42" gives 42, "42kg" and "" give none. A
// minus sign passes, so callers check the range themselves.
std::optional<int64_t> ParseInt(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an older error
    // would otherwise be mistaken for one here.
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0') return std::nullopt;
    return v;
}

std::optional<double> ParseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", and turns "1e999" into infinity; JSON has no form for
    // these, so they are refused.
    if (!end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// ---- System configuration ---------------------------------------------------

std::filesystem::path LocalizationFolder(const ProfileRoutesOptions& options) {
    // The folder given in the options wins, then the environment's asset folder, then the source
    // tree's path fixed at build time.
    if (!options.localizationFolder.empty()) return options.localizationFolder;
    if (const char* assets = std::getenv("MORVEXA_ASSETS"); assets && *assets)
        return std::filesystem::path(assets) / "localization";
    return std::filesystem::path(MORVEXA_SOURCE_DIR) / "assets" / "localization";
}

// The table of one language as a JSON object text; "{}" when its file is
// missing or not a JSON object (the app then shows its keys).
std::string LocalizationTable(const std::filesystem::path& folder, const std::string& code) {
    const auto file = folder / (code + ".json");
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON gives a discarded value whose is_object is false, so an empty
    // or broken file ends in the same branch as a missing one.
    auto table = nlohmann::json::parse(text.str(), nullptr, false);
    if (!in || !table.is_object()) {
        engine::Log::Warning("no localisation table " + file.string() + "; the app shows its keys for " + code,
                             kChannel);
        return "{}";
    }
    return table.dump();
}

struct ConfigSeed {
    const char* key;
    const char* name;
    std::string value;
};

// The lists are stored as JSON text inside config_value, so a client has to parse that string
// again. Addresses start with "{serve}" because the host a client will use is not known at
// seeding; GetSysConfigList fills it in.
std::vector<ConfigSeed> ConfigSeeds(const ProfileRoutesOptions& options) {
    const ordered_json languages = {
        {"Language",
         {{{"name", "English"}, {"abb", "en-US"}, {"defaultVal", true}},
          {{"name", "简体中文"}, {"abb", "zh-CN"}, {"defaultVal", false}}}}};
    const ordered_json areas = {
        {"Provinces",
         {{{"Province", "北京市"}, {"Citys", {"北京市"}}},
          {{"Province", "上海市"}, {"Citys", {"上海市"}}},
          {{"Province", "广东省"}, {"Citys", {"广州市", "深圳市", "珠海市", "佛山市"}}},
          {{"Province", "浙江省"}, {"Citys", {"杭州市", "宁波市", "温州市"}}},
          {{"Province", "四川省"}, {"Citys", {"成都市", "绵阳市"}}},
          {{"Province", "台湾省"}, {"Citys", {"台北市", "台中市", "高雄市"}}}}}};
    const ordered_json experience = {
        {"ExperienceNames", {"Never exercised", "Exercise now and then", "Exercise every week", "Exercise every day"}}};
    // The tiles' pictures are drawn by the picture routes.
    auto purpose = [](const char* name, int n) {
        // For n = 1 this gives "{serve}/static/pictures/purpose-1"; the picture route draws the
        // tile from the "-bg" name and its chosen mark from the "-on" name.
        const std::string picture = "{serve}/static/pictures/purpose-" + std::to_string(n);
        return ordered_json{{"name", name}, {"bgUrl", picture + "-bg.png"}, {"selectedUrl", picture + "-on.png"},
                            {"uuid", "sport-purpose-" + std::to_string(n)}};
    };
    const ordered_json purposes = {
        {"sportPurposeItems",
         {purpose("Lose weight", 1), purpose("Build muscle", 2), purpose("Keep fit", 3), purpose("Relieve stress", 4),
          purpose("Improve flexibility", 5)}}};
    const ordered_json parts = {{"PartNames", {"Neck", "Shoulders", "Waist", "Knees", "Ankles"}}};

    const auto folder = LocalizationFolder(options);
    return {
        {"AreaCity", "province and city list", areas.dump()},
        {"ExperienceSports", "sports experience options", experience.dump()},
        {"SportPurpose", "sport purpose options", purposes.dump()},
        {"DontMoveParts", "body parts not to move", parts.dump()},
        {"language_list", "UI languages", languages.dump()},
        {"Localization_en-US", "texts in English", LocalizationTable(folder, "en-US")},
        {"Localization_zh-CN", "texts in simplified Chinese", LocalizationTable(folder, "zh-CN")},
        {"ReviewMode", "store review mode", "0"},
        {"h5_WhatIsSmartTraining", "what is smart training", "{serve}/h5/what-is-smart-training"},
        {"h5_HeartRateBeltHelp", "heart-rate belt help", "{serve}/h5/heart-rate-belt-help"},
        {"h5_ScreencastHelp", "screen cast help", "{serve}/h5/screencast-help"},
        {"h5_BestPosition", "best camera position", "{serve}/h5/best-position"},
        {"h5_BluetoothHelp", "Bluetooth help", "{serve}/h5/bluetooth-help"},
        {"h5_CourseDetailsShareURL", "course share page", "{serve}/h5/share/course"},
        {"h5_pkRoomShareURL", "battle room invitation page", "{serve}/h5/share/pk-room"},
        {"Aphorisms", "motto", "Every move counts."},
    };
}

void SeedConfig(Database& db, const ProfileRoutesOptions& options, const std::string& now) {
    for (const auto& seed : ConfigSeeds(options)) {
        // OR IGNORE leaves a key that is already stored alone. A value changed in the database
        // survives a restart, while a changed seed or language file reaches only databases that
        // lack the key.
        db.Run("INSERT OR IGNORE INTO sys_config (config_name, config_key, config_value, create_time, update_time) "
               "VALUES (?, ?, ?, ?, ?)",
               {std::string(seed.name), std::string(seed.key), seed.value, now, now});
    }
}

std::string ReplaceAll(std::string text, std::string_view from, const std::string& to) {
    // Goes on after the inserted text, so a replacement that contains the searched text is not
    // replaced again. The searched text must not be empty, or the loop would keep matching without
    // end.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

void GetSysConfigList(BackendCall& c) {
    auto rows = c.server.Db()->Query(
        "SELECT config_id, config_name, config_key, config_value, config_type, create_time, update_time, remark "
        "FROM sys_config ORDER BY config_id");
    if (!rows) return c.Fail(500, "system configuration unavailable");
    const std::string host = c.request.get_header_value("Host");
    // Addresses use the Host header, the name the client itself reached the server by, and fall
    // back to the loopback address and port when it is missing. They are built per request, so two
    // clients can get different ones.
    const std::string serve = "http://" + (host.empty() ? "127.0.0.1:" + std::to_string(c.server.Port()) : host);
    auto list = ordered_json::array();
    for (const auto& r : *rows) {
        list.push_back({{"configId", Database::Int(r[0])},
                        {"configName", Database::Text(r[1])},
                        {"configKey", Database::Text(r[2])},
                        {"configValue", ReplaceAll(Database::Text(r[3]), "{serve}", serve)},
                        {"configType", Database::Text(r[4])},
                        {"createBy", "admin"},
                        {"createTime", Database::Text(r[5])},
                        {"updateBy", "admin"},
                        {"updateTime", Database::Text(r[6])},
                        {"remark", Database::Text(r[7])}});
    }
    const int n = static_cast<int>(list.size());
    c.Page(std::move(list), 1, n, n);
}

// ---- The user record ---------------------------------------------------------

ordered_json DefaultRecord(const std::string& uuid, int64_t userId, const std::string& now) {
    // The shown id is the row's number plus the base: the row with user_id 1 becomes "10001" with
    // the name "Morvexa10001". It is kept as text, which UserIdOfAccount turns back into a number.
    const std::string id = std::to_string(kUserIdBase + userId);
    const std::string name = "Morvexa" + id;
    return {
        {"userInfo",
         {{"createdTime", now},
          {"fristLoginTime", now},
          {"uuid", uuid},
          {"userID", id},
          {"name", name},
          {"realName", ""},
          {"identityType", ""},
          {"identityCode", ""},
          {"userHeadOssUuid", ""},
          {"userHeadOssPath", ""},
          {"sex", ""},
          {"birthday", ""},
          {"area", ""},
          {"checkName", name},
          {"checkRealName", ""},
          {"checkUserHeadOssUuid", ""},
          {"checkUserHeadOssPath", ""},
          {"checkTypes", ""},
          {"longitude", 0.0},
          {"latitude", 0.0}}},
        {"userLanguageCode", ""},
        {"userStatistics",
         {{"lastLoginDate", now},
          {"lastPlayDate", ""},
          {"totalPlayTime", 0},
          {"totalCalorie", 0},
          {"totalInteractTime", 0},
          {"avgIntensityRate", 0.0},
          {"avgAccuracyScore", 0.0},
          {"playDayNum", 0},
          {"playContinuousDayNum", 0},
          {"isTipVoice", "1"},
          {"isTipHeart", "1"},
          {"heartMac", ""},
          {"commonNum", 0},
          {"interactNum", 0},
          {"arNum", 0},
          {"today", now.substr(0, 10)},
          {"state", "1"}}},
        {"userSportsSetList", ordered_json::array()},
        {"userSigns", {{"stature", 0}, {"weight", 0}, {"age", 0}, {"bmiValue", 0.0}}},
        {"userTarget", {{"weekSportsDays", 0}, {"weekBurnCalories", 0}}},
        {"heartDevice", {{"heartName", ""}, {"heartMac", ""}}},
    };
}

// The user's record, made with defaults on first use. Call inside a
// transaction.
std::optional<ordered_json> LoadProfile(Database& db, const std::string& uuid, const std::string& now) {
    auto rows = db.Query("SELECT record FROM user_profiles WHERE user_uuid = ?", {uuid});
    if (!rows) return std::nullopt;
    if (!rows->empty()) {
        auto record = ordered_json::parse(Database::Text((*rows)[0][0]), nullptr, false);
        if (record.is_object()) return record;
        // An unreadable record counts as a failure and is not replaced with defaults, so the
        // stored text stays as it is.
        return std::nullopt;
    }
    // The record contains its own number, which SQLite assigns on insert, so the row is first made
    // with "{}" and then filled. A "{}" left behind would pass as a finished record on the next
    // call, which is why both writes belong in one transaction.
    if (db.Run("INSERT INTO user_profiles (user_uuid, record) VALUES (?, '{}')", {uuid}) != 1) return std::nullopt;
    auto id = db.Query("SELECT user_id FROM user_profiles WHERE user_uuid = ?", {uuid});
    if (!id || id->empty()) return std::nullopt;
    auto record = DefaultRecord(uuid, Database::Int((*id)[0][0]), now);
    if (db.Run("UPDATE user_profiles SET record = ? WHERE user_uuid = ?", {record.dump(), uuid}) != 1)
        return std::nullopt;
    return record;
}

bool StoreProfile(Database& db, const std::string& uuid, const ordered_json& record) {
    return db.Run("UPDATE user_profiles SET record = ? WHERE user_uuid = ?", {record.dump(), uuid}) == 1;
}

// Runs `edit(record, error)` on the signed-in user's record in one
// transaction and answers: success when it returns true, else `error`.
template <class Edit>
void EditProfile(BackendCall& c, const Context& ctx, Edit edit) {
    // This text stays when loading or storing fails; an edit that refuses its input puts its own
    // reason here.
    std::string error = "user record unavailable";
    const std::string uuid = *c.userUuid;
    const bool ok = c.server.Db()->Transaction([&] {
        auto record = LoadProfile(*c.server.Db(), uuid, DateTimeText(ctx.Now()));
        // The edit works on a copy in memory and a refusal skips StoreProfile, so no half-made
        // change is kept: a valid area sent with a too long name is not stored either.
        if (!record || !edit(*record, error)) return false;
        return StoreProfile(*c.server.Db(), uuid, *record);
    });
    if (ok)
        c.Ok();
    else
        c.Fail(500, error);
}

void GetUserInfoVOByToken(BackendCall& c, const Context& ctx) {
    std::optional<ordered_json> record;
    // A read that may write: LoadProfile creates the record on a user's first call, hence the
    // transaction.
    c.server.Db()->Transaction([&] {
        record = LoadProfile(*c.server.Db(), *c.userUuid, DateTimeText(ctx.Now()));
        return record.has_value();
    });
    if (!record) return c.Fail(500, "user record unavailable");
    c.Ok(std::move(*record));
}

void UpdateUserInfo(BackendCall& c, const Context& ctx) {
    EditProfile(c, ctx, [&c](ordered_json& record, std::string& error) {
        auto& info = record["userInfo"];
        // Turns true once a known field is accepted; a call that brings none is refused at the
        // end.
        bool any = false;
        // Field name -> the members it sets (the shown copy follows at once).
        const std::pair<const char*, std::vector<const char*>> texts[] = {
            {"area", {"area"}},
            {"birthday", {"birthday"}},
            {"identityCode", {"identityCode"}},
            {"identityType", {"identityType"}},
            {"name", {"name", "checkName"}},
            {"realName", {"realName", "checkRealName"}},
            {"sex", {"sex"}},
            {"userHeadOssUuid", {"userHeadOssUuid", "checkUserHeadOssUuid"}},
        };
        // A field that is sent but empty clears its members, while an absent one keeps them. The
        // limit counts UTF-16 units: 64 pass, 65 do not, and a character outside the basic plane,
        // such as most emoji, uses two.
        for (const auto& [field, members] : texts) {
            if (!c.HasParam(field)) continue;
            const std::string value = c.Param(field);
            // Every ranking and room reply carries these; the profile pages'
            // inputs stop well before this.
            if (engine::Utf16UnitCount(value) > kShortTextLimit) {
                error = std::string(field) + " is longer than " + std::to_string(kShortTextLimit) + " characters";
                return false;
            }
            for (const char* m : members) info[m] = value;
            any = true;
        }
        // A new icon names an upload; its address goes with it, as the app
        // shows the path (the upload's own address on this server, or
        // nothing for a name that is no upload).
        if (c.HasParam("userHeadOssUuid")) {
            const std::string id = c.Param("userHeadOssUuid");
            std::string path;
            // The uploads table belongs to the message routes. An empty id, a failed query and an
            // unknown id all leave the path empty, without failing the edit.
            if (auto known = c.server.Db()->Query("SELECT 1 FROM uploads WHERE uuid = ?", {id});
                !id.empty() && known && !known->empty()) {
                const std::string host = c.request.get_header_value("Host");
                path = (host.empty() ? c.server.BaseUrl() : "http://" + host) + kUploadedFilesPath + id;
            }
            // Both are written even when empty, or the old picture's address would stay beside the
            // new id.
            info["userHeadOssPath"] = path;
            info["checkUserHeadOssPath"] = path;
        }
        for (const char* field : {"latitude", "longitude"}) {
            if (!c.HasParam(field)) continue;
            auto v = ParseNumber(c.Param(field));
            if (!v) {
                error = std::string(field) + " is not a number";
                return false;
            }
            info[field] = *v;
            any = true;
        }
        if (!any) error = "User info is null";
        return any;
    });
}

void UpdateUserSigns(BackendCall& c, const Context& ctx) {
    EditProfile(c, ctx, [&c, &ctx](ordered_json& record, std::string& error) {
        auto& signs = record["userSigns"];
        bool any = false;
        for (const char* field : {"age", "stature", "weight"}) {
            if (!c.HasParam(field)) continue;
            auto v = ParseInt(c.Param(field));
            // Zero to 10,000,000 inclusive. "12.5" is refused as well, because ParseInt stops at
            // the point.
            if (!v || *v < 0 || *v > 10'000'000) {
                error = std::string(field) + " is not a whole number";
                return false;
            }
            signs[field] = *v;
            any = true;
        }
        // Stored as sent and not worked out from stature and weight, so a new weight without
        // bmiValue leaves the old value.
        if (c.HasParam("bmiValue")) {
            auto v = ParseNumber(c.Param("bmiValue"));
            if (!v) {
                error = "bmiValue is not a number";
                return false;
            }
            signs["bmiValue"] = *v;
            any = true;
        }
        if (!any) {
            error = "User info is null";
            return false;
        }
        // The loop has put a checked integer in signs["weight"], so get<int64_t> finds the right
        // type. The history row is written inside the same transaction as the record.
        if (c.HasParam("weight")) {
            // One weight per day for the weight history: the day's last.
            c.server.Db()->Run("INSERT OR REPLACE INTO user_weights (user_uuid, date, weight) VALUES (?, ?, ?)",
                               {*c.userUuid, DateText(ctx.Now()), signs["weight"].get<int64_t>()});
        }
        return true;
    });
}

void UpdateUserTarget(BackendCall& c, const Context& ctx) {
    EditProfile(c, ctx, [&c](ordered_json& record, std::string& error) {
        auto& target = record["userTarget"];
        // Neither field is required: with none sent the edit still passes and the record is stored
        // unchanged, unlike in UpdateUserInfo.
        for (const char* field : {"weekBurnCalories", "weekSportsDays"}) {
            if (!c.HasParam(field)) continue;
            auto v = ParseInt(c.Param(field));
            if (!v || *v < 0 || *v > 10'000'000) {
                error = std::string(field) + " is not a whole number";
                return false;
            }
            target[field] = *v;
        }
        return true;
    });
}

void UpdateUserSportsSet(BackendCall& c, const Context& ctx) {
    EditProfile(c, ctx, [&c](ordered_json& record, std::string& error) {
        auto type = ParseInt(c.Param("setType"));
        if (!type || *type < 1 || *type > 3) {
            error = "setType must be 1, 2 or 3";
            return false;
        }
        auto& list = record["userSportsSetList"];
        if (!list.is_array()) list = ordered_json::array();
        const std::string value = c.Param("setValue");
        // Each setType has at most one entry, so the list holds three at most: a known type is
        // updated in place, a new one appended.
        for (auto& entry : list) {
            // The default 0 for a missing setType matches nothing, as valid types start at 1.
            if (entry.value("setType", 0) == *type) {
                entry["setValue"] = value;
                return true;
            }
        }
        list.push_back({{"setType", *type}, {"setValue", value}});
        return true;
    });
}

void UpdateUserHeartDevice(BackendCall& c, const Context& ctx) {
    EditProfile(c, ctx, [&c](ordered_json& record, std::string&) {
        // heartName and heartMac are replaced together, so an old name cannot stay beside a new
        // device. The heartMac in userStatistics is a separate member and is left alone.
        record["heartDevice"] = {{"heartName", c.Param("heartName")}, {"heartMac", c.Param("heartMac")}};
        return true;
    });
}

void SetUserLanguage(BackendCall& c, const Context& ctx) {
    EditProfile(c, ctx, [&c](ordered_json& record, std::string& error) {
        const std::string code = c.Param("languageCode");
        if (code.empty()) {
            error = "languageCode is empty";
            return false;
        }
        record["userLanguageCode"] = code;
        return true;
    });
}

void GetUserWeightChange(BackendCall& c) {
    // Dates are stored year first with fixed widths, so sorting them as text also sorts them by
    // time.
    auto rows = c.server.Db()->Query("SELECT date, weight FROM user_weights WHERE user_uuid = ? ORDER BY date",
                                     {*c.userUuid});
    if (!rows) return c.Fail(500, "weight history unavailable");
    auto list = ordered_json::array();
    for (const auto& r : *rows) list.push_back({{"date", Database::Text(r[0])}, {"weight", Database::Int(r[1])}});
    const int n = static_cast<int>(list.size());
    c.Page(std::move(list), 1, n, n);
}

// ---- Online time -------------------------------------------------------------

// With `uuid`: moves that period's end time (when given) and records the
// quit reason. Without: opens a period for `userUuid` ending now.
void InsertUserOnlineTime(BackendCall& c, const Context& ctx) {
    auto* db = c.server.Db();
    const std::string uuid = c.Param("uuid");
    // A client first calls without uuid, gets the new period's uuid in the reply and sends it with
    // later calls to move the end.
    if (!uuid.empty()) {
        auto rows = db->Query("SELECT online_end_time FROM online_times WHERE uuid = ?", {uuid});
        if (!rows || rows->empty()) return c.Fail(500, "no such online period");
        std::string end = Database::Text((*rows)[0][0]);
        // Without onlineEndTime the stored end stays and only the quit text is written. A given
        // one is stored as the text sent.
        if (!c.Param("onlineEndTime").empty()) end = c.Param("onlineEndTime");
        db->Run("UPDATE online_times SET online_end_time = ?, quit = ? WHERE uuid = ?", {end, c.Param("quit"), uuid});
        return c.Ok({{"uuid", uuid}, {"onlineEndTime", end}});
    }
    const std::string user = c.Param("userUuid");
    if (user.empty()) return c.Fail(500, "userUuid is empty");
    const std::string opened = RandomUuid();
    const std::string end = DateTimeText(ctx.Now());
    if (db->Run("INSERT INTO online_times (uuid, user_uuid, access, online_end_time) VALUES (?, ?, ?, ?)",
                {opened, user, c.Param("access"), end}) != 1)
        return c.Fail(500, "online period not stored");
    c.Ok({{"uuid", opened}, {"onlineEndTime", end}});
}

}  // namespace

// Creates the record when the user has none yet, so an id exists even before the profile was first
// opened. None is returned when the record cannot be loaded or its userID is not a whole number in
// int range.
std::optional<int> UserIdOfAccount(Database& db, const std::string& userUuid, int64_t nowSeconds) {
    std::optional<ordered_json> record;
    db.Transaction([&] {
        record = LoadProfile(db, userUuid, DateTimeText(nowSeconds));
        return record.has_value();
    });
    if (!record) return std::nullopt;
    const auto info = record->find("userInfo");
    if (info == record->end() || !info->is_object()) return std::nullopt;
    const auto id = info->find("userID");
    if (id == info->end() || !id->is_string()) return std::nullopt;
    const std::string text = id->get<std::string>();
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The upper bound is the largest 32-bit int, so the cast keeps the value: "10001" gives 10001.
    // On overflow strtoll returns the largest or smallest long long, which these bounds refuse, so
    // errno is not needed.
    if (text.empty() || *end != '\0' || v < 0 || v > 0x7FFFFFFF) return std::nullopt;
    return static_cast<int>(v);
}

void RegisterProfileRoutes(BackendServer& server, ProfileRoutesOptions options) {
    auto ctx = std::make_shared<Context>(Context{std::move(options)});
    Database* db = server.Db();
    // Without a database, or when the tables cannot be made, the function returns before it
    // registers a route.
    if (!db) return;
    std::string error;
    if (!db->Exec(kSchema, &error)) {
        engine::Log::Error("profile tables: " + error, kChannel);
        return;
    }
    // Comes after the tables exist and before the routes, so that the first configuration request
    // finds its rows.
    SeedConfig(*db, ctx->options, DateTimeText(ctx->Now()));

    // Fits a handler that needs the Context to the one-argument form the server calls. The inner
    // lambda copies the shared pointer, which keeps the Context alive after this function returns.
    auto with = [ctx](void (*handler)(BackendCall&, const Context&)) {
        return [ctx, handler](BackendCall& c) { handler(c, *ctx); };
    };
    server.Get("/vask-api/sysConfig/getSysConfigList", TokenRule::Public, GetSysConfigList);
    server.Get("/vask-api/sysConfig/getUserInfoVOByToken", TokenRule::SignedIn, with(GetUserInfoVOByToken));
    server.Post("/vask-api/user/update/updateUserInfo", TokenRule::SignedIn, with(UpdateUserInfo));
    server.Post("/vask-api/user/update/updateUserSigns", TokenRule::SignedIn, with(UpdateUserSigns));
    server.Post("/vask-api/user/update/updateUserTarget", TokenRule::SignedIn, with(UpdateUserTarget));
    server.Post("/vask-api/user/update/updateUserSportsSet", TokenRule::SignedIn, with(UpdateUserSportsSet));
    server.Post("/vask-api/user/update/updateUserHeartDevice", TokenRule::SignedIn, with(UpdateUserHeartDevice));
    server.Post("/vask-api/user/language/setUserLanguage", TokenRule::SignedIn, with(SetUserLanguage));
    server.Post("/vask-api/user/give/getUserWeightChange", TokenRule::SignedIn, GetUserWeightChange);
    server.Get("/vask-api/user/new/evaluation/get", TokenRule::SignedIn, [](BackendCall& c) {
        auto rows = c.server.Db()->Query("SELECT 1 FROM user_evaluations WHERE user_uuid = ?", {*c.userUuid});
        if (!rows) return c.Fail(500, "evaluation unavailable");
        c.Ok(rows->empty());  // true: the evaluation is still to be shown
    });
    // Although a GET, this writes. OR REPLACE lets the call be repeated: the user's row stays
    // single and takes the newer time.
    server.Get("/vask-api/user/new/evaluation/update", TokenRule::SignedIn, [ctx](BackendCall& c) {
        c.server.Db()->Run("INSERT OR REPLACE INTO user_evaluations (user_uuid, done_at) VALUES (?, ?)",
                           {*c.userUuid, ctx->Now()});
        c.Ok();
    });
    server.Post("/vask-api/user/online-time/insertUserOnlineTime", TokenRule::Public, with(InsertUserOnlineTime));
}

}  // namespace servers
