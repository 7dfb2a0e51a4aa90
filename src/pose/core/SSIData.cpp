/*
 * Translates a pose track between JSON text and the frames used for scoring, keyed by time.
 * Reading goes from text to rows of plain numbers in Deserialize, then to named fields in
 * CvtSerializablelDataToInternalData; Serialize takes the reverse route. The two Cvt functions
 * must agree on the column order of the rows, since nothing in the JSON names the columns.
 */
#include "pose/core/SSIData.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "pose/core/PoseJson.h"

namespace Morvexa {

using PoseJson::FloatValue;
using PoseJson::Json;

namespace {

// Appends without clearing, so `out` should start empty. Short rows are padded with 0 and surplus
// values ignored, and a row that is no array becomes all zeros, which keeps the row count.
template <std::size_t N>
void ReadRows(const Json& frame, const char* key, std::vector<std::array<float, N>>& out) {
    const Json* rows = PoseJson::Member(frame, key);
    if (rows == nullptr || !rows->is_array()) return;
    out.reserve(rows->size());
    for (const Json& row : *rows) out.push_back(PoseJson::ReadRow<N>(row));
}

SSISerializablelData ReadFrame(const Json& frame) {
    SSISerializablelData data;
    // A damaged frame still gets its key in the track, with default contents.
    if (!frame.is_object()) return data;
    ReadRows(frame, "angle", data.angle);
    if (const Json* gravity = PoseJson::Member(frame, "gravity")) data.gravity = PoseJson::ReadRow<2>(*gravity);
    PoseJson::Read(frame, "humanid", data.humanid);
    ReadRows(frame, "keypoints", data.keypoints);
    return data;
}

}  // namespace

std::map<std::string, SSISerializablelData, std::less<>> SSIData::Deserialize(std::string_view json) {
    std::map<std::string, SSISerializablelData, std::less<>> frames;
    const Json j = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) {
        // Scoring against the empty track finds no frame for any pose, so BodyTotalAngleScore
        // returns 0.
        engine::Log::Warning("pose track is not a JSON object; using an empty track", "pose");
        return frames;
    }
    // The JSON object iterates in key order, the order of this map, so hinting at the end makes
    // each insertion cheap.
    for (const auto& [key, frame] : j.items()) frames.emplace_hint(frames.end(), key, ReadFrame(frame));
    return frames;
}

SSIInternalData SSIData::CvtSerializablelDataToInternalData(const SSISerializablelData& data) {
    SSIInternalData internal;
    internal.angle.reserve(data.angle.size());
    // Columns are angle, reliability, x, y, while the constructor takes the position first: the
    // row 90, 0.9, 0.4, 0.5 becomes position (0.4, 0.5), angle 90, reliability 0.9.
    for (const TrackAngle& row : data.angle) internal.angle.emplace_back(Vector2(row[2], row[3]), row[0], row[1]);
    internal.gravity = Vector2(data.gravity[0], data.gravity[1]);
    internal.humanid = data.humanid;
    internal.keypoints.reserve(data.keypoints.size());
    // The third column is the reliability, not a depth, so z is set to 0.
    for (const TrackPoint& row : data.keypoints) internal.keypoints.emplace_back(Vector3(row[0], row[1], 0.0f), row[2]);
    return internal;
}

SSISerializablelData SSIData::CvtInternalDataToSerializablelData(const SSIInternalData& internalData) {
    SSISerializablelData data;
    data.angle.reserve(internalData.angle.size());
    for (const BoneAngle& a : internalData.angle) {
        data.angle.push_back({a.Angle, a.Reliability, a.BonePosition.x, a.BonePosition.y});
    }
    data.gravity = {internalData.gravity.x, internalData.gravity.y};
    data.humanid = internalData.humanid;
    data.keypoints.reserve(internalData.keypoints.size());
    // z is not written, so a keypoint with another depth would come back with 0.
    for (const KeyPoint& k : internalData.keypoints) data.keypoints.push_back({k.Position.x, k.Position.y, k.Reliability});
    return data;
}

SSIData SSIData::CreateSSIData(std::string_view json) {
    SSIData track;
    for (const auto& [key, frame] : Deserialize(json)) {
        // The frames arrive sorted from the first map, so the end is again the right hint.
        track.Data.emplace_hint(track.Data.end(), key, CvtSerializablelDataToInternalData(frame));
    }
    return track;
}

std::string SSIData::Serialize(const SSIData& data) {
    Json j = Json::object();
    for (const auto& [key, internal] : data.Data) {
        // Going through the row form keeps the column order in one place for writing.
        const SSISerializablelData frame = CvtInternalDataToSerializablelData(internal);
        Json out = Json::object();
        Json angle = Json::array();
        for (const TrackAngle& row : frame.angle) angle.push_back(PoseJson::WriteRow(row));
        out["angle"] = std::move(angle);
        out["gravity"] = PoseJson::WriteRow(frame.gravity);
        out["humanid"] = frame.humanid;
        Json keypoints = Json::array();
        for (const TrackPoint& row : frame.keypoints) keypoints.push_back(PoseJson::WriteRow(row));
        out["keypoints"] = std::move(keypoints);
        j[key] = std::move(out);
    }
    try {
        // The strict writer throws on invalid UTF-8, so one bad key or id makes the whole result
        // empty; no partial track is returned.
        return j.dump();
    } catch (const Json::exception&) {
        // Keys or ids that are not UTF-8 cannot be written.
        return {};
    }
}

}  // namespace Morvexa
