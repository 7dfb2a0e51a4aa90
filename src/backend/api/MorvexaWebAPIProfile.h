#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "backend/records/MessageRecords.h"
#include "backend/records/RecordStatsRecords.h"
#include "backend/records/ResponseData.h"
#include "backend/records/UserRecords.h"

// The signed-in user's profile and settings, the system configuration, the
// weight history, the new-user evaluation and online time. A base of
// MorvexaWebAPI, so callers write MorvexaWebAPI::UpdateUserInfo(...).
//
// The update calls send only the values they are given: empty texts and
// negative numbers (the store passes -1 for what it does not change) stay
// out of the form.
class MorvexaWebAPIProfile {
public:
    template <class T>
    using Success = HttpRequest::Success<T>;
    using Failure = HttpRequest::Failure;

    // The picture upload (a later endpoint area); UploadIcon goes through
    // it. Unset, UploadIcon fails at once with code -1.
    using UploadImageFunction = std::function<void(const std::string& fileName, const std::vector<uint8_t>& filedata,
                                                   Success<backend::UploadImgResponeData> ok, Failure fail)>;
    static inline UploadImageFunction UploadImage;

    static void GetUserInfoVOByToken(Success<backend::UserInfo> ok, Failure fail);
    static std::string GetUserInfoVOByTokenURL();

    // Sent without the token header.
    static void GetSysConfigList(Success<backend::SysConfigList> ok, Failure fail);
    static std::string GetSysConfigListURL();

    // Texts go when not empty, coordinates when 0 or more (as up to seven
    // significant digits). With nothing to send, `fail` gets
    // {500, "User info is null"} at once and no request goes out.
    static void UpdateUserInfo(const std::string& area, const std::string& birthday, const std::string& identityCode,
                               const std::string& identityType, const std::string& name, const std::string& realName,
                               const std::string& sex, const std::string& userHeadOssUuid, float latitude,
                               float longitude, Success<backend::ResponseData> ok, Failure fail);
    static std::string UpdateUserInfoURL();

    // Uploads the PNG as "icon.png", hands the upload reply to `fileAbsUrl`
    // and then sets it as the user's head picture (UpdateUserInfo with only
    // userHeadOssUuid). A failed upload goes to `fail` and stops there.
    static void UploadIcon(const std::vector<uint8_t>& filedata, Success<backend::ResponseData> ok, Failure fail,
                           std::function<void(const backend::UploadImgResponeData&)> fileAbsUrl = nullptr);

    // Each value goes when above 0; with none, {500, "User info is null"}.
    static void UpdateUserSigns(int age, float bmiValue, int stature, int weight, Success<backend::ResponseData> ok,
                                Failure fail);
    static std::string UpdateUserSignsURL();

    // Each value goes when 0 or more; with both negative the request still
    // goes out, with an empty form.
    static void UpdateUserTarget(int weekBurnCalories, int weekSportsDays, Success<backend::ResponseData> ok,
                                 Failure fail);
    static std::string UpdateUserTargetURL();

    // setType 1 sport purposes, 2 sports experience, 3 body parts not to move.
    static void UpdateUserSportsSet(int setType, const std::string& setValue, Success<backend::ResponseData> ok,
                                    Failure fail);
    static std::string UpdateUserSportsSetURL();

    static void UpdateUserHeartDevice(const std::string& heartMac, const std::string& heartName,
                                      Success<backend::ResponseData> ok, Failure fail);
    static std::string UpdateUserHeartDeviceURL();

    static void SetUserLanguage(const std::string& languageCode, Success<backend::ResponseData> ok, Failure fail);
    static std::string SetUserLanguageURL();

    static void GetUserWeightChange(Success<backend::UserWeightChange> ok);
    static std::string GetUserWeightChangeURL();

    // Asks the server once per run; every later call answers at once with
    // the first call's stored answer (false while it is in flight or after
    // it failed) and ignores `fail`.
    static void NewEvaluationGet(Success<backend::BoolResponse> ok, Failure fail);
    static std::string NewEvaluationGetURL();

    static void EvaluationUpdate(Success<backend::ResponseData> ok, Failure fail);
    static std::string EvaluationUpdateURL();

    // Online time, all on one path and without the token header.
    static void InsertUserOnlineTimeOpen(const std::string& access, const std::string& userUuid,
                                         Success<backend::InsertUserOnlineTimeOpenResponse> ok, Failure fail);
    static void InsertUserOnlineTimeQuit(const std::string& onlineEndTime, const std::string& quit,
                                         const std::string& uuid,
                                         Success<backend::InsertUserOnlineTimeOpenResponse> ok, Failure fail);
    static void InsertUserOnlineTime(const std::string& access, const std::string& onlineEndTime,
                                     const std::string& quit, const std::string& userUuid, const std::string& uuid,
                                     Success<backend::InsertUserOnlineTimeOpenResponse> ok, Failure fail);
    static std::string InsertUserOnlineTimeURL();

    // "%.7g": the coordinate and BMI texts of the update forms.
    static std::string FloatText(float value);
};
