#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "backend/records/JsonBinding.h"
#include "backend/records/ProfileRecords.h"
#include "backend/records/UserRecords.h"
#include "engine/core/Log.h"
#include "framework/FrameworkComponent.h"
#include "framework/SettingComponent.h"

// Setting kinds; a key is the kind's name followed directly by the item
// name ("UserInfoUserLoginData", "SysConfigAreaCity").
enum class SettingTpye { SysConfig = 0, UserInfo = 1 };

// What the app remembers about the signed-in user and the server's system
// configuration between runs, over the framework's settings store: the
// login record and the token header of signed-in calls, the user record,
// the configuration items, the UI language and its localisation table, and
// the profile getters and edits.
//
// The login record's four texts and the eighteen personal texts of the user
// record are stored encrypted, field by field (services::SymmetryEncrypt).
// A stored record that does not decrypt (a damaged store, another pass
// phrase) reads as no record and is logged without its content; a damaged
// login record is removed, so the user simply signs in again.
//
// Main thread only. Server replies that arrive after the component is gone
// are dropped.
class UserDataConfigComponent : public fw::FrameworkComponent {
public:
    using Action = std::function<void()>;

    // Marker inside the stored sex and birthday texts: "not set by the user".
    static constexpr const char* FakeStr = "#false#";

    // Item names of the configuration (fields, not constants: every
    // operation reads them from here).
    std::string AreaProvinceKey = "AreaCity";
    std::string ExperienceSportsKey = "ExperienceSports";
    std::string SportPurposeKey = "SportPurpose";
    std::string DontMovePartsKey = "DontMoveParts";
    std::string LanguageListKey = "language_list";
    std::string LocalizationKey = "Localization_";
    std::string h5_WhatIsSmartTraining = "h5_WhatIsSmartTraining";
    std::string h5_HeartRateBeltHelp = "h5_HeartRateBeltHelp";
    std::string h5_ScreencastHelp = "h5_ScreencastHelp";
    std::string h5_BestPosition = "h5_BestPosition";
    std::string h5_BluetoothHelp = "h5_BluetoothHelp";
    std::string h5_CourseDetailsShareURL = "h5_CourseDetailsShareURL";
    std::string Aphorisms = "Aphorisms";
    std::string PkRoomShareURL = "h5_pkRoomShareURL";
    std::string ReviewMode = "ReviewMode";

    // Where the store's toasts go (the UI stack's ShowToastPop, wired by the
    // application root). Unset, the text is only logged.
    static inline std::function<void(const std::string& msg)> ShowToastPop;

    // Plugs GetHeader into the request layer; OnDestroy unplugs it again.
    void Awake() override;
    void OnDestroy() override;

    // ---- Store access ----------------------------------------------------
    static std::string SettingKey(SettingTpye settingTpye, std::string_view name);
    // T is std::string (stored text unchanged) or a JSON record. None when
    // the key is absent, the store is not there, or the stored JSON does not
    // read as T.
    template <class T>
    std::optional<T> SettingGetObject(SettingTpye settingTpye, std::string_view name) const;
    // A text is stored as is, a record as JSON; none removes the key (it
    // then reads as no value). The store is saved.
    template <class T>
    void SettingSetObject(SettingTpye settingTpye, std::string_view name, const std::optional<T>& data);
    template <class T>
    void SettingSetObject(SettingTpye settingTpye, std::string_view name, const T& data) {
        SettingSetObject(settingTpye, name, std::optional<T>(data));
    }
    bool HasSetting(SettingTpye settingTpye, std::string_view name) const;

    // ---- Login record and token header -----------------------------------
    // The header gets the plain token; `data`'s four texts are replaced by
    // their ciphertext in place; the record is stored and saved. Without the
    // cipher's pass phrase nothing is stored (logged).
    void SetUserLoginData(backend::UserLoginData& data);
    // The stored record, decrypted, read anew on every call; none when there
    // is none or it does not decrypt.
    std::optional<backend::UserLoginData> GetUserLoginData();
    // Whether a readable login record is stored (also the "0" record of a
    // log-out and the empty record of ClearUserLoginData).
    bool HaveLoginData();
    // Stores an empty record (the key stays) and sets the header's token to
    // the empty text.
    void ClearUserLoginData();
    // The header dictionary of signed-in calls, always the same object.
    // When empty it is first filled with the stored record's token.
    const HeaderDictionary& GetHeader();
    void SetToken(const std::string& token);
    std::string GetUserPhoneNumber();
    std::string GetUserPhoneNumberArea();

