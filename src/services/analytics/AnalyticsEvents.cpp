/*
 * Builds named analytics events from fields that callers fill beforehand and hands them to
 * AnalyticsSdk. Fields are read at the moment of the call, so a value left from an earlier event
 * goes out again. Some course and game events are timed: one method starts a timer under the
 * event's name and the event method ends it. The user profile takes another path, where
 * BuriedUserInfo formats a stored record into UserInfoBPM, which sends it as profile properties.
 */
#include <cstdio>

#include "engine/core/Log.h"
#include "services/analytics/AnalyticsSdk.h"
#include "services/analytics/BuriedPointManagement.h"
#include "services/analytics/ChannelB.h"
#include "services/analytics/CourseBPM.h"
#include "services/analytics/DareBPM.h"
#include "services/analytics/GameBPM.h"
#include "services/analytics/UniversalPageButton.h"
#include "services/analytics/UserInfoBPM.h"

using platform::AnalyticsProperties;

namespace {

// Looks the SDK up on each call; without one the event is dropped, not queued, so callers need no
// check of their own.
void Track(const char* event, const AnalyticsProperties& p) {
    if (auto sdk = AnalyticsSdk::Get()) sdk->Track(event, p);
}
void TimerStart(const char* event) {
    if (auto sdk = AnalyticsSdk::Get()) sdk->TimerStart(event);
}
// The event string must equal the one given to TimerStart, as nothing else here ties the two calls
// together. The properties are those of the end, not of the start.
void TimerEnd(const char* event, const AnalyticsProperties& p) {
    if (auto sdk = AnalyticsSdk::Get()) sdk->TimerEnd(event, p);
}

}  // namespace

// ChannelB

void ChannelB::Channel(const std::string& value) {
    // Registered as a super property instead of tracked as an event. Without an SDK the value is
    // lost, so the SDK must exist before this call.
    if (auto sdk = AnalyticsSdk::Get()) sdk->RegisterSuperProperties({{key, value}});
}

// UniversalPageButton

void UniversalPageButton::SendBuryingPointData() {
    Track("main_pageview", {{"current_page_id", currentPpageId},
                            {"referrer_page_id", referrerPageId},
                            {"current_page_title", currentPageTitle},
                            {"referrer_page_title", referrerPageTitle}});
}

void UniversalPageButton::SendBuryingBtnData() {
    Track("main_click", {{"current_page_id", currentPpageId},
                         {"current_page_title", currentPageTitle},
                         {"click_button_name", clickButtonName}});
}

// BuriedPointManagement

void BuriedPointManagement::GetVerificationCode() const {
    Track("get_VerificationCode", {{"phone_number", phoneNum}});
}

// One event serves both outcomes, told apart by if_success. fail_reason is sent on success too, so
// the caller has to reset dlFailReason after a failed try.
void BuriedPointManagement::LoginResult() const {
    Track("login_Result", {{"phone_number", phoneNum},
                           {"if_register", ifRegister},
                           {"if_success", dlIfSuccess},
                           {"fail_reason", dlFailReason}});
}

void BuriedPointManagement::BannerClick() const {
    Track("banner_click", {{"banner_title", bannerTitle}, {"banner_id", bannerId}, {"banner_number", bannerNum}});
}

void BuriedPointManagement::SubmitSearch() const {
    Track("submit_search", {{"keyword_type", keywWordType}, {"keyword", keyWord}});
}

// Repeats the keyword fields of SubmitSearch, so they must still hold the same search when its
// results arrive.
void BuriedPointManagement::ResultReceivedsearch() const {
    Track("result_receivedsearch",
          {{"keyword_type", keywWordType}, {"keyword", keyWord}, {"all_result_count", allResultCount}});
}

// UserInfoBPM and BuriedUserInfo

void UserInfoBPM::UserInfoOnce() {
    if (auto sdk = AnalyticsSdk::Get())
        sdk->ProfileSetOnce({{"signup_time", signupTime}, {"first_login_time", firstLoginTime}});
}

