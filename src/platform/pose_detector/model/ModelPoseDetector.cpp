/*
 * Finds one person in a picture and returns body landmarks, keeping a region from picture to
 * picture so that the costly search of the whole picture is seldom needed. Work passes through
 * three coordinate spaces: a model's square input, the upright picture in pixels, and the picture
 * as it was handed in; regions, smoothing and tracking all live in the upright one. Initialize
 * must succeed before Detect finds anybody. Apart from the two atomic counters the state has no
 * lock, so calls to Initialize, Detect and ResetTracking must not overlap.
 */
#include "platform/pose_detector/model/ModelPoseDetector.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace platform {
namespace {

using posemodel::Affine;

// The landmark model reads 39 points: the 33 of the body, then the hip
// centre and a point on the circle around the whole body (which place the
// next region), then the same two for the upper body.
constexpr int kModelPoints = 39;
constexpr int kRegionCentrePoint = 33;
constexpr int kRegionScalePoint = 34;
// The region around a person is this much larger than the circle through
// the two points that place it.
constexpr float kRegionScale = 1.25f;
constexpr float kMinRegionPixels = 16;
constexpr int kMinPicture = 16;
constexpr int kMaxPicture = 8192;

float Sigmoid(float v) { return 1.0f / (1.0f + std::exp(-v)); }

// Wraps an angle into the range from -pi up to, but not including, pi: 3pi/2 becomes -pi/2.
float NormalizeRadians(float angle) {
    const float twoPi = 2 * std::numbers::pi_v<float>;
    return angle - twoPi * std::floor((angle + std::numbers::pi_v<float>) / twoPi);
}

// The output of `runner` with `count` values, or -1.
int OutputWithSize(const tflite::Model& model, std::size_t count) {
    // The result is a position in model.outputs, not a tensor number, and the first match wins.
    // The lookup relies on the wanted outputs having different sizes.
    for (std::size_t i = 0; i < model.outputs.size(); ++i)
        if (model.tensors[static_cast<std::size_t>(model.outputs[i])].ElementCount() == count) return static_cast<int>(i);
    return -1;
}

bool InputIs(const tflite::Model& model, int size) {
    return model.inputs.size() == 1 && model.tensors[static_cast<std::size_t>(model.inputs[0])].shape == std::vector<int>{1, size, size, 3};
}

// Maps the upright picture (after the input's rotation, clockwise, then its
// flips) back to the picture as it came, in continuous pixel coordinates.
Affine UprightToPicture(int width, int height, int rotation, bool hFlip, bool vFlip, int& uprightWidth, int& uprightHeight) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Affine turn;
    // The double modulo brings negative angles into range, so -90 is handled as 270. An angle that
    // is not a quarter turn leaves the picture unturned.
    switch (((rotation % 360) + 360) % 360) {
        // For a 640x480 picture the upright one is 480x640, and its top left corner (0, 0) maps to
        // (0, 480), the bottom left of the picture as it came.
        case 90: turn = {0, 1, 0, -1, 0, h}; break;
        case 180: turn = {-1, 0, w, 0, -1, h}; break;
        case 270: turn = {0, -1, w, 1, 0, 0}; break;
        default: break;
    }
    // Only the quarter turns have a zero here, and they exchange width and height.
    const bool swaps = turn.a == 0;
    uprightWidth = swaps ? height : width;
    uprightHeight = swaps ? width : height;
    Affine flip;
    if (hFlip) flip.a = -1, flip.c = static_cast<float>(uprightWidth);
    if (vFlip) flip.e = -1, flip.f = static_cast<float>(uprightHeight);
    // The mapping runs backwards, so the flip, which was applied last, is undone first and the
    // turn after it.
    return turn.After(flip);
}

}  // namespace

const char* PoseModelFileNames::Landmark(int modelComplexity) {
    switch (modelComplexity) {
        case 0: return Lite;
        case 1: return Full;
        case 2: return Heavy;
        default: return nullptr;
    }
}

ModelPoseDetector::ModelPoseDetector(int threads)
    : threads_(tflite::UsableThreads(threads)), anchors_(posemodel::PersonDetectorAnchors(kDetectorInput)), smoother_(kModelPoints) {
    // Decoding yields at most one candidate per anchor, so this buffer never has to grow while
    // pictures are handled.
    candidates_.reserve(anchors_.size());
    points_.resize(kModelPoints);
}

ModelPoseDetector::~ModelPoseDetector() = default;

