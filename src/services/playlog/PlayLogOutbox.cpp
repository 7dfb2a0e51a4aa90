/*
 * Posts workout logs and holds a stored copy of each one that has an owner until its fate is
 * settled. Post writes the entry to the settings and then calls Send, whose reply handlers remove
 * the copy, leave it for RetryLoop or park its id until Resume. The stored JSON list is what
 * counts and is read again before each change; the in-memory id sets only say which entries must
 * not go out now. Resume and RetryLoop pick from that list by owner, and an entry that is under
 * way is not sent a second time.
 */
#include "services/playlog/PlayLogOutbox.h"

#include <algorithm>
#include <ctime>

#include <nlohmann/json.hpp>

#include "backend/api/MorvexaWebAPI.h"
#include "backend/cache/GlobalCoroutine.h"
#include "backend/records/JsonBinding.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "framework/FrameworkComponent.h"
#include "framework/SettingComponent.h"

namespace {

constexpr const char* kChannel = "playlog";

// Ids of entries that wait for their user's next sign-in (a 401 or 403);
// the retry rounds of this run leave them alone.
std::set<std::string>& WaitingSignIn() {
    static std::set<std::string> ids;
    return ids;
}

nlohmann::json HeartToJson(const PlayLogHeart& heart) {
    nlohmann::json j;
    j["points"] = heart.points;
    j["average"] = heart.average;
    j["max"] = heart.max;
    j["calories"] = heart.calories;
    j["stages"] = heart.stages;
    return j;
}

// Stored data may be damaged or from another version: read what is sound.
std::optional<PlayLogHeart> HeartFromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    PlayLogHeart heart;
    if (auto it = j.find("points"); it != j.end() && it->is_object())
        for (const auto& [key, value] : it->items())
            if (value.is_string()) heart.points[key] = value.get<std::string>();
    // A missing or non-integer field keeps the default 0 instead of spoiling the rest of the heart
    // data.
    auto number = [&](const char* key, int& out) {
        if (auto it = j.find(key); it != j.end() && it->is_number_integer()) out = it->get<int>();
    };
    number("average", heart.average);
    number("max", heart.max);
    number("calories", heart.calories);
    // Both lengths bound the loop: a stored list of 3 fills the first three stages and leaves two
    // empty, and items past the fifth are ignored.
    if (auto it = j.find("stages"); it != j.end() && it->is_array())
        for (size_t i = 0; i < heart.stages.size() && i < it->size(); ++i)
            if ((*it)[i].is_string()) heart.stages[i] = (*it)[i].get<std::string>();
    return heart;
}

nlohmann::json EntryToJson(const PlayLogOutbox::Entry& e) {
    nlohmann::json j;
    j["id"] = e.id;
    j["owner"] = e.owner;
    // The record passes through text into this JSON type, so the log is nested as an object, which
    // EntryFromJson insists on.
    j["log"] = nlohmann::json::parse(backend::WriteJsonValue(e.log).dump());
    if (e.heart) j["heart"] = HeartToJson(*e.heart);
    j["firstPosted"] = e.firstPosted;
    return j;
}

// Id, owner, log and firstPosted are all required, and an entry lacking one is rejected whole,
// since it could not be matched, removed or timed. Damaged heart data costs only the heart.
std::optional<PlayLogOutbox::Entry> EntryFromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto id = text("id"), owner = text("owner");
    auto log = j.find("log");
    auto first = j.find("firstPosted");
    if (!id || !owner || log == j.end() || !log->is_object() || first == j.end() || !first->is_number_integer())
        return std::nullopt;
    PlayLogOutbox::Entry e;
    e.id = *id;
    e.owner = *owner;
    e.log = backend::RecordFromJson<backend::TMorvexaUserVideoPlayLog>(*log);
    if (auto heart = j.find("heart"); heart != j.end()) e.heart = HeartFromJson(*heart);
    e.firstPosted = first->get<std::int64_t>();
    return e;
}

fw::SettingComponent* Settings() { return fw::Registry::Get<fw::SettingComponent>(); }

void Store(const std::vector<PlayLogOutbox::Entry>& entries) {
    auto* settings = Settings();
    if (!settings) {
        engine::Log::Error("no settings store: the play-log outbox cannot be kept", kChannel);
        return;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : entries) list.push_back(EntryToJson(e));
    settings->SetObject(PlayLogOutbox::kSettingKey, list);
    // At once: a workout must survive a crash or a killed app.
    if (!settings->Save()) engine::Log::Error("the play-log outbox was not saved", kChannel);
}

std::string Describe(const backend::TMorvexaUserVideoPlayLog& log) {
    return "video " + log.videoUuid + " style " + log.playStyle + " time " + std::to_string(log.playTime);
}

}  // namespace

