/*
 * Turns each profile call into one HTTP request: a path constant becomes a full address, the given
 * values become form fields, and HttpRequest::SendRequest delivers the reply to the caller's
 * callbacks. Most updates go through PostWithToken, while calls without a form or without the
 * token header call SendRequest themselves. UploadIcon chains two requests and needs the
 * UploadImage hook to be set first. NewEvaluationGet keeps its asked flag and its answer in
 * MorvexaWebAPIBase, so that state outlives a single call.
 */
#include "backend/api/MorvexaWebAPIProfile.h"

#include <cstdio>

#include "backend/api/MorvexaWebAPIBase.h"

namespace {

using Method = platform::HttpMethod;

// Server-relative paths; the matching URL methods put the server address in front at call time.
constexpr const char* kGetUserInfoVOByToken = "/vask-api/sysConfig/getUserInfoVOByToken";
constexpr const char* kGetSysConfigList = "/vask-api/sysConfig/getSysConfigList";
constexpr const char* kUpdateUserInfo = "/vask-api/user/update/updateUserInfo";
constexpr const char* kUpdateUserSigns = "/vask-api/user/update/updateUserSigns";
constexpr const char* kUpdateUserTarget = "/vask-api/user/update/updateUserTarget";
constexpr const char* kUpdateUserSportsSet = "/vask-api/user/update/updateUserSportsSet";
constexpr const char* kUpdateUserHeartDevice = "/vask-api/user/update/updateUserHeartDevice";
constexpr const char* kSetUserLanguage = "/vask-api/user/language/setUserLanguage";
constexpr const char* kGetUserWeightChange = "/vask-api/user/give/getUserWeightChange";
constexpr const char* kNewEvaluationGet = "/vask-api/user/new/evaluation/get";
constexpr const char* kEvaluationUpdate = "/vask-api/user/new/evaluation/update";
constexpr const char* kInsertUserOnlineTime = "/vask-api/user/online-time/insertUserOnlineTime";

// Values for SendRequest's last argument. The two evaluation calls pass kFullReader, the other
// requests here kEngineReader.
constexpr bool kEngineReader = true;
constexpr bool kFullReader = false;

// Reports an update that has no field to send. The 500 is made up locally, not a server status,
// and the callback runs before the calling method returns.
void FailNothingToSend(const HttpRequest::Failure& fail) {
    if (!fail) return;
    backend::ResponseData data;
    data.code = 500;
    data.msg = "User info is null";
    fail(data);
}

// An empty text means "not given", so a caller cannot send an empty value through this helper.
// Calls that must send one use AddField directly, as UpdateUserSportsSet does.
void AddText(WWWForm& form, const char* name, const std::string& value) {
    if (!value.empty()) form.AddField(name, value);
}

// A signed-in POST of `form` read with the engine reader.
void PostWithToken(const std::string& url, const WWWForm& form, HttpRequest::Success<backend::ResponseData> ok,
                   HttpRequest::Failure fail) {
    // SendRequest gets the address of this local, which is gone once the function returns, so it
    // must not keep the pointer beyond its own call. The same holds for the forms built in the
    // methods below.
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::ResponseData>(url, Method::Post, &form, &headers, std::move(ok), std::move(fail),
                                                    kEngineReader);
}

}  // namespace

// Trailing zeros are dropped and very large or small values switch to exponent form: 22.5 gives
// "22.5", 24 gives "24" and 0.00001 gives "1e-05". The longest result is far below the 32 bytes of
// the buffer.
std::string MorvexaWebAPIProfile::FloatText(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
    return buf;
}

std::string MorvexaWebAPIProfile::GetUserInfoVOByTokenURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(kGetUserInfoVOByToken);
}

// No user id is sent; the token header alone tells the server whose data is wanted.
void MorvexaWebAPIProfile::GetUserInfoVOByToken(Success<backend::UserInfo> ok, Failure fail) {
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::UserInfo>(GetUserInfoVOByTokenURL(), Method::Get, nullptr, &headers,
                                                std::move(ok), std::move(fail), kEngineReader);
}

std::string MorvexaWebAPIProfile::GetSysConfigListURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(kGetSysConfigList);
}

void MorvexaWebAPIProfile::GetSysConfigList(Success<backend::SysConfigList> ok, Failure fail) {
    HttpRequest::SendRequest<backend::SysConfigList>(GetSysConfigListURL(), Method::Get, nullptr, nullptr,
                                                     std::move(ok), std::move(fail), kEngineReader);
}

std::string MorvexaWebAPIProfile::UpdateUserInfoURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(kUpdateUserInfo);
}

