/*
 * Checks landmark tracks, the replaying and scripted detectors, and the graph that runs a detector
 * on a thread of its own. The helpers build poses in which every point has the same x, so an x
 * read back tells which recorded frame or picture an answer came from. The graph tests follow one
 * order: Initialize, StartRun with a way of delivery, AddFrame, then results through a listener or
 * TryGetNext. The graph shares its detector with the test, which scripts it, holds it back or
 * makes it throw to bring about each situation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "engine/core/Log.h"
#include "platform/pose_detector/LandmarkTrack.h"
#include "platform/pose_detector/PoseDetectorGraph.h"
#include "platform/pose_detector/ReplayPoseDetector.h"
#include "platform/pose_detector/ScriptedPoseDetector.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// The shared x serves as a tag for the pose, while y grows by 0.01 per index so that points can be
// told apart: point 32 sits at y 0.32.
NormalizedLandmarkList PoseWithX(float x, int count = kPoseLandmarkCount) {
    NormalizedLandmarkList out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = {x, 0.01f * static_cast<float>(i), 0, 0.9f, 0.9f};
    return out;
}

// At 10 frames a second the period is 0.1 s, so these three frames cover 0.3 s. The middle one is
// a recorded frame in which nobody was found, which is different from having no frame at that
// time.
LandmarkTrack ThreeFrameTrack() {
    LandmarkTrack track;
    track.frameRate = 10;
    track.width = 640;
    track.height = 480;
    track.frames = {{0.0, PoseWithX(0.1f)}, {0.1, std::nullopt}, {0.2, PoseWithX(0.3f)}};
    return track;
}

// The frame takes over the caller's keepAlive. If the caller moves its pointer in, the frame and
// its copies are the only owners left, and a weak_ptr can then show when the graph lets go of the
// picture.
ImageFrame FrameAt(double timestamp, std::int64_t id = 0, std::shared_ptr<const void> keepAlive = {}) {
    // Static because the frame only points at the pixel and may be read on the detector thread
    // after this function has returned.
    static const std::uint8_t pixel[4] = {0, 0, 0, 255};
    ImageFrame frame;
    frame.pixels = pixel;
    frame.width = frame.height = 1;
    frame.stride = 4;
    frame.timestamp = timestamp;
    frame.id = id;
    frame.keepAlive = std::move(keepAlive);
    return frame;
}

// Holds every Detect call until released, to line pictures up behind a slow detector.
class GatedDetector : public PoseDetector {
public:
    // Counts the call before it blocks, so WaitEntered can see that a picture has left the queue.
    // The id is noted only after the gate opens, so Seen lists finished pictures in the order they
    // were detected.
    PoseDetectorOutput Detect(const ImageFrame& frame) override {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        // Waiting gives up the mutex, which lets Open and WaitEntered take it meanwhile. The gate
        // stays open afterwards, so later calls pass straight through.
        changed_.wait(lock, [&] { return open_; });
        seen_.push_back(frame.id);
        PoseDetectorOutput out;
        out.landmarks = PoseWithX(0.5f);
        return out;
    }
    // Returns at once if n calls have already entered, so it does not matter whether the detector
    // or the test gets there first.
    void WaitEntered(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= n; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Hands out a copy made under the lock, since the detector thread may still be appending.
    std::vector<std::int64_t> Seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
    std::vector<std::int64_t> seen_;
};

// Makes the graph deal with an exception raised inside the detector while a picture is being
// worked on.
class ThrowingDetector : public PoseDetector {
public:
    PoseDetectorOutput Detect(const ImageFrame&) override { throw std::runtime_error("model blew up"); }
};

}  // namespace

TEST(LandmarkTrack, RoundTripsAndFindsTheNearestFrameWithinHalfAPeriod) {
    const LandmarkTrack track = ThreeFrameTrack();
    auto read = LandmarkTrack::Parse(track.Serialize());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->frames.size(), 3u);
    EXPECT_EQ(read->width, 640);
    EXPECT_DOUBLE_EQ(read->frameRate, 10);
    ASSERT_TRUE(read->frames[0].landmarks);
    EXPECT_EQ(read->frames[0].landmarks->size(), 33u);
    EXPECT_FLOAT_EQ((*read->frames[0].landmarks)[32].y, 0.32f);
    EXPECT_FLOAT_EQ((*read->frames[0].landmarks)[32].presence, 0.9f);
    // The frame without a pose has to come back as a frame with no landmarks; dropping it would
    // turn "nobody here" into "nothing recorded".
    EXPECT_FALSE(read->frames[1].landmarks);

    struct Case {
        double time;
        double expected;  // -1: no frame
    };
    // Half a period is 0.05 s. 0.04 is nearer to 0.0 and 0.06 nearer to 0.1, while 0.149 is 0.049
    // past 0.1 and still belongs to it. 0.25 is at the limit behind the last frame and is
    // accepted; 0.26 is 0.06 away and finds nothing, as does -0.1, a whole period before the
    // start.
    for (Case c : {Case{0.0, 0.0}, Case{0.04, 0.0}, Case{0.06, 0.1}, Case{0.149, 0.1}, Case{0.2, 0.2},
                   Case{0.25, 0.2}, Case{0.26, -1}, Case{-0.1, -1}}) {
        const auto* frame = read->FrameAt(c.time);
        if (c.expected < 0) {
            EXPECT_EQ(frame, nullptr) << c.time;
        } else {
            ASSERT_NE(frame, nullptr) << c.time;
            EXPECT_DOUBLE_EQ(frame->time, c.expected) << c.time;
        }
    }
}

TEST(LandmarkTrack, ReadsDefensively) {
    std::string error;
    // Four ways for the whole text to be refused: broken JSON, an array at the top, frames that
    // are not a list, and a foreign format name. The next text has no format at all and is
    // accepted, so only a wrong name counts against it.
    EXPECT_FALSE(LandmarkTrack::Parse("{nope", &error));
    EXPECT_NE(error.find("not JSON"), std::string::npos);
    EXPECT_FALSE(LandmarkTrack::Parse("[1, 2]", &error));
    EXPECT_FALSE(LandmarkTrack::Parse(R"({"frames": 3})", &error));
    EXPECT_FALSE(LandmarkTrack::Parse(R"({"format": "other", "frames": []})", &error));

    // Unusable frames are left out; the rest survives, in time order.
    size_t skipped = 0;
    // The five skipped entries are the time "soon", the negative time, the point holding "x", the
    // point with two numbers and the bare 7. The entries at 0.5 and 0.2 remain and come back
    // sorted, 0.2 first. Leaving out "landmarks" is fine and means nobody.
    auto track = LandmarkTrack::Parse(R"({"frames": [
        {"time": 0.5, "landmarks": [[0.1, 0.2, 0.3, 0.4, 0.9]]},
        {"time": "soon", "landmarks": null},
        {"time": -1},
        {"time": 0.3, "landmarks": [[0.1, "x", 0.9]]},
        {"time": 0.4, "landmarks": [[0.1, 0.2]]},
        {"time": 0.2},
        7
    ]})",
                                      &error, &skipped);
    ASSERT_TRUE(track);
    EXPECT_EQ(skipped, 5u);
    ASSERT_EQ(track->frames.size(), 2u);
    EXPECT_DOUBLE_EQ(track->frames[0].time, 0.2);
    EXPECT_FALSE(track->frames[0].landmarks);
    const auto& point = (*track->frames[1].landmarks)[0];
    // The five numbers of a point are x, y, z, visibility and presence, in that order. A pose with
    // a single point is accepted here, so Parse does not insist on 33.
    EXPECT_FLOAT_EQ(point.z, 0.3f);
    EXPECT_FLOAT_EQ(point.visibility, 0.4f);
    EXPECT_FLOAT_EQ(point.presence, 0.9f);

    EXPECT_FALSE(LandmarkTrack::Load("/nonexistent/track.json", &error));
    EXPECT_NE(error.find("/nonexistent/track.json"), std::string::npos);
}

TEST(ReplayPoseDetector, AnswersWithTheRecordedLandmarksOfThePicturesInstant) {
    // The process id in the name keeps test runs going on at the same time from overwriting each
    // other's file.
    const auto file = std::filesystem::temp_directory_path() / ("replay_track_" + std::to_string(::getpid()) + ".json");
    { std::ofstream(file) << ThreeFrameTrack().Serialize(); }
    std::string error;
    auto detector = ReplayPoseDetector::Load(file, &error);
    // Removed before the assertion, so a failed load leaves no file behind, and the detector
    // cannot open it again by name for the answers below.
    std::filesystem::remove(file);
    ASSERT_TRUE(detector) << error;

    // 0.02 s lies nearest to the frame at 0, whose points carry x 0.1; further down, 0.19 s goes
    // to the frame at 0.2 with x 0.3.
    auto at0 = detector->Detect(FrameAt(0.02));
    ASSERT_TRUE(at0.landmarks);
    EXPECT_FLOAT_EQ((*at0.landmarks)[0].x, 0.1f);
    EXPECT_TRUE(at0.detection);

    EXPECT_FALSE(detector->Detect(FrameAt(0.1)).landmarks) << "nobody was recorded at 0.1 s";
    auto at2 = detector->Detect(FrameAt(0.19));
    ASSERT_TRUE(at2.landmarks);
    EXPECT_FLOAT_EQ((*at2.landmarks)[0].x, 0.3f);
    EXPECT_FALSE(detector->Detect(FrameAt(3.0)).landmarks) << "past the recording";

    // The offset is added to the picture's time before the lookup: 0.0 + 0.2 lands on the third
    // frame.
    detector->SetTimeOffset(0.2);
    EXPECT_FLOAT_EQ((*detector->Detect(FrameAt(0.0)).landmarks)[0].x, 0.3f);

    EXPECT_FALSE(ReplayPoseDetector::Load("/nonexistent/track.json", &error));
}

TEST(ReplayPoseDetector, AnswersAtTheRequestTimeWrappedOverTheTrackNotThePictureTime) {
    ReplayPoseDetector detector(ThreeFrameTrack());  // 0.3 s long: frames at 0, 0.1, 0.2
    struct Case {
        double requestTime;
        std::optional<float> x;  // none: nobody
    };
    // Times wrap at 0.3 s: 0.3 starts over at 0, 0.5 becomes 0.2, 6.0 is twenty full rounds and
    // becomes 0, and 12.2 is forty rounds plus 0.2. Without a request time the lookup goes by the
    // picture's time and does not wrap, as the test above shows at 3.0 s.
    const Case cases[] = {
        {0.0, 0.1f}, {0.2, 0.3f}, {0.1, std::nullopt}, {0.3, 0.1f}, {0.5, 0.3f}, {6.0, 0.1f}, {12.2, 0.3f},
    };
    for (const auto& c : cases) {
        ImageFrame frame = FrameAt(0.1);  // the picture's own time finds nobody
        frame.requestTime = c.requestTime;
        const auto out = detector.Detect(frame);
        ASSERT_EQ(out.landmarks.has_value(), c.x.has_value()) << c.requestTime;
        if (c.x) {
            EXPECT_FLOAT_EQ((*out.landmarks)[0].x, *c.x) << c.requestTime;
        }
    }
}

TEST(PoseDetectorGraph, ListenerGetsOneResultPerPictureOnTheDetectorThread) {
    auto detector = std::make_shared<ScriptedPoseDetector>();
    // Answers are given out in the order they were pushed: a pose for the first picture, nobody
    // for the second.
    detector->Push(PoseWithX(0.4f));
    detector->Push(std::nullopt);
    PoseDetectorGraph graph(detector);
    std::string error;
    PoseDetectorOptions options;
    options.modelComplexity = 2;
    ASSERT_TRUE(graph.Initialize(options, &error)) << error;
    EXPECT_EQ(detector->LastOptions().modelComplexity, 2);

    // Guards results and threads, which the listener fills on the detector thread while the test
    // waits for them.
    std::mutex mutex;
    std::condition_variable done;
    std::vector<PoseGraphResult> results;
    std::vector<std::thread::id> threads;
    ASSERT_TRUE(graph.StartRun(PoseDetectorGraph::Delivery::Listener, [&](const PoseGraphResult& r) {
        std::lock_guard lock(mutex);
        results.push_back(r);
        threads.push_back(std::this_thread::get_id());
        done.notify_all();
    }));
    // The picture goes back to its lender once the detector is through with it.
    auto lent = std::make_shared<int>(1);
    std::weak_ptr<int> watch = lent;
    // Moving the pointer leaves the frame as the only owner. A copy kept here would hold the
    // picture alive and the expiry check below could never succeed.
    ASSERT_TRUE(graph.AddFrame(FrameAt(1.5, 7, std::move(lent))));
    {
        std::unique_lock lock(mutex);
        // The condition is tested before sleeping, so a result that arrived early is not missed,
        // and the limit turns a hang into a failure.
        ASSERT_TRUE(done.wait_for(lock, 10s, [&] { return results.size() == 1; }));
    }
    // Tested as soon as the result is in, so the graph has to release the picture before it calls
    // the listener, not some time after.
    EXPECT_TRUE(watch.expired());
    ASSERT_TRUE(graph.AddFrame(FrameAt(1.6, 8)));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(done.wait_for(lock, 10s, [&] { return results.size() == 2; }));
    }
    // From here on results and threads are read without the mutex, which relies on Stop having
    // ended the listener calls.
    graph.Stop();
    EXPECT_EQ(results[0].frameId, 7);
    EXPECT_DOUBLE_EQ(results[0].timestamp, 1.5);
    ASSERT_TRUE(results[0].output.landmarks);
    EXPECT_FALSE(results[1].output.landmarks) << "nobody: an empty result, not a missing one";
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_FALSE(graph.AddFrame(FrameAt(2.0))) << "stopped";
}

TEST(PoseDetectorGraph, PollingBlocksForTheNextResultOrReturnsAtOnce) {
    auto detector = std::make_shared<ScriptedPoseDetector>();
    // The fallback answers when nothing has been pushed. Copying the timestamp into x ties each
    // result to its picture: 0.25 s must come back as x 0.25.
    detector->SetFallback([](const ImageFrame& f) {
        PoseDetectorOutput out;
        out.landmarks = PoseWithX(static_cast<float>(f.timestamp));
        return out;
    });
    PoseDetectorGraph graph(detector);
    ASSERT_TRUE(graph.Initialize({}, nullptr));
    ASSERT_TRUE(graph.StartRun(PoseDetectorGraph::Delivery::Poll));
    PoseGraphResult result;
    EXPECT_FALSE(graph.TryGetNext(result, false)) << "nothing sent yet";
    ASSERT_TRUE(graph.AddFrame(FrameAt(0.25, 3)));
    ASSERT_TRUE(graph.TryGetNext(result, true, 10s));
    EXPECT_EQ(result.frameId, 3);
    EXPECT_FLOAT_EQ((*result.output.landmarks)[0].x, 0.25f);
    // A picture whose result has been fetched no longer counts as in flight.
    EXPECT_EQ(graph.InFlight(), 0u);
    EXPECT_FALSE(graph.TryGetNext(result, true, 1ms)) << "a blocking read gives up after its time-out";
}

TEST(PoseDetectorGraph, ASlowDetectorWorksOnRecentPicturesAndStopReleasesTheRest) {
    auto detector = std::make_shared<GatedDetector>();
    PoseDetectorGraph graph(detector, /*maxQueued=*/2);
    ASSERT_TRUE(graph.Initialize({}, nullptr));
    std::atomic<int> answered{0};
    ASSERT_TRUE(graph.StartRun(PoseDetectorGraph::Delivery::Listener, [&](const PoseGraphResult&) { ++answered; }));
    ASSERT_TRUE(graph.AddFrame(FrameAt(0, 1)));
    // Picture 1 must have left the queue before more arrive. Were it still waiting, pictures 1 and
    // 2 would fill the two places and picture 3 would push out 1 instead of 4 pushing out 2.
    detector->WaitEntered(1);  // picture 1 is being detected
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    graph.AddFrame(FrameAt(0, 2, held));
    // Gives up the test's own share, so the graph's frame is the last thing keeping the picture
    // alive.
    held.reset();
    graph.AddFrame(FrameAt(0, 3));
    graph.AddFrame(FrameAt(0, 4));  // drops 2, the oldest waiting
    EXPECT_TRUE(watch.expired()) << "a dropped picture goes back to its pool";
    EXPECT_EQ(graph.FramesDropped(), 1);
    // One picture is inside the detector and two, 3 and 4, are waiting; the dropped one is no
    // longer counted.
    EXPECT_EQ(graph.InFlight(), 3u);
    detector->Open();
    while (answered < 3) std::this_thread::yield();
    EXPECT_EQ(detector->Seen(), (std::vector<std::int64_t>{1, 3, 4}));
    graph.Stop();
    // A second Stop on a graph that has already stopped must simply return.
    graph.Stop();
}

