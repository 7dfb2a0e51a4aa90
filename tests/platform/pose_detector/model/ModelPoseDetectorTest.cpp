// The two-stage pose detector on real photos, and the pieces it is made of.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/pose_detector/model/LandmarkFilter.h"
#include "platform/pose_detector/model/ModelPoseDetector.h"
#include "platform/pose_detector/model/PersonDetection.h"
#include "platform/pose_detector/model/PictureWarp.h"
#include "support/PosePhotos.h"

using namespace platform;
using namespace platform::posemodel;
using testing_support::Picture;

namespace {

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body; inside a helper it would leave only the helper. A machine without the models then reports
// skipped tests, not failures.
#define REQUIRE_MODELS() \
    if (!testing_support::HavePoseModels()) GTEST_SKIP() << "no models in " << testing_support::PoseModelFolder() << " (./dev test fetches them)"

// Places in the 33-point landmark list. A plain enum is used so the names convert to indices
// without a cast.
enum Point { Nose = 0, LeftShoulder = 11, RightShoulder = 12, LeftHip = 23, RightHip = 24, LeftAnkle = 27, RightAnkle = 28 };

// The frame only borrows the picture's pixels, so the picture must outlive every use of it. A
// temporary passed straight in, as in Detect(FrameOf(Mirrored(photo))), lives until that whole
// expression is done, which is long enough.
ImageFrame FrameOf(const Picture& p, double timestamp = 0) {
    ImageFrame f;
    f.pixels = p.rgba.data();
    f.width = p.width;
    f.height = p.height;
    f.stride = p.width * 4;
    f.timestamp = timestamp;
    return f;
}

// Returns null when loading fails, after recording the failure, so callers have to check the
// pointer before using it. The file list is appended to the options passed in; the complexity in
// those options is overwritten by the argument.
std::shared_ptr<ModelPoseDetector> MakeDetector(int complexity, PoseDetectorOptions options = {}, std::string* error = nullptr) {
    auto detector = std::make_shared<ModelPoseDetector>(2);
    options.modelComplexity = complexity;
    // Keeps the order of RequiredModelFiles, person detector first and landmark model second,
    // because Initialize tells the two apart by position.
    for (const auto& name : detector->RequiredModelFiles(complexity)) options.modelFiles.push_back((testing_support::PoseModelFolder() / name).string());
    std::string why;
    if (!detector->Initialize(options, &why)) {
        if (error) *error = why;
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer, hence ADD_FAILURE with a return of its own.
        ADD_FAILURE() << why;
        return nullptr;
    }
    return detector;
}

Picture Mirrored(const Picture& p) {
    Picture out = p;
    // Column x takes the pixel of column width - 1 - x: in a picture 320 wide, column 0 comes from
    // column 319. The source is only read in spite of the const_cast.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 4; ++c) out.At(x, y)[c] = const_cast<Picture&>(p).At(p.width - 1 - x, y)[c];
    return out;
}

// Turned a quarter counter-clockwise: the top row becomes the left column.
Picture TurnedLeft(const Picture& p) {
    // Width and height change places, and pixel (x, y) moves to (y, width - 1 - x). In a 320x480
    // picture the top right corner (319, 0) lands at (0, 0) and the top left corner (0, 0) at (0,
    // 319).
    Picture out;
    out.width = p.height;
    out.height = p.width;
    out.rgba.resize(p.rgba.size());
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 4; ++c) out.At(y, p.width - 1 - x)[c] = const_cast<Picture&>(p).At(x, y)[c];
    return out;
}

TEST(PersonDetection, AnchorsCoverTheThreeGrids) {
    const auto anchors = PersonDetectorAnchors();
    // The total fits two anchors per cell on the 28 and 14 grids and six on the 7 grid: 1568 + 392
    // + 294 = 2254. That is why the 14 grid starts at index 1568.
    ASSERT_EQ(anchors.size(), 2254u);
    // Anchors sit at cell centres in units of the whole picture, (column + 0.5) / grid size, and
    // run along a row first: index 2 is already the second column.
    EXPECT_FLOAT_EQ(anchors[0].x, 0.5f / 28);
    EXPECT_FLOAT_EQ(anchors[1].x, 0.5f / 28);  // two anchors per cell
    EXPECT_FLOAT_EQ(anchors[2].x, 1.5f / 28);
    EXPECT_FLOAT_EQ(anchors[1568].x, 0.5f / 14);
    EXPECT_FLOAT_EQ(anchors.back().x, 6.5f / 7);
    EXPECT_FLOAT_EQ(anchors.back().y, 6.5f / 7);
}

