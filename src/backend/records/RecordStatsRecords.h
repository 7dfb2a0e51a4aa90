/*
 * Declares the plain records that replies on a user's weight, activity, rankings and stored
 * workouts are read into. Each record has a static `Fields` template that passes a visitor the
 * JSON key and a reference to the member, so one list can serve const and mutable records through
 * `Self`. Envelope records derive from ResponseData or ResponsePageData, run the base's `Fields`
 * first and then add their payload. Payloads nest by value, so a part that was never filled holds
 * its defaults and cannot be null.
 */
#pragma once

// Weight history, online time, sports totals, chart rows, play history,
// rankings and the analyses of one stored workout.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "backend/records/ResponseData.h"

namespace backend {

// One entry of the weight history. The weight is a whole number without a unit, and the date stays
// as text, so sorting or comparing by time is up to the caller.
struct UserWeight {
    static constexpr const char* kTypeName = "UserWeight";

    std::string date;
    int weight = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("date", self.date);
        v("weight", self.weight);
    }
};

// `data` is a list here, not a single object. The vector starts empty, so a record that was never
// filled looks the same as a reply that lists no weights; `code` has to tell them apart.
struct UserWeightChange : ResponsePageData {
    static constexpr const char* kTypeName = "UserWeightChange";

    std::vector<UserWeight> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        // The derived `Fields` hides the base's, so the base has to be called by name. Without
        // this call `code` would never be visited and would stay 0, which makes a failed reply
        // look like a success.
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// `uuid` names the open online period.
struct InsertUserOnlineTime {
    static constexpr const char* kTypeName = "InsertUserOnlineTime";

    std::string uuid;
    std::string onlineEndTime;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("uuid", self.uuid);
        v("onlineEndTime", self.onlineEndTime);
    }
};

// Built on ResponseData directly, so the paging keys `totalPage`, `pageNum` and `total` have no
// member here.
struct InsertUserOnlineTimeOpenResponse : ResponseData {
    static constexpr const char* kTypeName = "InsertUserOnlineTimeOpenResponse";

    InsertUserOnlineTime data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
        v("data", self.data);
    }
};

// Activity totals of one user. The types are mixed: `calorieDay` and `weekBurnCalories` are texts,
// while `calorieWeek` and `calorieAll` are ints, so the texts must be converted before they are
// added to or compared with the others.
struct SelectUserSportsInformationData {
    static constexpr const char* kTypeName = "SelectUserSportsInformationData";

    int weekLoginNum = 0;
    int rank = 0;
    std::string calorieDay;
    int calorieWeek = 0;
    std::string weekBurnCalories;
    int calorieAll = 0;
    int totalLoginNum = 0;
    int continuousLoginNum = 0;
    int totalLoginTime = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("weekLoginNum", self.weekLoginNum);
        v("rank", self.rank);
        v("calorieDay", self.calorieDay);
        v("calorieWeek", self.calorieWeek);
        v("weekBurnCalories", self.weekBurnCalories);
        v("calorieAll", self.calorieAll);
        v("totalLoginNum", self.totalLoginNum);
        v("continuousLoginNum", self.continuousLoginNum);
        v("totalLoginTime", self.totalLoginTime);
    }
};

// Carries one object, not a list, although the base has paging members; those say nothing about
// the payload.
struct SelectUserSportsInformation : ResponsePageData {
    static constexpr const char* kTypeName = "SelectUserSportsInformation";

    SelectUserSportsInformationData data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// One chart row. `Fields` leaves out `startTime` and `endTime`, so a visitor neither reads nor
// writes them; until other code sets them they hold 1970-01-01 00:00:00, which must not be drawn
// as a real date.
struct RowsItem {
    static constexpr const char* kTypeName = "RowsItem";

    // Not in the JSON: filled from `createdTime` when chart rows are re-dated.
    std::chrono::local_seconds startTime{};
    // local_seconds carries no time zone, so it has to be converted through one before it is
    // compared with a system_clock time.
    std::chrono::local_seconds endTime{};

    int totalCalorie = 0;
    std::string createdTime;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("totalCalorie", self.totalCalorie);
        v("createdTime", self.createdTime);
    }
};

// Chart rows come under `rows`, not `data`.
struct SelectUserMotionGraphics : ResponsePageData {
    static constexpr const char* kTypeName = "SelectUserMotionGraphics";

