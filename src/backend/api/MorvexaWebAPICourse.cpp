/*
 * Turns each course catalogue question into one HTTP request and hands the reply to the caller's
 * callbacks as a typed record. A request method takes its address from a URL method, puts its
 * arguments into a WWWForm where it has some, and passes both to Send, which adds the token header
 * and starts HttpRequest::SendRequest. The label and search variants funnel into
 * GetCourseListByPage, so the rules for leaving out a filter live in one place. Nothing is stored
 * here between calls.
 */
#include "backend/api/MorvexaWebAPICourse.h"

#include "backend/api/MorvexaWebAPIBase.h"

namespace {

using Method = platform::HttpMethod;

std::string Url(std::string_view path) { return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(path); }

// A signed-in request with the engine reader.
template <class T>
platform::HttpRequestHandle Send(const std::string& url, Method method, const WWWForm* form,
                                 HttpRequest::Success<T> ok, HttpRequest::Failure fail) {
    // Fetched for each request rather than kept, so a request carries what TokenHeader returns at
    // that moment. The address of this local is passed on below and is valid only until the call
    // returns.
    auto headers = MorvexaWebAPIBase::TokenHeader();
    // T names the record the reply is read into. Callers spell it out, because a nullptr callback
    // gives the compiler nothing to deduce it from. The closing true picks the engine reader;
    // GetVideUrls needs the other value and so does not come through here.
    return HttpRequest::SendRequest<T>(url, method, form, &headers, std::move(ok), std::move(fail), true);
}

}  // namespace

std::string MorvexaWebAPICourse::HomePageListURL() { return Url("/vask-api/special/show/list"); }
std::string MorvexaWebAPICourse::GetAreaInfoURL() { return Url("/vask-api/special/areaInfo"); }
std::string MorvexaWebAPICourse::HomePageCourseURL() { return Url("/vask-api/course/show/getHomePageCourse"); }
std::string MorvexaWebAPICourse::RotationListURL() { return Url("/vask-api/rotation/list"); }
std::string MorvexaWebAPICourse::CourseListByPageURL() { return Url("/vask-api/course/show/getCourseListByPage"); }
std::string MorvexaWebAPICourse::UserCollectCourseURL() { return Url("/vask-api/course/show/getUserCollectCourse"); }
std::string MorvexaWebAPICourse::UserHistoryCourseURL() { return Url("/vask-api/course/show/getUserHistoryCourse"); }
std::string MorvexaWebAPICourse::CourseCollectURL() { return Url("/vask-api/course/collect/putCourseCollect"); }
std::string MorvexaWebAPICourse::CourseLabelGroupListURL() {
    return Url("/vask-api/course/show/getCourseLabelGroupList");
}
// Returns an address, not a list, although the name lacks the URL ending; the record type is
// backend::CourseLabelList. SearchLogListByUserUuid and CourseTransInfo below are addresses too.
std::string MorvexaWebAPICourse::CourseLabelList() { return Url("/vask-api/course/show/getCourseLabelList"); }
std::string MorvexaWebAPICourse::GetCourseLabelTargetListUrl() {
    return Url("/vask-api/course/show/getCourseLabelTargetList");
}
std::string MorvexaWebAPICourse::SearchLogListByUserUuid() {
    return Url("/vask-api/searchContent/getSearchLogListByUserUuid");
}
std::string MorvexaWebAPICourse::DeleteUserSearchLogURL() { return Url("/vask-api/searchContent/deleteUserSearchLog"); }
std::string MorvexaWebAPICourse::CourseTransInfo() { return Url("/vask-api/courseTransInfo/show/getCourseTransInfo"); }
std::string MorvexaWebAPICourse::GetVideURLsURL() { return Url("/vask-api/courseTransInfo/show/getVideTransInfoList"); }
std::string MorvexaWebAPICourse::RecordClickVideoURL() { return Url("/vask-api/mic/data/recordClickVideo"); }
std::string MorvexaWebAPICourse::RecordSkipWebPageURL() { return Url("/vask-api/mic/data/recordSkipWebPage"); }

