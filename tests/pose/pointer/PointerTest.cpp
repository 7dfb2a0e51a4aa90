// The pose pointer (touch points from landmarks, the hover button, the
// markers, tracking) and the game avatar skeleton.

#include <gtest/gtest.h>

#include <memory>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "pose/pointer/InputHelper.h"
#include "pose/pointer/PointValueManager.h"
#include "pose/pointer/PoseAccess.h"
#include "pose/pointer/ProgressButton.h"
#include "shell/OnCatchPoseEvent.h"

namespace {

// Both anchors sit on the parent's lower left corner and the pivot on the rectangle's own centre,
// so the given place is the centre counted from that corner: 1000 x 600 at (500, 300) fills the
// test screen exactly.
engine::RectTransform* Rect(engine::GameObject* go, float w, float h, engine::Vec2 at) {
    auto* rt = go->ReplaceTransform<engine::RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->set_pivot({0.5f, 0.5f});
    rt->set_sizeDelta({w, h});
    rt->set_anchoredPosition(at);
    return rt;
}

Morvexa::LandmarkList Landmarks(int count = 33) { return Morvexa::LandmarkList(static_cast<size_t>(count)); }

class Pointer : public ::testing::Test {
protected:
    // InputHelper and PoseAccess keep static state, so each test gets it set afresh here. The
    // overrides take the camera calls and only count them, which lets the tests run without a
    // camera.
    void SetUp() override {
        engine::Screen::Reset();
        engine::Screen::SetResolution(1000, 600);
        app = std::make_unique<engine::App>();
        canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        // The camera picture fills the screen: a 1000 x 600 rectangle centred on it.
        cameraRect = Rect(engine::GameObject::Create("CameraRect", canvas), 1000, 600, {500, 300});
        InputHelper::RectTransform.Reset(cameraRect);
        InputHelper::EPosePoints = {EPosePoint::left_wrist, EPosePoint::right_wrist};
        InputHelper::FilpX = true;
        PoseAccess::GetPoseOverride = [this](float) {
            ++requests;
            return true;
        };
        // An AR start adds 100 and a plain one 1, so a count of 1 proves one plain start and no AR
        // start.
        PoseAccess::InitOverride = [this](bool ar) { inits += ar ? 100 : 1; };
        PoseAccess::CloseCameraOverride = [this] { ++closes; };
    }
    // Tracking stops first, while the override still takes the closing call; resetting the
    // overrides earlier would let it past them. StopTrack runs only while tracking because it logs
    // a warning otherwise.
    void TearDown() override {
        if (InputHelper::IsTracking) InputHelper::StopTrack();
        InputHelper::LandmarkList.reset();
        InputHelper::PhotoSSI.reset();
        InputHelper::RectTransform.Reset();
        InputHelper::EPosePoints.clear();
        PoseAccess::ResetOverrides();
        PoseKeys::KeyDownSource = nullptr;
        engine::Templates::Clear();
        app.reset();
        engine::Screen::Reset();
    }
    // Moves the left wrist (15) and parks the right one (16) at (0.9, 0.9), which is mirrored to
    // near the lower left corner and so stays off the buttons under test. The whole list is
    // replaced, as a new pose would do.
    void Wrist(float x, float y) {
        auto lm = Landmarks();
        lm[15].x = x;
        lm[15].y = y;
        lm[16].x = 0.9f;
        lm[16].y = 0.9f;
        InputHelper::LandmarkList = lm;
    }

