// The skeleton overlays' drawing rule, score colours and the replay view's
// refit of the user onto the coach.

#include <cmath>

#include "OverlayFixture.h"
#include "pose/overlay/BoneGeometry.h"
#include "pose/overlay/ReplayCameraComponent.h"

using namespace Morvexa;
using overlay_test::Box;
using overlay_test::Overlay;
using overlay_test::Pose;

namespace {

// The mid-hip, halfway between keypoints 8 and 11, is (0.5, 0.5), so the torso is 0.25 long. In a
// 400 x 800 rectangle it runs from (200, 200) to (200, 400). It lies on x 0.5, so only an
// off-centre keypoint such as 8 can show an x flip.
std::vector<KeyPoint> TorsoPose() {
    auto p = Pose();
    p[1] = KeyPoint({0.5f, 0.25f, 0}, 1);
    p[8] = KeyPoint({0.4f, 0.5f, 0}, 1);
    p[11] = KeyPoint({0.6f, 0.5f, 0}, 1);
    return p;
}

// Each axis is compared on its own with room for float rounding. The checks are non-fatal, so the
// caller goes on after a miss.
void ExpectNear(engine::Vec3 a, engine::Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

TEST_F(Overlay, BodyBoneRunsFromMidShoulderToMidHipInA400By800Rectangle) {
    auto* lines = MakeLines(400, 800);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->_Lines.size(), 14u);
    ASSERT_EQ(lines->_Points.size(), 15u);
    EXPECT_FLOAT_EQ(lines->_Lines[1]->startWidth(), 3);
    auto pose = TorsoPose();

    lines->Draw(pose, false, false);
    ExpectNear(lines->_Lines[1]->GetPosition(0), {200, 200, 0});
    ExpectNear(lines->_Lines[1]->GetPosition(1), {200, 400, 0});
    lines->Draw(pose, false, true);
    ExpectNear(lines->_Lines[1]->GetPosition(0), {200, 600, 0});
    ExpectNear(lines->_Lines[1]->GetPosition(1), {200, 400, 0});
    // Point 14 is the mid-hip, mirrored with the rest.
    ExpectNear(lines->_Points[14]->transform()->localPosition, {200, 400, 0});
    lines->Draw(pose, true, false);
    ExpectNear(lines->_Lines[2]->GetPosition(0), {200, 400, 0});  // keypoint 5 at (0.5, 0.5)
    // Keypoint 8 is off centre, so it shows the x flip: 0.4 * 400 = 160 becomes 240.
    ExpectNear(lines->_Points[8]->transform()->localPosition, {400 - 160, 400, 0});
}

TEST_F(Overlay, LineImagesStartAtTheBoneAndPointAlongIt) {
    auto* d = MakeUGUI(400, 800);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->_Points.size(), 15u);
    // Parked until the first pose.
    ExpectNear(d->_Points[0]->transform()->localPosition, {5000, 5000, 5000});

    auto pose = TorsoPose();
    d->Draw(&pose);  // both flips
    auto* body = d->_Lines[1]->gameObject();
    ExpectNear(body->transform()->localPosition, {200, 600, 0});
    // From (200, 600) down to (200, 400): the image turns half a circle.
    EXPECT_NEAR(std::fabs(body->transform()->localEulerAngles.z), 180, 1e-3);
    auto* rt = static_cast<engine::RectTransform*>(body->transform());
    EXPECT_FLOAT_EQ(rt->sizeDelta().y, 200);
    EXPECT_FLOAT_EQ(rt->sizeDelta().x, 6);

    // A bone of no length: length 0, no turn.
    auto* head = d->_Lines[0]->gameObject();
    // Bone 0 joins keypoints 1 and 0, so both its ends now fall on (200, 200) and their difference
    // gives no direction.
    pose[0] = pose[1];
    d->Draw(&pose, false, false);
    EXPECT_FLOAT_EQ(static_cast<engine::RectTransform*>(head->transform())->sizeDelta().y, 0);
    EXPECT_FLOAT_EQ(head->transform()->localEulerAngles.z, 0);

    // No list: the images stay where they are.
    d->Draw(nullptr, true, true);
    // Had this call drawn with its flips, y would read 600, so 200 shows that the null list
    // changed nothing.
    ExpectNear(head->transform()->localPosition, {200, 200, 0});
}

