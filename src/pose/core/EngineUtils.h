#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pose/core/BoneAngle.h"
#include "pose/core/DetectRedis.h"
#include "pose/core/KeyPoint.h"
#include "pose/core/Landmark.h"
#include "pose/core/PhotoSSIData.h"
#include "pose/core/SSIModel.h"
#include "pose/core/Vector2.h"

namespace Morvexa {

// A span of video time in 100 ns ticks (a four-digit key fraction carries
// tenths of milliseconds, so milliseconds alone are not enough).
using TimeSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// Static, pure helpers of the pose engine: time keys, landmark and track
// conversion, bone angles, centre of gravity, the course-track lookups and
// the heart-rate formulas.
class EngineUtils {
public:
    // Positions of x, y and reliability in a coach track point.
    static constexpr int LandmarkX = 0;
    static constexpr int LandmarkY = 1;
    static constexpr int LandmarkPresence = 2;

    static constexpr float HeartReadInterval = 1.0f;       // seconds between heart-rate readings
    static constexpr float HeartSaveInterval = 10.0f;      // seconds between stored heart-rate points
    static constexpr float HeartDiagramMaxPoints = 300.0f;  // most points a heart-rate diagram holds

    // Time key patterns: "hh:mm:ss:fff", and the four-digit fraction some
    // tracks carry, read as tenths of milliseconds.
    static constexpr std::string_view TimeFormat = "hh\\:mm\\:ss\\:fff";
    static constexpr std::string_view TimeFormatError = "hh\\:mm\\:ss\\:ffff";

    // ---- Time keys ----------------------------------------------------------

    // Seconds to a span rounded to the whole millisecond, halves away from
    // zero. Non-finite seconds give a zero span; values beyond the span range
    // are clamped to it.
    static TimeSpan CvtTime2TimeSpan(float seconds);
    // Parses a key exactly as "hh:mm:ss:fff" (hours 0..23); failing that as
    // "hh:mm:ss:ffff" plus 900 ms; failing both, a zero span.
    static TimeSpan CvtTime2TimeSpan(std::string_view key);
    static float CvtTime2Float(std::string_view key);
    // The key of the millisecond-rounded time.
    static std::string CvtTime2String(float seconds);
    // Writes hours 0..23 (whole days are not written), minutes, seconds and
    // milliseconds of the span.
    static std::string CvtTime2String(TimeSpan span);
    // Millisecond rounding, then down to the 100 ms step: the pose request key.
    static std::string CvtTime2StringFloor(float seconds);
    // Millisecond rounding, then to the nearest 100 ms step (50 goes up): the
    // coach frame lookup key.
    static std::string CvtTime2StringNormalize(float seconds);
    static TimeSpan FloorTimeSpan(TimeSpan span);
    static TimeSpan NormalizeTimeSpan(TimeSpan span);

    // ---- Landmarks and coach track points -----------------------------------

    // True for a detector result of exactly 33 landmarks.
    static bool IsValue(std::span<const Landmark> landmarks);
    // Landmark `index` as a keypoint (x = 1 - x when flipX, y = 1 - y when
    // flipY, reliability = presence); a zero keypoint when out of range.
    static KeyPoint GetMorvexaPoint(std::span<const Landmark> landmarks, int index, bool flipX, bool flipY);
    static KeyPoint GetCenterMarkPoint(const KeyPoint& point1, const KeyPoint& point2);
    // The 20 keypoints of a 33-landmark result; empty (none) otherwise.
    static std::vector<KeyPoint> CvtNativePointToMarkPoints(std::span<const Landmark> landmarks, bool flipX, bool flipY);

    // Coach track points (pixels of a 640 x 480 frame) to normalised keypoints.
    static std::vector<KeyPoint> CvtVideoPoints2PhotoPoints(std::span<const TrackPoint> videoKeypoints);
    // Coach angle rows [angle, reliability, x, y] to bone angles, unchanged.
    static std::vector<BoneAngle> CvtVideoAngle2PhotoAngle(std::span<const TrackAngle> videoAngle);

    // ---- Bones and centre of gravity ----------------------------------------

    // The 10 bone directions of FullBodyBones, whole degrees 0 < a <= 360
    // (right 360, up 90, left 180, down 270); 0 only when the two ends
    // coincide (a missing angle). A bone whose ends lie beyond the list gets
    // a zero (missing) entry.
    static std::vector<BoneAngle> GetBonesAngle(std::span<const KeyPoint> points);
    static std::vector<BoneAngle> GetBonesAngle(std::span<const TrackPoint> videoKeyPoint);
    // Direction of the bone from p to q, as above.
    static float BoneDirection(const KeyPoint& p, const KeyPoint& q);

    // Sum of the positions weighted by EngineDefine::Weights (up to 21 points
    // count; the weights add up to 1, so there is no division).
    static Vector2 GetGravityPosition(std::span<const KeyPoint> points);
    // A copy moved so that its centre of gravity lies at (0.5, 0.4).
    static std::vector<KeyPoint> NomriziPhotoSSI(std::span<const KeyPoint> keyPoints);

    // ---- Course pose track lookups (pointers into the model, null for none) --

    static const VideoFeedbackUnitRedis* GetFeedBack(float time, const DetectRedis* detectRedis);
    static const VideoReplayUnitRedis* GetReplay(float time, const DetectRedis* detectRedis);
    static const DetectBlockRedis* GetDetectBlockRedis(float time, const DetectRedis* detectRedis);
    // The frame stored under exactly this key in the first replay unit that
    // holds it. Only replay units carry frames.
    static const SSIModel* GetSSIFromVideoSSI(const DetectRedis* detectRedis, std::string_view timeKey);
    // The same for the key of `time` rounded to the nearest 100 ms.
    static const SSIModel* GetSSIFromVideoSSI(const DetectRedis* detectRedis, float time);

    // ---- Heart rate ---------------------------------------------------------

    static float MaxHeartRate(int age);
    static float VO2Max(bool isMan, int age);
    // Kilocalories burned in T minutes at heart rate HR by a person of `age`
    // years and W kilograms; negative for low heart rates (callers clamp).
    static float Cal(bool isMan, int age, int W, int HR, float T);

    // ---- Developer aid ------------------------------------------------------

    // The folder of saved poses: the streaming-assets folder + "/PhotoSSI"
    // (MORVEXA_ASSETS, else the source tree's assets), unless set.
    static std::filesystem::path SaveDirectory();
    static void SetSaveDirectory(std::filesystem::path directory);
    // Writes the pose's JSON to a new file SaveDirectory/PhotoSSI_<file time>.txt;
    // never overwrites. Returns the path, or empty on failure (logged).
    static std::filesystem::path SaveSSI(const PhotoSSIData& ssi);
};

// Rounds to the nearest integer, halves to the even neighbour.
double RoundHalfToEven(double value);

}  // namespace Morvexa