TEST(PersonDetection, OverlappingCandidatesMergeByScoreAndWeakOnesDrop) {
    const auto anchors = PersonDetectorAnchors();
    // Each anchor has 12 box values and one raw score. Raw scores go through the logistic
    // function, so -10 is practically zero and keeps every anchor that is not set below out of the
    // running.
    std::vector<float> boxes(anchors.size() * 12, 0.0f), scores(anchors.size(), -10.0f);
    // Writes one candidate in the model's own units, pixels of the 224 input. The first two values
    // stay 0, which leaves the box centred on its anchor.
    auto put = [&](std::size_t k, float w, float score) {
        boxes[k * 12 + 2] = boxes[k * 12 + 3] = w * 224;  // centred on its anchor
        boxes[k * 12 + 4] = 10;                           // first key point 10 px right of it
        scores[k] = score;
    };
    // After the logistic function the four scores are about 0.88, 0.73, 0.95 and 0.27, so with a
    // threshold of 0.5 only the last one drops out.
    put(0, 0.2f, 2.0f);
    put(1, 0.3f, 1.0f);      // same cell, overlapping
    put(1500, 0.2f, 3.0f);   // the best, elsewhere
    put(2000, 0.2f, -1.0f);  // below the threshold
    std::vector<PersonDetection> scratch;
    PersonDetection best;
    ASSERT_TRUE(DecodeBestPerson(boxes, scores, anchors, 0.5f, 224, scratch, best));
    EXPECT_NEAR(best.score, 1 / (1 + std::exp(-3.0f)), 1e-6);
    // Anchor 1500 belongs to cell 750 of the 28 grid, row 26 and column 22, so its x is 22.5 / 28.
    // The candidate there overlaps no other, and its box must come out unmerged.
    EXPECT_NEAR(best.xmin + best.width / 2, anchors[1500].x, 1e-5);
    EXPECT_NEAR(best.keypoints[0], anchors[1500].x + 10.0f / 224, 1e-5);

    // With the best candidate gone, the two overlapping ones in the first cell are left and have
    // to be merged.
    scores[1500] = -10;
    ASSERT_TRUE(DecodeBestPerson(boxes, scores, anchors, 0.5f, 224, scratch, best));
    const float w0 = 1 / (1 + std::exp(-2.0f)), w1 = 1 / (1 + std::exp(-1.0f));
    // Widths are averaged with the scores as weights: (0.881 * 0.2 + 0.731 * 0.3) / 1.612 is about
    // 0.245. The score is not averaged; the merged box keeps the higher of the two.
    EXPECT_NEAR(best.width, (w0 * 0.2f + w1 * 0.3f) / (w0 + w1), 1e-5);
    EXPECT_NEAR(best.score, w0, 1e-6);

    std::fill(scores.begin(), scores.end(), -10.0f);
    EXPECT_FALSE(DecodeBestPerson(boxes, scores, anchors, 0.5f, 224, scratch, best));
}

