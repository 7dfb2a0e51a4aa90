/*
 * Plain data records for a user's profile and for the system configuration, each able to list its
 * own members. Fields passes a visitor `v` one key and one member reference at a time, in
 * declaration order, so the visitor decides what is done with them. Nested records and vectors are
 * handed over whole, and the visitor has to descend into them itself. UserInfo and SysConfigList
 * wrap such data as replies and list the base's fields before their own. The structs do no
 * checking or conversion: numbers start at zero and strings start empty.
 */
#pragma once

// The user record and the system configuration, as the user data store
// keeps them. Each profile record has its own type name as `SettingName`.

#include <cstdint>
#include <string>
#include <vector>

#include "backend/records/ResponseData.h"

namespace backend {

// Identity and personal data.
struct UserInfoDTO {
    static constexpr const char* kTypeName = "UserInfoDTO";
    // Kept apart from kTypeName although the text is equal: SettingName names the stored profile
    // record, so the two can be changed independently.
    static constexpr const char* SettingName = "UserInfoDTO";

    std::string createdTime;
    std::string fristLoginTime;
    std::string uuid;
    std::string userID;
    std::string name;
    std::string realName;
    std::string identityType;
    std::string identityCode;
    std::string userHeadOssUuid;
    std::string userHeadOssPath;
    std::string sex;
    std::string birthday;
    std::string area;
    // The check* members stand beside name, realName and the userHeadOss pair as separate values;
    // nothing here copies one set to the other.
    std::string checkName;
    std::string checkRealName;
    std::string checkUserHeadOssUuid;
    std::string checkUserHeadOssPath;
    std::string checkTypes;
    // An unfilled record reads 0, 0, which is also a real position, so the numbers alone do not
    // tell whether a location was set.
    float longitude = 0;
    float latitude = 0;

    // Self is deduced as const for a const record, so one list serves both a visitor that reads
    // the members and one that writes them. A member left out here is invisible to visitors.
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("createdTime", self.createdTime);
        // The key is a literal, independent of the member's name: renaming the member leaves the
        // key as it is, while editing the literal changes what visitors see. Keep the spelling in
        // step with the stored data.
        v("fristLoginTime", self.fristLoginTime);
        v("uuid", self.uuid);
        v("userID", self.userID);
        v("name", self.name);
        v("realName", self.realName);
        v("identityType", self.identityType);
        v("identityCode", self.identityCode);
        v("userHeadOssUuid", self.userHeadOssUuid);
        v("userHeadOssPath", self.userHeadOssPath);
        v("sex", self.sex);
        v("birthday", self.birthday);
        v("area", self.area);
        v("checkName", self.checkName);
        v("checkRealName", self.checkRealName);
        v("checkUserHeadOssUuid", self.checkUserHeadOssUuid);
        v("checkUserHeadOssPath", self.checkUserHeadOssPath);
        v("checkTypes", self.checkTypes);
        v("longitude", self.longitude);
        v("latitude", self.latitude);
    }
};

// Body measurements: stature in millimetres, weight in grams, age in years.
struct UserSignsDTO {
    static constexpr const char* kTypeName = "UserSignsDTO";
    static constexpr const char* SettingName = "UserSignsDTO";

    int stature = 0;
    int weight = 0;
    int age = 0;
    // Held as a value of its own, not computed from the fields above. For 1750 mm and 70000 g the
    // usual formula gives 70 / (1.75 * 1.75), about 22.9, but changing stature or weight here
    // leaves bmiValue untouched.
    float bmiValue = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("stature", self.stature);
        v("weight", self.weight);
        v("age", self.age);
        v("bmiValue", self.bmiValue);
    }
};

struct UserTargetDTO {
    static constexpr const char* kTypeName = "UserTargetDTO";
    static constexpr const char* SettingName = "UserTargetDTO";

    int weekSportsDays = 0;
    int weekBurnCalories = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("weekSportsDays", self.weekSportsDays);
        v("weekBurnCalories", self.weekBurnCalories);
    }
};

// setType 1 sport purposes, 2 sports experience, 3 body parts not to move.
struct UserSportsSetDTO {
    static constexpr const char* kTypeName = "UserSportsSetDTO";
    static constexpr const char* SettingName = "UserSportsSetDTO";

    // The default 0 is none of the three kinds, so it marks an entry not yet filled. One entry
    // carries one kind; several are held as separate items of UserInfoVO::userSportsSetList.
    int setType = 0;
    std::string setValue;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("setType", self.setType);
        v("setValue", self.setValue);
    }
};

