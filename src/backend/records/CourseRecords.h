#pragma once

// Course lists, course details with their videos, and play addresses.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "backend/records/ResponseData.h"

namespace backend {

// A course card; also what every course entry point hands to the course
// details page.
struct CourseToShowInfo {
    static constexpr const char* kTypeName = "CourseToShowInfo";

    std::string courseDesc;
    std::string courseName;
    std::vector<std::string> courseShowLabels;
    std::vector<std::string> courseShowLabelUuids;
    std::string courseUuid;
    std::string coverOssUuidUrl;
    bool isCollect = false;
    std::string teacherNickName;
    std::string operationCustomLabel;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("courseDesc", self.courseDesc);
        v("courseName", self.courseName);
        v("courseShowLabels", self.courseShowLabels);
        v("courseShowLabelUuids", self.courseShowLabelUuids);
        v("courseUuid", self.courseUuid);
        v("coverOssUuidUrl", self.coverOssUuidUrl);
        v("isCollect", self.isCollect);
        v("teacherNickName", self.teacherNickName);
        v("operationCustomLabel", self.operationCustomLabel);
    }
};

struct CourseToShowListInfo : ResponsePageData {
    static constexpr const char* kTypeName = "CourseToShowListInfo";

    std::vector<CourseToShowInfo> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

struct TMorvexaCourse {
    static constexpr const char* kTypeName = "TMorvexaCourse";

    std::string uuid;
    std::string courseName;
    std::string courseDifficulty;
    std::string courseDesc;
    std::string courseDetail;
    std::string coverFileUrl;
    float totalCalorie = 0;
    float totalDuration = 0;
    std::string teacherName;
    std::string nickName;
    std::string sex;
    std::string teacherFileUrl;
    std::string teacherDesc;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("uuid", self.uuid);
        v("courseName", self.courseName);
        v("courseDifficulty", self.courseDifficulty);
        v("courseDesc", self.courseDesc);
        v("courseDetail", self.courseDetail);
        v("coverFileUrl", self.coverFileUrl);
        v("totalCalorie", self.totalCalorie);
        v("totalDuration", self.totalDuration);
        v("teacherName", self.teacherName);
        v("nickName", self.nickName);
        v("sex", self.sex);
        v("teacherFileUrl", self.teacherFileUrl);
        v("teacherDesc", self.teacherDesc);
    }
};

// One teaching segment of a video.
struct TMorvexaVideoResolveTeaching {
    static constexpr const char* kTypeName = "TMorvexaVideoResolveTeaching";

    // As TMorvexaVideo::GetFormatDuration, on the segment's `duration`.
    std::string GetFormatDuration() const;

    std::string title;
    std::string duration;
    std::string detail;
    std::string endTime;
    std::string startTime;
    int sortNo = 0;
    std::string fileUrl;
    std::string coverUrl;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("title", self.title);
        v("duration", self.duration);
        v("detail", self.detail);
        v("endTime", self.endTime);
        v("startTime", self.startTime);
        v("sortNo", self.sortNo);
        v("fileUrl", self.fileUrl);
        v("coverUrl", self.coverUrl);
    }
};

// One video of a course. `duration` is a time span written
// hours:minutes:seconds; `videoType` lists the training modes as digits.
struct TMorvexaVideo {
    static constexpr const char* kTypeName = "TMorvexaVideo";

    // `duration` read as a time span (hours:minutes:seconds) and written
    // "mm'ss''" (minutes of the span, whole hours not shown); the text itself
    // when it does not read as a time span.
    std::string GetFormatDuration() const;
    // `duration` as a time span; zero when it does not read as one.
    std::chrono::milliseconds GetDuration() const;
    bool haveRank() const { return isRank == "0"; }
    // False for an empty or blank `videoType`, else whether it holds the
    // digit of the mode: "1" smart, "0" normal, "2" AR, "3" online battle.
    bool HasSmartMode() const;
    bool HasNomrialMode() const;
    bool HasARMode() const;
    bool HasOnlineBattleMode() const;

    std::string uuid;
    std::string videoName;
    std::string videoDifficulty;
    std::string duration;
    int sortNo = 0;
    std::string videoType;
    std::string videoFileUrl;
    std::string videoCoverFileUrl;
    std::string isRank;
    std::string calorie;
    std::vector<TMorvexaVideoResolveTeaching> videoResolveTeachingList;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("uuid", self.uuid);
        v("videoName", self.videoName);
        v("videoDifficulty", self.videoDifficulty);
        v("duration", self.duration);
        v("sortNo", self.sortNo);
        v("videoType", self.videoType);
        v("videoFileUrl", self.videoFileUrl);
        v("videoCoverFileUrl", self.videoCoverFileUrl);
        v("isRank", self.isRank);
        v("calorie", self.calorie);
        v("videoResolveTeachingList", self.videoResolveTeachingList);
    }
};

struct CourseDetailsInfo {
    static constexpr const char* kTypeName = "CourseDetailsInfo";

    TMorvexaCourse courseInfo;
    std::vector<TMorvexaVideo> videoList;
    std::vector<std::string> userAvatarUrlList;
    std::string heartMac;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("courseInfo", self.courseInfo);
        v("videoList", self.videoList);
        v("userAvatarUrlList", self.userAvatarUrlList);
        v("heartMac", self.heartMac);
    }
};

struct CourseDetailsResponseData : ResponsePageData {
    static constexpr const char* kTypeName = "CourseDetailsResponseData";

    CourseDetailsInfo data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// Play URL of a video per width in pixels; empty where the server has none.
struct VideoUrls {
    static constexpr const char* kTypeName = "VideoUrls";

    std::string url3840;
    std::string url1920;
    std::string url1280;
    std::string url854;
    std::string url640;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("url3840", self.url3840);
        v("url1920", self.url1920);
        v("url1280", self.url1280);
        v("url854", self.url854);
        v("url640", self.url640);
    }
};

struct CourseVideoUrls : ResponsePageData {
    static constexpr const char* kTypeName = "CourseVideoUrls";

    VideoUrls data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

}  // namespace backend