TEST(PictureWarp, SamplesThePictureAndFillsOutside) {
    Picture p;
    p.width = 4;
    p.height = 2;
    p.rgba.resize(32);
    // Only the first channel is set: pixel i holds 10 * i, so a sampled value names the pixel it
    // came from. The other channels stay 0.
    for (int i = 0; i < 8; ++i) p.rgba[static_cast<std::size_t>(i * 4)] = static_cast<std::uint8_t>(i * 10);
    std::vector<float> out(6 * 2 * 3);
    // The tensor is the picture shifted one pixel left: its last two
    // columns lie outside.
    WarpToTensor({p.rgba.data(), 4, 2, 16}, Affine{1, 0, 1, 0, 1, 0}, 6, 2, 1.0f, 0.0f, -7.0f, out);
    // A tensor value lies at (row * 6 + column) * 3 + channel. Column 0 reads picture column 1,
    // pixel 1 with value 10; row 1, column 2 reads pixel 7 with value 70.
    EXPECT_FLOAT_EQ(out[0], 10);            // (1, 0)
    EXPECT_FLOAT_EQ(out[(6 + 2) * 3], 70);  // row 1, column 2 -> picture (3, 1)
    // No byte of the picture can yield -7, so finding it shows the fill value. The second check
    // looks at another channel, because the fill has to cover all of them.
    EXPECT_FLOAT_EQ(out[4 * 3], -7);
    EXPECT_FLOAT_EQ(out[5 * 3 + 1], -7);
}

TEST(LandmarkFilter, HoldsStillPointsAndFollowsMovingOnes) {
    VelocityFilter still;
    float step = 0, previous = 0;
    for (int i = 0; i < 60; ++i) {
        // The raw value flips between 99 and 101, so an unfiltered signal would move by 2 from
        // each sample to the next.
        const float raw = 100 + ((i % 2) ? 1.0f : -1.0f);  // one-pixel jitter: steps of 2
        const float v = still.Apply(i / 30.0, 1 / 200.0f, raw);
        // The first samples are left out while the filter settles; after that the largest step
        // between two outputs is kept.
        if (i > 10) step = std::max(step, std::fabs(v - previous));
        // Smoothing may only blend the values seen, never overshoot them.
        EXPECT_GE(v, 99.0f);
        EXPECT_LE(v, 101.0f);
        previous = v;
    }
    EXPECT_LT(step, 1.0f) << "jitter is damped to under half its steps";

    VelocityFilter moving;
    float v = 0;
    // The point moves 300 per sample and ends at a raw 2700. The allowed error of 60 is a fifth of
    // one step, so a filter that lags even a single sample behind fails.
    for (int i = 0; i < 10; ++i) v = moving.Apply(i / 30.0, 1 / 200.0f, 300.0f * static_cast<float>(i));
    EXPECT_NEAR(v, 2700, 60) << "a fast move is followed closely";

    // A time that goes back starts over with the raw value.
    EXPECT_FLOAT_EQ(moving.Apply(0.0, 1 / 200.0f, 5.0f), 5.0f);
}

TEST(ModelPoseDetector, NamesItsModelFiles) {
    ModelPoseDetector detector;
    EXPECT_EQ(detector.RequiredModelFiles(0), (std::vector<std::string>{"pose_detection.bytes", "pose_landmark_lite.bytes"}));
    EXPECT_EQ(detector.RequiredModelFiles(1), (std::vector<std::string>{"pose_detection.bytes", "pose_landmark_full.bytes"}));
    EXPECT_EQ(detector.RequiredModelFiles(2), (std::vector<std::string>{"pose_detection.bytes", "pose_landmark_heavy.bytes"}));
    // A complexity outside 0 to 2 gives an empty list and no error.
    EXPECT_TRUE(detector.RequiredModelFiles(3).empty());
    EXPECT_LE(detector.Threads(), 4);
    EXPECT_GE(detector.Threads(), 1);
}

TEST(ModelPoseDetector, TheFetchListPlacesTheFilesItNeeds) {
    // ./dev places the files this list names; the detector asks for them.
    std::ifstream list(std::string(MORVEXA_SOURCE_DIR) + "/src/platform/pose_detector/model/pose_models.txt");
    ASSERT_TRUE(list);
    std::set<std::string> placed;
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string sum, member, name;
        // Lines that lack three fields or whose first field is not 64 characters long are passed
        // over, so the list may hold other lines as well.
        if (fields >> sum >> member >> name && sum.size() == 64) placed.insert(name);
    }
    ModelPoseDetector detector;
    std::set<std::string> wanted;
    // The person detector's file is named for all three complexities; the set keeps it once,
    // leaving four names.
    for (int c = 0; c < 3; ++c)
        for (const auto& n : detector.RequiredModelFiles(c)) wanted.insert(n);
    // Compared as whole sets, so a file that is fetched but never asked for fails just like one
    // that is needed but not listed.
    EXPECT_EQ(placed, wanted);
}