    std::unique_ptr<engine::App> app;
    engine::GameObject* canvas = nullptr;
    engine::RectTransform* cameraRect = nullptr;
    int requests = 0, inits = 0, closes = 0;
};

// Local places count from the rectangle's centre: (0.5 - 0.25) * 1000 = 250 and (0.5 - 0.25) * 600
// = 150. The x sign depends on FilpX; y is turned over as well because landmarks run top-down and
// the screen bottom-up.
TEST_F(Pointer, LeftWristMapsIntoTheCameraRectangleMirrored) {
    Wrist(0.25f, 0.25f);
    auto local = InputHelper::LocalPoint((*InputHelper::LandmarkList)[15], *cameraRect);
    EXPECT_FLOAT_EQ(local.x, 250);
    EXPECT_FLOAT_EQ(local.y, 150);
    EXPECT_FLOAT_EQ(local.z, 0);
    auto points = InputHelper::GetTouchPositions();
    ASSERT_EQ(points.size(), 2u);
    // The rectangle's centre is the screen's centre: (500 + 250, 300 + 150).
    EXPECT_FLOAT_EQ(points[0].x, 750);
    EXPECT_FLOAT_EQ(points[0].y, 450);
    EXPECT_NEAR(points[1].x, 0.1f * 1000, 1e-3);  // right wrist at (0.9, 0.9)
    EXPECT_NEAR(points[1].y, 0.1f * 600, 1e-3);
    InputHelper::FilpX = false;
    EXPECT_FLOAT_EQ(InputHelper::GetTouchPositions()[0].x, 250);
}

// The rectangle is centred at (250, 150), so the wrist lands at 250 + 0.25 * 500 = 375 and 150 +
// 0.25 * 300 = 225, the middle of the button. Adding the rectangle's offset from the canvas
// centre, (-250, -150), a second time would miss it.
TEST_F(Pointer, ACameraRectangleOffTheCentrePlacesItsPointsOnceAndPressesTheButtonUnderTheWrist) {
    // The camera picture in the lower left quarter of the screen, laid out
    // as a drawn frame lays it out.
    Rect(cameraRect->gameObject(), 500, 300, {250, 150});
    auto* go = engine::GameObject::Create("Button", canvas);
    Rect(go, 60, 60, {375, 225});
    auto* button = go->AddComponent<ProgressButton>();
    int presses = 0;
    button->OnFullOfProgress.AddListener([&] { ++presses; });
    engine::Canvas::ForceUpdateCanvases();
    // A rectangle at its parent's centre would have an offset of 0 and couldn't show it being
    // added twice, so the layout is checked before the points.
    ASSERT_NE(cameraRect->localPosition.x, 0) << "laid out off its parent's centre";

    Wrist(0.25f, 0.25f);  // mirrored: three quarters across, a quarter down
    auto points = InputHelper::GetTouchPositions();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[0].x, 375);
    EXPECT_FLOAT_EQ(points[0].y, 225);
    app->RunFor(3.2, 1.0f / 30);
    EXPECT_EQ(presses, 1);
}

// Too few landmarks give a quiet empty list, but a missing rectangle is logged as an error and
// gives one origin per requested point, so the count still matches EPosePoints.
TEST_F(Pointer, NoLandmarksOrTooFewGiveNoPointsAndNoRectangleGivesTheOrigin) {
    EXPECT_TRUE(InputHelper::GetTouchPositions().empty());
    InputHelper::LandmarkList = Landmarks(32);
    EXPECT_TRUE(InputHelper::GetTouchPositions().empty());
    InputHelper::LandmarkList = Landmarks(33);
    engine::LogCapture log;
    auto points = InputHelper::GetTouchPositions(InputHelper::EPosePoints, nullptr);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], engine::Vec3(0, 0, 0));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "InputHelper not set RectTransform"));
}

// The stay fills the button in 3 seconds and then starts over, so 7 seconds give presses at 3 and
// 6 and leave about a third of a fill. The tolerance of 0.1 covers three frames of 1 / 30.
TEST_F(Pointer, AWristHeldOnAButtonForSevenSecondsPressesItTwice) {
    auto* go = engine::GameObject::Create("Button", canvas);
    Rect(go, 100, 100, {750, 450});
    auto* fill = engine::GameObject::Create("Fill", go)->AddComponent<engine::Image>();
    engine::Templates::Register("Assets/Test/ProgressButton.prefab", [](engine::GameObject&) {});
    auto* button = go->AddComponent<ProgressButton>();
    button->progressImage.Reset(fill);
    button->Awake();  // the fill image is set after creation here
    EXPECT_FALSE(fill->gameObject()->activeSelf());
    std::vector<double> presses;
    button->OnFullOfProgress.AddListener([&] { presses.push_back(app->time().time); });

    Wrist(0.25f, 0.25f);  // on the button
    app->RunFor(7.0, 1.0f / 30);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_NEAR(presses[0], 3.0, 0.1);
    EXPECT_NEAR(presses[1], 6.0, 0.1);
    EXPECT_TRUE(fill->gameObject()->activeSelf());
    EXPECT_GT(fill->fillAmount(), 0.2f);

    // The wrist leaves: the fill hides and the next stay starts from 0.
    Wrist(0.9f, 0.9f);
    app->Step(1.0f / 30);
    EXPECT_FALSE(fill->gameObject()->activeSelf());
    EXPECT_FALSE(button->mouseStay);
    Wrist(0.25f, 0.25f);
    // These 2.5 seconds alone don't press, but with the old second carried over they would pass 3.
    app->RunFor(2.5, 1.0f / 30);
    EXPECT_EQ(presses.size(), 2u);
}

