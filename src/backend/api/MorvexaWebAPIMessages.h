#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "backend/records/LoginRecords.h"
#include "backend/records/MessageRecords.h"
#include "backend/records/ResponseData.h"

// The message centre, help (FAQ) and feedback, the share pictures the server
// draws, an activity's web address, the version check and the picture
// upload. A base of MorvexaWebAPI, so callers write
// MorvexaWebAPI::GetFaqTypeList(...).
class MorvexaWebAPIMessages {
public:
    template <class T>
    using Success = HttpRequest::Success<T>;
    using Failure = HttpRequest::Failure;
    using DateTime = std::chrono::local_seconds;

    // The uuid of the signed-in user as the user data store caches it
    // (GetUserInfo); GetJumpAddressByActivity sends it. The store plugs
    // itself in; unset, an empty text is sent.
    static inline std::function<std::string()> UserUuidSource;

    // ---- messages ----
    static void SelectUserMessageTypeListByPage(int pageNum, int pageSize, Success<backend::UserMessageTypeListVO> ok,
                                                Failure fail);
    static std::string SelectUserMessageTypeListByPageURL();
    static void SelectUserMessageListByPage(const std::string& messageTypeUuid, int pageNum, int pageSize,
                                            Success<backend::UserMessageListVO> ok, Failure fail);
    static std::string SelectUserMessageListByPageURL();
    static void GetUserMessageDetail(const std::string& messageTaskUuid, Success<backend::UserMessageDetailVO> ok,
                                     Failure fail);
    static std::string GetUserMessageDetailURL();
    // Marks messages read; no callbacks. The list form sends one
    // `messageTaskUuids` field per id (an empty list posts an empty body).
    static void UpdateUserMessageReadState(const std::string& messageTaskUuids);
    static void UpdateUserMessageReadState(const std::vector<std::string>& messageTaskUuids);
    static std::string UpdateUserMessageReadStateURL();

    // ---- help and feedback ----
    static void GetFaqTypeList(Success<backend::FaqTypeList> onOK, Failure error);
    static std::string GetFaqTypeListURL();
    // Sent without the token: the login page shows entries before any login.
    static void GetFaqInfoList(int fqType, Success<backend::FaqInfoList> onOK, Failure error);
    static std::string GetFaqInfoListURL();
    static void GetFeedbackTypeList(Success<backend::FeedbackTypeList> onOK, Failure error);
    static std::string GetFeedbackTypeListURL();
    // Saves a user's feedback: detail, linkmanName, phone, then one
    // screenshotOssUuids field per uploaded picture id, then one typeUuid
    // field per chosen type. A null list adds no field.
    static void PullFeedbackTypeList(const std::string& detail, const std::string& linkmanName,
                                     const std::string& phone, const std::vector<std::string>* screenshotOssUuids,
                                     const std::vector<std::string>* typeUuid,
                                     Success<backend::SaveFeedbackUserRecord> onOK, Failure error);
    static std::string SaveFeedbackUserRecord();

    // ---- share pictures (the reply's data is the picture as Base64) ----
    static void SharePictureBySettleIntelligentModelData(const std::string& videoPlayUuid, const std::string& shareKey,
                                                         Success<backend::ImageResponseData> ok, Failure fail);
    static std::string SharePictureBySettleIntelligentModelDataURL();
    static void SharePictureByUserData(Success<backend::ImageResponseData> ok, Failure fail);
    static std::string SharePictureByUserDataURL();
    // The dates form writes each date "yyyy-MM-dd" and calls the text form.
    static void SharePictureByUserHistoryData(const std::string& scopeTimeStr, const std::string& scopeTimeEnd,
                                              Success<backend::ImageResponseData> ok, Failure fail);
    static void SharePictureByUserHistoryData(DateTime scopeTimeStr, DateTime scopeTimeEnd,
                                              Success<backend::ImageResponseData> ok, Failure fail);
    static std::string SharePictureByUserHistoryDataURL();
    static void SharePictureByUserTimeRankingData(const std::string& scopeTimeStr, const std::string& scopeTimeEnd,
                                                  Success<backend::ImageResponseData> ok, Failure fail);
    static void SharePictureByUserTimeRankingData(DateTime scopeTimeStr, DateTime scopeTimeEnd,
                                                  Success<backend::ImageResponseData> ok, Failure fail);
    static std::string SharePictureByUserTimeRankingDataURL();

    // ---- activity and version ----
    // The activity's web address comes in `data`.
    static void GetJumpAddressByActivity(const std::string& activityUuid, Success<backend::StringResponse> ok,
                                         Failure fail);
    static std::string GetJumpAddressByActivityURL();
    // The newest version for this mobile system; sent without token.
    static void SelectVersion(Success<backend::CheckVersion> onOK, Failure error);
    static std::string SelectVersionURL();
    static void VersionList(Success<backend::VersionList> onOK, Failure error);
    static std::string VersionListURL();

    // ---- picture upload ----
    // POSTs one multipart file part "file" (the given name, "image/png") with
    // no header at all, outside the request layer: no log line, no
    // WebRequestFailEvent. `ok` gets the reply only when it reads and its
    // code is 0; `fail` gets the parsed reply when its code is not 0,
    // {HTTP status, reply text} on an error status, {HTTP status,
    // "data error:..."} when a success reply does not read, and
    // {-1, "Request Fail!"} when no reply came.
    static void UploadImage(const std::string& fileName, const std::vector<uint8_t>& filedata,
                            Success<backend::UploadImgResponeData> ok, Failure fail);
    static std::string UploadFileURL();
};