TEST(ModelPoseDetector, RefusesMissingOrSwappedModels) {
    REQUIRE_MODELS();
    const auto folder = testing_support::PoseModelFolder();
    ModelPoseDetector detector(1);
    PoseDetectorOptions options;
    std::string error;
    // The second path names the proper landmark model, so the missing first file is what the error
    // has to be about.
    options.modelFiles = {(folder / "missing.bytes").string(), (folder / "pose_landmark_lite.bytes").string()};
    EXPECT_FALSE(detector.Initialize(options, &error));
    EXPECT_NE(error.find("missing.bytes: cannot open"), std::string::npos) << error;
    // Both files are valid models but in each other's place. The input size gives the swap away,
    // so it is reported while loading and not as odd landmarks later.
    options.modelFiles = {(folder / "pose_landmark_lite.bytes").string(), (folder / "pose_detection.bytes").string()};
    EXPECT_FALSE(detector.Initialize(options, &error));
    EXPECT_NE(error.find("pose_landmark_lite.bytes: the person detector's input is not 224x224"), std::string::npos) << error;
    // Not loaded: every picture finds nobody.
    const Picture photo = testing_support::StandingPersonPhoto();
    EXPECT_FALSE(detector.Detect(FrameOf(photo)).landmarks);
}

// The parameter is the model complexity, so the same checks run once for each landmark model.
class PhotoTest : public ::testing::TestWithParam<int> {};

TEST_P(PhotoTest, FindsTheStandingManTheRightWayUp) {
    REQUIRE_MODELS();
    const Picture photo = testing_support::StandingPersonPhoto();
    // Pins the photo's size, because the pixel bounds below multiply the normalised landmarks by
    // 320 and 480.
    ASSERT_EQ(photo.width, 320);
    auto detector = MakeDetector(GetParam());
    ASSERT_TRUE(detector);
    const auto out = detector->Detect(FrameOf(photo));
    ASSERT_TRUE(out.landmarks);
    ASSERT_EQ(out.landmarks->size(), 33u);
    ASSERT_TRUE(out.detection);
    EXPECT_GE(out.detection->score, 0.5f);
    ASSERT_TRUE(out.roi);
    ASSERT_TRUE(out.worldLandmarks);
    EXPECT_EQ(out.worldLandmarks->size(), 33u);

    const auto& l = *out.landmarks;
    auto px = [&](int i) { return l[static_cast<std::size_t>(i)].x * 320; };
    auto py = [&](int i) { return l[static_cast<std::size_t>(i)].y * 480; };
    // The man stands within x 20..190, y 60..480 of the picture.
    for (int i : {Nose, LeftShoulder, RightShoulder, LeftHip, RightHip, LeftAnkle, RightAnkle}) {
        EXPECT_GT(px(i), 20) << i;
        EXPECT_LT(px(i), 190) << i;
        EXPECT_GT(py(i), 60) << i;
        // The limit lies 10 pixels below the bottom edge: the feet are close to it, and a landmark
        // may fall slightly outside the picture.
        EXPECT_LT(py(i), 490) << i;
        EXPECT_GT(l[static_cast<std::size_t>(i)].visibility, 0.5f) << i;
        // Inside the region the landmarks were searched in.
        EXPECT_LT(std::fabs(l[static_cast<std::size_t>(i)].x - out.roi->xCenter), out.roi->width / 2) << i;
        EXPECT_LT(std::fabs(l[static_cast<std::size_t>(i)].y - out.roi->yCenter), out.roi->height / 2) << i;
    }
    // y grows downwards, so smaller means higher up. The chain from nose to ankle fails if the
    // pose comes out upside down.
    EXPECT_LT(py(Nose), py(LeftShoulder));
    EXPECT_LT(py(LeftShoulder), py(LeftHip));
    EXPECT_LT(py(LeftHip), py(LeftAnkle));
    EXPECT_LT(py(RightHip), py(RightAnkle));
    // He faces the camera: his left side is on the picture's right.
    EXPECT_GT(px(LeftShoulder), px(RightShoulder) + 20);
    // The margin in pixels keeps two hips found at nearly the same place from passing as the right
    // order.
    EXPECT_GT(px(LeftHip), px(RightHip) + 10);
}