void UserInfoBPM::UserInfo() {
    if (auto sdk = AnalyticsSdk::Get())
        sdk->ProfileSet({{"gender", gender},
                         {"birthday", birthday},
                         {"city", city},
                         {"height", height},
                         {"weight", weight}});
}

BuriedUserInfo* BuriedUserInfo::Instance() {
    static BuriedUserInfo instance;
    return &instance;
}

namespace {
// An empty string and the text "null" count as the same missing value; the text formatters turn
// both into "null".
bool IsNullText(const std::string& s) {
    return s.empty() || s == "null";
}
}  // namespace

std::string BuriedUserInfo::FormatBirthday(const std::string& birthday) {
    return IsNullText(birthday) ? "null" : birthday;
}

// "0" gives 男 and any other non-empty text gives 女. Missing values are sorted out first, or they
// would count as 女.
std::string BuriedUserInfo::FormatGender(const std::string& sex) {
    if (IsNullText(sex)) return "null";
    return sex == "0" ? "男" : "女";
}

std::string BuriedUserInfo::FormatCity(const std::string& area) {
    return IsNullText(area) ? "null" : area;
}

// Both are worked out in whole units so a value such as 72345 g gives the
// decimal answer 72.35 and not the binary float's 72.34.
std::string BuriedUserInfo::FormatHeight(int statureMillimetres) {
    // Widened before the sign is flipped, since the smallest int has no positive counterpart in
    // int.
    long long mm = statureMillimetres;
    const char* sign = mm < 0 ? "-" : "";
    mm = mm < 0 ? -mm : mm;
    char buffer[48];
    // 1755 mm splits into 175 and 5, giving 175.5cm. The sign is printed apart because the whole
    // part of -5 mm is 0 and would lose its minus; this way it gives -0.5cm.
    std::snprintf(buffer, sizeof(buffer), "%s%lld.%lldcm", sign, mm / 10, mm % 10);
    return buffer;
}

std::string BuriedUserInfo::FormatWeight(int weightGrams) {
    long long g = weightGrams;
    const char* sign = g < 0 ? "-" : "";
    g = g < 0 ? -g : g;
    long long hundredths = (g + 5) / 10;  // halves away from zero
    char buffer[48];
    // 72345 g becomes 7235 hundredths, hence 72.35kg; the two-digit padding keeps 70050 g at
    // 70.05kg instead of 70.5kg.
    std::snprintf(buffer, sizeof(buffer), "%s%lld.%02lldkg", sign, hundredths / 100, hundredths % 100);
    return buffer;
}

// With no GetUserInfo callback or no record it only logs, so the profile fields keep their old
// values and nothing is sent.
void BuriedUserInfo::UpdateUserInfoBMP() {
    std::optional<backend::UserInfoVO> user;
    if (GetUserInfo) user = GetUserInfo();
    if (!user) {
        engine::Log::Warning("no stored user record for the analytics profile", "analytics");
        return;
    }
    UpdateUserInfoBMP(*user);
}

// Overwrites all five profile fields before sending, so nothing of a former user remains in them.
// Missing texts become "null", but a zero stature or weight goes out as 0.0cm or 0.00kg.
void BuriedUserInfo::UpdateUserInfoBMP(const backend::UserInfoVO& user) {
    UserInfoBPM::birthday = FormatBirthday(user.userInfo.birthday);
    UserInfoBPM::gender = FormatGender(user.userInfo.sex);
    UserInfoBPM::city = FormatCity(user.userInfo.area);
    UserInfoBPM::height = FormatHeight(user.userSigns.stature);
    UserInfoBPM::weight = FormatWeight(user.userSigns.weight);
    UserInfoBPM::UserInfo();
}

// CourseBPM