// Three keypoints cover indices 0 to 2. A bone is drawn only when the indices it reads exist: [1,
// 0] fits, while [1, 8, 11] doesn't and its image keeps the x of 0 it was built with.
TEST_F(Overlay, ShortKeypointListsDrawOnlyTheBonesTheyHold) {
    auto* d = MakeUGUI(100, 100);
    std::vector<KeyPoint> few(3, KeyPoint({0.1f, 0.2f, 0}, 1));
    d->Draw(&few, false, false);
    ExpectNear(d->_Lines[0]->transform()->localPosition, {10, 20, 0});      // [1, 0]
    EXPECT_FLOAT_EQ(d->_Lines[1]->transform()->localPosition.x, 0);         // [1, 8, 11] untouched
}

// A score equal to a boundary takes the lower colour: 0.6 is grey and 0.3 is red. The drawers
// differ at the top alone, where the UGUI one turns green above 0.8 and the other two above 0.9,
// so 0.85 and 0.9 have two expectations.
TEST_F(Overlay, ScoreColoursChangeAtEachDrawersBoundaries) {
    const engine::Color green(0, 1, 0, 1), yellow(1, 0.92156863f, 0.015686275f, 1), grey(0.5f, 0.5f, 0.5f, 1),
        red(1, 0, 0, 1);
    struct Case {
        float score;
        engine::Color ugui, others;
    } cases[] = {
        {0.95f, green, green}, {0.9f, green, yellow}, {0.85f, green, yellow}, {0.8f, yellow, yellow},
        {0.61f, yellow, yellow}, {0.6f, grey, grey}, {0.31f, grey, grey}, {0.3f, red, red}, {0, red, red},
    };
    auto* ugui = MakeUGUI(100, 100);
    auto* tips = MakeUGUI<DrawBonesTipsUGUI, DrawBonesTipsUGUI::DrawBones.size()>(100, 100);
    auto* lines = MakeLines(100, 100);
    ASSERT_TRUE(ugui && tips && lines);
    for (const auto& c : cases) {
        AnglesScore scores(10);
        scores.scores[3].Score = c.score;
        ugui->SetBoneScoreColor(scores);
        tips->SetBoneScoreColor(scores);
        lines->SetBoneScoreColor(scores);
        EXPECT_EQ(ugui->_Lines[3]->color(), c.ugui) << c.score;
        EXPECT_EQ(tips->_Lines[3]->color(), c.others) << c.score;
        EXPECT_EQ(lines->_Lines[3]->materialColor(), c.others) << c.score;
    }
    // Only the ten scored bones take a colour.
    ugui->_Lines[12]->set_color({0, 0, 1, 1});
    ugui->SetBoneScoreColor(AnglesScore(10));
    EXPECT_EQ(ugui->_Lines[12]->color(), engine::Color(0, 0, 1, 1));
}

// This drawer has its own bone table, so the fixture is given that table's size and makes one
// image per entry. Bone 2 starts at 0.4 * 400 = 160 and is (0.6 - 0.4) * 400 = 80 long. The single
// point follows keypoint 0.
TEST_F(Overlay, TipsTableIsATorsoTriangleWithTheNoseAsItsOnlyPoint) {
    auto* tips = MakeUGUI<DrawBonesTipsUGUI, DrawBonesTipsUGUI::DrawBones.size()>(400, 800);
    ASSERT_TRUE(tips && tips->_inited);
    ASSERT_EQ(tips->_Points.size(), 1u);
    auto pose = TorsoPose();
    pose[0] = KeyPoint({0.5f, 0.1f, 0}, 1);
    tips->Draw(&pose, false, false);
    ExpectNear(tips->_Lines[2]->transform()->localPosition, {160, 400, 0});  // [8, 11]
    EXPECT_FLOAT_EQ(static_cast<engine::RectTransform*>(tips->_Lines[2]->transform())->sizeDelta().y, 80);
    ExpectNear(tips->_Points[0]->transform()->localPosition, {200, 80, 0});
}

// --- Replay view ---

class ReplayView : public Overlay {
protected:
    // Adding the component hides the view, so the four drawers are made under an inactive parent
    // and don't wake yet. StartReplay comes last, once all four are in place, and activates them
    // together.
    void SetUp() override {
        Overlay::SetUp();
        view = engine::GameObject::Create("ReplayCamera", canvas);
        replay = view->AddComponent<ReplayCameraComponent>();
        replay->CameraDraw.Reset(MakeUGUI(400, 800, view));
        replay->VideoDraw.Reset(MakeUGUI(400, 800, view));
        replay->PsVideoDraw.Reset(MakeUGUI(400, 800, view));
        replay->PsCameraDraw.Reset(MakeUGUI(400, 800, view));
        replay->StartReplay();  // the drawers wake with the view
    }
    engine::GameObject* view = nullptr;
    ReplayCameraComponent* replay = nullptr;
};