// Puts the model's name into the test name, so a failure shows at once which complexity it
// concerns.
INSTANTIATE_TEST_SUITE_P(Complexities, PhotoTest, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int>& p) {
    return std::string(p.param == 0 ? "lite" : p.param == 1 ? "full" : "heavy");
});

TEST(ModelPoseDetector, NobodyOnAWallOrABlankFrame) {
    REQUIRE_MODELS();
    auto detector = MakeDetector(0);
    ASSERT_TRUE(detector);
    const Picture wall = testing_support::PlainWallPhoto();
    // A photo that could not be read would also give no landmarks, and the test would pass without
    // having looked at a wall.
    ASSERT_FALSE(wall.rgba.empty());
    EXPECT_FALSE(detector->Detect(FrameOf(wall)).landmarks);
    Picture blank;
    blank.width = 640;
    blank.height = 480;
    blank.rgba.assign(640 * 480 * 4, 200);
    const auto out = detector->Detect(FrameOf(blank));
    EXPECT_FALSE(out.landmarks);
    // On the blank frame the person detector itself must come up empty; for the wall only the
    // final answer is checked.
    EXPECT_FALSE(out.detection);
}

TEST(ModelPoseDetector, UnusablePicturesFindNobody) {
    REQUIRE_MODELS();
    auto detector = MakeDetector(0);
    ASSERT_TRUE(detector);
    const Picture photo = testing_support::StandingPersonPhoto();
    ImageFrame none;
    EXPECT_FALSE(detector->Detect(none).landmarks);
    ImageFrame tiny = FrameOf(photo);
    // Only the size changes; pixels and stride still belong to the photo, so this is its top left
    // 8x8 corner and is refused for its size alone.
    tiny.width = tiny.height = 8;
    EXPECT_FALSE(detector->Detect(tiny).landmarks);
    ImageFrame shortRows = FrameOf(photo);
    // RGBA rows of 320 pixels need 1280 bytes, and this frame claims 320. Walking it with that
    // stride would mix up the rows, so the frame has to be turned down before any sampling.
    shortRows.stride = shortRows.width;  // a grey picture's stride for RGBA
    EXPECT_FALSE(detector->Detect(shortRows).landmarks);
    EXPECT_TRUE(detector->Detect(FrameOf(photo)).landmarks) << "and a good picture still works";
}

TEST(ModelPoseDetector, MirroredPicturesKeepThePersonsSides) {
    REQUIRE_MODELS();
    const Picture photo = testing_support::StandingPersonPhoto();
    auto plain = MakeDetector(1);
    PoseDetectorOptions flipped;
    flipped.inputHorizontallyFlipped = true;
    auto mirrored = MakeDetector(1, flipped);
    ASSERT_TRUE(plain && mirrored);
    const auto a = plain->Detect(FrameOf(photo));
    // The flag tells the detector that the picture it gets is mirrored. The landmarks still refer
    // to the picture as it was passed in, which is why the loop below compares against 1 - x.
    const auto b = mirrored->Detect(FrameOf(Mirrored(photo)));
    ASSERT_TRUE(a.landmarks && b.landmarks);
    // A point at x 0.25 in the plain photo must be near 0.75 in the mirrored one. The tolerance of
    // 0.03 is just under 10 pixels of the 320.
    for (int i : {Nose, LeftShoulder, RightShoulder, LeftHip, RightHip}) {
        // The same body point, at its place in the mirrored picture.
        EXPECT_NEAR((*b.landmarks)[static_cast<std::size_t>(i)].x, 1 - (*a.landmarks)[static_cast<std::size_t>(i)].x, 0.03) << i;
        EXPECT_NEAR((*b.landmarks)[static_cast<std::size_t>(i)].y, (*a.landmarks)[static_cast<std::size_t>(i)].y, 0.03) << i;
    }
    EXPECT_LT((*b.landmarks)[LeftShoulder].x, (*b.landmarks)[RightShoulder].x) << "the left shoulder is still the left one";
}

