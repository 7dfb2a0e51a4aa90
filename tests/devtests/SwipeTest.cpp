/*
 * Checks the swipe demo in parts and then as a whole scene. MotionLine turns normalised key points
 * into line positions centred on the origin, and MoveCube slides an object and returns it to its
 * start position. The scene test runs both ends together, counting recognised swipes through the
 * OnMoved events and looking for a drawn hand path.
 */
#include <gtest/gtest.h>

#include <vector>

#include "devtests/Swipe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "pose/overlay/LineRenderer.h"
#include "support/HeadlessApp.h"

namespace {

using Morvexa::KeyPoint;

TEST(SwipeTest, MotionLineMapsTheUnitSquareOntoItsSizeFlippedOnRequest) {
    testing_support::HeadlessApp h;
    auto* go = engine::GameObject::Create("Line");
    go->AddComponent<Morvexa::LineRenderer>();
    auto* line = go->AddComponent<devtests::MotionLine>();
    line->XY = {8, 6};
    // Flipped, each axis is (0.5 - p) * size: x = 0.25 gives 0.25 * 8 = 2, and y = 0.5 gives 0.
    // Unflipped, the sign turns round, so the origin maps to (-4, -3).
    line->SetPoints({KeyPoint({0, 0, 0}, 1), KeyPoint({1, 1, 0}, 1), KeyPoint({0.25f, 0.5f, 0}, 1)}, true);
    auto* renderer = line->line();
    ASSERT_EQ(renderer->positionCount(), 3);
    EXPECT_EQ(renderer->GetPosition(0), (engine::Vec3{4, 3, 0}));
    EXPECT_EQ(renderer->GetPosition(1), (engine::Vec3{-4, -3, 0}));
    EXPECT_EQ(renderer->GetPosition(2), (engine::Vec3{2, 0, 0}));
    line->SetPoints({KeyPoint({0, 0, 0}, 1)}, false);
    EXPECT_EQ(renderer->GetPosition(0), (engine::Vec3{-4, -3, 0}));
    // Each call replaces the previous points, so an empty list clears the line.
    line->SetPoints({}, true);
    EXPECT_EQ(renderer->positionCount(), 0);
}

TEST(SwipeTest, TheCubeSlidesAndSnapsBackAndASecondSwipeStartsFromWhereItIs) {
    testing_support::HeadlessApp h;
    auto* go = engine::GameObject::Create("Cube");
    go->transform()->set_position({10, 20, 0});
    auto* cube = go->AddComponent<devtests::MoveCube>();
    cube->dis = 100;
    cube->duration = 1;
    // The position is set before this first frame because startPos is expected to hold it
    // afterwards.
    h.Step();
    EXPECT_EQ(cube->startPos, (engine::Vec3{10, 20, 0}));

    cube->MoveRight();
    h.RunFor(0.5, 0.05f);
    const float halfway = go->transform()->position().x;
    EXPECT_GT(halfway, 10);
    EXPECT_LT(halfway, 110);
    // 0.5 + 0.6 = 1.1 seconds, just past the one-second duration.
    h.RunFor(0.6, 0.05f);
    EXPECT_EQ(go->transform()->position(), (engine::Vec3{10, 20, 0})) << "snapped back at the end";

    // Mid-slide, a slide up starts from the current position.
    cube->MoveRight();
    h.RunFor(0.5, 0.05f);
    const engine::Vec3 from = go->transform()->position();
    cube->MoveUp();
    h.Step(0.05f);
    EXPECT_GT(go->transform()->position().y, from.y);
    // Long enough for both slides to end. The cube returns to startPos, not to `from`, so a second
    // swipe must not overwrite startPos.
    h.RunFor(1.2, 0.05f);
    EXPECT_EQ(go->transform()->position(), (engine::Vec3{10, 20, 0})) << "every completion snaps back";
}

}  // namespace

#include "devtests/DevScenes.h"
#include "engine/canvas/Screen.h"

namespace {

TEST(SwipeSceneTest, TheSweepingHandIsRecognisedDrawnAndSlidesTheCube) {
    engine::Screen::SetResolution(1280, 720);
    testing_support::HeadlessApp h;
    auto* control = devtests::BuildSwipeScene();
    int left = 0, right = 0;
    control->moveLeft.OnMoved.Subscribe([&] { ++left; });
    control->moveRight.OnMoved.Subscribe([&] { ++right; });
    h.RunFor(4.2, 1.0f / 30);
    // Either direction counts, as the test does not depend on which way the hand is first
    // recognised.
    EXPECT_GE(left + right, 1);
    auto* line = engine::GameObject::Find("Canvas/HandPath")->GetComponent<Morvexa::LineRenderer>();
    EXPECT_GT(line->positionCount(), 0);
}

}  // namespace
