/*
 * Feeds hand positions to two swipe detectors and checks when they report a move.
 * SpeedMotionMatchEx looks at the span and direction of the latest positions and reports a
 * direction, while SpeedMotionMatch follows the hand's speed and reports once a swipe toward its
 * set direction has ended. Both depend on the virtual clock of the App, so the Feed helpers add a
 * pose and then step the clock by 0.05 s. Positions are fractions of the picture, and a hand of
 * low reliability counts as not seen.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "pose/workout/SpeedMotionMatch.h"

namespace Morvexa {
namespace {

// The enum value doubles as the index of the hand in a pose, so a pose must have more keypoints
// than this to be usable.
constexpr std::size_t kHand = static_cast<std::size_t>(MotionHand::RightHand);

// A pose whose tracked hand (keypoint 7) is at (x, y).
std::vector<KeyPoint> HandAt(float x, float y = 0.5f, float reliability = 0.9f) {
    // The other keypoints rest at the centre with good reliability, so that only the hand can
    // cause a move.
    std::vector<KeyPoint> points(20, KeyPoint({0.5f, 0.5f, 0}, 0.9f));
    points[kHand] = KeyPoint({x, y, 0}, reliability);
    return points;
}

class SwipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Puts the clock 5 s past zero, well beyond the one second within which a swing back is
        // dropped.
        app.RunFor(5.0, 0.05f);
        swipe.OnMoved.Subscribe([this](MotionDirection d) { moves.push_back(d); });
    }

    void Feed(float x, float y = 0.5f, float reliability = 0.9f) {
        swipe.AddFrame(HandAt(x, y, reliability));
        // Stepping after the pose gives consecutive poses times 0.05 s apart; without it they
        // would share one instant.
        app.Step(0.05f);
    }

    engine::App app;
    SpeedMotionMatchEx swipe;
    std::vector<MotionDirection> moves;
};

TEST_F(SwipeTest, ThreePositionsSpanningTheWidthReportTheirDirection) {
    for (float x : {0.1f, 0.30f, 0.45f}) Feed(x, 0.5f);
    EXPECT_TRUE(moves.empty()) << "the check starts at the fourth position";
    // The last three positions now run from 0.30 to 0.62, a span of 0.32, with hardly any change
    // in y.
    Feed(0.62f, 0.51f);
    EXPECT_EQ(moves, std::vector<MotionDirection>{MotionDirection::Left}) << "toward larger x is Left";
    EXPECT_EQ(swipe.bufferedCount(), 0u);
    // The report emptied the buffer, so these wide swings are not judged: they are one position
    // short of the four that a check needs.
    for (float x : {0.9f, 0.1f, 0.9f}) Feed(x);
    EXPECT_EQ(moves.size(), 1u) << "three fresh positions are never checked";
}

TEST_F(SwipeTest, ASwingBackWithinASecondIsDropped) {
    for (float x : {0.8f, 0.7f, 0.55f, 0.4f}) Feed(x);  // Right
    for (float x : {0.4f, 0.5f, 0.65f, 0.8f}) Feed(x);  // Left, 0.2 s later
    EXPECT_EQ(moves, std::vector<MotionDirection>{MotionDirection::Right});
    // A dropped move must not become the last direction, or the next genuine move would be
    // compared with a swing that was not reported.
    EXPECT_EQ(swipe.lastMotionDirection, MotionDirection::Right);

    // 1.2 s is longer than the one-second window, so the same leftward positions are now accepted.
    app.RunFor(1.2, 0.05f);
    for (float x : {0.4f, 0.5f, 0.65f, 0.8f}) Feed(x);
    EXPECT_EQ(moves, (std::vector<MotionDirection>{MotionDirection::Right, MotionDirection::Left}));

    // The same direction again is never a swing back.
    for (float x : {0.4f, 0.5f, 0.65f, 0.8f}) Feed(x);
    EXPECT_EQ(moves.size(), 3u);
}

TEST_F(SwipeTest, AnUnreliableHandEmptiesTheBuffer) {
    Feed(0.1f);
    Feed(0.3f);
    Feed(0.45f, 0.5f, 0.5f);
    EXPECT_EQ(swipe.bufferedCount(), 0u);
    // The buffer is already empty, so this pose and the next check that a pose without the hand is
    // not read past its end and adds nothing.
    swipe.AddFrame({});
    EXPECT_EQ(swipe.bufferedCount(), 0u);
    swipe.AddFrame(std::vector<KeyPoint>(5));  // too short to hold the hand
    EXPECT_EQ(swipe.bufferedCount(), 0u);
}

TEST_F(SwipeTest, MovesThatAreNotSidewaysRaiseNothingButStillCountAsMovement) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> positions;
    };
    // Only the last three positions of each row decide. In the out and back row the hand lies at
    // 0.3, 0.5 and 0.1, which is 0.2 to one side of the first and 0.2 to the other. In the narrow
    // row they span just 0.15.
    const Case cases[] = {
        // 60 degrees from the x axis, spanning 0.3 in x.
        {"steep", {{0.5f, 0.2f}, {0.2f, 0.2f}, {0.35f, 0.46f}, {0.5f, 0.72f}}},
        // Out and back past the start: the moves cancel and have no direction.
        {"out and back", {{0.5f, 0.5f}, {0.3f, 0.5f}, {0.5f, 0.5f}, {0.1f, 0.5f}}},
        {"narrow", {{0.5f, 0.5f}, {0.3f, 0.5f}, {0.35f, 0.5f}, {0.45f, 0.5f}}},
    };
    for (const Case& c : cases) {
        // A detector per row, because positions or a last move left by one row would change the
        // result of the next.
        SpeedMotionMatchEx fresh;
        int raised = 0;
        fresh.OnMoved.Subscribe([&](MotionDirection) { ++raised; });
        // Taken before the first pose. The clock advances between poses, so a move noted at the
        // fourth pose has a strictly later time.
        const double before = app.time().time;
        for (const auto& [x, y] : c.positions) {
            fresh.AddFrame(HandAt(x, y));
            app.Step(0.05f);
        }
        EXPECT_EQ(raised, 0) << c.name;
        const bool wide = std::string(c.name) != "narrow";
        // A wide move uses up the buffer even when it raises nothing. A narrow one drops only the
        // oldest of its four positions, and the other three wait for the next pose.
        EXPECT_EQ(fresh.bufferedCount(), wide ? 0u : 3u) << c.name;
        EXPECT_EQ(fresh.lastMoveTime > before, wide) << c.name;
    }
}

TEST(SwipeDirectionTest, OppositesAndSmoothing) {
    using D = MotionDirection;
    EXPECT_TRUE(SpeedMotionMatchEx::IsMotionDirection(D::Left, D::Right));
    EXPECT_TRUE(SpeedMotionMatchEx::IsMotionDirection(D::Down, D::Up));
    EXPECT_FALSE(SpeedMotionMatchEx::IsMotionDirection(D::Left, D::Up));
    EXPECT_FALSE(SpeedMotionMatchEx::IsMotionDirection(D::Left, D::Left));

    const std::vector<Vector3> two{{0, 0, 0}, {1, 0, 0}};
    // Fewer positions than asked for give (0, 0, 1), which points out of the picture plane and so
    // is not a sideways move.
    EXPECT_EQ(SmoothedMoveDirection(two, 3), Vector3(0, 0, 1)) << "too few positions";
    const std::vector<Vector3> bend{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The offsets from the first position are (1, 0, 0) and (0, 1, 0). Their sum normalises to
    // 0.70711 in x and y, whereas summing the steps from point to point would give (0, 1, 0).
    const Vector3 d = SmoothedMoveDirection(bend, 3);
    EXPECT_NEAR(d.x, 0.70711f, 1e-4f);
    EXPECT_NEAR(d.y, 0.70711f, 1e-4f);
    EXPECT_NEAR(AngleBetween({1, 0, 0}, {0, 1, 0}), 90.0f, 1e-4f);
    // A zero vector has no direction; the result is a plain 0 instead of a division by its length.
    EXPECT_EQ(AngleBetween({0, 0, 0}, {0, 1, 0}), 0.0f);
}

class SpeedSwipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.RunFor(1.0, 0.05f);
        swipe.OnMoved.Subscribe([this] { ++moved; });
    }
    void Feed(float x, float reliability = 0.9f) {
        swipe.AddFrame(HandAt(x, 0.5f, reliability));
        app.Step(0.05f);
    }

    engine::App app;
    SpeedMotionMatch swipe;
    int moved = 0;
};

TEST_F(SpeedSwipeTest, AFastSwipeTowardTheSetDirectionFiresWhenItSlowsDown) {
    // 0.05 of the width per 0.05 s is 640 px/s: the swipe begins at the third
    // position.
    for (int i = 0; i < 3; ++i) Feed(0.1f + 0.05f * static_cast<float>(i));
    EXPECT_TRUE(swipe.isBegin());
    Feed(0.25f);
    Feed(0.25f);  // the hand stops: the speed falls below the trigger
    EXPECT_FALSE(swipe.isBegin());
    EXPECT_EQ(moved, 0) << "5 positions are too few";

    // A steady swipe also ends by itself: while it lasts the two-step speed is
    // divided by the growing buffer, falling below 200 at the 8th position.
    for (int i = 0; i < 7; ++i) Feed(0.1f + 0.05f * static_cast<float>(i));
    EXPECT_TRUE(swipe.isBegin());
    EXPECT_EQ(moved, 0);
    // The eighth position is 0.1 + 7 * 0.05 = 0.45, at the same pace as before, so the swipe ends
    // through the growing divisor and not through a slower hand.
    Feed(0.45f);
    EXPECT_EQ(moved, 1);
    EXPECT_FALSE(swipe.isBegin());
    EXPECT_EQ(swipe.bufferedCount(), 0u);
}

TEST_F(SpeedSwipeTest, ASwipeTheOtherWayRaisesNothing) {
    for (int i = 0; i < 8; ++i) Feed(0.9f - 0.05f * static_cast<float>(i));
    // Holds the hand still for up to six poses so that an open swipe can end; the zero below then
    // means more than a swipe still in progress.
    for (int i = 0; i < 6 && swipe.isBegin(); ++i) Feed(0.55f);
    EXPECT_EQ(moved, 0) << "moved left, set to the right";
}

TEST_F(SpeedSwipeTest, UpToTwoLostFramesKeepTheSwipeAndThreeEndIt) {
    // Five positions leave the swipe open, since at this pace it would end by itself only at the
    // eighth.
    for (int i = 0; i < 5; ++i) Feed(0.1f + 0.05f * static_cast<float>(i));
    ASSERT_TRUE(swipe.isBegin());
    const std::size_t buffered = swipe.bufferedCount();
    // An unreliable hand and an empty pose count alike as lost frames: this one and the next are
    // tolerated, and the third in a row ends the swipe and empties the buffer.
    Feed(0.5f, 0.5f);
    swipe.AddFrame({});
    EXPECT_TRUE(swipe.isBegin());
    EXPECT_EQ(swipe.bufferedCount(), buffered);
    swipe.AddFrame({});
    EXPECT_FALSE(swipe.isBegin());
    EXPECT_EQ(swipe.bufferedCount(), 0u);
}

TEST_F(SpeedSwipeTest, PosesOfTheSameInstantHaveNoSpeed) {
    // The hand crosses 0.8 of the width in no time at all. The speed must come out as 0, not as a
    // division by zero that would start a swipe.
    for (float x : {0.1f, 0.5f, 0.9f}) swipe.AddFrame(HandAt(x));  // no frame in between
    EXPECT_EQ(swipe.GetSpeed(), 0.0f);
    EXPECT_FALSE(swipe.isBegin());
}

TEST_F(SpeedSwipeTest, AFailingHandlerIsContainedAndThePathIsDrawnFlipped) {
    struct Line : IMotionLine {
        std::vector<KeyPoint> points;
        bool flip = false;
        void SetPoints(const std::vector<KeyPoint>& p, bool f) override {
            points = p;
            flip = f;
        }
    } line;
    swipe.MotionLine = &line;
    swipe.OnMoved.Subscribe([this] {
        // The path is drawn inside the handler because the buffer still holds the swipe there; it
        // is empty once the swipe is over.
        swipe.DrawHandPath();
        throw std::runtime_error("handler broke");
    });
    EXPECT_NO_THROW(for (int i = 0; i < 8; ++i) Feed(0.1f + 0.05f * static_cast<float>(i)));
    // The counting handler from SetUp was subscribed first and has run; the exception of the
    // second handler does not reach AddFrame's caller.
    EXPECT_EQ(moved, 1);
    EXPECT_TRUE(line.flip);
    ASSERT_GE(line.points.size(), 7u);
    EXPECT_NEAR(line.points.front().Position.x, 0.1f, 1e-6f);
}

}  // namespace
}  // namespace Morvexa