// Collects only the given values, so one method serves both a full profile edit and a single-field
// change such as the head picture from UploadIcon.
void MorvexaWebAPIProfile::UpdateUserInfo(const std::string& area, const std::string& birthday,
                                          const std::string& identityCode, const std::string& identityType,
                                          const std::string& name, const std::string& realName,
                                          const std::string& sex, const std::string& userHeadOssUuid, float latitude,
                                          float longitude, Success<backend::ResponseData> ok, Failure fail) {
    WWWForm form;
    AddText(form, "area", area);
    AddText(form, "birthday", birthday);
    AddText(form, "identityCode", identityCode);
    AddText(form, "identityType", identityType);
    AddText(form, "name", name);
    AddText(form, "realName", realName);
    AddText(form, "sex", sex);
    AddText(form, "userHeadOssUuid", userHeadOssUuid);
    // Zero counts as a coordinate and goes out as "0". NaN fails the comparison and stays out,
    // like a negative number.
    if (latitude >= 0) form.AddField("latitude", FloatText(latitude));
    if (longitude >= 0) form.AddField("longitude", FloatText(longitude));
    // Checked before the callbacks are moved into the request, so fail is still usable here.
    if (form.Empty()) {
        FailNothingToSend(fail);
        return;
    }
    PostWithToken(UpdateUserInfoURL(), form, std::move(ok), std::move(fail));
}

// Runs two requests in order: the upload, then UpdateUserInfo with the id from the upload's reply.
// Both stages hold their own copy of fail, while ok is reached only through the second one.
void MorvexaWebAPIProfile::UploadIcon(const std::vector<uint8_t>& filedata, Success<backend::ResponseData> ok,
                                      Failure fail,
                                      std::function<void(const backend::UploadImgResponeData&)> fileAbsUrl) {
    // Calling an unset std::function throws std::bad_function_call, so the missing hook is turned
    // into an ordinary failure instead.
    if (!UploadImage) {
        engine::Log::Error("the picture upload is not available", "http");
        if (fail) {
            backend::ResponseData data;
            data.code = -1;
            data.msg = "Request Fail!";
            fail(data);
        }
        return;
    }
    UploadImage(
        "icon.png", filedata,
        [ok = std::move(ok), fail, fileAbsUrl = std::move(fileAbsUrl)](const backend::UploadImgResponeData& reply) {
            // Runs before the profile update is sent, so the caller has the upload reply even if
            // that update fails later.
            if (fileAbsUrl) fileAbsUrl(reply);
            // The empty texts and the two -1 values keep every other field out of the form. If the
            // reply carries an empty fileUuId, the form stays empty too and fail gets the "User
            // info is null" answer.
            UpdateUserInfo("", "", "", "", "", "", "", reply.fileUuId, -1, -1, ok, fail);
        },
        fail);
}

std::string MorvexaWebAPIProfile::UpdateUserSignsURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(kUpdateUserSigns);
}