// The order matters: Initialize takes the first file as the person detector and the second as the
// landmark model. An unknown complexity gives an empty list.
std::vector<std::string> ModelPoseDetector::RequiredModelFiles(int modelComplexity) const {
    const char* landmark = PoseModelFileNames::Landmark(modelComplexity);
    if (!landmark) return {};
    return {PoseModelFileNames::Detection, landmark};
}

bool ModelPoseDetector::Initialize(const PoseDetectorOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // A wrong number of files fails before anything changes, so models loaded earlier stay in use
    // with their old options.
    if (options.modelFiles.size() != 2) return fail("the pose detector needs the person detector and a landmark model");
    options_ = options;
    ResetTracking();
    // With the same files only the options and the tracking state change, which makes a new
    // threshold or rotation cheap to set.
    if (options.modelFiles == loadedFiles_ && detector_ && landmarks_) return true;
    // The old models go before the new ones are read, so after a failure below Detect finds nobody
    // rather than running models that do not match the options.
    detector_.reset();
    landmarks_.reset();
    loadedFiles_.clear();

    std::string why;
    auto detection = tflite::LoadModel(options.modelFiles[0], &why);
    if (!detection) return fail(why);
    if (!InputIs(*detection, kDetectorInput)) return fail(detection->name + ": the person detector's input is not 224x224 RGB");
    // The outputs are told apart by size, whatever their order in the file: 2254 anchors give
    // 27048 box values and 2254 scores.
    const int boxes = OutputWithSize(*detection, anchors_.size() * 12), scores = OutputWithSize(*detection, anchors_.size());
    if (detection->outputs.size() != 2 || boxes < 0 || scores < 0)
        return fail(detection->name + ": the person detector's outputs are not 2254 boxes and scores");
    // Outputs in a fixed order: boxes, scores.
    detection = tflite::PruneToOutputs(*detection, {detection->outputs[static_cast<std::size_t>(boxes)], detection->outputs[static_cast<std::size_t>(scores)]});

    auto landmark = tflite::LoadModel(options.modelFiles[1], &why);
    if (!landmark) return fail(why);
    if (!InputIs(*landmark, kLandmarkInput)) return fail(landmark->name + ": the landmark model's input is not 256x256 RGB");
    // The sizes looked for are 195 values for the points, 1 for the flag and 117 for the world
    // points. Detect later reads them as outputs 0, 1 and 2, the order set by the pruning below.
    const int points = OutputWithSize(*landmark, kModelPoints * 5), flag = OutputWithSize(*landmark, 1),
              world = OutputWithSize(*landmark, kModelPoints * 3);
    if (points < 0 || flag < 0 || world < 0) return fail(landmark->name + ": the landmark model's outputs are not 39 points, a pose flag and 39 world points");
    // Only what the pipeline reads: the segmentation and heat-map heads are
    // left out of the graph.
    landmark = tflite::PruneToOutputs(*landmark, {landmark->outputs[static_cast<std::size_t>(points)], landmark->outputs[static_cast<std::size_t>(flag)],
                                                  landmark->outputs[static_cast<std::size_t>(world)]});

    detector_ = tflite::MakeXnnRunner(detection, threads_, &why);
    if (!detector_) return fail(why);
    landmarks_ = tflite::MakeXnnRunner(landmark, threads_, &why);
    if (!landmarks_) {
        detector_.reset();
        return fail(why);
    }
    // Set last, so that a failed load is never mistaken for a finished one and the next call tries
    // again.
    loadedFiles_ = options.modelFiles;
    return true;
}

// Both go together: smoothing kept from a lost person would drag the next one's points towards the
// old place.
void ModelPoseDetector::ResetTracking() {
    tracked_.reset();
    smoother_.Reset();
}

// The first point is the centre and the second lies on the circle around the body. For (100, 200)
// and (100, 100) the radius is 100, so the size is 2 * 100 * 1.25 = 250 and the rotation 0. The y
// difference is negated because pixel rows grow downwards; a second point straight to the right
// gives pi/2, a clockwise quarter turn.
ModelPoseDetector::Region ModelPoseDetector::RegionFromPoints(float x0, float y0, float x1, float y1) {
    Region r;
    r.xCenter = x0;
    r.yCenter = y0;
    r.size = 2 * std::hypot(x1 - x0, y1 - y0) * kRegionScale;
    // Upright when the second point is straight above the first.
    r.rotation = NormalizeRadians(std::numbers::pi_v<float> / 2 - std::atan2(-(y1 - y0), x1 - x0));
    return r;
}

