/*
 * Carries a course video's scoring model between C++ structs and JSON. Each to_json builds an
 * object by hand, and each from_json resets its target and then reads key by key; the outer
 * structs reach the inner ones through these functions, from model to block to unit to coach
 * frame. DetectRedis::FromJson takes this path for a parsed value, while Parse hands raw text to
 * ReadDetectRedisText, which fills the same structs without any from_json. A new member therefore
 * needs its key in to_json, in from_json and in that reader.
 */
#include "pose/core/DetectRedis.h"

#include "pose/core/DetectRedisReader.h"
#include "pose/core/PoseJson.h"

namespace Morvexa {

using PoseJson::FloatArray;
using PoseJson::FloatValue;
using PoseJson::Json;
using PoseJson::Read;
using PoseJson::ReadList;

void to_json(Json& j, const BreakPoint& value) {
    j = Json::object();
    j["startTime"] = value.startTime;
    j["endTime"] = value.endTime;
    j["interval"] = value.interval;
    j["index"] = value.index;
    j["duration"] = value.duration;
    j["replayInterval"] = value.replayInterval;
    j["replayDuration"] = value.replayDuration;
    j["tipsInterval"] = value.tipsInterval;
}

void from_json(const Json& j, BreakPoint& value) {
    // The reset brings interval back to 100, the struct's default, and not to 0.
    value = BreakPoint{};
    Read(j, "startTime", value.startTime);
    Read(j, "endTime", value.endTime);
    Read(j, "interval", value.interval);
    Read(j, "index", value.index);
    Read(j, "duration", value.duration);
    Read(j, "replayInterval", value.replayInterval);
    Read(j, "replayDuration", value.replayDuration);
    Read(j, "tipsInterval", value.tipsInterval);
}

void to_json(Json& j, const VideoFeedbackUnitRedis& value) {
    j = Json::object();
    j["unitId"] = value.unitId;
    j["startTime"] = FloatValue(value.startTime);
    j["endTime"] = FloatValue(value.endTime);
    j["bodyReliabilityTotalScore"] = value.bodyReliabilityTotalScore;
    j["bodyAngleTotalScore"] = value.bodyAngleTotalScore;
    j["ratio"] = FloatArray(value.ratio);
    j["sortNo"] = value.sortNo;
}

void from_json(const Json& j, VideoFeedbackUnitRedis& value) {
    value = VideoFeedbackUnitRedis{};
    Read(j, "unitId", value.unitId);
    Read(j, "startTime", value.startTime);
    Read(j, "endTime", value.endTime);
    Read(j, "bodyReliabilityTotalScore", value.bodyReliabilityTotalScore);
    Read(j, "bodyAngleTotalScore", value.bodyAngleTotalScore);
    Read(j, "ratio", value.ratio);
    Read(j, "sortNo", value.sortNo);
}

void to_json(Json& j, const VideoReplayUnitRedis& value) {
    j = Json::object();
    j["unitId"] = value.unitId;
    j["blockId"] = value.blockId;
    j["startTime"] = FloatValue(value.startTime);
    j["endTime"] = FloatValue(value.endTime);
    j["transStartTime"] = value.transStartTime;
    j["transEndTime"] = value.transEndTime;
    j["bodyReliabilityTotalScore"] = value.bodyReliabilityTotalScore;
    j["bodyAngleTotalScore"] = value.bodyAngleTotalScore;
    j["ratio"] = FloatArray(value.ratio);
    j["ssiFileId"] = value.ssiFileId;
    j["quality"] = value.quality;
    j["isValid"] = value.isValid;
    j["teacherVideoUrl"] = value.teacherVideoUrl;
    j["sortNo"] = value.sortNo;
    // Starting from an explicit object makes a unit without frames write {}; a default Json would
    // be written as null.
    Json frames = Json::object();
    for (const auto& [key, frame] : value.ssiModel) frames[key] = frame;
    j["ssiModel"] = std::move(frames);
}

void from_json(const Json& j, VideoReplayUnitRedis& value) {
    // The reset also empties ssiModel, which the loop below relies on: it only adds frames and
    // would otherwise leave old keys in place.
    value = VideoReplayUnitRedis{};
    Read(j, "unitId", value.unitId);
    Read(j, "blockId", value.blockId);
    Read(j, "startTime", value.startTime);
    Read(j, "endTime", value.endTime);
    Read(j, "transStartTime", value.transStartTime);
    Read(j, "transEndTime", value.transEndTime);
    Read(j, "bodyReliabilityTotalScore", value.bodyReliabilityTotalScore);
    Read(j, "bodyAngleTotalScore", value.bodyAngleTotalScore);
    Read(j, "ratio", value.ratio);
    Read(j, "ssiFileId", value.ssiFileId);
    Read(j, "quality", value.quality);
    Read(j, "isValid", value.isValid);
    Read(j, "teacherVideoUrl", value.teacherVideoUrl);
    Read(j, "sortNo", value.sortNo);
    // A unit without a frame map simply holds no frames.
    if (const Json* frames = PoseJson::Member(j, "ssiModel"); frames != nullptr && frames->is_object()) {
        for (const auto& [key, frame] : frames->items()) {
            // The JSON object hands out its keys in sorted order, so each new key belongs at the
            // end of the map and the hint saves a search. The frame is created in place and then
            // filled, which avoids copying it.
            from_json(frame, value.ssiModel.try_emplace(value.ssiModel.end(), key)->second);
        }
    }
}

void to_json(Json& j, const VideoTipUnitRedis& value) {
    j = Json::object();
    j["unitId"] = value.unitId;
    j["blockId"] = value.blockId;
    j["time"] = FloatValue(value.time);
    j["timeStr"] = value.timeStr;
    j["tipImgUrl"] = value.tipImgUrl;
}

void from_json(const Json& j, VideoTipUnitRedis& value) {
    value = VideoTipUnitRedis{};
    Read(j, "unitId", value.unitId);
    Read(j, "blockId", value.blockId);
    Read(j, "time", value.time);
    Read(j, "timeStr", value.timeStr);
    Read(j, "tipImgUrl", value.tipImgUrl);
}

void to_json(Json& j, const OffsetRedis& value) {
    j = Json::object();
    j["startTime"] = value.startTime;
    j["endTime"] = value.endTime;
    j["ratio"] = FloatArray(value.ratio);
}

void from_json(const Json& j, OffsetRedis& value) {
    value = OffsetRedis{};
    Read(j, "startTime", value.startTime);
    Read(j, "endTime", value.endTime);
    Read(j, "ratio", value.ratio);
}

void to_json(Json& j, const DetectBlockRedis& value) {
    j = Json::object();
    j["sortNo"] = value.sortNo;
    j["blockId"] = value.blockId;
    // The lists become arrays through the to_json of their element types; an empty list is written
    // as [] and not left out.
    j["feedbacks"] = value.feedbacks;
    j["replays"] = value.replays;
    j["tips"] = value.tips;
    j["errMsg"] = value.errMsg;
    j["blockMode"] = value.blockMode;
    j["breakPoint"] = value.breakPoint;
}

void from_json(const Json& j, DetectBlockRedis& value) {
    value = DetectBlockRedis{};
    Read(j, "sortNo", value.sortNo);
    Read(j, "blockId", value.blockId);
    ReadList(j, "feedbacks", value.feedbacks);
    ReadList(j, "replays", value.replays);
    ReadList(j, "tips", value.tips);
    Read(j, "errMsg", value.errMsg);
    Read(j, "blockMode", value.blockMode);
    // A block without this member keeps the default BreakPoint from the reset above.
    if (const Json* breakPoint = PoseJson::Member(j, "breakPoint")) from_json(*breakPoint, value.breakPoint);
}

void to_json(Json& j, const DetectRedis& value) {
    j = Json::object();
    j["ssi"] = value.ssi;
    j["ssiUrlPath"] = value.ssiUrlPath;
    j["feedbackOffsets"] = value.feedbackOffsets;
    j["replayOffsets"] = value.replayOffsets;
    // The key must stay spelled this way, since from_json and the text reader look for exactly
    // this name.
    j["detectBlockRediss"] = value.detectBlockRediss;
    j["tipImgs"] = value.tipImgs;
    j["rateAngle"] = value.rateAngle;
    j["rateWeight"] = value.rateWeight;
    j["intensityRate"] = FloatValue(value.intensityRate);
}

void from_json(const Json& j, DetectRedis& value) {
    value = DetectRedis{};
    Read(j, "ssi", value.ssi);
    Read(j, "ssiUrlPath", value.ssiUrlPath);
    Read(j, "feedbackOffsets", value.feedbackOffsets);
    Read(j, "replayOffsets", value.replayOffsets);
    ReadList(j, "detectBlockRediss", value.detectBlockRediss);
    if (const Json* tips = PoseJson::Member(j, "tipImgs"); tips != nullptr && tips->is_object()) {
        for (const auto& [key, url] : tips->items()) {
            // A tip whose value is not a string keeps its key with an empty URL, so the set of
            // keys matches the JSON. With {"a": "x", "b": 5} the map holds "a" -> "x" and "b" ->
            // "".
            value.tipImgs[key] = url.is_string() ? url.get<std::string>() : std::string();
        }
    }
    Read(j, "rateAngle", value.rateAngle);
    Read(j, "rateWeight", value.rateWeight);
    Read(j, "intensityRate", value.intensityRate);
}

std::shared_ptr<DetectRedis> DetectRedis::FromJson(const Json& value, std::string* error) {
    if (!value.is_object()) {
        // type_name gives the JSON type in words, so an array yields "scoring model is array, not
        // an object". A null value ends here too.
        if (error != nullptr) *error = std::string("scoring model is ") + value.type_name() + ", not an object";
        return nullptr;
    }
    auto model = std::make_shared<DetectRedis>();
    // From here on nothing is reported through error: an object with no known member gives a model
    // of defaults.
    from_json(value, *model);
    return model;
}

std::shared_ptr<DetectRedis> DetectRedis::Parse(std::string_view text, std::string* error) {
    auto model = std::make_shared<DetectRedis>();
    std::string reason;
    // The reason goes into a local string first because the caller may pass no error target, while
    // the reader needs one to write to. On failure the new model is dropped with whatever it
    // holds.
    if (!ReadDetectRedisText(text, *model, reason)) {
        if (error != nullptr) *error = std::move(reason);
        return nullptr;
    }
    return model;
}

std::string DetectRedis::ToJsonString() const {
    // The conversion runs the to_json for DetectRedis above, which builds the whole tree in memory
    // before any text is made.
    Json j = *this;
    // An indent of -1 gives compact text on one line. The replace handler puts U+FFFD in place of
    // invalid UTF-8; the default handler would throw on such a string.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace Morvexa
