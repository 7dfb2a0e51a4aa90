/*
 * Keeps the login record, the user record and the server's configuration in the settings store,
 * and supplies the token header for signed-in calls. The listed personal texts pass through
 * TransformFields on the way in and out, so the store gets ciphertext while the record getters
 * return plain copies; configuration items are stored unencrypted. The header is held in memory
 * and filled at sign-in, by SetToken, or from the store when it is empty. Callbacks that touch the
 * component hold a weak reference, so a late reply finds either the live component or nothing.
 */
#include "services/userdata/UserDataConfigComponent.h"

#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/Object.h"
#include "services/crypto/SymmetryEncrypt.h"

namespace {

constexpr std::string_view kChannel = "userdata";
constexpr const char* kUserLoginData = "UserLoginData";
constexpr const char* kIsConciseMode = "IsConciseMode";

using services::SymmetryEncrypt;

// The component whose GetHeader the request layer reads, so that an older
// instance going away does not unplug a newer one.
UserDataConfigComponent* g_headerSource = nullptr;

// The texts of the login record and of the user record that are stored
// encrypted, each on its own.
std::string backend::UserLoginData::* const kLoginFields[] = {
    &backend::UserLoginData::token,
    &backend::UserLoginData::phoneNumber,
    &backend::UserLoginData::phoneArea,
    &backend::UserLoginData::version,
};

// TransformFields fills only the listed members of a fresh record. A member missing here is
// therefore lost on storing and on reading unless it is copied separately, as longitude and
// latitude are.
std::string backend::UserInfoDTO::* const kPersonalFields[] = {
    &backend::UserInfoDTO::createdTime,     &backend::UserInfoDTO::fristLoginTime,
    &backend::UserInfoDTO::uuid,            &backend::UserInfoDTO::userID,
    &backend::UserInfoDTO::name,            &backend::UserInfoDTO::realName,
    &backend::UserInfoDTO::identityType,    &backend::UserInfoDTO::identityCode,
    &backend::UserInfoDTO::userHeadOssUuid, &backend::UserInfoDTO::userHeadOssPath,
    &backend::UserInfoDTO::sex,             &backend::UserInfoDTO::birthday,
    &backend::UserInfoDTO::area,            &backend::UserInfoDTO::checkName,
    &backend::UserInfoDTO::checkRealName,   &backend::UserInfoDTO::checkUserHeadOssUuid,
    &backend::UserInfoDTO::checkUserHeadOssPath, &backend::UserInfoDTO::checkTypes,
};

// Passes every listed text of `in` through `op` into `out`; false (with the
// cipher's reason, which never quotes the data) when one fails.
template <class Record, size_t N, class Op>
bool TransformFields(const Record& in, Record& out, std::string Record::* const (&fields)[N], Op op,
                     std::string& error) {
    // Stopping at the first failure leaves `out` partly filled, so callers pass a fresh record and
    // use it only when the result is true.
    for (auto field : fields) {
        auto result = op(in.*field);
        if (!result) {
            error = result.Error();
            return false;
        }
        out.*field = std::move(result).Value();
    }
    return true;
}

auto Encrypt = [](const std::string& text) { return SymmetryEncrypt::Encrypto(text); };
auto Decrypt = [](const std::string& text) { return SymmetryEncrypt::Decrypto(text); };

}  // namespace

void UserDataConfigComponent::Awake() {
    fw::FrameworkComponent::Awake();
    g_headerSource = this;
    // This function can outlive the component, so it looks the component up on each call and
    // answers with an empty header once it is gone. It returns a copy of the dictionary, not a
    // reference into the component.
    MorvexaWebAPIBase::TokenHeaderSource = [self = engine::Weak<UserDataConfigComponent>(this)]() {
        if (auto* store = self.Get()) return store->GetHeader();
        return HeaderDictionary{};
    };
}

void UserDataConfigComponent::OnDestroy() {
    if (g_headerSource == this) {
        g_headerSource = nullptr;
        MorvexaWebAPIBase::TokenHeaderSource = nullptr;
    }
    fw::FrameworkComponent::OnDestroy();
}

