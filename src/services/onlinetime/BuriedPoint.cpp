/*
 * Keeps one online-time record in the settings store and tells the server when a stretch opens and
 * closes. The server's reply to an open request supplies the record, a repeating routine moves its
 * end time on, and QuitOrLogout sends the end time reached and removes the record. Because the
 * state lives in the store and not in memory, a record left by an earlier run is still found and
 * closed when the next one opens. The date helpers work on plain wall time without any zone
 * conversion.
 */
#include "services/onlinetime/BuriedPoint.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "backend/api/MorvexaWebAPI.h"
#include "backend/records/JsonBinding.h"
#include "engine/core/Log.h"
#include "framework/FrameworkComponent.h"
#include "framework/SettingComponent.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"

namespace {

constexpr const char* kChannel = "onlinetime";

fw::SettingComponent* Settings() {
    if (auto* s = GameEntry::Setting.Get()) return s;
    return fw::Registry::Get<fw::SettingComponent>();
}

std::optional<std::string> StoredUserUuid() {
    // A replacement's answer is final: its nullopt does not fall back to the user data store.
    if (BuriedPoint::GetUserUuid) return BuriedPoint::GetUserUuid();
    auto* store = GameEntry::UserData.Get();
    if (!store) store = fw::Registry::Get<UserDataConfigComponent>();
    if (!store) return std::nullopt;
    auto info = store->GetUserInfo();
    if (!info) return std::nullopt;
    return info->userInfo.uuid;
}

// Days since 1970-01-01 of a proleptic Gregorian date (no time zone: the
// server's text is a local wall time and is written back the same way).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Integer division rounds toward zero; subtracting 399 first makes it round down for negative
    // years, which keeps yoe within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil. Day 0 becomes 719468, which is era 4 and day of era 135080; that
// gives year 369, day of year 306 and mp 10, hence 1 January, and the year goes up by one to 1970.
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

std::optional<long long> ParseDateTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = 0;
    int used = 0;
    // The result is 7 because %n is not counted as a conversion; it stores how many characters
    // were read, which the check of the trailing text needs.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &s, &used) != 7)
        return std::nullopt;
    if (sep != ' ' && sep != 'T') return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    // Anything after the seconds must be a fraction or a zone, never more digits of a field.
    if (used < static_cast<int>(text.size())) {
        // For "10:20:305" the last field stops after 30 and the next character is 5, so the text
        // is rejected; "10:20:30.5" passes and its fraction is ignored.
        const char next = text[static_cast<size_t>(used)];
        if (next != '.' && next != 'Z' && next != '+' && next != '-' && next != ' ') return std::nullopt;
    }
    return DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400LL + h * 3600LL + mi * 60LL + s;
}

std::string FormatDateTime(long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // The remainder of a negative count is negative too. For -1 it becomes 86399 on day -1, which
    // prints as 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02lld:%02lld:%02lld", y, m, d, rest / 3600, rest / 60 % 60,
                  rest % 60);
    return buffer;
}

}  // namespace

bool BuriedPoint::AddOnlineEndTime(backend::InsertUserOnlineTime& data, double second) {
    auto at = ParseDateTime(data.onlineEndTime);
    if (!at) return false;
    // The cast drops any fraction of a second. Adding 5 to "2024-12-31 23:59:58" carries through
    // to "2025-01-01 00:00:03".
    data.onlineEndTime = FormatDateTime(*at + static_cast<long long>(second));
    return true;
}

bool BuriedPoint::HasInsertUserOnlineTimeSetting() {
    auto* s = Settings();
    return s && s->HasSetting(InsertUserOnlineTimeSetting);
}

std::optional<backend::InsertUserOnlineTime> BuriedPoint::GetOnlineTimeSetting() {
    auto* s = Settings();
    if (!s) return std::nullopt;
    auto j = s->GetObject(InsertUserOnlineTimeSetting);
    if (!j) return std::nullopt;
    if (!j->is_object()) {
        engine::Log::Warning("stored online-time record is not an object", kChannel);
        return std::nullopt;
    }
    return backend::RecordFromJson<backend::InsertUserOnlineTime>(*j);
}

void BuriedPoint::SetOnlineTimeSetting(const backend::InsertUserOnlineTime& data) {
    // Reaches storage with the store's next save.
    if (auto* s = Settings()) s->SetObject(InsertUserOnlineTimeSetting, nlohmann::json::parse(backend::ToJsonText(data)));
}

void BuriedPoint::InsertUserOnlineTimeOpen(const std::string& access) {
    auto uuid = StoredUserUuid();
    if (!uuid || uuid->empty()) {
        engine::Log::Warning("online time not opened: no stored user", kChannel);
        return;
    }
    MorvexaWebAPI::InsertUserOnlineTimeOpen(
        access, *uuid,
        [](const backend::InsertUserOnlineTimeOpenResponse& reply) {
            // Runs when the reply arrives, and the order matters: QuitOrLogout removes whatever is
            // stored, so calling it after the new record is saved would close that one instead.
            if (HasInsertUserOnlineTimeSetting()) QuitOrLogout("0");
            SetOnlineTimeSetting(reply.data);
        },
        nullptr);
}

void BuriedPoint::QuitOrLogout(const std::string& quit) {
    auto record = GetOnlineTimeSetting();
    // Both callbacks are null, and the record is removed without waiting for the server's answer,
    // so a close that fails is not sent again from here.
    if (record) MorvexaWebAPI::InsertUserOnlineTimeQuit(record->onlineEndTime, quit, record->uuid, nullptr, nullptr);
    // An unreadable record is dropped too, so it cannot block every later stretch.
    if (auto* s = Settings(); s && s->HasSetting(InsertUserOnlineTimeSetting)) s->RemoveSetting(InsertUserOnlineTimeSetting);
}

void BuriedPoint::ListenForLeavingAccount() {
    // The flag keeps the handler from being added to LeavingAccount a second time.
    static bool listening = false;
    if (listening) return;
    listening = true;
    Brakmoor::Tool::LeavingAccount.push_back([] { QuitOrLogout("1"); });
}

void BuriedPoint_UseDuration::Start() { StartCoroutine(StartRoutine()); }

engine::Routine BuriedPoint_UseDuration::StartRoutine() {
    // The updater starts before the open request; until a record has been stored its ticks find
    // nothing and pass.
    StartCoroutine(UpdateRoutine());
    co_await engine::WaitSeconds(1.0);
    BuriedPoint::InsertUserOnlineTimeOpen("1");
}

engine::Routine BuriedPoint_UseDuration::UpdateRoutine() {
    for (;;) {
        co_await engine::WaitSeconds(Interval);
        // Read afresh on every tick, since a focus change or logout may have replaced or removed
        // the record during the wait. A missing record skips the tick but does not end the loop.
        auto record = BuriedPoint::GetOnlineTimeSetting();
        if (!record) continue;
        if (!BuriedPoint::AddOnlineEndTime(*record, Interval)) {
            engine::Log::Warning("online-time end time unreadable: " + record->onlineEndTime, kChannel);
            continue;
        }
        BuriedPoint::SetOnlineTimeSetting(*record);
    }
}

void BuriedPoint_UseDuration::OnApplicationFocus(bool focus) {
    if (focus)
        BuriedPoint::InsertUserOnlineTimeOpen("2");
    else
        BuriedPoint::QuitOrLogout("2");
}

// If losing focus has already closed the record, nothing is stored any more and no second close is
// sent.
void BuriedPoint_UseDuration::OnApplicationQuit() { BuriedPoint::QuitOrLogout("3"); }
