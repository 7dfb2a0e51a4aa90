#pragma once

// The play log sent after a workout, its reply, and the pose-model reply.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/records/ResponseData.h"
#include "pose/core/DetectRedis.h"

namespace backend {

// One finished (or stopped) workout. playStyle "0" normal, "1" smart,
// "2" AR, "3" online battle; deviceCode is always "deviceCode"; accuracyMap
// is the JSON text of a time-key map, or "{}".
struct TMorvexaUserVideoPlayLog {
    static constexpr const char* kTypeName = "TMorvexaUserVideoPlayLog";

    std::string videoUuid;
    std::string courseUuid;
    std::string playStyle;
    int playTime = 0;
    std::string deviceCode;
    int calorieScore = 0;
    int difficultyScore = 0;
    int accuracyScore = 0;
    int calorieVideo = 0;
    int calorieDevice = 0;
    int totalScore = 0;
    std::string isComplete;
    std::string amountExercise;
    std::string accuracyMap;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("videoUuid", self.videoUuid);
        v("courseUuid", self.courseUuid);
        v("playStyle", self.playStyle);
        v("playTime", self.playTime);
        v("deviceCode", self.deviceCode);
        v("calorieScore", self.calorieScore);
        v("difficultyScore", self.difficultyScore);
        v("accuracyScore", self.accuracyScore);
        v("calorieVideo", self.calorieVideo);
        v("calorieDevice", self.calorieDevice);
        v("totalScore", self.totalScore);
        v("isComplete", self.isComplete);
        v("amountExercise", self.amountExercise);
        v("accuracyMap", self.accuracyMap);
    }
};

// `videoPlayUuid` names the stored workout in later uploads and queries.
struct SaveLogRankData {
    static constexpr const char* kTypeName = "SaveLogRankData";

    std::string newRankRecord;
    std::string rank;
    std::string newScoreRecord;
    std::string videoPlayUuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("newRankRecord", self.newRankRecord);
        v("rank", self.rank);
        v("newScoreRecord", self.newScoreRecord);
        v("videoPlayUuid", self.videoPlayUuid);
    }
};

struct SaveLogData : ResponsePageData {
    static constexpr const char* kTypeName = "SaveLogData";

    SaveLogRankData data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// Envelope of the pose model around the course video's pose track. `data` is
// null when absent or not an object.
struct SSIResponeData : ResponsePageData {
    static constexpr const char* kTypeName = "SSIResponeData";

    std::shared_ptr<Morvexa::DetectRedis> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

}  // namespace backend