    // ---- User record -----------------------------------------------------
    // Tells the server the stored UI language (when there is one), then
    // fetches and stores the user record; returns at once.
    void InitUserData(Action ok, Action fail);
    // With an empty code `ok` runs at once; otherwise after the server's
    // reply to SetUserLanguage, good or bad.
    void SetServerLanguageOnStart(const std::string& abb, Action ok);
    // Fetches the user record: stored, then `ok`; on failure the toast
    // "Update user info fail" (localised), then `fail`.
    void GetUserInfoVO(Action ok, Action fail);
    // Encrypts the personal texts of the caller's record in place and stores
    // the whole UserInfoVO.
    void SetUserinfo(backend::UserInfo& userinfo);
    void SetUserinfo(backend::UserInfoVO& record);
    // A new decrypted copy of the stored record on every call.
    std::optional<backend::UserInfoVO> GetUserInfo();

    // ---- System configuration --------------------------------------------
    // Fetched without the token header; written by WriteSysConfig.
    void InitSysConfigta(Action ok, Action fail);
    // Stores every known item (an item the list lacks is removed), then
    // settles the UI language.
    void WriteSysConfig(const backend::SysConfigList& sysConfigList);
    template <class T>
    void WriteSysSetting(const std::string& sysKey, const backend::SysConfigList& sysConfigList) {
        SettingSetObject<T>(SettingTpye::SysConfig, sysKey, GetSysConfigFormWebResponse<T>(sysKey, sysConfigList));
    }
    // The configValue of the first item with that configKey, as a text or
    // read as a JSON record; none when there is no such item or its JSON
    // does not read.
    template <class T>
    static std::optional<T> GetSysConfigFormWebResponse(const std::string& sysConfigKey,
                                                        const backend::SysConfigList& sysConfigList);

    std::optional<backend::AreaProvince> GetSysAreaCitys() const;
    std::optional<backend::ExperienceSports> GetSysExperienceSports() const;
    std::optional<backend::SportPurpose> GetSysSportPurpose() const;
    std::optional<backend::DontMoveParts> GetSysDontMoveParts() const;
    std::optional<backend::LanguageList> GetLanguageList() const;
    std::optional<std::string> GetH5_WhatIsSmartTraining() const;
    std::optional<std::string> GetH5_HeartRateBeltHelp() const;
    std::optional<std::string> GetH5_ScreencastHelp() const;
    std::optional<std::string> GetH5_BestPosition() const;
    std::optional<std::string> GetH5_BluetoothHelp() const;
    std::optional<std::string> GetH5_CourseDetailsShareURL() const;
    std::optional<std::string> GetPkRoomShareURL() const;
    std::optional<std::string> GetAphorisms() const;
    // True only for a stored "1".
    bool IsReviewMode() const;

    // The concise course-screen mode; the setter does not save the store.
    bool IsConciseMode() const;
    void IsConciseMode(bool value);

    // ---- Localisation ----------------------------------------------------
    std::optional<std::string> GetLocalAbbData() const;
    // Codes of 8 or more characters are stored as "en-US".
    void SetLocalAbbData(const std::string& abb);
    // The first entry whose defaultVal is set; an empty item otherwise.
    backend::LanguageList::LanguageItem GetDefLanguage() const;
    bool existLanguage(const std::string& lagCode) const;
    // Chooses the UI language (stored code; else the device's language when
    // the list has it; else the list's default; else "en-US"), loads its
    // table when the list has it, and stores the code.
    void WriteSysLanguage();
    // Replaces the table by the stored one of `abb` (empty when there is none
    // or it is not a JSON object).
    void InitLocalization(const std::string& abb);
    // The text of `key`, or `key` itself; an empty table is first filled
    // with the default language's.
    std::string GetLocalization(const std::string& key);
    const std::map<std::string, std::string>& LocalizationTable() const { return _LocalizationDic; }