// ---- Store access ------------------------------------------------------

std::string UserDataConfigComponent::SettingKey(SettingTpye settingTpye, std::string_view name) {
    std::string key = settingTpye == SettingTpye::SysConfig ? "SysConfig" : "UserInfo";
    key += name;
    return key;
}

fw::SettingComponent* UserDataConfigComponent::Settings() const {
    // The store is looked up on every use and not remembered, so each caller has to handle null.
    auto* settings = fw::Registry::Get<fw::SettingComponent>();
    if (!settings) engine::Log::Error("the settings store is not available", kChannel);
    return settings;
}

bool UserDataConfigComponent::HasSetting(SettingTpye settingTpye, std::string_view name) const {
    auto* settings = Settings();
    return settings && settings->HasSetting(SettingKey(settingTpye, name));
}

std::optional<std::string> UserDataConfigComponent::ReadSetting(const std::string& key) const {
    auto* settings = Settings();
    // A missing store and a missing key look the same to the caller: no value.
    if (!settings || !settings->HasSetting(key)) return std::nullopt;
    return settings->GetString(key);
}

void UserDataConfigComponent::WriteSetting(const std::string& key, const std::optional<std::string>& text) {
    auto* settings = Settings();
    if (!settings) return;
    if (text)
        settings->SetString(key, *text);
    else
        settings->RemoveSetting(key);
    // Every write saves the store, so a run of writes such as WriteSysConfig saves once per item.
    settings->Save();
}

void UserDataConfigComponent::ReportUnreadable(const std::string& key) const {
    engine::Log::Error("the stored setting " + key + " is not a readable record", kChannel);
}

void UserDataConfigComponent::Toast(const std::string& msg) const {
    if (ShowToastPop)
        ShowToastPop(msg);
    else
        engine::Log::Info("toast: " + msg, kChannel);
}

// ---- Login record and token header ---------------------------------------

void UserDataConfigComponent::SetUserLoginData(backend::UserLoginData& data) {
    // The header takes the token while it is still plain, before encryption, so calls in this run
    // carry it even if the record cannot be stored.
    TokenHeader.clear();
    TokenHeader["token"] = data.token;
    backend::UserLoginData encrypted;
    std::string error;
    if (!TransformFields(data, encrypted, kLoginFields, Encrypt, error)) {
        // Never store the record in the clear.
        engine::Log::Error("the login record is not stored: " + error, kChannel);
        return;
    }
    // The caller's record is replaced only after all four texts are encrypted; on failure it stays
    // plain. Once this has succeeded the same object must not be passed in again, because its
    // ciphertext would go into the header and be encrypted a second time.
    data = encrypted;
    SettingSetObject(SettingTpye::UserInfo, kUserLoginData, data);
}

std::optional<backend::UserLoginData> UserDataConfigComponent::GetUserLoginData() {
    // Leaving early when the key or the store is missing keeps a user who never signed in from
    // being treated as having a damaged record further down.
    if (!HasSetting(SettingTpye::UserInfo, kUserLoginData)) return std::nullopt;
    const std::string key = SettingKey(SettingTpye::UserInfo, kUserLoginData);
    auto stored = SettingGetObject<backend::UserLoginData>(SettingTpye::UserInfo, kUserLoginData);
    // This reason stands when the stored JSON itself does not parse; a failed decryption replaces
    // it with the cipher's own.
    std::string error = "not a readable record";
    backend::UserLoginData plain;
    if (stored && TransformFields(*stored, plain, kLoginFields, Decrypt, error)) return plain;
    if (!SymmetryEncrypt::IsReady()) {
        // Our own set-up is at fault, not the record: keep it for a build
        // that has its pass phrase.
        engine::Log::Error("the login record cannot be read: " + error, kChannel);
        return std::nullopt;
    }
    // A damaged store or another build's pass phrase: nothing in it can be
    // used, so it is dropped and the user signs in again.
    engine::Log::Error("the stored login record cannot be read (" + error +
                           "); it is removed and the user has to sign in again",
                       kChannel);
    WriteSetting(key, std::nullopt);
    return std::nullopt;
}

