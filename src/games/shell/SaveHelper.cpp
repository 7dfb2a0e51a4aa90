/*
 * Turns game records into JSON text and back, keeps them in PlayerPrefs, and supplies the
 * local-time ticks that stamp them. A save runs from Store through ToJson and the Put overload of
 * the record type; a load runs from Load through FromJson and the matching Get. Each save replaces
 * the whole list under its key, so adding one record means loading the list, appending and saving
 * it again. Put and Get have to use the same member names, or a value is lost on reading.
 */
#include "games/shell/SaveHelper.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/PlayerPrefs.h"
#include "games/shell/UserNameManager.h"

namespace {
using nlohmann::ordered_json;

// The ordered JSON type keeps members in the order they are assigned, so the order of these lines
// is the order in the stored text.
void Put(ordered_json& j, const WallGamePlayer& p) {
    j["Score"] = p.Score;
    j["Name"] = p.Name;
    j["DateTimeTicks"] = p.DateTimeTicks;
}
// Torch and reaction-flow records: name first.
template <class P>
void PutNamed(ordered_json& j, const P& p) {
    j["Name"] = p.Name;
    j["Score"] = p.Score;
    j["DateTimeTicks"] = p.DateTimeTicks;
}
void Put(ordered_json& j, const TorchGamePlayer& p) { PutNamed(j, p); }
void Put(ordered_json& j, const ReactionFlowGamePlayer& p) { PutNamed(j, p); }
void Put(ordered_json& j, const MoleGamePlayer& p) {
    j["Score"] = p.Score;
    j["Hearts"] = p.Hearts;
    j["Name"] = p.Name;
    j["DateTimeTicks"] = p.DateTimeTicks;
}

// Leaves out untouched when the member is missing or has the wrong type, so the caller's default
// stands. Numbers must be integers: a stored 12.5 is ignored, not rounded.
template <class T>
void Take(const nlohmann::json& j, const char* name, T& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if constexpr (std::is_same_v<T, std::string>) {
        if (it->is_string()) out = it->get<std::string>();
    } else {
        if (it->is_number_integer()) out = it->get<T>();
    }
}

void Get(const nlohmann::json& j, WallGamePlayer& p) {
    Take(j, "Score", p.Score);
    Take(j, "Name", p.Name);
    Take(j, "DateTimeTicks", p.DateTimeTicks);
}
template <class P>
void GetNamed(const nlohmann::json& j, P& p) {
    Take(j, "Name", p.Name);
    Take(j, "Score", p.Score);
    Take(j, "DateTimeTicks", p.DateTimeTicks);
}
void Get(const nlohmann::json& j, TorchGamePlayer& p) { GetNamed(j, p); }
void Get(const nlohmann::json& j, ReactionFlowGamePlayer& p) { GetNamed(j, p); }
void Get(const nlohmann::json& j, MoleGamePlayer& p) {
    Take(j, "Score", p.Score);
    Take(j, "Hearts", p.Hearts);
    Take(j, "Name", p.Name);
    Take(j, "DateTimeTicks", p.DateTimeTicks);
}

// Sets the text in the store first and then asks for it to be written out. A failed write is only
// logged; the caller gets no result.
template <class P>
void Store(const std::string& key, const std::vector<P>& list) {
    auto& store = engine::PlayerPrefs::Store();
    store.SetString(key, SaveHelper::ToJson(list));
    auto saved = engine::PlayerPrefs::Save();
    if (!saved.Ok()) engine::Log::Warning("game records not saved: " + saved.Error(), "games");
}

template <class P>
std::vector<P> Load(const std::string& key) {
    auto& store = engine::PlayerPrefs::Store();
    // A key that was never written gives an empty list without the warning that FromJson logs for
    // unusable text.
    if (!store.HasKey(key)) return {};
    return SaveHelper::FromJson<P>(store.GetString(key), key);
}
}  // namespace

// An empty list gives "[]", which reads back as an empty list without a warning.
template <class P>
std::string SaveHelper::ToJson(const std::vector<P>& list) {
    ordered_json array = ordered_json::array();
    for (const P& p : list) {
        ordered_json j = ordered_json::object();
        Put(j, p);
        array.push_back(std::move(j));
    }
    return array.dump();
}

template <class P>
std::vector<P> SaveHelper::FromJson(const std::string& text, const std::string& key) {
    // The false argument turns off exceptions: malformed text gives a discarded value, which is
    // not an array and so takes the warning path below.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_array()) {
        engine::Log::Warning("stored " + key + " is not a list of game records; it reads as empty", "games");
        return {};
    }
    std::vector<P> list;
    for (const auto& item : parsed) {
        if (!item.is_object()) continue;
        // Starts from the declared defaults, so a mole record stored without "Hearts" reads as 3.
        P p{};
        Get(item, p);
        list.push_back(std::move(p));
    }
    return list;
}