// A 503 is retried, a 403 waits and a 404 is dropped. Refused is the fall-through, so a further
// code that is to be kept needs its own test before the last line.
PlayLogOutbox::Verdict PlayLogOutbox::Classify(const backend::ResponseData& failure) {
    if (failure.code == -1 || failure.code >= 500) return Verdict::Retry;
    if (failure.code == 401 || failure.code == 403) return Verdict::KeepForSignIn;
    return Verdict::Refused;
}

std::string PlayLogOutbox::CurrentUser() { return UserSource ? UserSource() : std::string(); }

std::chrono::local_seconds PlayLogOutbox::LocalNow() {
    if (Now) return Now();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // Adding the offset turns UTC seconds into wall-clock seconds: at two hours east of UTC, 1000
    // becomes 1000 + 7200 = 8200.
    return std::chrono::local_seconds(std::chrono::seconds(static_cast<std::int64_t>(t) + local.tm_gmtoff));
}

// Gives a fresh copy, so a caller may loop over it while Keep or Remove changes the store.
std::vector<PlayLogOutbox::Entry> PlayLogOutbox::Entries() {
    std::vector<Entry> entries;
    auto* settings = Settings();
    if (!settings) return entries;
    auto stored = settings->GetObject(kSettingKey);
    if (!stored) return entries;
    if (!stored->is_array()) {
        engine::Log::Error("the stored play-log outbox is not a list; left as it is", kChannel);
        return entries;
    }
    for (const auto& item : *stored) {
        if (auto e = EntryFromJson(item))
            entries.push_back(std::move(*e));
        else
            engine::Log::Error("an unreadable play-log outbox entry was skipped", kChannel);
    }
    return entries;
}

void PlayLogOutbox::Keep(const Entry& entry) {
    auto entries = Entries();
    entries.push_back(entry);
    Store(entries);
}

void PlayLogOutbox::Remove(const std::string& id) {
    auto entries = Entries();
    std::erase_if(entries, [&](const Entry& e) { return e.id == id; });
    Store(entries);
    WaitingSignIn().erase(id);
}

void PlayLogOutbox::Post(const backend::TMorvexaUserVideoPlayLog& log, std::optional<PlayLogHeart> heart,
                         HttpRequest::Success<backend::SaveLogData> ok, HttpRequest::Failure fail) {
    const auto now = LocalNow();
    Entry entry;
    // The counter tells posts within one second apart, and the time tells runs apart, as sequence_
    // starts again at 0: two posts at second 1000 of a new run get "1000-1" and "1000-2".
    entry.id = std::to_string(now.time_since_epoch().count()) + "-" + std::to_string(++sequence_);
    entry.owner = CurrentUser();
    entry.log = log;
    entry.heart = std::move(heart);
    entry.firstPosted = now.time_since_epoch().count();
    // Resume and RetryLoop match entries by owner and skip an empty user, so a stored entry
    // without one would never be sent again. Otherwise Keep comes before Send, so that a crash
    // during the request leaves the copy behind and Remove has something to find.
    if (entry.owner.empty())
        engine::Log::Warning("play log posted without a signed-in user; it is not kept: " + Describe(log), kChannel);
    else
        Keep(entry);
    Send(entry, std::move(ok), std::move(fail));
}

void PlayLogOutbox::Send(const Entry& entry, HttpRequest::Success<backend::SaveLogData> ok,
                         HttpRequest::Failure fail) {
    // Marked before the call, so that a reply arriving within SaveLog finds the id to erase; added
    // later, it would stay and block every resend.
    inFlight_.insert(entry.id);
    const bool kept = !entry.owner.empty();
    // Each handler copies the entry, because the reference can point to a local of Post or a loop
    // element of Resume that is gone when the reply comes.
    MorvexaWebAPI::SaveLog(
        entry.log,
        [entry, kept, ok = std::move(ok)](const backend::SaveLogData& reply) {
            inFlight_.erase(entry.id);
            if (kept) Remove(entry.id);
            engine::Log::Info("play log stored: " + Describe(entry.log), kChannel);
            PostHeart(entry, reply.data.videoPlayUuid);
            if (ok) ok(reply);
        },
        [entry, kept, fail = std::move(fail)](const backend::ResponseData& failure) {
            // Erased first whatever the verdict, as in the success handler: a retry round waits
            // until its ids are gone from this set.
            inFlight_.erase(entry.id);
            switch (Classify(failure)) {
                case Verdict::Retry:
                    engine::Log::Warning("play log not taken (" + std::to_string(failure.code) + "), kept to send again: " +
                                             Describe(entry.log), kChannel);
                    // A failure inside a retry round is picked up by that
                    // round's next turn.
                    if (kept) ScheduleRetry();
                    break;
                case Verdict::KeepForSignIn:
                    engine::Log::Warning("play log kept for the next sign-in (" + std::to_string(failure.code) + "): " +
                                             Describe(entry.log), kChannel);
                    // Parking stops RetryLoop from repeating a request that needs a new sign-in;
                    // the stored copy stays.
                    WaitingSignIn().insert(entry.id);
                    break;
                case Verdict::Refused:
                case Verdict::Stored:
                    engine::Log::Error("play log refused (" + failure.ToString() + "), dropped: " + Describe(entry.log),
                                       kChannel);
                    if (kept) Remove(entry.id);
                    break;
            }
            if (fail) fail(failure);
        });
}

