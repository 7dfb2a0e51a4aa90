#pragma once

#include <string>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "backend/records/CourseRecords.h"
#include "backend/records/HomeRecords.h"
#include "backend/records/ResponseData.h"

// The training mode whose play addresses are asked for.
enum class VideoURLsType { Smart = 0, Normal = 1, AR = 2 };

// Home-page areas and banners, course lists (labels, search, sorting),
// label trees, search history, favourites and history, course details, play
// addresses and two usage records. Every call carries the token header.
// Reached as MorvexaWebAPI::GetCourseListByPage(...).
class MorvexaWebAPICourse {
public:
    template <class T>
    using Success = HttpRequest::Success<T>;
    using Failure = HttpRequest::Failure;
    using Handle = platform::HttpRequestHandle;
    using Labels = std::vector<std::string>;

    static std::string HomePageListURL();
    static std::string GetAreaInfoURL();
    static std::string HomePageCourseURL();
    static std::string RotationListURL();
    static std::string CourseListByPageURL();
    static std::string UserCollectCourseURL();
    static std::string UserHistoryCourseURL();
    static std::string CourseCollectURL();
    static std::string CourseLabelGroupListURL();
    static std::string CourseLabelList();
    static std::string GetCourseLabelTargetListUrl();
    static std::string SearchLogListByUserUuid();
    static std::string DeleteUserSearchLogURL();
    static std::string CourseTransInfo();
    static std::string GetVideURLsURL();
    static std::string RecordClickVideoURL();
    static std::string RecordSkipWebPageURL();

    // The home page's area modules. Also how the login pages learn whether a
    // stored token is still accepted: a refused one shows only through
    // WebRequestFailEvent.
    static void ShowHomePageList(Success<backend::JHomePageList> onOK, Failure fail = nullptr);
    static void GetAreaInfo(const std::string& areaUuid, Success<backend::AreaInfoResponse> onOK, Failure fail);
    static Handle GetHomePageCourse(int pageSize, const std::string& specialAreaUuid, int pageNum,
                                    Success<backend::CourseToShowListInfo> onOK, Failure fail = nullptr);
    static void RotationList(int picType, Success<backend::JRotationList> onOK, Failure error);

    // The course list. Form order: courseLabelGroupUuid (when not empty), one
    // courseLabelUuid per label, isAsc, pageNum and pageSize (when 0 or
    // more), searchTerms (when not empty), sortColumn (when 0 or more; the
    // sort codes of MorvexaConfig).
    static Handle GetCourseListByPage(const std::string& courseLabelGroupUuid, const Labels& courseLabelUuid,
                                      bool isAsc, int pageNum, int pageSize, const std::string& searchTerms,
                                      int sortColumn, Success<backend::CourseToShowListInfo> onOk, Failure onFail);
    static Handle GetCourseListBySearchTerms(int pageSize, int pageNum, const std::string& searchTerms,
                                             Success<backend::CourseToShowListInfo> onOk, Failure fail = nullptr);
    static void GetCourseListByCourseLabelGroupUuid(int pageSize, int pageNum, int sortColumn,
                                                    const std::string& courseLabelGroupUuid,
                                                    Success<backend::CourseToShowListInfo> onOk);
    static Handle GetCourseListByCourseLabeslUuid(int pageSize, int pageNum, int sortColumn,
                                                  const Labels& courseLabelUuid,
                                                  Success<backend::CourseToShowListInfo> onOk,
                                                  Failure fail = nullptr);
    static Handle GetCourseListByGroupUuidAndCourseLabeslUuids(int pageSize, int pageNum, int sortColumn,
                                                               const std::string& courseLabelGroupUuid,
                                                               const Labels& courseLabelUuid,
                                                               Success<backend::CourseToShowListInfo> onOk,
                                                               Failure fail = nullptr);
    // The card of one course, asked through the course list; the caller
    // takes the first item.
    static Handle GetCourseToShowInfoFormCourseUuid(const std::string& courseUuid,
                                                    Success<backend::CourseToShowListInfo> onOk, Failure onFail);

    static void GetUserCollectCourse(int pageNum, int pageSize, Success<backend::CourseToShowListInfo> onOK,
                                     Failure error);
    static void GetUserHistoryCourse(int pageNum, int pageSize, Success<backend::CourseToShowListInfo> onOK,
                                     Failure error);
    // Switches the course between favourite and not; no state is sent.
    // `onFail` (optional) hears a refused or failed change.
    static void CourseCollect(const std::string& courseUuid, Success<backend::ResponseData> onOk,
                              Failure onFail = nullptr);

    static void GetCourseLabelGroupList(Success<backend::CourseLabelGroupListInfo> onOK);
    // Without a group (empty argument) the bare path, no form at all.
    static void GetCourseLabelList(const std::string& courseLabelGroupUuid, Success<backend::CourseLabelList> onOK);
    static void GetCourseLabelTargetList(Success<backend::CourseLabelTargetList> onOK);
    static void GetUserSearchLog(Success<backend::CUserSearchLogList> onOK);
    // Clears the user's search history.
    static void DeleteAllUserSearchLog();

    static void GetCourseTransInfo(const std::string& courseUuid, Success<backend::CourseDetailsResponseData> onOK,
                                   Failure fall);
    // Play addresses of a video for one training mode: videoMode "1" for
    // Smart, "2" for AR, "0" for Normal and any other value.
    static void GetVideUrls(const std::string& videoUuid, VideoURLsType uRLsType,
                            Success<backend::CourseVideoUrls> ok, Failure fail);
    static std::string VideoModeOf(VideoURLsType type);

    static void RecordClickVideo(const std::string& courseUuid, const std::string& videoUuid,
                                 Success<backend::ResponseData> ok, Failure fail);
    static void RecordSkipWebPage(Success<backend::ResponseData> ok, Failure fail);
};
