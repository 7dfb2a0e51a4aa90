// The profile getters and the profile edits.
//
// Each edit sends one update and, unless noted, writes the new value into
// the stored record at once, without waiting for the reply:
//
//   edit                  update (only this value)        stored at once          success   failure toast
//   SaveNickName          UpdateUserInfo name             checkName               refresh   -
//   SaveSex               UpdateUserInfo sex              sex                     refresh   "Update Sex Fail!"
//   SaveBirthday          UpdateUserInfo birthday         birthday                refresh   "Update birthday Fail!"
//   SaveArea              UpdateUserInfo area             area                    refresh   "Update area Fail!"
//   SaveHeight            UpdateUserSigns stature         userSigns.stature       -         "Update stature Fail!"
//   SaveWeight            UpdateUserSigns weight          userSigns.weight        -         "Update weight Fail!"
//   SaveTargetWeek        UpdateUserTarget days           userTarget.weekSportsDays  -      "Update target Fail!"
//   SaveTargetCalories    UpdateUserTarget calories       userTarget.weekBurnCalories -     "Update target Fail!"
//   SaveExperienceSports  UpdateUserSportsSet 2           -                       -         "Update experience Fail!"
//   SaveSportPurpose      UpdateUserSportsSet 1           -                       -         "Update Sport Purpose Fail!"
//   SaveDontMoveParts     UpdateUserSportsSet 3           -                       -         "Update Parts Fail!"
//   SaveUserIcon          UploadIcon                      checkUserHeadOssPath    -         "Upload icon fail!"
//                                                         (when the upload replies)
//
// "refresh" is InitUserData, which brings the server's version of every
// field back. The toasts are plain texts, not localisation keys.

#include <ctime>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/Object.h"
#include "services/userdata/ProfileText.h"
#include "services/userdata/UserDataConfigComponent.h"

namespace {

constexpr std::string_view kChannel = "userdata";
// These numbers pick an entry of userSportsSetList when reading and name the set in
// UpdateUserSportsSet when saving, so both directions must use the same ones.
constexpr int kSetPurpose = 1;
constexpr int kSetExperience = 2;
constexpr int kSetDontMove = 3;
// Passed for the numbers an edit does not touch, next to empty strings for the untouched texts.
constexpr int kUnchanged = -1;

// Rebuilds the device's local wall-clock time from its calendar fields. tm_year counts from 1900
// and tm_mon from 0, so 124 and 0 become January 2024.
std::chrono::local_seconds LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::chrono::year_month_day date{std::chrono::year{local.tm_year + 1900},
                                           std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                           std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    return std::chrono::local_days{date} + std::chrono::hours{local.tm_hour} + std::chrono::minutes{local.tm_min} +
           std::chrono::seconds{local.tm_sec};
}

}  // namespace

// ---- Getters ----------------------------------------------------------------

int UserDataConfigComponent::GetUserID() {
    // The ID is stored as text. A missing record and a text that is not a number both give 0, so
    // callers cannot tell the two apart.
    auto record = GetUserInfo();
    return record ? profile_text::TryParseInt(record->userInfo.userID).value_or(0) : 0;
}

std::string UserDataConfigComponent::GetNickName() {
    // The text getters go through GetUserInfo, unlike the numeric ones further down, which can use
    // the record as stored. Without a record they give an empty string.
    auto record = GetUserInfo();
    return record ? record->userInfo.checkName : std::string();
}

std::string UserDataConfigComponent::GetUserIcon() {
    auto record = GetUserInfo();
    return record ? record->userInfo.checkUserHeadOssPath : std::string();
}

std::string UserDataConfigComponent::GetArea() {
    auto record = GetUserInfo();
    return record ? record->userInfo.area : std::string();
}

std::pair<int, bool> UserDataConfigComponent::GetSex() {
    // A missing record is passed on as an empty text, so ParseSex alone decides what an unknown
    // value looks like. GetBirthday does the same with its own parser.
    auto record = GetUserInfo();
    return profile_text::ParseSex(record ? record->userInfo.sex : std::string());
}

std::pair<std::chrono::year_month_day, bool> UserDataConfigComponent::GetBirthday() {
    auto record = GetUserInfo();
    return profile_text::ParseBirthday(record ? record->userInfo.birthday : std::string());
}

// Uses the device's local clock; the overload takes the moment as an argument, so an age can be
// worked out for any given time.
int UserDataConfigComponent::GetAge() { return GetAge(LocalNow()); }

int UserDataConfigComponent::GetAge(std::chrono::local_seconds now) {
    return profile_text::AgeInYears(GetBirthday().first, now);
}

// The numbers are stored in the clear, so these read the record as stored.
int UserDataConfigComponent::GetHeight() {
    auto record = ReadStoredUserInfo();
    // 0 means either that there is no record or that 0 is stored; the same holds for the weight
    // and both targets.
    return record ? record->userSigns.stature : 0;
}

int UserDataConfigComponent::GetWeight() {
    auto record = ReadStoredUserInfo();
    return record ? record->userSigns.weight : 0;
}