TEST(ModelPoseDetector, TurnedPicturesAreTurnedUprightForTheModels) {
    REQUIRE_MODELS();
    const Picture photo = testing_support::StandingPersonPhoto();
    auto plain = MakeDetector(1);
    PoseDetectorOptions turned;
    turned.inputRotation = 90;
    auto rotated = MakeDetector(1, turned);
    ASSERT_TRUE(plain && rotated);
    const auto a = plain->Detect(FrameOf(photo));
    // A rotation of 90 undoes the quarter turn before the models see the person, but the landmarks
    // come back in the coordinates of the turned picture.
    const auto b = rotated->Detect(FrameOf(TurnedLeft(photo)));
    ASSERT_TRUE(a.landmarks && b.landmarks);
    for (int i : {Nose, LeftShoulder, LeftHip, RightAnkle}) {
        const auto& p = (*a.landmarks)[static_cast<std::size_t>(i)];
        const auto& q = (*b.landmarks)[static_cast<std::size_t>(i)];
        // (x, y) of the 320x480 picture is (y, 320 - x) of the turned one.
        EXPECT_NEAR(q.x * 480, p.y * 480, 12) << i;
        // The scales differ because the turned picture is 480 wide and 320 high. A point at pixel
        // (100, 200) of the upright photo is expected at (200, 220).
        EXPECT_NEAR(q.y * 320, 320 - p.x * 320, 12) << i;
    }
}

TEST(ModelPoseDetector, TracksFromTheLastPictureUntilThePersonIsLost) {
    REQUIRE_MODELS();
    const Picture photo = testing_support::StandingPersonPhoto();
    auto detector = MakeDetector(0);
    ASSERT_TRUE(detector);
    std::optional<NormalizedLandmarkList> first;
    for (int i = 0; i < 4; ++i) {
        // Timestamps advance by a thirtieth of a second as in a video; the smoothing works with
        // these times, and one that went back would start it over.
        const auto out = detector->Detect(FrameOf(photo, i / 30.0));
        ASSERT_TRUE(out.landmarks) << i;
        EXPECT_EQ(out.detection.has_value(), i == 0) << "only the first picture runs the person detector";
        if (!first) first = out.landmarks;
        // A still person stays put (smoothing on, tracking on).
        EXPECT_NEAR((*out.landmarks)[Nose].x, (*first)[Nose].x, 0.02);
        EXPECT_NEAR((*out.landmarks)[LeftAnkle].y, (*first)[LeftAnkle].y, 0.02);
    }
    // Four pictures make one detector run plus three that were followed from the picture before.
    EXPECT_EQ(detector->DetectorRuns(), 1);
    EXPECT_EQ(detector->TrackedFrames(), 3);

    const Picture wall = testing_support::PlainWallPhoto();
    // The detector is still tracking when the wall appears. Losing the person must give an empty
    // answer and also end the tracking, or the next picture would be searched in the old region
    // only.
    EXPECT_FALSE(detector->Detect(FrameOf(wall, 5 / 30.0)).landmarks);
    auto back = detector->Detect(FrameOf(photo, 6 / 30.0));
    ASSERT_TRUE(back.landmarks);
    EXPECT_TRUE(back.detection) << "after losing the person the detector looks again";

    // The tracked region lies wholly beside a small picture: nobody there.
    Picture small;
    small.width = small.height = 32;
    small.rgba.assign(32 * 32 * 4, 90);
    EXPECT_FALSE(detector->Detect(FrameOf(small, 7 / 30.0)).landmarks);
    // The small picture has to end tracking as well, so the full photo goes through the person
    // detector again.
    back = detector->Detect(FrameOf(photo, 8 / 30.0));
    ASSERT_TRUE(back.landmarks);
    EXPECT_TRUE(back.detection);
}

}  // namespace