// The template bodies live in this source file, so each record type has to be instantiated here
// for other files to link. A new type needs its own Put and Get as well as these two lines.
template std::string SaveHelper::ToJson(const std::vector<WallGamePlayer>&);
template std::string SaveHelper::ToJson(const std::vector<TorchGamePlayer>&);
template std::string SaveHelper::ToJson(const std::vector<ReactionFlowGamePlayer>&);
template std::string SaveHelper::ToJson(const std::vector<MoleGamePlayer>&);
template std::vector<WallGamePlayer> SaveHelper::FromJson(const std::string&, const std::string&);
template std::vector<TorchGamePlayer> SaveHelper::FromJson(const std::string&, const std::string&);
template std::vector<ReactionFlowGamePlayer> SaveHelper::FromJson(const std::string&, const std::string&);
template std::vector<MoleGamePlayer> SaveHelper::FromJson(const std::string&, const std::string&);

void SaveHelper::SaveMoleGamePlayer(const std::vector<MoleGamePlayer>& list) { Store(Key_MoleGameRecord, list); }
void SaveHelper::SaveReactionFlowGamePlayers(const std::vector<ReactionFlowGamePlayer>& list) {
    Store(Key_ReactionFlowGameRecord, list);
}
void SaveHelper::SaveTorchGamePlayers(const std::vector<TorchGamePlayer>& list) { Store(Key_TorchGameRecord, list); }
void SaveHelper::SaveWallGamePlayers(const std::vector<WallGamePlayer>& list) { Store(Key_WallGameRecord, list); }
std::vector<MoleGamePlayer> SaveHelper::GetMoleGamePlayers() { return Load<MoleGamePlayer>(Key_MoleGameRecord); }
std::vector<ReactionFlowGamePlayer> SaveHelper::GetReactionFlowGamePlayers() {
    return Load<ReactionFlowGamePlayer>(Key_ReactionFlowGameRecord);
}
std::vector<TorchGamePlayer> SaveHelper::GetTorchGamePlayers() { return Load<TorchGamePlayer>(Key_TorchGameRecord); }
std::vector<WallGamePlayer> SaveHelper::GetWallGamePlayers() { return Load<WallGamePlayer>(Key_WallGameRecord); }

// Shifts the count from 1970 to year 1 before scaling: one second past midnight on 1970-01-01
// gives (1 + 62135596800) * 10000000 = 621355968010000000.
std::int64_t GameTicks::FromLocal(std::chrono::local_seconds t) {
    return (t.time_since_epoch().count() + EpochSeconds) * PerSecond;
}

std::int64_t GameTicks::LocalNow() {
    if (Now) return Now();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    // The offset is in seconds east of UTC, so a clock at UTC+8 adds 28800. Ticks therefore hold
    // wall-clock time and carry no time zone.
    const std::int64_t seconds = static_cast<std::int64_t>(ts.tv_sec) + local.tm_gmtoff;
    // Nanoseconds become units of 100 ns: half a second, 500000000 ns, adds 5000000 ticks.
    return (seconds + EpochSeconds) * PerSecond + ts.tv_nsec / 100;
}

std::string GameTicks::Format(std::int64_t ticks, const std::string& format) {
    using namespace std::chrono;
    // Undoes the shift made in FromLocal and drops the part below a second.
    const std::int64_t seconds = ticks / PerSecond - EpochSeconds;
    // The system-clock type serves only for calendar arithmetic. The ticks are already local, so
    // converting to a time zone here would apply the offset twice.
    const sys_seconds t{std::chrono::seconds(seconds)};
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss hms{t - day};
    auto two = [](long v) {
        std::string s = std::to_string(v);
        return s.size() < 2 ? "0" + s : s;
    };
    std::string out;
    for (size_t i = 0; i < format.size();) {
        // Compares at the current position only; near the end of the format a token that no longer
        // fits simply does not match.
        auto at = [&](const char* token) { return format.compare(i, std::char_traits<char>::length(token), token) == 0; };
        // Tokens are case-sensitive, which keeps MM for months apart from mm for minutes. For the
        // tick value 621355968010000000, "MM.dd HH:mm" gives "01.01 00:00".
        if (at("yyyy")) {
            out += std::to_string(static_cast<int>(ymd.year()));
            i += 4;
        } else if (at("MM")) {
            out += two(static_cast<unsigned>(ymd.month()));
            i += 2;
        } else if (at("dd")) {
            out += two(static_cast<unsigned>(ymd.day()));
            i += 2;
        } else if (at("HH")) {
            out += two(hms.hours().count());
            i += 2;
        } else if (at("mm")) {
            out += two(hms.minutes().count());
            i += 2;
        } else if (at("ss")) {
            out += two(static_cast<long>(hms.seconds().count()));
            i += 2;
        } else {
            // Anything that is not a token, such as a dot, a space or a single M, is copied as it
            // stands.
            out += format[i++];
        }
    }
    return out;
}

// Only builds the record; it enters a stored list when the caller passes it to one of the save
// methods.
template <class P>
P MakeGamePlayer() {
    P p{};
    p.Name = UserNameManager::UserName();
    p.DateTimeTicks = GameTicks::LocalNow();
    engine::Log::Info("创建玩家 " + p.Name, "games");
    return p;
}
// Needed for the same reason as the ToJson and FromJson instantiations above.
template WallGamePlayer MakeGamePlayer<WallGamePlayer>();
template TorchGamePlayer MakeGamePlayer<TorchGamePlayer>();
template ReactionFlowGamePlayer MakeGamePlayer<ReactionFlowGamePlayer>();
template MoleGamePlayer MakeGamePlayer<MoleGamePlayer>();
