#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "backend/records/PlayLogRecords.h"
#include "backend/records/ResponseData.h"
#include "engine/core/Routine.h"

// The heart data a results page posts once its play log is stored.
struct PlayLogHeart {
    std::map<std::string, std::string> points;  // "hh:mm:ss" -> beats per minute
    int average = 0;
    int max = 0;
    int calories = 0;
    std::array<std::string, 5> stages;  // zone minutes as plain number text
};

// Every finished or abandoned workout goes to the server through here, so a
// play log the server did not take is not lost: it is kept for its user in
// the settings store (saved at once) and sent again, on GlobalCoroutine
// with a growing delay (5 s doubling to 5 min) while the app runs, and again
// when the main scene starts for that user (Resume). A log the server
// refused is logged and dropped; a 401 or 403 (the forced logout) keeps it
// for the user's next sign-in. Entries are only ever sent while their own
// user is signed in. Once a log is stored its heart data (when it has any)
// follows with the new videoPlayUuid and the moments of the first post.
//
// The log fields carry no id, so a save whose reply was lost is stored twice
// by its retry; losing a workout would be worse.
class PlayLogOutbox {
public:
    static constexpr const char* kSettingKey = "PlayLogOutbox";
    static constexpr double kFirstRetrySeconds = 5;
    static constexpr double kLongestRetrySeconds = 300;

    struct Entry {
        std::string id;
        std::string owner;
        backend::TMorvexaUserVideoPlayLog log;
        std::optional<PlayLogHeart> heart;
        std::int64_t firstPosted = 0;  // local seconds since the epoch
    };

    enum class Verdict { Stored, Retry, KeepForSignIn, Refused };
    // What a failure means for a log: no reply (-1) or 500 and up is tried
    // again; 401 and 403 wait for a sign-in; any other code is a refusal.
    static Verdict Classify(const backend::ResponseData& failure);

    // The signed-in user's identity; empty means nobody is signed in (the
    // post is still made, but nothing is kept).
    static inline std::function<std::string()> UserSource;
    // Local now; tests set their own clock.
    static inline std::function<std::chrono::local_seconds()> Now;

    // Posts a log now (keeping it first). `ok` gets the server's answer;
    // `fail` the failure of this first attempt (retries report nothing).
    static void Post(const backend::TMorvexaUserVideoPlayLog& log, std::optional<PlayLogHeart> heart,
                     HttpRequest::Success<backend::SaveLogData> ok = nullptr, HttpRequest::Failure fail = nullptr);
    // Sends what the signed-in user has waiting (the main scene's start).
    static void Resume();

    // The kept entries of every user, oldest first.
    static std::vector<Entry> Entries();
    // True while a retry round is scheduled.
    static bool RetryScheduled() { return retryRunning_; }
    // Forgets in-memory state (tests that start a new app).
    static void ResetForTests();

private:
    static void Send(const Entry& entry, HttpRequest::Success<backend::SaveLogData> ok, HttpRequest::Failure fail);
    static void PostHeart(const Entry& entry, const std::string& videoPlayUuid);
    static void Keep(const Entry& entry);
    static void Remove(const std::string& id);
    static void ScheduleRetry();
    static engine::Routine RetryLoop();
    static std::string CurrentUser();
    static std::chrono::local_seconds LocalNow();

    static inline std::set<std::string> inFlight_;
    static inline bool retryRunning_ = false;
    static inline std::uint64_t sequence_ = 0;
};