int UserDataConfigComponent::GetTargetWeek() {
    auto record = ReadStoredUserInfo();
    return record ? record->userTarget.weekSportsDays : 0;
}

int UserDataConfigComponent::GetTargetCalories() {
    auto record = ReadStoredUserInfo();
    return record ? record->userTarget.weekBurnCalories : 0;
}

int UserDataConfigComponent::GetExperienceSports() {
    auto record = ReadStoredUserInfo();
    if (!record) return 0;
    // The first entry of the wanted type decides. If its text is not a number the result is 0, and
    // later entries are not tried.
    for (const auto& set : record->userSportsSetList)
        if (set.setType == kSetExperience) return profile_text::TryParseInt(set.setValue).value_or(0);
    return 0;
}

// Shared reader behind GetSportPurpose and GetDontMoveParts. No record and no entry of that type
// both give an empty list, and only the first matching entry is parsed.
std::vector<int> UserDataConfigComponent::SportsSetIndices(int setType) {
    auto record = ReadStoredUserInfo();
    if (!record) return {};
    for (const auto& set : record->userSportsSetList)
        if (set.setType == setType) return profile_text::ParseIndexList(set.setValue);
    return {};
}

std::vector<int> UserDataConfigComponent::GetSportPurpose() { return SportsSetIndices(kSetPurpose); }

std::vector<int> UserDataConfigComponent::GetDontMoveParts() { return SportsSetIndices(kSetDontMove); }

std::vector<std::string> UserDataConfigComponent::GetSportPurposeUUIDs() {
    std::vector<std::string> out;
    const auto indices = GetSportPurpose();
    // Without a selection there is nothing to look up, so the option list is not fetched.
    if (indices.empty()) return out;
    const auto options = GetSysSportPurpose();
    if (!options) return out;
    const auto& items = options->sportPurposeItems;
    // The stored numbers are zero-based positions in the option list. Those outside it are
    // dropped, so the result can be shorter than the selection: 0, 2 and 9 against five options
    // give the uuids of items 0 and 2. The sign is tested before the cast, because a negative
    // number would turn into a huge size_t.
    for (int i : indices)
        if (i >= 0 && static_cast<size_t>(i) < items.size()) out.push_back(items[static_cast<size_t>(i)].uuid);
    return out;
}

// ---- Edits ------------------------------------------------------------------

void UserDataConfigComponent::EditStoredUserInfo(const std::function<void(backend::UserInfoVO&)>& change) {
    // Reads the whole record, lets the caller change one field and writes the whole record back.
    // Without a record nothing is written, so a record holding just the edited field never comes
    // into being. The change runs before this method returns, which is why callers may capture
    // their arguments by reference.
    auto record = GetUserInfo();
    if (!record) {
        engine::Log::Warning("no readable user record to change; the server's reply will bring it", kChannel);
        return;
    }
    change(*record);
    SetUserinfo(*record);
}

// Gives an empty handler when no refresh is wanted. Otherwise the handler holds a weak reference,
// because the reply may arrive after the component is gone, and then it does nothing.
HttpRequest::Success<backend::ResponseData> UserDataConfigComponent::RefreshOnSuccess(bool refresh) {
    if (!refresh) return nullptr;
    return [self = engine::Weak<UserDataConfigComponent>(this)](const backend::ResponseData&) {
        if (auto* store = self.Get()) store->InitUserData(nullptr, nullptr);
    };
}

// An empty text means no handler at all, so such a failure is not shown to the user. The text is
// moved into the handler, which outlives this call, and the component is again held weakly.
HttpRequest::Failure UserDataConfigComponent::ToastOnFailure(std::string toast) {
    if (toast.empty()) return nullptr;
    return [self = engine::Weak<UserDataConfigComponent>(this), toast = std::move(toast)](const backend::ResponseData&) {
        if (auto* store = self.Get()) store->Toast(toast);
    };
}

void UserDataConfigComponent::SaveNickName(const std::string& nickName) {
    // The position of an argument decides which field is updated: area is first, birthday second,
    // the nickname fifth and sex seventh. Keep this in step with the signature, since the texts
    // share one type and a swap would still compile.
    MorvexaWebAPI::UpdateUserInfo("", "", "", "", nickName, "", "", "", kUnchanged, kUnchanged,
                                  RefreshOnSuccess(true), ToastOnFailure(""));
    // The record is changed whatever the server answers later. A failed update does not undo it;
    // the new value stays until the record is next replaced or edited.
    EditStoredUserInfo([&](backend::UserInfoVO& r) { r.userInfo.checkName = nickName; });
}

void UserDataConfigComponent::SaveSex(int sex) {
    // The same text goes to the server and into the record, so GetSex parses the same form before
    // and after the refresh.
    const std::string text = std::to_string(sex);
    MorvexaWebAPI::UpdateUserInfo("", "", "", "", "", "", text, "", kUnchanged, kUnchanged, RefreshOnSuccess(true),
                                  ToastOnFailure("Update Sex Fail!"));
    EditStoredUserInfo([&](backend::UserInfoVO& r) { r.userInfo.sex = text; });
}