void MorvexaWebAPICourse::ShowHomePageList(Success<backend::JHomePageList> onOK, Failure fail) {
    Send<backend::JHomePageList>(HomePageListURL(), Method::Get, nullptr, std::move(onOK), std::move(fail));
}

void MorvexaWebAPICourse::GetAreaInfo(const std::string& areaUuid, Success<backend::AreaInfoResponse> onOK,
                                      Failure fail) {
    WWWForm form;
    form.AddField("areaUuid", areaUuid);
    Send<backend::AreaInfoResponse>(GetAreaInfoURL(), Method::Get, &form, std::move(onOK), std::move(fail));
}

// All three fields are sent whatever their value, so a negative page number goes out as given,
// unlike in GetCourseListByPage. The size comes first and the page number last; both are int, so a
// swapped call still compiles.
MorvexaWebAPICourse::Handle MorvexaWebAPICourse::GetHomePageCourse(int pageSize, const std::string& specialAreaUuid,
                                                                   int pageNum,
                                                                   Success<backend::CourseToShowListInfo> onOK,
                                                                   Failure fail) {
    WWWForm form;
    form.AddField("pageSize", pageSize);
    form.AddField("specialAreaUuid", specialAreaUuid);
    form.AddField("pageNum", pageNum);
    return Send<backend::CourseToShowListInfo>(HomePageCourseURL(), Method::Get, &form, std::move(onOK),
                                               std::move(fail));
}

void MorvexaWebAPICourse::RotationList(int picType, Success<backend::JRotationList> onOK, Failure error) {
    WWWForm form;
    form.AddField("picType", picType);
    Send<backend::JRotationList>(RotationListURL(), Method::Get, &form, std::move(onOK), std::move(error));
}

// Builds the query from the filters that are set. Empty text and negative numbers add no field,
// while isAsc is sent on each call. For example no group, labels a and b, isAsc true, page 0, size
// 20, no search text and sort -1 give courseLabelUuid=a, courseLabelUuid=b, isAsc=true, pageNum=0,
// pageSize=20.
MorvexaWebAPICourse::Handle MorvexaWebAPICourse::GetCourseListByPage(
    const std::string& courseLabelGroupUuid, const Labels& courseLabelUuid, bool isAsc, int pageNum, int pageSize,
    const std::string& searchTerms, int sortColumn, Success<backend::CourseToShowListInfo> onOk, Failure onFail) {
    WWWForm form;
    if (!courseLabelGroupUuid.empty()) form.AddField("courseLabelGroupUuid", courseLabelGroupUuid);
    for (const auto& label : courseLabelUuid) form.AddField("courseLabelUuid", label);
    form.AddField("isAsc", isAsc ? "true" : "false");
    // Zero counts as a value here and for the size and sort code below; a caller passes -1 to
    // leave the field out.
    if (pageNum >= 0) form.AddField("pageNum", pageNum);
    if (pageSize >= 0) form.AddField("pageSize", pageSize);
    if (!searchTerms.empty()) form.AddField("searchTerms", searchTerms);
    if (sortColumn >= 0) form.AddField("sortColumn", sortColumn);
    return Send<backend::CourseToShowListInfo>(CourseListByPageURL(), Method::Get, &form, std::move(onOk),
                                               std::move(onFail));
}

MorvexaWebAPICourse::Handle MorvexaWebAPICourse::GetCourseListBySearchTerms(
    int pageSize, int pageNum, const std::string& searchTerms, Success<backend::CourseToShowListInfo> onOk,
    Failure fail) {
    // This wrapper takes pageSize before pageNum, but GetCourseListByPage wants pageNum first, and
    // the compiler would not notice a mix-up of two ints. The -1 drops sortColumn, so a search for
    // "run" with size 10 and page 2 sends isAsc=true, pageNum=2, pageSize=10, searchTerms=run.
    return GetCourseListByPage("", {}, true, pageNum, pageSize, searchTerms, -1, std::move(onOk), std::move(fail));
}