TEST(PoseDetectorGraph, FailuresAreReportedNotThrown) {
    PoseDetectorGraph none(nullptr);
    std::string error;
    EXPECT_FALSE(none.Initialize({}, &error));
    // A graph whose Initialize failed also refuses to start, so a caller that ignored the first
    // error is still turned away.
    EXPECT_FALSE(none.StartRun(PoseDetectorGraph::Delivery::Poll));

    auto refusing = std::make_shared<ScriptedPoseDetector>();
    refusing->SetInitializeError("model file missing");
    PoseDetectorGraph refused(refusing);
    EXPECT_FALSE(refused.Initialize({}, &error));
    // The detector's own message must reach the caller unchanged.
    EXPECT_EQ(error, "model file missing");

    // Set up before the graph starts, so that it is already listening when the detector throws.
    engine::LogCapture log;
    PoseDetectorGraph throwing(std::make_shared<ThrowingDetector>());
    ASSERT_TRUE(throwing.Initialize({}, nullptr));
    ASSERT_TRUE(throwing.StartRun(PoseDetectorGraph::Delivery::Poll));
    throwing.AddFrame(FrameAt(0, 5));
    PoseGraphResult result;
    // The exception turns into an empty result with the picture's id, so a reader waiting for that
    // picture is not left hanging; the exception's text goes to the log instead.
    ASSERT_TRUE(throwing.TryGetNext(result, true, 10s)) << "the picture is still answered";
    EXPECT_EQ(result.frameId, 5);
    EXPECT_FALSE(result.output.landmarks);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "model blew up"));
}

TEST(ScriptedPoseDetector, StandingPoseHasAllLandmarks) {
    auto pose = ScriptedPoseDetector::StandingPose(0.8f);
    ASSERT_EQ(pose.size(), 33u);
    EXPECT_GT(pose[11].x, pose[12].x) << "the person's left shoulder is on the picture's right";
    // The argument given to StandingPose comes back as the presence of the points.
    EXPECT_FLOAT_EQ(pose[20].presence, 0.8f);
}