void UserDataConfigComponent::SaveBirthday(std::chrono::year_month_day birthday) {
    // Formatted once for both the update and the record, which keeps the date as text that
    // GetBirthday parses again.
    const std::string text = profile_text::FormatDate(birthday);
    MorvexaWebAPI::UpdateUserInfo("", text, "", "", "", "", "", "", kUnchanged, kUnchanged, RefreshOnSuccess(true),
                                  ToastOnFailure("Update birthday Fail!"));
    EditStoredUserInfo([&](backend::UserInfoVO& r) { r.userInfo.birthday = text; });
}

void UserDataConfigComponent::SaveArea(const std::string& area) {
    MorvexaWebAPI::UpdateUserInfo(area, "", "", "", "", "", "", "", kUnchanged, kUnchanged, RefreshOnSuccess(true),
                                  ToastOnFailure("Update area Fail!"));
    EditStoredUserInfo([&](backend::UserInfoVO& r) { r.userInfo.area = area; });
}

void UserDataConfigComponent::SaveHeight(int height) {
    // The third argument is the height and the fourth the weight; the other three stay at
    // kUnchanged. No refresh follows, so the local write below is what makes the new height
    // visible to GetHeight.
    MorvexaWebAPI::UpdateUserSigns(kUnchanged, kUnchanged, height, kUnchanged, RefreshOnSuccess(false),
                                   ToastOnFailure("Update stature Fail!"));
    EditStoredUserInfo([&](backend::UserInfoVO& r) { r.userSigns.stature = height; });
}

void UserDataConfigComponent::SaveWeight(int weight) {
    MorvexaWebAPI::UpdateUserSigns(kUnchanged, kUnchanged, kUnchanged, weight, RefreshOnSuccess(false),
                                   ToastOnFailure("Update weight Fail!"));
    EditStoredUserInfo([&](backend::UserInfoVO& r) { r.userSigns.weight = weight; });
}

void UserDataConfigComponent::SaveTargetWeek(int day) {
    // UpdateUserTarget takes the calories first and the days second. Both are plain ints, so the
    // order here and in SaveTargetCalories needs care.
    MorvexaWebAPI::UpdateUserTarget(kUnchanged, day, RefreshOnSuccess(false), ToastOnFailure("Update target Fail!"));
    EditStoredUserInfo([&](backend::UserInfoVO& r) { r.userTarget.weekSportsDays = day; });
}

void UserDataConfigComponent::SaveTargetCalories(int calories) {
    MorvexaWebAPI::UpdateUserTarget(calories, kUnchanged, RefreshOnSuccess(false),
                                    ToastOnFailure("Update target Fail!"));
    EditStoredUserInfo([&](backend::UserInfoVO& r) { r.userTarget.weekBurnCalories = calories; });
}

// The sports settings change only on the server; the stored record shows
// them after the next refresh.
void UserDataConfigComponent::SaveExperienceSports(int i) {
    MorvexaWebAPI::UpdateUserSportsSet(kSetExperience, std::to_string(i), RefreshOnSuccess(false),
                                       ToastOnFailure("Update experience Fail!"));
}

void UserDataConfigComponent::SaveSportPurpose(const std::vector<int>& selectedIndex) {
    // The selection travels as one joined text, the form SportsSetIndices takes apart again with
    // ParseIndexList. Until a refresh brings it back, GetSportPurpose still gives the old
    // selection.
    MorvexaWebAPI::UpdateUserSportsSet(kSetPurpose, profile_text::JoinIndexList(selectedIndex),
                                       RefreshOnSuccess(false), ToastOnFailure("Update Sport Purpose Fail!"));
}

void UserDataConfigComponent::SaveDontMoveParts(const std::vector<int>& selectedIndex) {
    MorvexaWebAPI::UpdateUserSportsSet(kSetDontMove, profile_text::JoinIndexList(selectedIndex),
                                       RefreshOnSuccess(false), ToastOnFailure("Update Parts Fail!"));
}

void UserDataConfigComponent::SaveUserIcon(const std::vector<uint8_t>& imgData) {
    // The picture's address is known only from the server's reply, so unlike the other edits the
    // record is written in the reply handler. A failed upload therefore leaves the old icon in
    // place.
    MorvexaWebAPI::UploadIcon(imgData, RefreshOnSuccess(false), ToastOnFailure("Upload icon fail!"),
                              [self = engine::Weak<UserDataConfigComponent>(this)](
                                  const backend::UploadImgResponeData& reply) {
                                  auto* store = self.Get();
                                  // The component may have gone during the upload; then there is
                                  // no record to change.
                                  if (!store) return;
                                  // The reply is captured by reference, which works because
                                  // EditStoredUserInfo runs the change before it returns.
                                  store->EditStoredUserInfo([&](backend::UserInfoVO& r) {
                                      r.userInfo.checkUserHeadOssPath = reply.absUrl;
                                  });
                              });
}