void MorvexaWebAPICourse::GetCourseListByCourseLabelGroupUuid(int pageSize, int pageNum, int sortColumn,
                                                              const std::string& courseLabelGroupUuid,
                                                              Success<backend::CourseToShowListInfo> onOk) {
    // The caller gets neither a failure callback nor the request handle: nullptr is passed on and
    // the returned handle is dropped. A page that needs them can call
    // GetCourseListByGroupUuidAndCourseLabeslUuids with an empty label list, which sends the same
    // fields.
    GetCourseListByPage(courseLabelGroupUuid, {}, true, pageNum, pageSize, "", sortColumn, std::move(onOk), nullptr);
}

MorvexaWebAPICourse::Handle MorvexaWebAPICourse::GetCourseListByCourseLabeslUuid(
    int pageSize, int pageNum, int sortColumn, const Labels& courseLabelUuid,
    Success<backend::CourseToShowListInfo> onOk, Failure fail) {
    return GetCourseListByPage("", courseLabelUuid, true, pageNum, pageSize, "", sortColumn, std::move(onOk),
                               std::move(fail));
}

MorvexaWebAPICourse::Handle MorvexaWebAPICourse::GetCourseListByGroupUuidAndCourseLabeslUuids(
    int pageSize, int pageNum, int sortColumn, const std::string& courseLabelGroupUuid, const Labels& courseLabelUuid,
    Success<backend::CourseToShowListInfo> onOk, Failure fail) {
    return GetCourseListByPage(courseLabelGroupUuid, courseLabelUuid, true, pageNum, pageSize, "", sortColumn,
                               std::move(onOk), std::move(fail));
}

MorvexaWebAPICourse::Handle MorvexaWebAPICourse::GetCourseToShowInfoFormCourseUuid(
    const std::string& courseUuid, Success<backend::CourseToShowListInfo> onOk, Failure onFail) {
    // Uses the list address but bypasses GetCourseListByPage, so courseUuid is the sole field and
    // no isAsc, paging or sorting goes along.
    WWWForm form;
    form.AddField("courseUuid", courseUuid);
    return Send<backend::CourseToShowListInfo>(CourseListByPageURL(), Method::Get, &form, std::move(onOk),
                                               std::move(onFail));
}

void MorvexaWebAPICourse::GetUserCollectCourse(int pageNum, int pageSize, Success<backend::CourseToShowListInfo> onOK,
                                               Failure error) {
    WWWForm form;
    form.AddField("pageNum", pageNum);
    form.AddField("pageSize", pageSize);
    Send<backend::CourseToShowListInfo>(UserCollectCourseURL(), Method::Get, &form, std::move(onOK), std::move(error));
}

void MorvexaWebAPICourse::GetUserHistoryCourse(int pageNum, int pageSize, Success<backend::CourseToShowListInfo> onOK,
                                               Failure error) {
    WWWForm form;
    form.AddField("pageNum", pageNum);
    form.AddField("pageSize", pageSize);
    Send<backend::CourseToShowListInfo>(UserHistoryCourseURL(), Method::Get, &form, std::move(onOK), std::move(error));
}

// As each request flips the state, a second one undoes the first, so a caller should not blindly
// repeat it when the outcome is in doubt.
void MorvexaWebAPICourse::CourseCollect(const std::string& courseUuid, Success<backend::ResponseData> onOk,
                                        Failure onFail) {
    WWWForm form;
    form.AddField("courseUuid", courseUuid);
    Send<backend::ResponseData>(CourseCollectURL(), Method::Post, &form, std::move(onOk), std::move(onFail));
}

void MorvexaWebAPICourse::GetCourseLabelGroupList(Success<backend::CourseLabelGroupListInfo> onOK) {
    Send<backend::CourseLabelGroupListInfo>(CourseLabelGroupListURL(), Method::Get, nullptr, std::move(onOK), nullptr);
}