// Marker i follows entry i of EPosePoints. The first marker stays the same object when the list
// shrinks from three to one and when it grows to four.
TEST_F(Pointer, MarkersFollowTheNumberOfTouchPoints) {
    engine::Templates::Register("Assets/Test/Marker.prefab", [](engine::GameObject& root) {
        root.ReplaceTransform<engine::RectTransform>();
    });
    auto* holder = engine::GameObject::Create("Effects", canvas);
    auto* show = holder->AddComponent<ShowPosePoint>();
    show->effectsParent.Reset(Rect(holder, 1000, 600, {500, 300}));
    show->effectsPrefab = "Assets/Test/Marker.prefab";
    app->Step();
    auto lm = Landmarks();
    InputHelper::LandmarkList = lm;
    InputHelper::EPosePoints = {EPosePoint::nose, EPosePoint::left_wrist, EPosePoint::right_wrist};
    app->Step();
    EXPECT_EQ(show->effects.size(), 3u);
    auto* kept = show->effects[0].Get();
    InputHelper::EPosePoints = {EPosePoint::left_wrist};
    app->Step();
    ASSERT_EQ(show->effects.size(), 1u);
    EXPECT_EQ(show->effects[0].Get(), kept);
    EXPECT_EQ(holder->childCount(), 1u);  // the two others are gone at the end of that frame
    lm[15].x = 0.25f;
    lm[15].y = 0.25f;
    InputHelper::LandmarkList = lm;
    InputHelper::EPosePoints = {EPosePoint::left_wrist, EPosePoint::nose, EPosePoint::left_ankle, EPosePoint::right_ankle};
    app->Step();
    ASSERT_EQ(show->effects.size(), 4u);
    EXPECT_EQ(show->effects[0].Get(), kept);
    EXPECT_NEAR(kept->transform()->position().x, 750, 1e-3);
    EXPECT_NEAR(kept->transform()->position().y, 450, 1e-3);
    // The summary panel of the reaction game freezes them.
    ShowPosePoint::SummaryPanelShown = [] { return true; };
    InputHelper::EPosePoints.clear();
    app->Step();
    EXPECT_EQ(show->effects.size(), 4u);
    // The hook is static and TearDown doesn't clear it, so it has to be reset here or the markers
    // stay frozen in later tests.
    ShowPosePoint::SummaryPanelShown = nullptr;
}

TEST_F(Pointer, TrackingRequestsAPoseEveryFourthFrameUntilStopped) {
    engine::LogCapture log;
    InputHelper::StartTrack();
    EXPECT_TRUE(InputHelper::IsTracking);
    EXPECT_EQ(inits, 1);
    InputHelper::StartTrack();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "is tracking pose"));
    EXPECT_EQ(inits, 1);
    // The start may have asked already, so requests are counted from here: 40 frames at one in
    // four make 10.
    int before = requests;
    for (int i = 0; i < 40; ++i) app->Step();
    EXPECT_EQ(requests - before, 10);

    // The pose event leaves its landmarks with the service.
    auto* e = OnCatchPoseEvent::Create(std::vector<Morvexa::KeyPoint>(20), "00:00:01:000", Landmarks());
    InputHelper::OnCatchPose(nullptr, *e);
    EXPECT_EQ(InputHelper::LandmarkList->size(), 33u);
    // The event goes back to the pool only after the handler has read it; the landmarks outlive
    // it, as the last check shows.
    fw::ReferencePool::Release(e);

    // The Return key stops it from inside the routine.
    bool enter = true;
    PoseKeys::KeyDownSource = [&](PoseKey k) { return k == PoseKey::Return && enter; };
    for (int i = 0; i < 4; ++i) app->Step();
    enter = false;
    EXPECT_FALSE(InputHelper::IsTracking);
    EXPECT_EQ(closes, 1);
    before = requests;
    for (int i = 0; i < 12; ++i) app->Step();
    EXPECT_EQ(requests, before);
    InputHelper::StopTrack();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "stopTrack fail not track runing"));
    EXPECT_EQ(InputHelper::LandmarkList->size(), 33u);  // kept after stopping
}