    // There is no `data` member, so templates that use `reply.data` do not compile with this
    // record.
    std::vector<RowsItem> rows;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("rows", self.rows);
    }
};

// One finished workout; `uuid` is its play id.
struct LogListItem {
    static constexpr const char* kTypeName = "LogListItem";

    std::string videoName;
    int playTime = 0;
    // A text here, whereas the play log sent after a workout has an int of the same name; convert
    // it before doing sums.
    std::string calorieVideo;
    std::string createdTime;
    std::string uuid;
    std::string playStyle;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("videoName", self.videoName);
        v("playTime", self.playTime);
        v("calorieVideo", self.calorieVideo);
        v("createdTime", self.createdTime);
        v("uuid", self.uuid);
        v("playStyle", self.playStyle);
    }
};

// Play history with its totals. The counters come under their own keys and are not computed from
// `logList`, so nothing here makes them agree with the number of entries in it.
struct SelectUserPlayLogData {
    static constexpr const char* kTypeName = "SelectUserPlayLogData";

    int completeNum = 0;
    int totalCalorie = 0;
    std::vector<LogListItem> logList;
    int cumulativeNum = 0;
    // Stands beside the totals; each LogListItem has a `playTime` of its own.
    int playTime = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("completeNum", self.completeNum);
        v("totalCalorie", self.totalCalorie);
        v("logList", self.logList);
        v("cumulativeNum", self.cumulativeNum);
        v("playTime", self.playTime);
    }
};

// Paging stands beside `data`, not inside it: a reply has the shape
// {"code":0,"totalPage":3,"pageNum":1,"total":25,"data":{"logList":[...]}}.
struct SelectUserPlayLog : ResponsePageData {
    static constexpr const char* kTypeName = "SelectUserPlayLog";

    SelectUserPlayLogData data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// Has the same members as UserRankListItem except `DataTime`. The two share no base, so a key
// added to both has to be written in both structs.
struct UserRank {
    static constexpr const char* kTypeName = "UserRank";

    std::string name;
    std::string absUrl;
    int total = 0;
    int rank = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("name", self.name);
        v("absUrl", self.absUrl);
        v("total", self.total);
        v("rank", self.rank);
    }
};

struct UserRankListItem {
    static constexpr const char* kTypeName = "UserRankListItem";

    std::string name;
    std::string absUrl;
    int total = 0;
    int rank = 0;
    // The key starts with a capital letter, unlike its neighbours, and the text in `Fields` is
    // what names it in the JSON. At 64 bits it can hold values above 2147483647.
    int64_t DataTime = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("name", self.name);
        v("absUrl", self.absUrl);
        v("total", self.total);
        v("rank", self.rank);
        v("DataTime", self.DataTime);
    }
};

// `userRank` arrives under its own key and is not looked up in `userRankList`, so do not assume
// that the list holds a matching row. A `rank` of 0 is also what an unfilled record shows.
struct SelectUserRankData {
    static constexpr const char* kTypeName = "SelectUserRankData";

    int distanceRank = 0;
    UserRank userRank;
    std::vector<UserRankListItem> userRankList;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("distanceRank", self.distanceRank);
        v("userRank", self.userRank);
        v("userRankList", self.userRankList);
    }
};

// Carries a list but uses the base without paging, so the list's length is known only from the
// vector.
struct SelectUserRank : ResponseData {
    static constexpr const char* kTypeName = "SelectUserRank";

    SelectUserRankData data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
        v("data", self.data);
    }
};

// `heartNumMap` is the JSON text of a time-key to heart-rate map.
struct HeartPointLog {
    static constexpr const char* kTypeName = "HeartPointLog";

    // JSON inside a JSON string: reading the record yields only the text, and the map needs a
    // second parse. The member starts empty, and empty text is not valid JSON, so test for it
    // first.
    std::string heartNumMap;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("heartNumMap", self.heartNumMap);
    }
};

// Heart-rate analysis of one stored workout. The figures are texts, the average and maximum too,
// so comparing them unconverted goes wrong: as text "98" is greater than "120".
struct SelectExerciseIntensityData {
    static constexpr const char* kTypeName = "SelectExerciseIntensityData";

