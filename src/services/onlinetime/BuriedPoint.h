#pragma once

#include <functional>
#include <optional>
#include <string>

#include "backend/records/RecordStatsRecords.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

// The signed-in user's stretches of time in the app. One open record is kept
// in the settings store (plain key, no group prefix); its end time moves on
// by 5 s every 5 s and is sent with a reason code when the stretch ends.
class BuriedPoint {
public:
    static constexpr const char* InsertUserOnlineTimeSetting = "InsertUserOnlineTime";

    // Asks the server to open a record for the stored user; the reply becomes
    // the open record (an older one still stored is closed with "0" first).
    // Without a stored user nothing is sent.
    static void InsertUserOnlineTimeOpen(const std::string& access);
    // Sends the stored record's close with `quit` and removes it; nothing
    // without a stored record.
    static void QuitOrLogout(const std::string& quit);
    // Closes the open record with "1" whenever the user leaves the account
    // through the shell (hooked once).
    static void ListenForLeavingAccount();
    static bool HasInsertUserOnlineTimeSetting();
    static std::optional<backend::InsertUserOnlineTime> GetOnlineTimeSetting();
    static void SetOnlineTimeSetting(const backend::InsertUserOnlineTime& data);

    // `onlineEndTime` read as "yyyy-MM-dd HH:mm:ss" (a 'T' between date and
    // time and trailing fractions or zone are accepted), moved by `second`
    // and written back in that form. False, and the text left as it is, when
    // it does not read as a date and time.
    static bool AddOnlineEndTime(backend::InsertUserOnlineTime& data, double second);

    // The stored user's uuid; by default from the user data store. Tests and
    // the shell may replace it.
    static inline std::function<std::optional<std::string>()> GetUserUuid;
};

// Drives BuriedPoint from the app's start, focus and quit; keeps the open
// record's end time moving while it lives.
class BuriedPoint_UseDuration : public engine::Component {
public:
    static constexpr double Interval = 5.0;

    void Start() override;
    void OnApplicationFocus(bool focus) override;
    void OnApplicationQuit() override;

private:
    engine::Routine StartRoutine();
    engine::Routine UpdateRoutine();
};
