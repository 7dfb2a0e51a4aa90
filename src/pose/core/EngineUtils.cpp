/*
 * Turns detector landmarks and coach track points into one normalised keypoint list, then derives
 * bone directions and a centre of gravity from it. Both sources meet in the KeyPoint form of
 * GetBonesAngle, so their angles come from the same arithmetic and share the bone order of
 * EngineDefine. A second group searches the course model by time or by text key and returns
 * pointers into it, so the model must outlive the results. The heart-rate formulas depend on their
 * arguments alone. The only state kept between calls is the save folder override, which is guarded
 * by a mutex.
 */
#include "pose/core/EngineUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <system_error>

#include "engine/core/Log.h"
#include "pose/core/EngineDefine.h"

namespace Morvexa {

namespace {

// Coach tracks are pixels of a 640 x 480 frame.
constexpr float TrackWidth = 640.0f;
constexpr float TrackHeight = 480.0f;

// The largest index in the table below is 32, so a list that passes the IsValue size check covers
// every lookup the table makes.
constexpr int LandmarkCount = 33;
// Source landmark of each keypoint; -1 marks the mid-shoulder, the mean of
// landmarks 11 and 12.
constexpr std::array<int, EngineDefine::KeyPointCount> KeyPointLandmarks{
    0, -1, 12, 14, 16, 11, 13, 15, 24, 26, 28, 23, 25, 27, 5, 2, 8, 7, 32, 31,
};

}  // namespace

double RoundHalfToEven(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5) return floor + 1.0;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

// ---- Landmarks and coach track points ---------------------------------------

bool EngineUtils::IsValue(std::span<const Landmark> landmarks) { return landmarks.size() == LandmarkCount; }

KeyPoint EngineUtils::GetMorvexaPoint(std::span<const Landmark> landmarks, int index, bool flipX, bool flipY) {
    if (index < 0 || static_cast<std::size_t>(index) >= landmarks.size()) return KeyPoint{};
    const Landmark& l = landmarks[static_cast<std::size_t>(index)];
    // Flipping mirrors within the 0..1 range, so x = 0.3 becomes 0.7. Depth is dropped: z is
    // always 0.
    return KeyPoint(Vector3(flipX ? 1.0f - l.x : l.x, flipY ? 1.0f - l.y : l.y, 0.0f), l.presence);
}

// Reliability is averaged along with the position, so one end at 1.0 and the other at 0.0 give
// 0.5.
KeyPoint EngineUtils::GetCenterMarkPoint(const KeyPoint& point1, const KeyPoint& point2) {
    return KeyPoint(Vector3((point1.Position.x + point2.Position.x) / 2.0f,
                            (point1.Position.y + point2.Position.y) / 2.0f, 0.0f),
                    (point1.Reliability + point2.Reliability) / 2.0f);
}

// A flip mirrors coordinates only and does not swap sides: keypoint 2 still reads landmark 12 when
// flipX is set.
std::vector<KeyPoint> EngineUtils::CvtNativePointToMarkPoints(std::span<const Landmark> landmarks, bool flipX,
                                                              bool flipY) {
    std::vector<KeyPoint> points;
    if (!IsValue(landmarks)) return points;
    points.reserve(KeyPointLandmarks.size());
    for (int source : KeyPointLandmarks) {
        if (source < 0) {
            points.push_back(GetCenterMarkPoint(GetMorvexaPoint(landmarks, 11, flipX, flipY),
                                                GetMorvexaPoint(landmarks, 12, flipX, flipY)));
        } else {
            points.push_back(GetMorvexaPoint(landmarks, source, flipX, flipY));
        }
    }
    return points;
}

std::vector<KeyPoint> EngineUtils::CvtVideoPoints2PhotoPoints(std::span<const TrackPoint> videoKeypoints) {
    std::vector<KeyPoint> points;
    points.reserve(videoKeypoints.size());
    for (const TrackPoint& p : videoKeypoints) {
        // Pixel (320, 240) becomes (0.5, 0.5). Nothing is clamped, and the output has as many
        // points as the track, so later steps must cope with short lists.
        points.emplace_back(Vector3(p[LandmarkX] / TrackWidth, p[LandmarkY] / TrackHeight, 0.0f), p[LandmarkPresence]);
    }
    return points;
}

std::vector<BoneAngle> EngineUtils::CvtVideoAngle2PhotoAngle(std::span<const TrackAngle> videoAngle) {
    std::vector<BoneAngle> angles;
    angles.reserve(videoAngle.size());
    // The row holds angle and reliability first and the position last, while BoneAngle takes the
    // position first.
    for (const TrackAngle& row : videoAngle) angles.emplace_back(Vector2(row[2], row[3]), row[0], row[1]);
    return angles;
}

// ---- Bones and centre of gravity --------------------------------------------

float EngineUtils::BoneDirection(const KeyPoint& p, const KeyPoint& q) {
    // Worked example: p (0.5, 0.5) and q (0.3, 0.3) give a sine of about 0.707, so a = 45. With q
    // to the left and higher in the picture, the result is 180 - 45 = 135.
    const float px = p.Position.x, py = p.Position.y;
    const float qx = q.Position.x, qy = q.Position.y;
    const float d = std::sqrt((py - qy) * (py - qy) + (px - qx) * (px - qx));
    // Ends that coincide (to float precision) have no direction: 0 marks it.
    if (!std::isfinite(d) || std::fabs(d) < std::max(0.000001f * std::fabs(d),
                                                     std::numeric_limits<float>::denorm_min() * 8.0f)) {
        return 0.0f;
    }
    // Rounding could push the ratio just above 1, for which asin returns NaN, hence the cap.
    const float sine = std::min(std::fabs(py - qy) / d, 1.0f);
    const float degrees = static_cast<float>(std::asin(static_cast<double>(sine))) * 57.29578f;
    const auto a = static_cast<float>(RoundHalfToEven(static_cast<double>(degrees)));  // 0..90

    // Quadrant from p towards q; the picture's y axis points down.
    if (px > qx) return py < qy ? 180.0f + a : 180.0f - a;
    if (px < qx && py < qy) return 360.0f - a;
    // A vertical bone takes the value both neighbouring quadrants converge
    // to: pointing down (q below p) is 270, pointing up is 90.
    if (px == qx) return py < qy ? 360.0f - a : a;
    // Pointing right: 0 would read as a missing angle, so a horizontal bone
    // is written as 360, the same direction.
    return a == 0.0f ? 360.0f : a;
}

// Entry i of the result belongs to bone i of FullBodyBones. Missing bones still take their slot,
// otherwise the later ones would shift.
std::vector<BoneAngle> EngineUtils::GetBonesAngle(std::span<const KeyPoint> points) {
    std::vector<BoneAngle> angles;
    angles.reserve(EngineDefine::FullBodyBones.size());
    for (const BoneEntry& bone : EngineDefine::FullBodyBones) {
        const bool inRange = std::all_of(bone.begin(), bone.end(), [&](int index) {
            return index >= 0 && static_cast<std::size_t>(index) < points.size();
        });
        if (!inRange) {
            angles.emplace_back();  // too short a list: this bone is missing
            continue;
        }
        const KeyPoint& p = points[static_cast<std::size_t>(bone[0])];
        // A copy, not a reference, because a three-index bone replaces it with a midpoint. For the
        // Body bone {1, 8, 11}, q becomes the mid-hip.
        KeyPoint q = points[static_cast<std::size_t>(bone[1])];
        if (bone.size() == 3) q = GetCenterMarkPoint(q, points[static_cast<std::size_t>(bone[2])]);
        angles.emplace_back(Vector2((p.Position.x + q.Position.x) / 2.0f, (p.Position.y + q.Position.y) / 2.0f),
                            BoneDirection(p, q), (p.Reliability + q.Reliability) / 2.0f);
    }
    return angles;
}

// Angles are measured after normalising, where x and y have different scales: a 64 by 64 pixel
// diagonal becomes 0.1 by 0.133 and has a slope of 53 degrees, not 45.
std::vector<BoneAngle> EngineUtils::GetBonesAngle(std::span<const TrackPoint> videoKeyPoint) {
    const std::vector<KeyPoint> points = CvtVideoPoints2PhotoPoints(videoKeyPoint);
    return GetBonesAngle(std::span<const KeyPoint>(points));
}

Vector2 EngineUtils::GetGravityPosition(std::span<const KeyPoint> points) {
    Vector2 gravity;
    // Only keypoints 0..13 have a non-zero weight. A list that ends earlier yields a partial sum,
    // as the missing share is not made up.
    const std::size_t n = std::min(points.size(), EngineDefine::Weights.size());
    for (std::size_t i = 0; i < n; ++i) {
        gravity.x += points[i].Position.x * EngineDefine::Weights[i];
        gravity.y += points[i].Position.y * EngineDefine::Weights[i];
    }
    return gravity;
}

std::vector<KeyPoint> EngineUtils::NomriziPhotoSSI(std::span<const KeyPoint> keyPoints) {
    const Vector2 g = GetGravityPosition(keyPoints);
    // With gravity at (0.6, 0.5), every point moves by (-0.1, -0.1). A pure shift leaves bone
    // directions unchanged.
    const float dx = g.x - 0.5f;
    const float dy = g.y - 0.4f;
    std::vector<KeyPoint> moved;
    moved.reserve(keyPoints.size());
    for (const KeyPoint& k : keyPoints) {
        moved.emplace_back(Vector3(k.Position.x - dx, k.Position.y - dy, k.Position.z), k.Reliability);
    }
    return moved;
}

// ---- Course pose track lookups ----------------------------------------------

const VideoFeedbackUnitRedis* EngineUtils::GetFeedBack(float time, const DetectRedis* detectRedis) {
    if (detectRedis == nullptr) return nullptr;
    for (const DetectBlockRedis& block : detectRedis->detectBlockRediss) {
        for (const VideoFeedbackUnitRedis& unit : block.feedbacks) {
            // Both ends are inclusive, so for units 0..5 and 5..10 a time of 5 returns whichever
            // is stored first.
            if (unit.startTime <= time && time <= unit.endTime) return &unit;
        }
    }
    return nullptr;
}

const VideoReplayUnitRedis* EngineUtils::GetReplay(float time, const DetectRedis* detectRedis) {
    if (detectRedis == nullptr) return nullptr;
    for (const DetectBlockRedis& block : detectRedis->detectBlockRediss) {
        for (const VideoReplayUnitRedis& unit : block.replays) {
            if (unit.startTime <= time && time <= unit.endTime) return &unit;
        }
    }
    return nullptr;
}

// A block is found through its replay units only; a time covered just by one of its feedbacks
// gives null.
const DetectBlockRedis* EngineUtils::GetDetectBlockRedis(float time, const DetectRedis* detectRedis) {
    if (detectRedis == nullptr) return nullptr;
    for (const DetectBlockRedis& block : detectRedis->detectBlockRediss) {
        for (const VideoReplayUnitRedis& unit : block.replays) {
            if (unit.startTime <= time && time <= unit.endTime) return &block;
        }
    }
    return nullptr;
}

const SSIModel* EngineUtils::GetSSIFromVideoSSI(const DetectRedis* detectRedis, std::string_view timeKey) {
    if (detectRedis == nullptr) return nullptr;
    for (const DetectBlockRedis& block : detectRedis->detectBlockRediss) {
        for (const VideoReplayUnitRedis& unit : block.replays) {
            auto it = unit.ssiModel.find(timeKey);
            if (it != unit.ssiModel.end()) return &it->second;
        }
    }
    return nullptr;
}

const SSIModel* EngineUtils::GetSSIFromVideoSSI(const DetectRedis* detectRedis, float time) {
    // The temporary key string lives until the call returns, and the result points into the model,
    // not into the key. A time of 1.26 s is looked up as "00:00:01:300".
    return GetSSIFromVideoSSI(detectRedis, std::string_view(CvtTime2StringNormalize(time)));
}

// ---- Heart rate -------------------------------------------------------------

float EngineUtils::MaxHeartRate(int age) { return 210.0f - 0.75f * static_cast<float>(age); }

// At age 30 this gives 47.27 for a man and 41.695 for a woman.
float EngineUtils::VO2Max(bool isMan, int age) {
    const auto a = static_cast<float>(age);
    return isMan ? 54.95f - 0.256f * a : 48.625f - 0.231f * a;
}

// A man of 30 weighing 70 kg at heart rate 120 for 10 minutes: v = 47.27, the bracket is about
// 35.11 kJ, and the result about 83.9 kcal.
float EngineUtils::Cal(bool isMan, int age, int W, int HR, float T) {
    const float v = VO2Max(isMan, age);
    const auto a = static_cast<float>(age);
    const auto w = static_cast<float>(W);
    const auto hr = static_cast<float>(HR);
    // Heart-rate energy expenditure in kJ per minute, divided by 4.184 for kcal.
    if (isMan) return (-95.7735f + 0.634f * hr + 0.404f * v + 0.394f * w + 0.271f * a) / 4.184f * T;
    return (-59.3954f + 0.45f * hr + 0.38f * v + 0.103f * w + 0.274f * a) / 4.184f * T;
}

// ---- Developer aid ----------------------------------------------------------

namespace {

// Being a local static, the mutex is built on first use, so it is ready even for calls made during
// static initialisation.
std::mutex& SaveDirectoryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a bare reference, so hold SaveDirectoryMutex for as long as it is read or written.
std::filesystem::path& SaveDirectoryOverride() {
    static std::filesystem::path path;
    return path;
}

}  // namespace

std::filesystem::path EngineUtils::SaveDirectory() {
    {
        std::lock_guard lock(SaveDirectoryMutex());
        // The returned copy is made before the lock is released, so a concurrent SetSaveDirectory
        // cannot change it midway.
        if (!SaveDirectoryOverride().empty()) return SaveDirectoryOverride();
    }
    // A variable that is set but empty counts as unset and falls through to the source tree.
    const char* assets = std::getenv("MORVEXA_ASSETS");
    const std::filesystem::path streamingAssets =
        assets != nullptr && *assets != '\0' ? std::filesystem::path(assets)
                                             : std::filesystem::path(MORVEXA_SOURCE_DIR) / "assets";
    return streamingAssets / "PhotoSSI";
}

// An empty path removes the override, and SaveDirectory goes back to the environment or the source
// tree.
void EngineUtils::SetSaveDirectory(std::filesystem::path directory) {
    std::lock_guard lock(SaveDirectoryMutex());
    SaveDirectoryOverride() = std::move(directory);
}

std::filesystem::path EngineUtils::SaveSSI(const PhotoSSIData& ssi) {
    const std::filesystem::path directory = SaveDirectory();
    std::error_code ec;
    // The error code is not examined here: if the folder could not be made, opening the file fails
    // below and is logged there.
    std::filesystem::create_directories(directory, ec);
    // A file-time number: 100 ns intervals since 1601-01-01.
    const auto sinceEpoch = std::chrono::duration_cast<TimeSpan>(std::chrono::system_clock::now().time_since_epoch());
    // The system clock counts from 1970, so the constant adds the ticks between 1601 and 1970.
    const std::int64_t fileTime = sinceEpoch.count() + 116444736000000000LL;
    const std::filesystem::path path = directory / ("PhotoSSI_" + std::to_string(fileTime) + ".txt");
    // "x": an existing file is never overwritten.
    std::FILE* file = std::fopen(path.c_str(), "wx");
    // Also reached when a file with the same tick number already exists; that save is given up
    // without a retry.
    if (file == nullptr) {
        engine::Log::Warning("could not create pose file " + path.string(), "pose");
        return {};
    }
    const std::string text = ssi.ToJsonString();
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closed in its own statement so that it also happens after a short write. Buffered text may
    // reach the disk only now, so a full disk can show up here first.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        engine::Log::Warning("could not write pose file " + path.string(), "pose");
        return {};
    }
    return path;
}

}  // namespace Morvexa