void CourseBPM::AddCourseGroup(AnalyticsProperties& p) {
    // Appends without looking for duplicates, so use it once per list. All six course events call
    // it, and a property added here reaches each of them.
    p.emplace_back("entrance_first", entranceFirst);
    p.emplace_back("entrance_second", entranceSecond);
    p.emplace_back("course_name", courseName);
    p.emplace_back("course_id", courseId);
    p.emplace_back("course_time", courseTime);
    p.emplace_back("course_equipment", courseEquipment);
    p.emplace_back("course_difficulty", courseDifficulty);
    p.emplace_back("course_position", coursePosition);
    p.emplace_back("recommend_purpose", recommendPurpose);
    p.emplace_back("course_type", courseType);
}

// Joins only the start, calibration and end events of a training; click, detail view and collect
// go out without it.
void CourseBPM::AddSectionGroup(AnalyticsProperties& p) {
    p.emplace_back("course_bar_name", courseBarName);
    p.emplace_back("course_bar_time", courseBarTime);
}

void CourseBPM::CourseClick() {
    AnalyticsProperties p;
    AddCourseGroup(p);
    Track("course_click", p);
}

void CourseBPM::CourseDetailview() {
    AnalyticsProperties p;
    AddCourseGroup(p);
    Track("course_detailview", p);
}

void CourseBPM::CourseCollect() {
    AnalyticsProperties p;
    AddCourseGroup(p);
    Track("course_collect", p);
}

void CourseBPM::CourseSarttraining() {
    AnalyticsProperties p;
    AddCourseGroup(p);
    AddSectionGroup(p);
    p.emplace_back("train_model", trainModel);
    Track("course_starttraining", p);
}

void CourseBPM::SetCalibrateresultTimeEvent() {
    TimerStart("course_calibrateresult");
}

// calibrate_time comes from the field calibrateTime, not from the timer that TimerEnd closes, so
// the caller has to fill it as well.
void CourseBPM::CourseCalibrateresult() {
    AnalyticsProperties p;
    AddCourseGroup(p);
    AddSectionGroup(p);
    p.emplace_back("train_model", trainModel);
    p.emplace_back("if_success", ifSuccess);
    p.emplace_back("fail_reason", failReason);
    p.emplace_back("calibrate_time", calibrateTime);
    TimerEnd("course_calibrateresult", p);
}

// The timer is named after the event that ends it. CourseSarttraining does not start it, so a
// timed training needs this call too, ahead of CourseEndtraining.
void CourseBPM::SetStartTimeEvent() {
    TimerStart("course_endtraining");
}

void CourseBPM::CourseEndtraining() {
    AnalyticsProperties p;
    AddCourseGroup(p);
    AddSectionGroup(p);
    p.emplace_back("train_model", trainModel);
    p.emplace_back("train_time", trainTime);
    p.emplace_back("train_progress", trainProgress);
    p.emplace_back("if_finish", ifFinish);
    TimerEnd("course_endtraining", p);
}

// GameBPM

void GameBPM::AddGameGroup(AnalyticsProperties& p) {
    // Goes into every GameBPM event, while AddSectionGroup is left out of GameClick and
    // GameDetailview.
    p.emplace_back("entrance_first", entranceFirst);
    p.emplace_back("entrance_second", entranceSecond);
    p.emplace_back("game_name", gameName);
    p.emplace_back("game_id", gameId);
    p.emplace_back("game_time", gameTime);
    p.emplace_back("game_diffculty", gameDiffculty);
}

void GameBPM::AddSectionGroup(AnalyticsProperties& p) {
    p.emplace_back("game_bar_name", gameBarName);
    p.emplace_back("game_bar_time", gameBarTime);
}

void GameBPM::GameClick() {
    AnalyticsProperties p;
    AddGameGroup(p);
    Track("game_click", p);
}

void GameBPM::GameDetailview() {
    AnalyticsProperties p;
    AddGameGroup(p);
    Track("game_detailview", p);
}