// A key pressed between frames becomes visible with the next Step and for that one frame only, so
// a tool that asks once a frame sees a press once.
TEST_F(Pointer, EngineKeysReachThePoseToolsForTheNextFrame) {
    PoseKeys::UseEngineKeys();
    engine::UiDriver ui;
    ui.Key(engine::KeyCode::Space);
    ui.Key(engine::KeyCode::Left);
    EXPECT_FALSE(PoseKeys::GetKeyDown(PoseKey::Space));  // not yet: between frames
    app->Step();
    EXPECT_TRUE(PoseKeys::GetKeyDown(PoseKey::Space));
    EXPECT_TRUE(PoseKeys::GetKeyDown(PoseKey::LeftArrow));
    EXPECT_FALSE(PoseKeys::GetKeyDown(PoseKey::Return));
    EXPECT_FALSE(PoseKeys::GetKeyDown(PoseKey::RightArrow));
    app->Step();
    EXPECT_FALSE(PoseKeys::GetKeyDown(PoseKey::Space));
}

// --- Avatar ---

class Avatar : public Pointer {
protected:
    // The values below can be traced into the checks: the prefab's scale of 2 times a pointSize of
    // 1.5 gives 3, and trunkSize (4, 2, 5) ends up as start width, end width and cap vertices. The
    // lists hold one entry per point, 15, and one per line, 13.
    void SetUp() override {
        Pointer::SetUp();
        engine::Templates::Register("Assets/Test/PlayerPoint.prefab", [](engine::GameObject& root) {
            root.transform()->localScale = {2, 2, 2};
        });
        engine::Templates::Register("Assets/Test/Line.prefab", [](engine::GameObject& root) {
            root.ReplaceTransform<engine::RectTransform>();
            root.AddComponent<Morvexa::LineRenderer>();
        });
        holder = engine::GameObject::Create("WebCamScreenShoot", canvas);
        holder->ReplaceTransform<engine::RectTransform>();
        engine::Templates::Register("Assets/Test/Avatar.prefab", [](engine::GameObject& root) {
            auto* m = root.AddComponent<PointValueManager>();
            m->PlayerPoint = "Assets/Test/PlayerPoint.prefab";
            m->lineRender = "Assets/Test/Line.prefab";
            m->pointSize = std::vector<float>(15, 1.5f);
            m->trunkSize = std::vector<engine::Vec3>(13, engine::Vec3(4, 2, 5));
        });
        manager = engine::Templates::Instantiate("Assets/Test/Avatar.prefab", canvas)->GetComponent<PointValueManager>();
    }
    // Keypoint i gets x = 0.1 * (i % 5) + dx, so 8 is at 0.3 and 11 at 0.1 when dx is 0. Keypoint
    // 14 ignores dx and lies far from the rest, so it would show if NormPoint failed to write the
    // mid-hip there.
    static Morvexa::PhotoSSIDataPtr PoseAt(float dx) {
        auto pose = std::make_shared<Morvexa::PhotoSSIData>();
        pose->keypoints.resize(20);
        for (size_t i = 0; i < 20; ++i) pose->keypoints[i] = Morvexa::KeyPoint({0.1f * static_cast<float>(i % 5) + dx, 0.5f, 0.3f}, 1);
        pose->keypoints[14] = Morvexa::KeyPoint({0.9f, 0.1f, 0}, 1);  // an eye landmark
        return pose;
    }
    engine::GameObject* holder = nullptr;
    PointValueManager* manager = nullptr;
};

