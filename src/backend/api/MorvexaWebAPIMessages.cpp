/*
 * Sends the requests for messages, help and feedback, share pictures, activity links, versions and
 * picture upload. Apart from the upload, a request goes through SendWithToken or SendWithoutToken,
 * which differ only in whether the token header is attached, and HttpRequest does the rest.
 * UploadImage builds a multipart request for the HTTP client itself, so it also does its own
 * status check, parsing and guarding of callbacks, with Call and Failed as its helpers. The
 * DateTime overloads only turn dates into text and forward to their string twins.
 */
#include "backend/api/MorvexaWebAPIMessages.h"

#include <exception>

#include "backend/api/MorvexaWebAPIBase.h"
#include "engine/core/Log.h"
#include "platform/http/UrlEncoding.h"
#include "shell/BrakmoorTool.h"

namespace {

using Method = platform::HttpMethod;

constexpr const char* kSelectUserMessageTypeListByPage = "/vask-api/user/message/selectUserMessageTypeListByPage";
constexpr const char* kSelectUserMessageListByPage = "/vask-api/user/message/selectUserMessageListByPage";
constexpr const char* kGetUserMessageDetail = "/vask-api/user/message/getUserMessageDetail";
constexpr const char* kUpdateUserMessageReadState = "/vask-api/user/message/updateUserMessageReadState";
constexpr const char* kGetFaqTypeList = "/vask-api/sysConfig/getFaqTypeList";
constexpr const char* kGetFaqInfoList = "/vask-api/sysConfig/getFaqInfoList";
constexpr const char* kGetFeedbackTypeList = "/vask-api/feedback/getFeedbackTypeList";
constexpr const char* kSaveFeedbackUserRecord = "/vask-api/feedback/saveFeedbackUserRecord";
constexpr const char* kShareSettle = "/vask-api/share/getSharePictureBySettleIntelligentModelData";
constexpr const char* kShareUserData = "/vask-api/share/getSharePictureByUserData";
constexpr const char* kShareUserHistoryData = "/vask-api/share/getSharePictureByUserHistoryData";
constexpr const char* kShareUserTimeRankingData = "/vask-api/share/getSharePictureByUserTimeRankingData";
constexpr const char* kGetJumpAddressByActivity = "/vask-api/activity/data/getJumpAddressByActivity";
constexpr const char* kSelectVersion = "/vask-api/version/selectVersion";
constexpr const char* kVersionList = "/vask-api/version/list";
constexpr const char* kUploadFile = "/vask-backstage/homepage/upload/dfs/1";

// Both send helpers pass this as the last argument of SendRequest. UploadImage does not use them
// and names backend::JsonReader::Engine itself, so a change of reader has to be made in both
// places.
constexpr bool kEngineReader = true;
constexpr const char* kChannel = "http";

std::string Url(const char* path) { return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(path); }

template <class T>
void SendWithToken(const std::string& url, Method method, const WWWForm* form, HttpRequest::Success<T> ok,
                   HttpRequest::Failure fail) {
    // Passed on by address, so the pointer is valid only until this function returns.
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<T>(url, method, form, &headers, std::move(ok), std::move(fail), kEngineReader);
}

template <class T>
void SendWithoutToken(const std::string& url, Method method, const WWWForm* form, HttpRequest::Success<T> ok,
                      HttpRequest::Failure fail) {
    // The null in the header position is what makes this request go out without the token header.
    HttpRequest::SendRequest<T>(url, method, form, nullptr, std::move(ok), std::move(fail), kEngineReader);
}

// The pattern keeps only year, month and day, so two times on the same day give the same text and
// the hour is not sent.
std::string DayText(MorvexaWebAPIMessages::DateTime date) { return Brakmoor::Tool::FormatDate(date, "yyyy-MM-dd"); }

// A page callback must not take the upload's completion down with it.
template <class Fn, class Arg>
void Call(const Fn& fn, const Arg& arg, const std::string& url) {
    if (!fn) return;
    try {
        fn(arg);
    } catch (const std::exception& e) {
        engine::Log::Error("upload callback of " + platform::UrlWithoutQuery(url) + " threw: " + e.what(), kChannel);
    } catch (...) {
        // Catches whatever does not derive from std::exception and so has no what() text to log.
        // Without this branch such a throw would escape into the upload's completion.
        engine::Log::Error("upload callback of " + platform::UrlWithoutQuery(url) + " threw", kChannel);
    }
}

// Builds the record that fail receives when there is no parsed one to pass on. Its code is then -1
// or an HTTP status, not a code set by the server: a 404 here means the HTTP status 404.
backend::ResponseData Failed(int code, std::string msg) {
    backend::ResponseData data;
    data.code = code;
    data.msg = std::move(msg);
    return data;
}

}  // namespace