    // ---- Profile getters (from the stored record; defaults without one) ---
    int GetUserID();
    std::string GetNickName();
    std::string GetUserIcon();
    std::string GetArea();
    // (sex code, set by the user)
    std::pair<int, bool> GetSex();
    // (birthday, set by the user); 1991-01-01 when none.
    std::pair<std::chrono::year_month_day, bool> GetBirthday();
    int GetAge();
    int GetAge(std::chrono::local_seconds now);
    int GetHeight();  // millimetres
    int GetWeight();  // grams
    int GetTargetWeek();
    int GetTargetCalories();
    int GetExperienceSports();
    std::vector<int> GetSportPurpose();
    std::vector<int> GetDontMoveParts();
    std::vector<std::string> GetSportPurposeUUIDs();

    // ---- Profile edits: one server update each; see the .cpp table --------
    void SaveNickName(const std::string& nickName);
    void SaveSex(int sex);
    void SaveBirthday(std::chrono::year_month_day birthday);
    void SaveArea(const std::string& area);
    void SaveHeight(int height);
    void SaveWeight(int weight);
    void SaveTargetWeek(int day);
    void SaveTargetCalories(int calories);
    void SaveExperienceSports(int i);
    void SaveSportPurpose(const std::vector<int>& selectedIndex);
    void SaveDontMoveParts(const std::vector<int>& selectedIndex);
    void SaveUserIcon(const std::vector<uint8_t>& imgData);

private:
    fw::SettingComponent* Settings() const;
    std::optional<std::string> ReadSetting(const std::string& key) const;
    void WriteSetting(const std::string& key, const std::optional<std::string>& text);
    // Logs the key only: the stored text may hold personal data.
    void ReportUnreadable(const std::string& key) const;
    void Toast(const std::string& msg) const;

    // The stored user record as it is on disk (personal texts encrypted).
    std::optional<backend::UserInfoVO> ReadStoredUserInfo() const;
    // GetUserInfo, change, SetUserinfo; nothing without a readable record.
    void EditStoredUserInfo(const std::function<void(backend::UserInfoVO&)>& change);
    std::vector<int> SportsSetIndices(int setType);
    // The success and failure callbacks of an edit: a refresh of the user
    // record on success (when asked) and the toast on failure (when given).
    HttpRequest::Success<backend::ResponseData> RefreshOnSuccess(bool refresh);
    HttpRequest::Failure ToastOnFailure(std::string toast);

    HeaderDictionary TokenHeader;
    std::map<std::string, std::string> _LocalizationDic;
    // Localisation items already reported as unreadable, so the lookups that
    // retry an empty table log it once.
    std::set<std::string> reportedTables_;
};

template <class T>
std::optional<T> UserDataConfigComponent::SettingGetObject(SettingTpye settingTpye, std::string_view name) const {
    const std::string key = SettingKey(settingTpye, name);
    auto text = ReadSetting(key);
    if (!text) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
        return text;
    } else {
        static_assert(backend::JsonRecord<T>, "settings hold texts and JSON records");
        auto record = backend::ParseRecord<T>(*text, backend::JsonReader::Full);
        if (!record) ReportUnreadable(key);
        return record;
    }
}

template <class T>
void UserDataConfigComponent::SettingSetObject(SettingTpye settingTpye, std::string_view name,
                                               const std::optional<T>& data) {
    const std::string key = SettingKey(settingTpye, name);
    if (!data) {
        WriteSetting(key, std::nullopt);
    } else if constexpr (std::is_same_v<T, std::string>) {
        WriteSetting(key, *data);
    } else {
        static_assert(backend::JsonRecord<T>, "settings hold texts and JSON records");
        WriteSetting(key, backend::ToJsonText(*data));
    }
}

template <class T>
std::optional<T> UserDataConfigComponent::GetSysConfigFormWebResponse(const std::string& sysConfigKey,
                                                                      const backend::SysConfigList& sysConfigList) {
    for (const auto& item : sysConfigList.data) {
        if (item.configKey != sysConfigKey) continue;
        if constexpr (std::is_same_v<T, std::string>) {
            return item.configValue;
        } else {
            std::string error;
            auto record = backend::ParseRecord<T>(item.configValue, backend::JsonReader::Full, &error);
            if (!record)
                engine::Log::Warning("system configuration item " + sysConfigKey + " is not readable: " + error,
                                     "userdata");
            return record;
        }
    }
    return std::nullopt;
}