    std::string videoPlayUuid;
    std::string exerciseStartTime;
    std::string exerciseStopTime;
    std::string exerciseStage1;
    std::string exerciseStage2;
    std::string exerciseStage3;
    std::string exerciseStage4;
    std::string exerciseStage5;
    std::string exerciseCal;
    std::string exerciseAverage;
    std::string exerciseMax;
    // The samples lie two steps down: this is an object, and its `heartNumMap` is a string that
    // must be parsed again.
    HeartPointLog heartPointLog;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("videoPlayUuid", self.videoPlayUuid);
        v("exerciseStartTime", self.exerciseStartTime);
        v("exerciseStopTime", self.exerciseStopTime);
        v("exerciseStage1", self.exerciseStage1);
        v("exerciseStage2", self.exerciseStage2);
        v("exerciseStage3", self.exerciseStage3);
        v("exerciseStage4", self.exerciseStage4);
        v("exerciseStage5", self.exerciseStage5);
        v("exerciseCal", self.exerciseCal);
        v("exerciseAverage", self.exerciseAverage);
        v("exerciseMax", self.exerciseMax);
        v("heartPointLog", self.heartPointLog);
    }
};

struct SelectExerciseIntensity : ResponsePageData {
    static constexpr const char* kTypeName = "SelectExerciseIntensity";

    SelectExerciseIntensityData data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// An object with five fixed keys rather than a real map; a sixth stage would need both a new
// member and a new line in `Fields`. SelectExerciseIntensityData uses the same key names directly
// among its own members.
struct ScorePiecewiseMap {
    static constexpr const char* kTypeName = "ScorePiecewiseMap";

    std::string exerciseStage1;
    std::string exerciseStage2;
    std::string exerciseStage3;
    std::string exerciseStage4;
    std::string exerciseStage5;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("exerciseStage1", self.exerciseStage1);
        v("exerciseStage2", self.exerciseStage2);
        v("exerciseStage3", self.exerciseStage3);
        v("exerciseStage4", self.exerciseStage4);
        v("exerciseStage5", self.exerciseStage5);
    }
};

// Has the same ten keys as AccuracyUserVideoLog, but `pkId` is 64 bits wide here and an int there,
// and no conversion between the two types is defined.
struct AccuracyVideoLog {
    static constexpr const char* kTypeName = "AccuracyVideoLog";

    int64_t pkId = 0;
    std::string createdBy;
    std::string createdTime;
    std::string updatedBy;
    std::string updatedTime;
    std::string validity;
    std::string uuid;
    std::string videoPlayUuid;
    std::string userUuid;
    std::string info;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("pkId", self.pkId);
        v("createdBy", self.createdBy);
        v("createdTime", self.createdTime);
        v("updatedBy", self.updatedBy);
        v("updatedTime", self.updatedTime);
        v("validity", self.validity);
        v("uuid", self.uuid);
        v("videoPlayUuid", self.videoPlayUuid);
        v("userUuid", self.userUuid);
        v("info", self.info);
    }
};

// Refers to a stored workout by `videoPlayUuid`, as AccuracyVideoLog does.
struct AccuracyUserVideoLog {
    static constexpr const char* kTypeName = "AccuracyUserVideoLog";

    int pkId = 0;
    std::string createdBy;
    std::string createdTime;
    std::string updatedBy;
    std::string updatedTime;
    std::string validity;
    std::string uuid;
    std::string videoPlayUuid;
    std::string userUuid;
    std::string info;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("pkId", self.pkId);
        v("createdBy", self.createdBy);
        v("createdTime", self.createdTime);
        v("updatedBy", self.updatedBy);
        v("updatedTime", self.updatedTime);
        v("validity", self.validity);
        v("uuid", self.uuid);
        v("videoPlayUuid", self.videoPlayUuid);
        v("userUuid", self.userUuid);
        v("info", self.info);
    }
};

// Carries `videoUuid` where the other two accuracy logs carry `videoPlayUuid`. The first names a
// video and the second one play of it, so they must not be matched against each other.
struct AccuracyUserLog {
    static constexpr const char* kTypeName = "AccuracyUserLog";

    int pkId = 0;
    std::string createdBy;
    std::string createdTime;
    std::string updatedBy;
    std::string updatedTime;
    std::string validity;
    std::string uuid;
    std::string videoUuid;
    std::string userUuid;
    std::string info;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("pkId", self.pkId);
        v("createdBy", self.createdBy);
        v("createdTime", self.createdTime);
        v("updatedBy", self.updatedBy);
        v("updatedTime", self.updatedTime);
        v("validity", self.validity);
        v("uuid", self.uuid);
        v("videoUuid", self.videoUuid);
        v("userUuid", self.userUuid);
        v("info", self.info);
    }
};