bool ModelPoseDetector::DetectPerson(const posemodel::PictureView& picture, const Affine& uprightToPicture, int uw, int uh, Region& region,
                                     PoseDetectionBox& box) {
    // Counted before the model runs, so runs that fail or find nobody are included.
    ++detectorRuns_;
    // Letterbox: the whole upright picture, aspect kept, centred, black around.
    const float size = static_cast<float>(kDetectorInput);
    // A 640x480 picture gets s = 224 / 640 = 0.35 and fills 224x168, which leaves padX 0 and padY
    // 28.
    const float s = size / static_cast<float>(std::max(uw, uh));
    const float padX = (size - static_cast<float>(uw) * s) / 2, padY = (size - static_cast<float>(uh) * s) / 2;
    const Affine tensorToUpright{1 / s, 0, -padX / s, 0, 1 / s, -padY / s};
    posemodel::WarpToTensor(picture, uprightToPicture.After(tensorToUpright), kDetectorInput, kDetectorInput, 2.0f / 255.0f, -1.0f, -1.0f,
                            detector_->Input(0));
    if (!detector_->Invoke(nullptr)) return false;
    posemodel::PersonDetection person;
    if (!posemodel::DecodeBestPerson(detector_->Output(0), detector_->Output(1), anchors_, options_.minDetectionConfidence, kDetectorInput,
                                     candidates_, person))
        return false;
    // Undoes the letterbox: in the 640x480 case a y of 0.5 is 112 in the input, and (112 - 28) /
    // 0.35 = 240, the picture's middle row.
    auto toUpright = [&](float nx, float ny, float& ux, float& uy) {
        ux = (nx * size - padX) / s;
        uy = (ny * size - padY) / s;
    };
    float kx0, ky0, kx1, ky1;
    toUpright(person.keypoints[0], person.keypoints[1], kx0, ky0);
    toUpright(person.keypoints[2], person.keypoints[3], kx1, ky1);
    region = RegionFromPoints(kx0, ky0, kx1, ky1);

    // The box in the picture as it came: the bounds of its turned corners.
    float bx0, by0, bx1, by1;
    toUpright(person.xmin, person.ymin, bx0, by0);
    toUpright(person.xmin + person.width, person.ymin + person.height, bx1, by1);
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    // All four corners are needed because a turn or flip changes which of them is the top left;
    // using only two in their old roles could give a negative width or height.
    for (auto [cx, cy] : {std::pair{bx0, by0}, {bx1, by0}, {bx0, by1}, {bx1, by1}}) {
        const float px = uprightToPicture.X(cx, cy), py = uprightToPicture.Y(cx, cy);
        minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
    const float pw = static_cast<float>(picture.width), ph = static_cast<float>(picture.height);
    // Given as fractions of the picture but not clipped, so a person cut off by the edge can have
    // a box reaching outside 0..1.
    box = {person.score, minX / pw, minY / ph, (maxX - minX) / pw, (maxY - minY) / ph};
    return true;
}

PoseDetectorOutput ModelPoseDetector::Detect(const ImageFrame& frame) {
    PoseDetectorOutput output;
    if (!detector_ || !landmarks_) return output;
    // A picture the pipeline cannot read finds nobody.
    if (!frame.pixels || frame.width < kMinPicture || frame.height < kMinPicture || frame.width > kMaxPicture || frame.height > kMaxPicture ||
        frame.stride < frame.width * 4) {
        // The next readable picture then starts with the person detector instead of a region from
        // before the gap.
        ResetTracking();
        return output;
    }
    const posemodel::PictureView picture{frame.pixels, frame.width, frame.height, frame.stride};
    int uw = 0, uh = 0;
    const Affine uprightToPicture =
        UprightToPicture(frame.width, frame.height, options_.inputRotation, options_.inputHorizontallyFlipped, options_.inputVerticallyFlipped, uw, uh);

    // Up to two tries: the tracked region, then (when that lost the
    // person) the person detector on the same picture.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Region region;
        // Read before any ResetTracking below, since it decides whether a failure may be retried.
        // A retry always follows a reset, so the second pass uses the person detector and cannot
        // loop back again.
        const bool tracking = tracked_.has_value();
        output.detection.reset();
        if (tracking) {
            region = *tracked_;
        } else {
            PoseDetectionBox box;
            if (!DetectPerson(picture, uprightToPicture, uw, uh, region, box)) return output;
            output.detection = box;
        }
        // A region too small, or beside the picture, holds nobody.
        const float half = region.size / 2;
        // This also stops a region gone wrong, as the next one is placed by the model's own
        // points. For a 640x480 picture sizes from 16 to 5120 pixels pass. The edge tests use the
        // unturned square.
        if (!std::isfinite(region.size) || !std::isfinite(region.rotation) || region.size < kMinRegionPixels ||
            region.size > 8.0f * static_cast<float>(std::max(uw, uh)) || region.xCenter + half < 0 || region.yCenter + half < 0 ||
            region.xCenter - half > static_cast<float>(uw) || region.yCenter - half > static_cast<float>(uh)) {
            ResetTracking();
            if (tracking) continue;
            return {};
        }

        const float c = std::cos(region.rotation), s = std::sin(region.rotation), S = region.size;
        const float n = static_cast<float>(kLandmarkInput);
        // Scales the crop to the region, turns it and moves it so that the input's middle (128,
        // 128) lands on the region's centre.
        const Affine tensorToUpright{S * c / n, -S * s / n, region.xCenter - S * (c - s) / 2,
                                     S * s / n, S * c / n,  region.yCenter - S * (s + c) / 2};
        posemodel::WarpToTensor(picture, uprightToPicture.After(tensorToUpright), kLandmarkInput, kLandmarkInput, 1.0f / 255.0f, 0.0f, 0.0f,
                                landmarks_->Input(0));
        // A failed run is not retried with the person detector, unlike a lost person.
        if (!landmarks_->Invoke(nullptr)) {
            ResetTracking();
            return {};
        }
        const auto raw = landmarks_->Output(0);
        const float flag = landmarks_->Output(1)[0];
        const auto world = landmarks_->Output(2);
        // Written as a negated comparison so that a flag that is not a number also counts as a
        // lost person.
        if (!(flag >= options_.minTrackingConfidence)) {
            ResetTracking();
            if (tracking) continue;
            return {};
        }
        // A picture whose tracked region lost the person is not counted here, only as a detector
        // run.
        if (tracking) ++trackedFrames_;

        for (int i = 0; i < kModelPoints; ++i) {
            const float* r = raw.data() + i * 5;
            // Input pixels become offsets from the region's centre, then are turned and scaled.
            // With the centre at (320, 240), size 256 and no rotation, a point at (192, 128) has a
            // = 0.25 and b = 0 and lands on (384, 240); with a quarter turn it lands on (320,
            // 304).
            const float a = r[0] / n - 0.5f, b = r[1] / n - 0.5f;
            points_[static_cast<std::size_t>(i)] = {region.xCenter + S * (c * a - s * b), region.yCenter + S * (s * a + c * b), r[2] / n * S,
                                                    Sigmoid(r[3]), Sigmoid(r[4])};
        }
        // All 39 points are smoothed, including the two that place the next region, so the crop is
        // steadied as well.
        if (options_.smoothLandmarks) smoother_.Apply(frame.timestamp, points_);

        const float pw = static_cast<float>(frame.width), ph = static_cast<float>(frame.height);
        NormalizedLandmarkList landmarks(kPoseLandmarkCount);
        NormalizedLandmarkList worldLandmarks(kPoseLandmarkCount);
        for (int i = 0; i < kPoseLandmarkCount; ++i) {
            const auto& p = points_[static_cast<std::size_t>(i)];
            auto& out = landmarks[static_cast<std::size_t>(i)];
            out.x = uprightToPicture.X(p.x, p.y) / pw;
            out.y = uprightToPicture.Y(p.x, p.y) / ph;
            // Depth has no direction in the picture, so it is divided by the upright width: 480
            // for a 640x480 picture turned by 90 degrees.
            out.z = p.z / static_cast<float>(uw);
            out.visibility = p.visibility;
            out.presence = p.presence;
            // World points in metres around the hips, turned back by the
            // region's rotation.
            const float* w = world.data() + i * 3;
            auto& wo = worldLandmarks[static_cast<std::size_t>(i)];
            // The turn is about the viewing axis, so depth stays as it is. The positions are not
            // smoothed, but visibility and presence are taken from the smoothed points.
            wo = {c * w[0] - s * w[1], s * w[0] + c * w[1], w[2], p.visibility, p.presence};
        }
        output.landmarks = std::move(landmarks);
        output.worldLandmarks = std::move(worldLandmarks);
        output.roi = NormalizedRect{uprightToPicture.X(region.xCenter, region.yCenter) / pw, uprightToPicture.Y(region.xCenter, region.yCenter) / ph,
                                    S / static_cast<float>(uw), S / static_cast<float>(uh), region.rotation};
        const auto& centre = points_[kRegionCentrePoint];
        const auto& scale = points_[kRegionScalePoint];
        // Reached only when the person was confirmed. The new region is not checked here; the next
        // Detect does that before using it.
        tracked_ = RegionFromPoints(centre.x, centre.y, scale.x, scale.y);
        return output;
    }
    return {};
}

}  // namespace platform
