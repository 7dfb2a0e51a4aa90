/*
 * Plain records for the home page's replies: item types hold the values, and envelope types add a
 * `data` member to a reply base. Nothing here parses by itself; a record's Fields template names
 * its keys, and the JSON binding calls it with a reader to fill the record or with a writer to
 * emit it. An envelope runs the base's Fields first, then binds `data`, and the binding descends
 * from there into the items and their nested lists. A missing key or a value of another JSON type
 * leaves a member at its default, so a blank or 0 does not prove that the server sent one.
 */
#pragma once

// Home-page areas and banners, label trees and search history.

#include <cstdint>
#include <string>
#include <vector>

#include "backend/records/ResponseData.h"

namespace backend {

// All members are text, so a value sent as a JSON number, such as "sortNo": 3, is not converted
// and leaves the member empty; only "3" in quotes is kept.
struct HomePageListDataItem {
    static constexpr const char* kTypeName = "HomePageListDataItem";

    std::string uuid;
    std::string areaType;
    std::string rotationPics;
    // As text, "10" orders before "9"; convert before sorting by it.
    std::string sortNo;
    std::string areaName;
    std::string areaEnglishName;

    // Self is const when writing and non-const when reading, so one list of keys serves both
    // directions. Keys are matched exactly: a misspelled one raises no error and just leaves its
    // member at the default.
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("uuid", self.uuid);
        v("areaType", self.areaType);
        v("rotationPics", self.rotationPics);
        v("sortNo", self.sortNo);
        v("areaName", self.areaName);
        v("areaEnglishName", self.areaEnglishName);
    }
};

struct JHomePageList : ResponsePageData {
    static constexpr const char* kTypeName = "JHomePageList";

    // An array entry that is no object becomes a blank item and is not dropped: [{"uuid":"a"}, 5]
    // gives two items, the second with an empty uuid.
    std::vector<HomePageListDataItem> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        // Without this call the base's members would be neither read nor written. It comes first
        // so that written JSON lists them ahead of `data`.
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

struct AreaInfo {
    static constexpr const char* kTypeName = "AreaInfo";

    std::string areaEnglishName;
    std::string areaName;
    std::string sortNo;
    std::string uuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("areaEnglishName", self.areaEnglishName);
        v("areaName", self.areaName);
        v("sortNo", self.sortNo);
        v("uuid", self.uuid);
    }
};

// Reply for a single area, built on ResponseData where the lists here use ResponsePageData. An
// array under `data` is ignored and leaves a blank AreaInfo.
struct AreaInfoResponse : ResponseData {
    static constexpr const char* kTypeName = "AreaInfoResponse";

    AreaInfo data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
        v("data", self.data);
    }
};

struct RotationData {
    static constexpr const char* kTypeName = "RotationData";

    // The int members take 5 and also 5.0; 5.5, the text "5" or a value outside int's range leaves
    // 0.
    int picId = 0;
    int picType = 0;
    std::string picTitle;
    std::string picText;
    std::string picUrl;
    int sortNo = 0;
    std::string objectId;
    int skipType = 0;
    std::string skipId;
    std::string skipName;
    // Text, unlike the int members above, so a count sent as a bare number is not kept.
    std::string clickNum;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("picId", self.picId);
        v("picType", self.picType);
        v("picTitle", self.picTitle);
        v("picText", self.picText);
        v("picUrl", self.picUrl);
        v("sortNo", self.sortNo);
        v("objectId", self.objectId);
        v("skipType", self.skipType);
        v("skipId", self.skipId);
        v("skipName", self.skipName);
        v("clickNum", self.clickNum);
    }
};

struct JRotationList : ResponsePageData {
    static constexpr const char* kTypeName = "JRotationList";

    std::vector<RotationData> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

struct CourseLabelGroupInfo {
    static constexpr const char* kTypeName = "CourseLabelGroupInfo";

    std::string coverOssUuidUrl;
    std::string groupName;
    int sortNo = 0;
    std::string uuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("coverOssUuidUrl", self.coverOssUuidUrl);
        v("groupName", self.groupName);
        v("sortNo", self.sortNo);
        v("uuid", self.uuid);
    }
};

struct CourseLabelGroupListInfo : ResponsePageData {
    static constexpr const char* kTypeName = "CourseLabelGroupListInfo";

    std::vector<CourseLabelGroupInfo> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// Lower level of the label tree. It lists no `subsets` of its own, so anything nested below it in
// the reply is ignored.
struct CourseLabelSub {
    static constexpr const char* kTypeName = "CourseLabelSub";

    std::string codeName;
    // An int, not a bool: JSON true or false does not fit and leaves 0.
    int isOptFor = 0;
    std::string parentCode;
    int sort = 0;
    std::string uuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("codeName", self.codeName);
        v("isOptFor", self.isOptFor);
        v("parentCode", self.parentCode);
        v("sort", self.sort);
        v("uuid", self.uuid);
    }
};

struct CourseLabel {
    static constexpr const char* kTypeName = "CourseLabel";

    std::string codeName;
    int isOptFor = 0;
    std::string parentCode;
    int sort = 0;
    // Children stay in the order the server sent them; reading neither sorts by `sort` nor checks
    // a child's `parentCode` against this label.
    std::vector<CourseLabelSub> subsets;
    std::string uuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("codeName", self.codeName);
        v("isOptFor", self.isOptFor);
        v("parentCode", self.parentCode);
        v("sort", self.sort);
        v("subsets", self.subsets);
        v("uuid", self.uuid);
    }
};

struct CourseLabelList : ResponsePageData {
    static constexpr const char* kTypeName = "CourseLabelList";

    std::vector<CourseLabel> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// Same keys as CourseLabelSub but a separate type, so a key added to one has to be added to the
// other by hand if both need it.
struct CourseLabelTargetListData {
    static constexpr const char* kTypeName = "CourseLabelTargetListData";

    std::string codeName;
    int isOptFor = 0;
    std::string parentCode;
    int sort = 0;
    std::string uuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("codeName", self.codeName);
        v("isOptFor", self.isOptFor);
        v("parentCode", self.parentCode);
        v("sort", self.sort);
        v("uuid", self.uuid);
    }
};

struct CourseLabelTargetList : ResponsePageData {
    static constexpr const char* kTypeName = "CourseLabelTargetList";

    std::vector<CourseLabelTargetListData> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

struct CUserSearchLog {
    static constexpr const char* kTypeName = "CUserSearchLog";

    // In both lists an entry that is not text becomes an empty string and keeps its place.
    std::vector<std::string> systemSearchContents;
    std::vector<std::string> userSearchContents;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("systemSearchContents", self.systemSearchContents);
        v("userSearchContents", self.userSearchContents);
    }
};

struct CUserSearchLogList : ResponsePageData {
    static constexpr const char* kTypeName = "CUserSearchLogList";

    // One object holding two lists, although the envelope's name ends in List; a JSON array here
    // leaves both lists empty.
    CUserSearchLog data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

}  // namespace backend