bool UserDataConfigComponent::HaveLoginData() {
    // The check decrypts the whole record, and through GetUserLoginData it can also remove one
    // that is damaged, so asking may change the store.
    return HasSetting(SettingTpye::UserInfo, kUserLoginData) && GetUserLoginData().has_value();
}

void UserDataConfigComponent::ClearUserLoginData() {
    // This bypasses SetUserLoginData, so the empty texts are written without passing through the
    // cipher.
    SettingSetObject(SettingTpye::UserInfo, kUserLoginData, backend::UserLoginData{});
    TokenHeader.clear();
    // The entry matters although its text is empty: it makes the dictionary non-empty, so
    // GetHeader does not go back to the store for a token.
    TokenHeader["token"] = "";
}

const HeaderDictionary& UserDataConfigComponent::GetHeader() {
    if (TokenHeader.empty() && HasSetting(SettingTpye::UserInfo, kUserLoginData)) {
        // When the record cannot be read the dictionary stays empty, and the next call tries the
        // store again.
        if (auto login = GetUserLoginData()) TokenHeader["token"] = login->token;
    }
    return TokenHeader;
}

void UserDataConfigComponent::SetToken(const std::string& token) {
    // Only the header changes; the stored login record keeps its own token, which is what
    // GetHeader loads after a restart.
    TokenHeader.clear();
    TokenHeader["token"] = token;
}

std::string UserDataConfigComponent::GetUserPhoneNumber() {
    auto login = GetUserLoginData();
    return login ? login->phoneNumber : std::string();
}

std::string UserDataConfigComponent::GetUserPhoneNumberArea() {
    auto login = GetUserLoginData();
    return login ? login->phoneArea : std::string();
}

// ---- User record ----------------------------------------------------------

void UserDataConfigComponent::InitUserData(Action ok, Action fail) {
    // Without a stored code the empty text makes SetServerLanguageOnStart run its callback at
    // once, so the fetch starts within this call. With a code, the fetch waits for the server's
    // reply. If the component is gone by then, neither `ok` nor `fail` runs.
    const std::string code = GetLocalAbbData().value_or("");
    SetServerLanguageOnStart(code, [self = engine::Weak<UserDataConfigComponent>(this), ok = std::move(ok),
                                    fail = std::move(fail)] {
        if (auto* store = self.Get()) store->GetUserInfoVO(ok, fail);
    });
}

void UserDataConfigComponent::SetServerLanguageOnStart(const std::string& abb, Action ok) {
    if (abb.empty()) {
        if (ok) ok();
        return;
    }
    // The reply, good or bad, only lets the chain go on.
    auto next = [ok = std::move(ok)](const backend::ResponseData&) {
        if (ok) ok();
    };
    MorvexaWebAPI::SetUserLanguage(abb, next, next);
}

void UserDataConfigComponent::GetUserInfoVO(Action ok, Action fail) {
    auto self = engine::Weak<UserDataConfigComponent>(this);
    MorvexaWebAPI::GetUserInfoVOByToken(
        [self, ok = std::move(ok)](const backend::UserInfo& reply) {
            auto* store = self.Get();
            if (!store) return;
            // SetUserinfo encrypts in place and the reply is const, so it works on a copy.
            backend::UserInfo copy = reply;
            // The record is handed to the store before `ok` runs, so that `ok` can read it through
            // GetUserInfo.
            store->SetUserinfo(copy);
            if (ok) ok();
        },
        [self, fail = std::move(fail)](const backend::ResponseData&) {
            auto* store = self.Get();
            if (!store) return;
            store->Toast(store->GetLocalization("Update user info fail"));
            if (fail) fail();
        });
}

// The inner record is passed by reference, so the caller's `userinfo` ends up holding ciphertext
// too.
void UserDataConfigComponent::SetUserinfo(backend::UserInfo& userinfo) { SetUserinfo(userinfo.data); }

