#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "pose/core/SSIModel.h"

namespace Morvexa {

// Time bounds and intervals of a block (times as the server writes them).
struct BreakPoint {
    std::string startTime;
    std::string endTime;
    std::int64_t interval = 100;
    int index = 0;
    std::int64_t duration = 0;
    std::int64_t replayInterval = 0;
    std::int64_t replayDuration = 0;
    std::int64_t tipsInterval = 0;
};

// A span of video time scored together; covers startTime <= t <= endTime.
struct VideoFeedbackUnitRedis {
    int unitId = 0;
    float startTime = 0;
    float endTime = 0;
    std::string bodyReliabilityTotalScore;
    std::string bodyAngleTotalScore;
    std::vector<float> ratio;  // one weight per bone, FullBodyBones order
    std::string sortNo;
};

// A span that becomes a replay clip; carries the coach's frames by time key.
struct VideoReplayUnitRedis {
    int unitId = 0;
    std::string blockId;
    float startTime = 0;
    float endTime = 0;
    std::string transStartTime;
    std::string transEndTime;
    std::string bodyReliabilityTotalScore;
    std::string bodyAngleTotalScore;
    std::vector<float> ratio;
    std::string ssiFileId;
    std::string quality;
    std::string isValid;
    std::string teacherVideoUrl;
    std::string sortNo;
    std::map<std::string, SSIModel, std::less<>> ssiModel;  // time key -> coach frame
};

// A timed tip picture.
struct VideoTipUnitRedis {
    int unitId = 0;
    std::string blockId;
    float time = 0;
    std::string timeStr;
    std::string tipImgUrl;
};

struct OffsetRedis {
    std::string startTime;
    std::string endTime;
    std::vector<float> ratio;
};

// One block of a course video.
struct DetectBlockRedis {
    int sortNo = 0;
    std::int64_t blockId = 0;
    std::vector<VideoFeedbackUnitRedis> feedbacks;
    std::vector<VideoReplayUnitRedis> replays;
    std::vector<VideoTipUnitRedis> tips;
    std::string errMsg;
    int blockMode = 0;
    BreakPoint breakPoint;

    bool IsDynamicMode() const { return blockMode != 2; }
};

// The scoring model of one course video as the server sends it.
struct DetectRedis {
    std::string ssi;
    std::string ssiUrlPath;
    std::string feedbackOffsets;
    std::string replayOffsets;
    std::vector<DetectBlockRedis> detectBlockRediss;  // in video order
    std::map<std::string, std::string> tipImgs;
    int rateAngle = 0;
    int rateWeight = 0;
    float intensityRate = 0;

    // Reads a model from reply text. Null, with a reason in `error` when
    // given, when the text is not JSON or not a JSON object; members that are
    // missing or of the wrong type keep their defaults.
    static std::shared_ptr<DetectRedis> Parse(std::string_view text, std::string* error = nullptr);
    // The same for an already parsed value (such as the `data` of a reply).
    static std::shared_ptr<DetectRedis> FromJson(const nlohmann::json& value, std::string* error = nullptr);
    std::string ToJsonString() const;
};

void to_json(nlohmann::json& j, const BreakPoint& value);
void from_json(const nlohmann::json& j, BreakPoint& value);
void to_json(nlohmann::json& j, const VideoFeedbackUnitRedis& value);
void from_json(const nlohmann::json& j, VideoFeedbackUnitRedis& value);
void to_json(nlohmann::json& j, const VideoReplayUnitRedis& value);
void from_json(const nlohmann::json& j, VideoReplayUnitRedis& value);
void to_json(nlohmann::json& j, const VideoTipUnitRedis& value);
void from_json(const nlohmann::json& j, VideoTipUnitRedis& value);
void to_json(nlohmann::json& j, const OffsetRedis& value);
void from_json(const nlohmann::json& j, OffsetRedis& value);
void to_json(nlohmann::json& j, const DetectBlockRedis& value);
void from_json(const nlohmann::json& j, DetectBlockRedis& value);
void to_json(nlohmann::json& j, const DetectRedis& value);
void from_json(const nlohmann::json& j, DetectRedis& value);

}  // namespace Morvexa