struct HeartVideoPointLog {
    static constexpr const char* kTypeName = "HeartVideoPointLog";

    int64_t heartId = 0;
    std::string videoPlayUuid;
    // Starts at 0, so check it before dividing by it or using it as a loop step.
    int intervalSec = 0;
    std::string heartNumMap;
    std::string validity;
    std::string videoUuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("heartId", self.heartId);
        v("videoPlayUuid", self.videoPlayUuid);
        v("intervalSec", self.intervalSec);
        v("heartNumMap", self.heartNumMap);
        v("validity", self.validity);
        v("videoUuid", self.videoUuid);
    }
};

// Unlike HeartVideoPointLog it carries `userUuid` and has no `intervalSec`, so the spacing of its
// samples cannot be taken from this record.
struct TmorvexaHeartUserPointLog {
    static constexpr const char* kTypeName = "TmorvexaHeartUserPointLog";

    int heartId = 0;
    std::string videoPlayUuid;
    std::string heartNumMap;
    std::string validity;
    std::string videoUuid;
    std::string userUuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("heartId", self.heartId);
        v("videoPlayUuid", self.videoPlayUuid);
        v("heartNumMap", self.heartNumMap);
        v("validity", self.validity);
        v("videoUuid", self.videoUuid);
        v("userUuid", self.userUuid);
    }
};

// Gathers the stage scores, three accuracy logs, three calorie scores and three heart logs of one
// query. Every part exists even if the reply lacked it, so test a content member such as `uuid` or
// `heartNumMap` to see whether it was filled.
struct selectHistoricalDataData {
    static constexpr const char* kTypeName = "selectHistoricalDataData";

    ScorePiecewiseMap scorePiecewiseMap;
    AccuracyVideoLog accuracyVideoLog;
    AccuracyUserVideoLog accuracyUserVideoLog;
    AccuracyUserLog accuracyUserLog;
    // Three separate keys, not an array; nothing here ties a number to one of the logs.
    int calorieScore1 = 0;
    int calorieScore2 = 0;
    int calorieScore3 = 0;
    HeartPointLog heartPointLog;
    HeartVideoPointLog heartVideoPointLog;
    TmorvexaHeartUserPointLog tmorvexaHeartUserPointLog;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("scorePiecewiseMap", self.scorePiecewiseMap);
        v("accuracyVideoLog", self.accuracyVideoLog);
        v("accuracyUserVideoLog", self.accuracyUserVideoLog);
        v("accuracyUserLog", self.accuracyUserLog);
        v("calorieScore1", self.calorieScore1);
        v("calorieScore2", self.calorieScore2);
        v("calorieScore3", self.calorieScore3);
        v("heartPointLog", self.heartPointLog);
        v("heartVideoPointLog", self.heartVideoPointLog);
        v("tmorvexaHeartUserPointLog", self.tmorvexaHeartUserPointLog);
    }
};

struct selectHistoricalData : ResponseData {
    static constexpr const char* kTypeName = "selectHistoricalData";

    selectHistoricalDataData data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
        v("data", self.data);
    }
};

// Result of one stored workout. `totalScore`, `accuracyScore` and `calorieVideo` are ints in the
// play log that is sent but texts here; `playTime` is the only number, and is wider than the int
// sent.
struct SelectSettlementData {
    static constexpr const char* kTypeName = "SelectSettlementData";

    std::string totalScore;
    std::string rank;
    std::string isComplete;
    std::string accuracyScore;
    std::string calorieVideo;
    std::string amountExercise;
    std::string courseUuid;
    std::string playCount;
    std::string courseName;
    int64_t playTime = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("totalScore", self.totalScore);
        v("rank", self.rank);
        v("isComplete", self.isComplete);
        v("accuracyScore", self.accuracyScore);
        v("calorieVideo", self.calorieVideo);
        v("amountExercise", self.amountExercise);
        v("courseUuid", self.courseUuid);
        v("playCount", self.playCount);
        v("courseName", self.courseName);
        v("playTime", self.playTime);
    }
};

// Success is told by `code` alone: empty texts and a `playTime` of 0 in `data` are only the
// defaults and do not prove a failure.
struct SelectSettlement : ResponsePageData {
    static constexpr const char* kTypeName = "SelectSettlement";

    SelectSettlementData data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

}  // namespace backend