void UserDataConfigComponent::SetUserinfo(backend::UserInfoVO& record) {
    backend::UserInfoDTO encrypted;
    std::string error;
    if (!TransformFields(record.userInfo, encrypted, kPersonalFields, Encrypt, error)) {
        engine::Log::Error("the user record is not stored: " + error, kChannel);
        return;
    }
    // The coordinates are not in the list of encrypted texts and would keep their initial values
    // in the new record without these two copies.
    encrypted.longitude = record.userInfo.longitude;
    encrypted.latitude = record.userInfo.latitude;
    // Swapped in only after every text was encrypted, so a failure leaves the caller's record
    // plain. As with the login record, passing the same object twice would encrypt its ciphertext
    // again.
    record.userInfo = std::move(encrypted);
    SettingSetObject(SettingTpye::UserInfo, backend::UserInfoVO::SettingName, record);
}

std::optional<backend::UserInfoVO> UserDataConfigComponent::ReadStoredUserInfo() const {
    return SettingGetObject<backend::UserInfoVO>(SettingTpye::UserInfo, backend::UserInfoVO::SettingName);
}

std::optional<backend::UserInfoVO> UserDataConfigComponent::GetUserInfo() {
    auto record = ReadStoredUserInfo();
    if (!record) return std::nullopt;
    backend::UserInfoDTO plain;
    std::string error;
    if (!TransformFields(record->userInfo, plain, kPersonalFields, Decrypt, error)) {
        // Kept as it is: the next refresh from the server overwrites it.
        engine::Log::Error("the stored user record cannot be decrypted (" + error + ")", kChannel);
        return std::nullopt;
    }
    // GetUserInfo mirrors the storing side: the coordinates were stored unencrypted and bypass the
    // decryption.
    plain.longitude = record->userInfo.longitude;
    plain.latitude = record->userInfo.latitude;
    // Only the personal part is exchanged; the rest of the record is returned as it was stored.
    record->userInfo = std::move(plain);
    return record;
}

// ---- System configuration -----------------------------------------------

void UserDataConfigComponent::InitSysConfigta(Action ok, Action fail) {
    auto self = engine::Weak<UserDataConfigComponent>(this);
    MorvexaWebAPI::GetSysConfigList(
        [self, ok = std::move(ok)](const backend::SysConfigList& list) {
            auto* store = self.Get();
            if (!store) return;
            // Written before `ok` runs, so the configuration getters and the chosen language
            // already reflect the new list there.
            store->WriteSysConfig(list);
            if (ok) ok();
        },
        [self, fail = std::move(fail)](const backend::ResponseData&) {
            // Unlike a failed user record fetch, this one shows no toast; reporting is left to
            // `fail`.
            if (self.Get() && fail) fail();
        });
}

void UserDataConfigComponent::WriteSysConfig(const backend::SysConfigList& sysConfigList) {
    // The type named for each item has to match the one its getter reads. An item that is missing
    // or does not parse as that type yields no value, which removes the stored key, so the
    // previous list's value does not linger.
    WriteSysSetting<backend::AreaProvince>(AreaProvinceKey, sysConfigList);
    WriteSysSetting<backend::ExperienceSports>(ExperienceSportsKey, sysConfigList);
    WriteSysSetting<backend::SportPurpose>(SportPurposeKey, sysConfigList);
    WriteSysSetting<backend::DontMoveParts>(DontMovePartsKey, sysConfigList);
    WriteSysSetting<backend::LanguageList>(LanguageListKey, sysConfigList);

    // The list is read back from the store, so it must have been written just above. It decides
    // which tables are taken over: an entry with abb "ja-JP" stores the item "Localization_ja-JP"
    // under the key "SysConfigLocalization_ja-JP". Tables of languages no longer listed are left
    // untouched.
    if (auto languages = GetLanguageList(); languages && !languages->Language.empty()) {
        for (const auto& language : languages->Language)
            WriteSysSetting<std::string>(LocalizationKey + language.abb, sysConfigList);
    }

    // These items are kept as plain text without parsing. The list holds pointers to the name
    // fields, so the current field values are used and no strings are copied.
    for (const std::string* item : {&ReviewMode, &h5_WhatIsSmartTraining, &h5_HeartRateBeltHelp, &h5_ScreencastHelp,
                                    &h5_BestPosition, &h5_BluetoothHelp, &h5_CourseDetailsShareURL, &Aphorisms,
                                    &PkRoomShareURL})
        WriteSysSetting<std::string>(*item, sysConfigList);

    // This comes last because choosing the language relies on the list and the tables stored
    // above.
    WriteSysLanguage();
}