// ---- messages ----

std::string MorvexaWebAPIMessages::SelectUserMessageTypeListByPageURL() { return Url(kSelectUserMessageTypeListByPage); }

void MorvexaWebAPIMessages::SelectUserMessageTypeListByPage(int pageNum, int pageSize,
                                                            Success<backend::UserMessageTypeListVO> ok, Failure fail) {
    WWWForm form;
    form.AddField("pageNum", pageNum);
    form.AddField("pageSize", pageSize);
    SendWithToken<backend::UserMessageTypeListVO>(SelectUserMessageTypeListByPageURL(), Method::Get, &form,
                                                  std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIMessages::SelectUserMessageListByPageURL() { return Url(kSelectUserMessageListByPage); }

void MorvexaWebAPIMessages::SelectUserMessageListByPage(const std::string& messageTypeUuid, int pageNum, int pageSize,
                                                        Success<backend::UserMessageListVO> ok, Failure fail) {
    WWWForm form;
    form.AddField("messageTypeUuid", messageTypeUuid);
    form.AddField("pageNum", pageNum);
    form.AddField("pageSize", pageSize);
    SendWithToken<backend::UserMessageListVO>(SelectUserMessageListByPageURL(), Method::Get, &form, std::move(ok),
                                              std::move(fail));
}

std::string MorvexaWebAPIMessages::GetUserMessageDetailURL() { return Url(kGetUserMessageDetail); }

void MorvexaWebAPIMessages::GetUserMessageDetail(const std::string& messageTaskUuid,
                                                 Success<backend::UserMessageDetailVO> ok, Failure fail) {
    WWWForm form;
    form.AddField("messageTaskUuid", messageTaskUuid);
    SendWithToken<backend::UserMessageDetailVO>(GetUserMessageDetailURL(), Method::Get, &form, std::move(ok),
                                                std::move(fail));
}

std::string MorvexaWebAPIMessages::UpdateUserMessageReadStateURL() { return Url(kUpdateUserMessageReadState); }

void MorvexaWebAPIMessages::UpdateUserMessageReadState(const std::string& messageTaskUuids) {
    // Naming the vector type selects the list overload; passing the string itself would call this
    // same function again without end. The text is not split, so it counts as one id.
    UpdateUserMessageReadState(std::vector<std::string>{messageTaskUuids});
}

void MorvexaWebAPIMessages::UpdateUserMessageReadState(const std::vector<std::string>& messageTaskUuids) {
    WWWForm form;
    // Adds one field per id under the same name, so ids a and b go out in a single request. An
    // empty list still sends the request, with no id in it.
    for (const auto& id : messageTaskUuids) form.AddField("messageTaskUuids", id);
    // Both callbacks are null, so the caller does not learn whether the change was accepted.
    SendWithToken<backend::ResponseData>(UpdateUserMessageReadStateURL(), Method::Post, &form, nullptr, nullptr);
}

// ---- help and feedback ----

std::string MorvexaWebAPIMessages::GetFaqTypeListURL() { return Url(kGetFaqTypeList); }

void MorvexaWebAPIMessages::GetFaqTypeList(Success<backend::FaqTypeList> onOK, Failure error) {
    SendWithToken<backend::FaqTypeList>(GetFaqTypeListURL(), Method::Get, nullptr, std::move(onOK), std::move(error));
}

std::string MorvexaWebAPIMessages::GetFaqInfoListURL() { return Url(kGetFaqInfoList); }

void MorvexaWebAPIMessages::GetFaqInfoList(int fqType, Success<backend::FaqInfoList> onOK, Failure error) {
    WWWForm form;
    form.AddField("fqType", fqType);
    // Goes out without the token header, unlike GetFaqTypeList and GetFeedbackTypeList.
    SendWithoutToken<backend::FaqInfoList>(GetFaqInfoListURL(), Method::Get, &form, std::move(onOK), std::move(error));
}

std::string MorvexaWebAPIMessages::GetFeedbackTypeListURL() { return Url(kGetFeedbackTypeList); }

void MorvexaWebAPIMessages::GetFeedbackTypeList(Success<backend::FeedbackTypeList> onOK, Failure error) {
    SendWithToken<backend::FeedbackTypeList>(GetFeedbackTypeListURL(), Method::Get, nullptr, std::move(onOK),
                                             std::move(error));
}

// Gives the address only; PullFeedbackTypeList is the method that sends to it.
std::string MorvexaWebAPIMessages::SaveFeedbackUserRecord() { return Url(kSaveFeedbackUserRecord); }

// Submits one feedback entry, whatever the name suggests: the address is the save path and the
// reply a SaveFeedbackUserRecord. The list of feedback types comes from GetFeedbackTypeList. The
// three text fields are added even when empty.
void MorvexaWebAPIMessages::PullFeedbackTypeList(const std::string& detail, const std::string& linkmanName,
                                                 const std::string& phone,
                                                 const std::vector<std::string>* screenshotOssUuids,
                                                 const std::vector<std::string>* typeUuid,
                                                 Success<backend::SaveFeedbackUserRecord> onOK, Failure error) {
    WWWForm form;
    form.AddField("detail", detail);
    form.AddField("linkmanName", linkmanName);
    form.AddField("phone", phone);
    // A null list and an empty one have the same effect here and for typeUuid: no field at all.
    // Screenshots are given by id, so each picture must have its id before this call.
    if (screenshotOssUuids)
        for (const auto& id : *screenshotOssUuids) form.AddField("screenshotOssUuids", id);
    if (typeUuid)
        for (const auto& id : *typeUuid) form.AddField("typeUuid", id);
    SendWithToken<backend::SaveFeedbackUserRecord>(SaveFeedbackUserRecord(), Method::Get, &form, std::move(onOK),
                                                   std::move(error));
}

// ---- share pictures ----

std::string MorvexaWebAPIMessages::SharePictureBySettleIntelligentModelDataURL() { return Url(kShareSettle); }

void MorvexaWebAPIMessages::SharePictureBySettleIntelligentModelData(const std::string& videoPlayUuid,
                                                                     const std::string& shareKey,
                                                                     Success<backend::ImageResponseData> ok,
                                                                     Failure fail) {
    WWWForm form;
    // The caller picks the share key here; the other three share requests fix their own, each
    // paired with its address.
    form.AddField("shareKey", shareKey);
    form.AddField("videoPlayUuid", videoPlayUuid);
    SendWithToken<backend::ImageResponseData>(SharePictureBySettleIntelligentModelDataURL(), Method::Get, &form,
                                              std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIMessages::SharePictureByUserDataURL() { return Url(kShareUserData); }

void MorvexaWebAPIMessages::SharePictureByUserData(Success<backend::ImageResponseData> ok, Failure fail) {
    WWWForm form;
    form.AddField("shareKey", "share_my_data");
    SendWithToken<backend::ImageResponseData>(SharePictureByUserDataURL(), Method::Get, &form, std::move(ok),
                                              std::move(fail));
}

std::string MorvexaWebAPIMessages::SharePictureByUserHistoryDataURL() { return Url(kShareUserHistoryData); }

// Both dates go out exactly as given, so the caller answers for their format and order. The
// DateTime overload produces yyyy-MM-dd.
void MorvexaWebAPIMessages::SharePictureByUserHistoryData(const std::string& scopeTimeStr,
                                                          const std::string& scopeTimeEnd,
                                                          Success<backend::ImageResponseData> ok, Failure fail) {
    WWWForm form;
    form.AddField("shareKey", "share_history_data");
    form.AddField("scopeTimeStr", scopeTimeStr);
    form.AddField("scopeTimeEnd", scopeTimeEnd);
    SendWithToken<backend::ImageResponseData>(SharePictureByUserHistoryDataURL(), Method::Get, &form, std::move(ok),
                                              std::move(fail));
}

void MorvexaWebAPIMessages::SharePictureByUserHistoryData(DateTime scopeTimeStr, DateTime scopeTimeEnd,
                                                          Success<backend::ImageResponseData> ok, Failure fail) {
    // The strings made by DayText select the text overload; handing on the dates unchanged would
    // call this one again.
    SharePictureByUserHistoryData(DayText(scopeTimeStr), DayText(scopeTimeEnd), std::move(ok), std::move(fail));
}

std::string MorvexaWebAPIMessages::SharePictureByUserTimeRankingDataURL() { return Url(kShareUserTimeRankingData); }

void MorvexaWebAPIMessages::SharePictureByUserTimeRankingData(const std::string& scopeTimeStr,
                                                              const std::string& scopeTimeEnd,
                                                              Success<backend::ImageResponseData> ok, Failure fail) {
    WWWForm form;
    form.AddField("shareKey", "share_time_ranking_data");
    form.AddField("scopeTimeStr", scopeTimeStr);
    form.AddField("scopeTimeEnd", scopeTimeEnd);
    SendWithToken<backend::ImageResponseData>(SharePictureByUserTimeRankingDataURL(), Method::Get, &form,
                                              std::move(ok), std::move(fail));
}

void MorvexaWebAPIMessages::SharePictureByUserTimeRankingData(DateTime scopeTimeStr, DateTime scopeTimeEnd,
                                                              Success<backend::ImageResponseData> ok, Failure fail) {
    SharePictureByUserTimeRankingData(DayText(scopeTimeStr), DayText(scopeTimeEnd), std::move(ok), std::move(fail));
}

// ---- activity and version ----

std::string MorvexaWebAPIMessages::GetJumpAddressByActivityURL() { return Url(kGetJumpAddressByActivity); }

void MorvexaWebAPIMessages::GetJumpAddressByActivity(const std::string& activityUuid,
                                                     Success<backend::StringResponse> ok, Failure fail) {
    WWWForm form;
    form.AddField("activityUuid", activityUuid);
    // UserUuidSource may be unset, and then an empty userUuid is sent instead of an empty hook
    // being called. It is asked on each call, so a change of user shows in the next request.
    form.AddField("userUuid", UserUuidSource ? UserUuidSource() : std::string());
    SendWithToken<backend::StringResponse>(GetJumpAddressByActivityURL(), Method::Get, &form, std::move(ok),
                                           std::move(fail));
}

std::string MorvexaWebAPIMessages::SelectVersionURL() { return Url(kSelectVersion); }

void MorvexaWebAPIMessages::SelectVersion(Success<backend::CheckVersion> onOK, Failure error) {
    WWWForm form;
    // Anything but Android is reported as Apple, so a further MobileSystem value would also ask as
    // Apple until it is handled here.
    form.AddField("mobileSystem",
                  MorvexaWebAPIBase::CurrentMobileSystem == MobileSystem::Android ? "Android" : "Apple");
    SendWithoutToken<backend::CheckVersion>(SelectVersionURL(), Method::Post, &form, std::move(onOK),
                                            std::move(error));
}

std::string MorvexaWebAPIMessages::VersionListURL() { return Url(kVersionList); }

void MorvexaWebAPIMessages::VersionList(Success<backend::VersionList> onOK, Failure error) {
    SendWithToken<backend::VersionList>(VersionListURL(), Method::Get, nullptr, std::move(onOK), std::move(error));
}

// ---- picture upload ----

std::string MorvexaWebAPIMessages::UploadFileURL() { return Url(kUploadFile); }

// Sends one picture and reports through ok or fail, not both. Fail gets -1 when there was no
// reply, the HTTP status when the status or the body is bad, and the server's own record when it
// refuses the picture.
void MorvexaWebAPIMessages::UploadImage(const std::string& fileName, const std::vector<uint8_t>& filedata,
                                        Success<backend::UploadImgResponeData> ok, Failure fail) {
    // Kept apart from the request, which is moved away below while the handler still needs the
    // address for its log lines.
    const std::string url = UploadFileURL();
    platform::HttpClientRequest request;
    request.method = Method::Post;
    request.url = url;
    // Set by hand because this request does not pass through SendRequest; it takes the time limit
    // from HttpRequest.
    request.timeoutSeconds = HttpRequest::TimeoutSeconds();
    platform::HttpFilePart part;
    part.name = "file";
    part.fileName = fileName;
    // Fixed whatever the ending of fileName, so filedata has to hold PNG bytes for the label to be
    // true.
    part.contentType = "image/png";
    // The bytes are copied, so the caller may change or free filedata once this method returns.
    part.bytes.assign(filedata.begin(), filedata.end());
    request.body = platform::HttpBody::Multipart({}, {std::move(part)});

    // The handler owns the address and the moved callbacks, so it does not depend on this method's
    // locals if it runs after the return. The order of checks matters: status and body mean
    // something only once a reply exists, and the body is parsed only under a success status. Call
    // guards the page callbacks, so a throw from ok is logged and does not lead to fail.
    HttpRequest::Client().Send(std::move(request), [url, ok = std::move(ok), fail = std::move(fail)](
                                                       const platform::HttpOutcome& outcome) {
        if (!outcome.HasReply()) return Call(fail, Failed(-1, "Request Fail!"), url);
        // The raw body becomes the message, so fail may receive whatever the server wrote, even
        // nothing, rather than a sentence fit for the user.
        if (!outcome.IsSuccessStatus()) return Call(fail, Failed(outcome.status, outcome.body), url);
        std::string error;
        auto record = backend::ParseReply<backend::UploadImgResponeData>(outcome.body, backend::JsonReader::Engine,
                                                                          &error);
        // The code is a success status such as 200 here, so fail must not read that as a good
        // upload. The message joins the body, the wanted type and the parser's reason, in that
        // order.
        if (!record)
            return Call(fail,
                        Failed(outcome.status, "data error:" + outcome.body + "ToType:" +
                                                   backend::JsonTypeName<backend::UploadImgResponeData>() + error),
                        url);
        // A refused upload (code not 0) has stored nothing: reporting it as a
        // success would send a page on with an empty file id.
        if (record->code != 0) return Call(fail, static_cast<const backend::ResponseData&>(*record), url);
        // Reached only with a success status, a parsed body and code 0. The record is local to
        // this handler, so a page must copy what it wants to keep.
        Call(ok, *record, url);
    });
}