void GameBPM::StartGame() {
    AnalyticsProperties p;
    AddGameGroup(p);
    AddSectionGroup(p);
    Track("start_game", p);
}

void GameBPM::SetGameCalibrateresultEvent() {
    TimerStart("game_calibrateresult");
}

void GameBPM::GameCalibrateresult() {
    AnalyticsProperties p;
    AddGameGroup(p);
    AddSectionGroup(p);
    p.emplace_back("if_success", ifSuccess);
    p.emplace_back("fail_reason", failReason);
    p.emplace_back("calibrate_time", calibrateTime);
    TimerEnd("game_calibrateresult", p);
}

// Starts the timer that ExitGame ends; StartGame leaves it alone, so this must be called
// separately.
void GameBPM::SetExitGame() {
    TimerStart("exit_game");
}

void GameBPM::ExitGame() {
    AnalyticsProperties p;
    AddGameGroup(p);
    AddSectionGroup(p);
    p.emplace_back("exit_game_time", exitGameTime);
    p.emplace_back("exit_game_progress", exitGameProgress);
    TimerEnd("exit_game", p);
}

// Sent with Track, so the exit_game timer is not ended here.
void GameBPM::EndGame() {
    AnalyticsProperties p;
    AddGameGroup(p);
    AddSectionGroup(p);
    p.emplace_back("end_score", endScore);
    p.emplace_back("end_ranking", endtRanking);
    Track("end_game", p);
}

// DareBPM

AnalyticsProperties DareBPM::CreateProperties() {
    // The builders stack: 13 properties here, 4 more in JoinProperties and 1 in StartProperties,
    // 18 in all. A property added here therefore reaches all five remote-play events.
    AnalyticsProperties p;
    p.emplace_back("entrance_first", entranceFirst);
    p.emplace_back("entrance_second", entranceSecond);
    p.emplace_back("course_name", courseName);
    p.emplace_back("course_id", courseId);
    p.emplace_back("course_time", courseTime);
    p.emplace_back("course_equipment", courseEquipment);
    p.emplace_back("course_difficulty", courseDifficulty);
    p.emplace_back("course_position", coursePosition);
    p.emplace_back("recommend_purpose", recommendPurpose);
    p.emplace_back("course_type", courseType);
    p.emplace_back("course_bar_name", courseBarName);
    p.emplace_back("course_bar_time", courseBarTime);
    p.emplace_back("room_number", roomNumber);
    return p;
}

AnalyticsProperties DareBPM::JoinProperties() {
    AnalyticsProperties p = CreateProperties();
    p.emplace_back("if_invited", ifInvited);
    p.emplace_back("inviter_id", inviterId);
    p.emplace_back("inviter_role", inviterRole);
    p.emplace_back("join_type", joinType);
    return p;
}

AnalyticsProperties DareBPM::StartProperties() {
    AnalyticsProperties p = JoinProperties();
    p.emplace_back("play_number", playNum);
    return p;
}

void DareBPM::CreateRemoteplay() {
    Track("create_remoteplay", CreateProperties());
}

void DareBPM::JoinRemoteplay() {
    Track("join_remoteplay", JoinProperties());
}

void DareBPM::StartRemoteplay() {
    Track("start_remoteplay", StartProperties());
}

void DareBPM::ExitRemoteplay() {
    AnalyticsProperties p = StartProperties();
    p.emplace_back("exit_stage", exitStage);
    Track("exit_remoteplay", p);
}

// No DareBPM event uses a timer, so the caller must measure and set playTime. 21 properties go
// out, the 18 of StartProperties and 3 results.
void DareBPM::EndRemoteplay() {
    AnalyticsProperties p = StartProperties();
    p.emplace_back("play_time", playTime);
    p.emplace_back("end_ranking", endRanking);
    p.emplace_back("end_score", endScore);
    Track("end_remoteplay", p);
}