// Training totals.
struct UserStatisticsVO {
    static constexpr const char* kTypeName = "UserStatisticsVO";
    static constexpr const char* SettingName = "UserStatisticsVO";

    std::string lastLoginDate;
    std::string lastPlayDate;
    // The totals are 64-bit while the counters below are int, so a visitor must accept both widths
    // as well as float and std::string.
    int64_t totalPlayTime = 0;
    int64_t totalCalorie = 0;
    int64_t totalInteractTime = 0;
    float avgIntensityRate = 0;
    float avgAccuracyScore = 0;
    int playDayNum = 0;
    int playContinuousDayNum = 0;
    // Text, not bool, in spite of the prefix: code has to compare the string, and an unfilled
    // record holds an empty one.
    std::string isTipVoice;
    std::string isTipHeart;
    // HeartDeviceDTO has a heartMac too. They are separate copies, and nothing here keeps them
    // equal.
    std::string heartMac;
    int commonNum = 0;
    int interactNum = 0;
    int arNum = 0;
    std::string today;
    std::string state;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("lastLoginDate", self.lastLoginDate);
        v("lastPlayDate", self.lastPlayDate);
        v("totalPlayTime", self.totalPlayTime);
        v("totalCalorie", self.totalCalorie);
        v("totalInteractTime", self.totalInteractTime);
        v("avgIntensityRate", self.avgIntensityRate);
        v("avgAccuracyScore", self.avgAccuracyScore);
        v("playDayNum", self.playDayNum);
        v("playContinuousDayNum", self.playContinuousDayNum);
        v("isTipVoice", self.isTipVoice);
        v("isTipHeart", self.isTipHeart);
        v("heartMac", self.heartMac);
        v("commonNum", self.commonNum);
        v("interactNum", self.interactNum);
        v("arNum", self.arNum);
        v("today", self.today);
        v("state", self.state);
    }
};

struct HeartDeviceDTO {
    static constexpr const char* kTypeName = "HeartDeviceDTO";
    static constexpr const char* SettingName = "HeartDeviceDTO";

    std::string heartName;
    std::string heartMac;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("heartName", self.heartName);
        v("heartMac", self.heartMac);
    }
};

// The user record; also the item name of the stored record.
struct UserInfoVO {
    static constexpr const char* kTypeName = "UserInfoVO";
    static constexpr const char* SettingName = "UserInfoVO";

    UserInfoDTO userInfo;
    std::string userLanguageCode;
    UserStatisticsVO userStatistics;
    std::vector<UserSportsSetDTO> userSportsSetList;
    UserSignsDTO userSigns;
    UserTargetDTO userTarget;
    HeartDeviceDTO heartDevice;

    // Both userStatistics and heartDevice contain the key "heartMac", so a visitor must keep the
    // nesting; flattening the keys would make the two collide.
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("userInfo", self.userInfo);
        v("userLanguageCode", self.userLanguageCode);
        v("userStatistics", self.userStatistics);
        v("userSportsSetList", self.userSportsSetList);
        v("userSigns", self.userSigns);
        v("userTarget", self.userTarget);
        v("heartDevice", self.heartDevice);
    }
};

struct UserInfo : ResponsePageData {
    // No SettingName here: the stored item is the UserInfoVO inside, not the reply around it.
    static constexpr const char* kTypeName = "UserInfo";

    UserInfoVO data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        // Fields is a static template, so nothing calls the base version by itself. Without this
        // line the members of ResponsePageData would be skipped.
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// One entry of the system configuration; the app looks entries up by
// `configKey`.
struct SysConfig {
    static constexpr const char* kTypeName = "SysConfig";

    int configId = 0;
    std::string configName;
    std::string configKey;
    // Held as text whatever it stands for, so the reader of an entry does the conversion and
    // handles text that does not convert.
    std::string configValue;
    std::string configType;
    std::string createBy;
    std::string createTime;
    std::string updateBy;
    std::string updateTime;
    std::string remark;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("configId", self.configId);
        v("configName", self.configName);
        v("configKey", self.configKey);
        v("configValue", self.configValue);
        v("configType", self.configType);
        v("createBy", self.createBy);
        v("createTime", self.createTime);
        v("updateBy", self.updateBy);
        v("updateTime", self.updateTime);
        v("remark", self.remark);
    }
};

struct SysConfigList : ResponsePageData {
    static constexpr const char* kTypeName = "SysConfigList";
    // Its settings group; not a JSON member.
    static constexpr const char* SettingName = "SysConfigList";

    // A plain list with no index on configKey, and duplicate keys are not refused here, so a
    // lookup has to walk it and settle which entry wins.
    std::vector<SysConfig> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

}  // namespace backend