// Built on the plain Overlay fixture because ReplayView's SetUp already starts a replay, which
// would hide the initial state.
TEST_F(Overlay, TheReplayViewIsHiddenFromItsCreationUntilAReplayStarts) {
    auto* view = engine::GameObject::Create("ReplayCamera", canvas);
    auto* replay = view->AddComponent<ReplayCameraComponent>();
    EXPECT_FALSE(view->activeSelf()) << "hidden from creation";
    EXPECT_EQ(fw::Registry::Get<ReplayCameraComponent>(), replay) << "and still published";
    replay->StartReplay();
    EXPECT_TRUE(view->activeInHierarchy());
    replay->StopReplay();
    EXPECT_FALSE(view->activeSelf());
    engine::GameObject::DestroyImmediate(view);
}

TEST_F(Overlay, DrawersPlaceTheirImagesWhateverPivotsTheTemplateGave) {
    // A drawer centred on its own pivot, with line images and points of
    // the default (centred) pivot: the drawer sets what it needs.
    engine::Templates::Register("Assets/Test/CentredSkeleton.prefab", [](engine::GameObject& root) {
        auto* rt = Box(root, 400, 800);
        // Moves the origin of the drawer's own space to its centre, so a place counted from the
        // lower left corner must have (200, 400) taken off.
        rt->set_pivot({0.5f, 0.5f});
        std::vector<engine::Weak<engine::Image>> lines;
        for (size_t i = 0; i < EngineDefine::DrawBones.size(); ++i) {
            auto* go = engine::GameObject::Create("Line" + std::to_string(i), &root);
            go->ReplaceTransform<engine::RectTransform>()->set_sizeDelta({6, 0});
            lines.emplace_back(go->AddComponent<engine::Image>());
        }
        auto* d = root.AddComponent<DrawBonesUGUI>();
        d->PointPrefab = overlay_test::PointPath;
        d->_Lines = lines;
    });
    auto* d = engine::Templates::Instantiate("Assets/Test/CentredSkeleton.prefab", canvas)->GetComponent<DrawBonesUGUI>();
    ASSERT_NE(d, nullptr);
    auto pose = TorsoPose();
    d->Draw(&pose, false, false);
    // Mid-shoulder (200, 200) and mid-hip (200, 400) from the lower left
    // corner are (0, -200) and (0, 0) from the centre.
    auto* body = static_cast<engine::RectTransform*>(d->_Lines[1]->transform());
    ExpectNear(body->localPosition, {0, -200, 0});
    EXPECT_EQ(body->pivot(), engine::Vec2(0.5f, 0)) << "the line grows from its start";
    EXPECT_FLOAT_EQ(body->sizeDelta().y, 200);
    auto* hip = static_cast<engine::RectTransform*>(d->_Points[14]->transform());
    ExpectNear(hip->localPosition, {0, 0, 0});
    EXPECT_EQ(hip->pivot(), engine::Vec2(0.5f, 0.5f));
}

// The scale is coach torso over user torso, 0.25 / 0.125 = 2. User keypoint 1 goes from (0.3, 0.2)
// to (0.6, 0.4) and then by (-0.1, -0.15) to (0.5, 0.25). The target x is 1 - 0.5 because the user
// is drawn mirrored and has to land on the coach after that.
TEST_F(ReplayView, UserHalfTheCoachsSizeIsDoubledThenMovedOntoTheCoachsHips) {
    auto coach = TorsoPose();  // torso 0.25 long, mid-hip (0.5, 0.5)
    auto user = Pose();
    user[1] = KeyPoint({0.3f, 0.2f, 0}, 0.7f);
    user[8] = KeyPoint({0.25f, 0.325f, 0}, 1);
    user[11] = KeyPoint({0.35f, 0.325f, 0}, 1);  // torso 0.125, mid-hip (0.3, 0.325)
    // Rewrites the caller's user list in place, which is what the checks below read.
    replay->DrawBones(&coach, &user);
    // Scaled by 2: mid-hip (0.6, 0.65); moved by (1 - 0.5) - 0.6 in x and 0.5 - 0.65 in y.
    EXPECT_NEAR(user[1].Position.x, 0.6f - 0.1f, 1e-5f);
    EXPECT_NEAR(user[1].Position.y, 0.4f - 0.15f, 1e-5f);
    EXPECT_FLOAT_EQ(user[1].Reliability, 0.7f);
    EXPECT_NEAR((user[8].Position.x + user[11].Position.x) / 2, 0.5f, 1e-5f);
    EXPECT_NEAR((user[8].Position.y + user[11].Position.y) / 2, 0.5f, 1e-5f);
    // The refitted user was drawn mirrored in x: its mid-hip lies on the coach's.
    auto coachHip = replay->PsVideoDraw->_Points[14]->transform()->localPosition;
    auto userHip = replay->PsCameraDraw->_Points[14]->transform()->localPosition;
    EXPECT_NEAR(coachHip.x, userHip.x, 1e-3f);
    EXPECT_TRUE(replay->CameraDraw->gameObject()->activeSelf());
}