void PlayLogOutbox::PostHeart(const Entry& entry, const std::string& videoPlayUuid) {
    if (!entry.heart) return;
    const PlayLogHeart& h = *entry.heart;
    // The moments of the workout as first posted, not of this retry.
    const std::chrono::local_seconds stop{std::chrono::seconds(entry.firstPosted)};
    // playTime counts as seconds: a first post at 10000 with a playTime of 600 gives a start of
    // 9400.
    const std::chrono::local_seconds start = stop - std::chrono::seconds(entry.log.playTime);
    // Heart posts get one attempt: the stored entry is gone by now, and their failures are
    // ignored.
    auto ignore = [](const backend::ResponsePageData&) {};
    auto ignoreFail = [](const backend::ResponseData&) {};
    MorvexaWebAPI::InsertHeartPoint(videoPlayUuid, &h.points, ignore, ignoreFail);
    MorvexaWebAPI::InsertHeartDevice(videoPlayUuid, h.average, h.max, h.calories, h.stages[0], h.stages[1],
                                     h.stages[2], h.stages[3], h.stages[4], start, stop, ignore, ignoreFail);
}

void PlayLogOutbox::Resume() {
    // Without this, an entry parked earlier that now fails with a 503 would still be passed over
    // by RetryLoop.
    WaitingSignIn().clear();
    const std::string user = CurrentUser();
    if (user.empty()) return;
    for (const auto& e : Entries())
        if (e.owner == user && !inFlight_.count(e.id)) Send(e, nullptr, nullptr);
}

void PlayLogOutbox::ScheduleRetry() {
    // One loop serves all entries, because it reads the store again each round.
    if (retryRunning_) return;
    auto* host = GlobalCoroutine::Instance();
    if (!host) {
        engine::Log::Warning("no routine host: kept play logs wait for the next start", kChannel);
        return;
    }
    retryRunning_ = true;
    host->StartCoroutine(RetryLoop());
}

// Stored entries survive, as they would a restart, and sequence_ goes on counting, so new ids
// differ from old ones even under a fixed test clock.
void PlayLogOutbox::ResetForTests() {
    inFlight_.clear();
    WaitingSignIn().clear();
    retryRunning_ = false;
}

// One round per delay: every entry of the signed-in user that is neither
// under way nor waiting for a sign-in is sent again; the loop ends when none
// is left to try.
engine::Routine PlayLogOutbox::RetryLoop() {
    double delay = kFirstRetrySeconds;
    while (true) {
        co_await engine::WaitSecondsRealtime(delay);
        // Read again each round, since the user can change during the wait; entries of someone
        // else are not due and do not keep the loop alive.
        const std::string user = CurrentUser();
        std::vector<Entry> due;
        for (const auto& e : Entries())
            if (!user.empty() && e.owner == user && !WaitingSignIn().count(e.id) && !inFlight_.count(e.id))
                due.push_back(e);
        // An entry sent from elsewhere may still be under way when the loop ends here; if it fails
        // with a retry verdict, its handler starts a new loop, because the flag is cleared below.
        if (due.empty()) break;
        std::vector<std::string> ids;
        for (const auto& e : due) {
            ids.push_back(e.id);
            Send(e, nullptr, nullptr);
        }
        // By reference: `ids` lives in this routine's frame, and GCC 12 runs
        // the destructor of a lambda's captured copies twice when the lambda
        // is a temporary of a co_await expression.
        co_await engine::WaitUntil([&ids] {
            for (const auto& id : ids)
                if (inFlight_.count(id)) return false;
            return true;
        });
        // The waits run 5, 10, 20, 40, 80, 160 and then 300 seconds, as 320 is capped; a new loop
        // starts at 5 again.
        delay = std::min(delay * 2, kLongestRetrySeconds);
    }
    retryRunning_ = false;
}