std::optional<backend::AreaProvince> UserDataConfigComponent::GetSysAreaCitys() const {
    // Nothing is cached: this and the other record getters read and parse the stored JSON on every
    // call, so they see a new configuration as soon as it is written.
    return SettingGetObject<backend::AreaProvince>(SettingTpye::SysConfig, AreaProvinceKey);
}

std::optional<backend::ExperienceSports> UserDataConfigComponent::GetSysExperienceSports() const {
    return SettingGetObject<backend::ExperienceSports>(SettingTpye::SysConfig, ExperienceSportsKey);
}

std::optional<backend::SportPurpose> UserDataConfigComponent::GetSysSportPurpose() const {
    return SettingGetObject<backend::SportPurpose>(SettingTpye::SysConfig, SportPurposeKey);
}

std::optional<backend::DontMoveParts> UserDataConfigComponent::GetSysDontMoveParts() const {
    return SettingGetObject<backend::DontMoveParts>(SettingTpye::SysConfig, DontMovePartsKey);
}

std::optional<backend::LanguageList> UserDataConfigComponent::GetLanguageList() const {
    return SettingGetObject<backend::LanguageList>(SettingTpye::SysConfig, LanguageListKey);
}

std::optional<std::string> UserDataConfigComponent::GetH5_WhatIsSmartTraining() const {
    // The text items come back exactly as the server sent them, and none means the last list
    // lacked the item.
    return SettingGetObject<std::string>(SettingTpye::SysConfig, h5_WhatIsSmartTraining);
}

std::optional<std::string> UserDataConfigComponent::GetH5_HeartRateBeltHelp() const {
    return SettingGetObject<std::string>(SettingTpye::SysConfig, h5_HeartRateBeltHelp);
}

std::optional<std::string> UserDataConfigComponent::GetH5_ScreencastHelp() const {
    return SettingGetObject<std::string>(SettingTpye::SysConfig, h5_ScreencastHelp);
}

std::optional<std::string> UserDataConfigComponent::GetH5_BestPosition() const {
    return SettingGetObject<std::string>(SettingTpye::SysConfig, h5_BestPosition);
}

std::optional<std::string> UserDataConfigComponent::GetH5_BluetoothHelp() const {
    return SettingGetObject<std::string>(SettingTpye::SysConfig, h5_BluetoothHelp);
}

std::optional<std::string> UserDataConfigComponent::GetH5_CourseDetailsShareURL() const {
    return SettingGetObject<std::string>(SettingTpye::SysConfig, h5_CourseDetailsShareURL);
}

std::optional<std::string> UserDataConfigComponent::GetPkRoomShareURL() const {
    return SettingGetObject<std::string>(SettingTpye::SysConfig, PkRoomShareURL);
}

std::optional<std::string> UserDataConfigComponent::GetAphorisms() const {
    return SettingGetObject<std::string>(SettingTpye::SysConfig, Aphorisms);
}

bool UserDataConfigComponent::IsReviewMode() const {
    // Comparing optionals makes a missing item unequal to "1", so it reads as false, and so does
    // any other text such as "true".
    return SettingGetObject<std::string>(SettingTpye::SysConfig, ReviewMode) == std::optional<std::string>("1");
}

bool UserDataConfigComponent::IsConciseMode() const {
    auto* settings = Settings();
    // The key is used without the kind prefix that SettingKey adds, so HasSetting and
    // SettingGetObject do not find this value. Without a store the mode reads as off.
    return settings && settings->GetBool(kIsConciseMode, false);
}

void UserDataConfigComponent::IsConciseMode(bool value) {
    // The value goes to the store without a Save here; the next WriteSetting call saves the store.
    // Without a store the change is dropped after Settings has logged it.
    if (auto* settings = Settings()) settings->SetBool(kIsConciseMode, value);
}