// The scale divides by the user's torso length, so a length of 0 has no usable result. NomrialPose
// then returns false and leaves the list as it was, and DrawBones must keep it unchanged too.
TEST_F(ReplayView, UserTorsoOfNoLengthSkipsTheRefitForThatFrame) {
    auto coach = TorsoPose();
    std::vector<KeyPoint> zero(20);  // the no-person pose: every point at 0
    auto sameSpot = Pose();          // every point on one spot
    for (auto* user : {&zero, &sameSpot}) {
        auto before = *user;
        EXPECT_FALSE(ReplayCameraComponent::NomrialPose(&coach, user));
        replay->DrawBones(&coach, user);
        EXPECT_EQ(*user, before);
        for (auto& p : *user) EXPECT_TRUE(std::isfinite(p.Position.x) && std::isfinite(p.Position.y));
    }
    // A coach frame of no length scales the user to a point but stays finite.
    auto flatCoach = Pose();
    auto user = TorsoPose();
    // Only the user's length is a divisor: the scale here is 0 / 0.25 = 0, so the refit counts as
    // done and returns true.
    EXPECT_TRUE(ReplayCameraComponent::NomrialPose(&flatCoach, &user));
    for (auto& p : user) EXPECT_TRUE(std::isfinite(p.Position.x));
}

// A null user hides the user's drawer instead of leaving an old skeleton on screen.
TEST_F(ReplayView, WithoutAUserPoseOnlyTheCoachIsDrawnAndNothingIsRefitted) {
    auto coach = TorsoPose();
    auto* userDrawer = replay->CameraDraw.Get();
    // The user's two drawers park their points at the same place, so this value also serves for
    // PsCameraDraw below.
    auto parked = userDrawer->_Points[0]->transform()->localPosition;
    replay->DrawBones(&coach, nullptr);
    EXPECT_FALSE(userDrawer->gameObject()->activeSelf());
    // Here y is mirrored, 800 - 200; x 0.5 would read 200 either way.
    ExpectNear(replay->VideoDraw->_Lines[1]->transform()->localPosition, {200, 600, 0});
    ExpectNear(replay->PsCameraDraw->_Points[0]->transform()->localPosition, parked);
    // The next pose with a user shows the drawer again.
    auto user = TorsoPose();
    replay->DrawBones(&coach, &user);
    EXPECT_TRUE(userDrawer->gameObject()->activeSelf());
}

// This variant only moves: keypoint 1 goes by (0.4, 0.05) onto the coach's and the rest follow, so
// keypoint 0 goes from 0.5 to 0.9 in x. Scaling to the coach's torso as well, by 0.25 / 0.5, would
// have put it at 0.7.
TEST_F(ReplayView, OldRefitMakesTheMidShouldersMeet) {
    auto coach = TorsoPose();
    auto user = Pose();
    user[1] = KeyPoint({0.1f, 0.2f, 0}, 1);
    ReplayCameraComponent::NomrialPoseOLD(&coach, &user);
    EXPECT_NEAR(user[1].Position.x, 0.5f, 1e-6f);
    EXPECT_NEAR(user[1].Position.y, 0.25f, 1e-6f);
    EXPECT_NEAR(user[0].Position.x, 0.9f, 1e-6f);
}

TEST_F(ReplayView, StartAndStopShowAndHideTheView) {
    replay->StopReplay();
    EXPECT_FALSE(view->activeSelf());
    replay->StartReplay();  // no capture component: the picture stays unset
    EXPECT_TRUE(view->activeSelf());
}

}  // namespace