// Each pose is centred on the centre stored by the pose before it, so the first has none to use.
// The second has keypoint 2 at 0.25 and gives -(0.25 - 0.22) = -0.03; its own centre of 0.27 would
// have given 0.02.
TEST_F(Avatar, PointsAreCentredOnThePreviousPoseFromTheSecondPoseOn) {
    app->Step();  // Start: point objects and lines made
    ASSERT_EQ(manager->objects.size(), 15u);
    ASSERT_EQ(manager->lines.size(), 13u);
    EXPECT_EQ(manager->scaleNormal, engine::Vec3(2, 2, 2));
    EXPECT_EQ(PointValueManager::points.size(), 15u);
    EXPECT_EQ(PointValueManager::points[Morvexa::PointsName::middle_hip].Get(), manager->objects[14].Get());
    EXPECT_EQ(inits, 1);

    auto first = PoseAt(0);
    // Changes the pose it is given: keypoint 14 is overwritten, so a caller who still needs the
    // old value has to copy it first.
    manager->NormPoint(first);
    // Keypoint 14 of the pose itself now holds the mid-hip (8 and 11 are
    // at x 0.3 and 0.1).
    EXPECT_NEAR(first->keypoints[14].Position.x, 0.2f, 1e-6f);
    EXPECT_NEAR(first->keypoints[14].Position.y, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(first->keypoints[14].Reliability, 0);
    // First pose: not centred, only mirrored.
    EXPECT_NEAR(manager->vec3s[2].x, -0.2f, 1e-6f);
    EXPECT_NEAR(manager->vec3s[2].y, -0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(manager->vec3s[2].z, 0);
    // Centre: mean of keypoints 1, 8, 11, 9, 12 -> x (0.1 + 0.3 + 0.1 + 0.4 + 0.2) / 5.
    EXPECT_NEAR(manager->centerPoint.x, 0.22f, 1e-6f);
    EXPECT_NEAR(manager->centerPoint.y, 0.5f, 1e-6f);
    EXPECT_NEAR(manager->centerPoint.z, 0.3f, 1e-6f);

    manager->NormPoint(PoseAt(0.05f));
    EXPECT_NEAR(manager->vec3s[2].x, -(0.25f - 0.22f), 1e-6f);
    EXPECT_NEAR(manager->vec3s[2].y, 0, 1e-6f);

    // Drawn: the point objects jump (0.25 nearer), sized by pointSize.
    app->Step();
    auto p = manager->objects[2]->transform()->localPosition;
    EXPECT_NEAR(p.x, manager->vec3s[2].x, 1e-6f);
    EXPECT_NEAR(p.z, -0.25f, 1e-6f);
    EXPECT_EQ(manager->objects[2]->transform()->localScale, engine::Vec3(3, 3, 3));
    auto* line = manager->lines[0].Get();
    EXPECT_FLOAT_EQ(line->startWidth(), 4);
    EXPECT_FLOAT_EQ(line->endWidth(), 2);
    EXPECT_EQ(line->numCapVertices(), 5);
    EXPECT_FLOAT_EQ(line->widthMultiplier(), 0.2f);
}

// Requests fall on steps 2, 6, 10 and 14, and a refused one isn't tried again sooner. The last
// falls on the final step, so the counter has just been reset: (14 - 2) % 4 = 0.
TEST_F(Avatar, ARequestEveryFourthFrameTheFirstAtTheSecond) {
    std::vector<int> frames;
    PoseAccess::GetPoseOverride = [&](float) {
        frames.push_back(static_cast<int>(app->time().frameCount));
        return false;  // refused: simply not repeated until the next expiry
    };
    for (int i = 0; i < 14; ++i) app->Step();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[1] - frames[0], 4);
    EXPECT_EQ(frames[2] - frames[1], 4);
    // The counter starts at 1: the first frame counts down, the second asks.
    EXPECT_EQ(manager->currentNumber, PointValueManager::IntervalNumber - ((14 - 2) % 4));
}

// A point's place is set before its size is read. With two sizes, points 0 and 1 are done in full,
// point 2 gets its place but has no size, and drawing ends there, before point 3 and the lines.
TEST_F(Avatar, PointSizeShorterThanThePointsStopsTheDrawing) {
    app->Step();
    manager->pointSize = {1, 1};
    manager->NormPoint(PoseAt(0));
    auto lineBefore = manager->lines[0]->GetPosition(1);
    app->Step();
    EXPECT_NE(manager->objects[1]->transform()->localPosition, engine::Vec3(0, 0, -0.25f));
    EXPECT_EQ(manager->objects[2]->transform()->localPosition, engine::Vec3(manager->vec3s[2].x, manager->vec3s[2].y, -0.25f));
    // Stopped at point 2: point 3 and the lines keep the first frame's places.
    EXPECT_EQ(manager->objects[3]->transform()->localPosition, engine::Vec3(0, 0, -0.25f));
    EXPECT_EQ(manager->lines[0]->GetPosition(1), lineBefore);
    // A pose without the points the avatar needs is ignored.
    auto shortPose = std::make_shared<Morvexa::PhotoSSIData>();
    // Ten keypoints end at index 9, short of the 11 and 12 that the centre reads.
    shortPose->keypoints.resize(10);
    EXPECT_NO_FATAL_FAILURE(manager->NormPoint(shortPose));
    manager->NormPoint(nullptr);
}

}  // namespace