void MorvexaWebAPICourse::GetCourseLabelList(const std::string& courseLabelGroupUuid,
                                             Success<backend::CourseLabelList> onOK) {
    // The return in this branch matters: onOK has been moved into the request and must not be
    // moved a second time below.
    if (courseLabelGroupUuid.empty()) {
        Send<backend::CourseLabelList>(CourseLabelList(), Method::Get, nullptr, std::move(onOK), nullptr);
        return;
    }
    WWWForm form;
    form.AddField("courseLabelGroupUuid", courseLabelGroupUuid);
    Send<backend::CourseLabelList>(CourseLabelList(), Method::Get, &form, std::move(onOK), nullptr);
}

void MorvexaWebAPICourse::GetCourseLabelTargetList(Success<backend::CourseLabelTargetList> onOK) {
    Send<backend::CourseLabelTargetList>(GetCourseLabelTargetListUrl(), Method::Get, nullptr, std::move(onOK),
                                         nullptr);
}

void MorvexaWebAPICourse::GetUserSearchLog(Success<backend::CUserSearchLogList> onOK) {
    Send<backend::CUserSearchLogList>(SearchLogListByUserUuid(), Method::Get, nullptr, std::move(onOK), nullptr);
}

// Fire and forget: both callbacks are null, so the caller is not told whether the server accepted
// the request.
void MorvexaWebAPICourse::DeleteAllUserSearchLog() {
    WWWForm form;
    form.AddField("userSearchContents", "");
    Send<backend::ResponseData>(DeleteUserSearchLogURL(), Method::Post, &form, nullptr, nullptr);
}

void MorvexaWebAPICourse::GetCourseTransInfo(const std::string& courseUuid,
                                             Success<backend::CourseDetailsResponseData> onOK, Failure fall) {
    WWWForm form;
    form.AddField("courseUuid", courseUuid);
    Send<backend::CourseDetailsResponseData>(CourseTransInfo(), Method::Post, &form, std::move(onOK),
                                             std::move(fall));
}

// Maps to codes that are not the enum's own numbers: Smart is 0 in the enum but "1" in the
// request, Normal is 1 but "0", and only AR is 2 in both. Casting the enum would swap Smart and
// Normal. A new enumerator is sent as "0" until it gets its own case.
std::string MorvexaWebAPICourse::VideoModeOf(VideoURLsType type) {
    switch (type) {
        case VideoURLsType::Smart: return "1";
        case VideoURLsType::AR: return "2";
        default: return "0";
    }
}

void MorvexaWebAPICourse::GetVideUrls(const std::string& videoUuid, VideoURLsType uRLsType,
                                      Success<backend::CourseVideoUrls> ok, Failure fail) {
    WWWForm form;
    form.AddField("videoUuid", videoUuid);
    form.AddField("videoMode", VideoModeOf(uRLsType));
    // Send fixes the last argument to true, so this method fetches the token header itself and
    // calls SendRequest directly to pass false.
    auto headers = MorvexaWebAPIBase::TokenHeader();
    // The one catalogue call read with the full reader.
    HttpRequest::SendRequest<backend::CourseVideoUrls>(GetVideURLsURL(), Method::Post, &form, &headers,
                                                       std::move(ok), std::move(fail), false);
}

void MorvexaWebAPICourse::RecordClickVideo(const std::string& courseUuid, const std::string& videoUuid,
                                           Success<backend::ResponseData> ok, Failure fail) {
    WWWForm form;
    form.AddField("courseUuid", courseUuid);
    form.AddField("videoUuid", videoUuid);
    Send<backend::ResponseData>(RecordClickVideoURL(), Method::Get, &form, std::move(ok), std::move(fail));
}

// Sends no form, so the request itself says nothing about which page was skipped.
void MorvexaWebAPICourse::RecordSkipWebPage(Success<backend::ResponseData> ok, Failure fail) {
    Send<backend::ResponseData>(RecordSkipWebPageURL(), Method::Get, nullptr, std::move(ok), std::move(fail));
}