// Zero means "not given" here, unlike in UpdateUserTarget. For example age 30, bmiValue 0, stature
// 175 and weight -1 send only age=30 and stature=175.
void MorvexaWebAPIProfile::UpdateUserSigns(int age, float bmiValue, int stature, int weight,
                                           Success<backend::ResponseData> ok, Failure fail) {
    WWWForm form;
    if (age > 0) form.AddField("age", age);
    if (bmiValue > 0) form.AddField("bmiValue", FloatText(bmiValue));
    if (stature > 0) form.AddField("stature", stature);
    if (weight > 0) form.AddField("weight", weight);
    if (form.Empty()) {
        FailNothingToSend(fail);
        return;
    }
    PostWithToken(UpdateUserSignsURL(), form, std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIProfile::UpdateUserTargetURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(kUpdateUserTarget);
}

// Zero is a real target and is sent: weekBurnCalories 0 with weekSportsDays -1 posts just
// weekBurnCalories=0. There is no empty-form check, so FailNothingToSend is not used.
void MorvexaWebAPIProfile::UpdateUserTarget(int weekBurnCalories, int weekSportsDays,
                                            Success<backend::ResponseData> ok, Failure fail) {
    WWWForm form;
    if (weekBurnCalories >= 0) form.AddField("weekBurnCalories", weekBurnCalories);
    if (weekSportsDays >= 0) form.AddField("weekSportsDays", weekSportsDays);
    PostWithToken(UpdateUserTargetURL(), form, std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIProfile::UpdateUserSportsSetURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(kUpdateUserSportsSet);
}

// Both fields are added without a test, so an empty setValue reaches the form as an empty field
// instead of being left out.
void MorvexaWebAPIProfile::UpdateUserSportsSet(int setType, const std::string& setValue,
                                               Success<backend::ResponseData> ok, Failure fail) {
    WWWForm form;
    form.AddField("setType", setType);
    form.AddField("setValue", setValue);
    PostWithToken(UpdateUserSportsSetURL(), form, std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIProfile::UpdateUserHeartDeviceURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(kUpdateUserHeartDevice);
}

// Adds both fields unconditionally, so empty texts are posted as empty fields rather than skipped
// as in UpdateUserInfo.
void MorvexaWebAPIProfile::UpdateUserHeartDevice(const std::string& heartMac, const std::string& heartName,
                                                 Success<backend::ResponseData> ok, Failure fail) {
    WWWForm form;
    form.AddField("heartMac", heartMac);
    form.AddField("heartName", heartName);
    PostWithToken(UpdateUserHeartDeviceURL(), form, std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIProfile::SetUserLanguageURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(kSetUserLanguage);
}

// Posts the code exactly as given; it is neither checked nor converted here.
void MorvexaWebAPIProfile::SetUserLanguage(const std::string& languageCode, Success<backend::ResponseData> ok,
                                           Failure fail) {
    WWWForm form;
    form.AddField("languageCode", languageCode);
    PostWithToken(SetUserLanguageURL(), form, std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIProfile::GetUserWeightChangeURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(kGetUserWeightChange);
}

// Takes no failure callback and passes nullptr in its place, so a caller that waits for ok is not
// told here about a failed request. The form is empty on purpose of the POST method: the token
// header identifies the user.
void MorvexaWebAPIProfile::GetUserWeightChange(Success<backend::UserWeightChange> ok) {
    WWWForm form;
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::UserWeightChange>(GetUserWeightChangeURL(), Method::Post, &form, &headers,
                                                        std::move(ok), nullptr, kEngineReader);
}

std::string MorvexaWebAPIProfile::NewEvaluationGetURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(kNewEvaluationGet);
}

// The first call goes to the server and later ones are answered from the stored value. Those later
// answers call ok before this method returns, so callers must cope with both immediate and delayed
// callbacks.
void MorvexaWebAPIProfile::NewEvaluationGet(Success<backend::BoolResponse> ok, Failure fail) {
    if (MorvexaWebAPIBase::_NewEvaluationGet) {
        // Filled with code 200 and "success" so that a caller can treat the stored answer like a
        // server reply.
        backend::BoolResponse answer;
        answer.code = 200;
        answer.msg = "success";
        answer.data = MorvexaWebAPIBase::_popNewEvaluation;
        if (ok) ok(answer);
        return;
    }
    // Set before the request goes out, so a second call made while the first is in flight takes
    // the branch above instead of sending another request.
    MorvexaWebAPIBase::_NewEvaluationGet = true;
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::BoolResponse>(
        NewEvaluationGetURL(), Method::Get, nullptr, &headers,
        [ok = std::move(ok)](const backend::BoolResponse& reply) {
            // Stored before ok runs, so a NewEvaluationGet call made from inside ok already sees
            // the new answer.
            MorvexaWebAPIBase::_popNewEvaluation = reply.data;
            if (ok) ok(reply);
        },
        std::move(fail), kFullReader);
}

std::string MorvexaWebAPIProfile::EvaluationUpdateURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(kEvaluationUpdate);
}

// A GET without form fields, so the token header is all that identifies the user. It leaves the
// stored answer alone: later NewEvaluationGet calls in the same run still return what the first
// reply said.
void MorvexaWebAPIProfile::EvaluationUpdate(Success<backend::ResponseData> ok, Failure fail) {
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::ResponseData>(EvaluationUpdateURL(), Method::Get, nullptr, &headers,
                                                    std::move(ok), std::move(fail), kFullReader);
}

std::string MorvexaWebAPIProfile::InsertUserOnlineTimeURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(kInsertUserOnlineTime);
}

// Passes nullptr for the headers, so the user is named only by the userUuid form field.
void MorvexaWebAPIProfile::InsertUserOnlineTimeOpen(const std::string& access, const std::string& userUuid,
                                                    Success<backend::InsertUserOnlineTimeOpenResponse> ok,
                                                    Failure fail) {
    WWWForm form;
    form.AddField("access", access);
    form.AddField("userUuid", userUuid);
    HttpRequest::SendRequest<backend::InsertUserOnlineTimeOpenResponse>(
        InsertUserOnlineTimeURL(), Method::Post, &form, nullptr, std::move(ok), std::move(fail), kEngineReader);
}

// Sends no userUuid; uuid is the only identifier in this form, so it must be the right one for the
// entry being closed.
void MorvexaWebAPIProfile::InsertUserOnlineTimeQuit(const std::string& onlineEndTime, const std::string& quit,
                                                    const std::string& uuid,
                                                    Success<backend::InsertUserOnlineTimeOpenResponse> ok,
                                                    Failure fail) {
    WWWForm form;
    form.AddField("onlineEndTime", onlineEndTime);
    form.AddField("quit", quit);
    form.AddField("uuid", uuid);
    HttpRequest::SendRequest<backend::InsertUserOnlineTimeOpenResponse>(
        InsertUserOnlineTimeURL(), Method::Post, &form, nullptr, std::move(ok), std::move(fail), kEngineReader);
}

// Sends the fields of both the open and the quit form in one request. None is left out when empty,
// so an unused argument still appears as an empty field.
void MorvexaWebAPIProfile::InsertUserOnlineTime(const std::string& access, const std::string& onlineEndTime,
                                                const std::string& quit, const std::string& userUuid,
                                                const std::string& uuid,
                                                Success<backend::InsertUserOnlineTimeOpenResponse> ok,
                                                Failure fail) {
    WWWForm form;
    form.AddField("access", access);
    form.AddField("onlineEndTime", onlineEndTime);
    form.AddField("quit", quit);
    form.AddField("userUuid", userUuid);
    form.AddField("uuid", uuid);
    HttpRequest::SendRequest<backend::InsertUserOnlineTimeOpenResponse>(
        InsertUserOnlineTimeURL(), Method::Post, &form, nullptr, std::move(ok), std::move(fail), kEngineReader);
}
