// Pools, calibration and the player icons.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/media/ImageCodec.h"
#include "games/shell/Calibration.h"
#include "games/shell/GameWidgets.h"
#include "games/shell/IconManager.h"
#include "games/shell/InventoryPool.h"
#include "pose/pointer/InputHelper.h"
#include "pose/pointer/PointValueManager.h"
#include "pose/pointer/PoseAccess.h"
#include "services/analytics/GameBPM.h"
#include "support/HeadlessApp.h"

namespace {

// --- Pools ---

class Marker : public engine::Component {
public:
    // Set on the prototype and read back from the pool's items, which shows that they are copies
    // of it and not blank components.
    int tag = 0;
    // The caller owns the copy. Fields are carried over by hand, so one added to this class has to
    // be copied here too.
    std::unique_ptr<engine::Component> Clone() const override {
        auto c = std::make_unique<Marker>();
        c->tag = tag;
        return c;
    }
};

class Pools : public ::testing::Test {
protected:
    testing_support::HeadlessApp host;
};

TEST_F(Pools, ItemsAreHandedOutInOrderGrowOnlyWhenAskedAndComeBackUnderTheParent) {
    auto* base = engine::GameObject::Create("Hand")->AddComponent<Marker>();
    base->tag = 7;
    InventoryPool<Marker> pool(base, 2);
    ASSERT_EQ(pool.itemPool().size(), 2u);
    EXPECT_EQ(pool.poolParent()->name(), "_PoolParent");
    for (auto* item : pool.itemPool()) {
        EXPECT_EQ(item->tag, 7);
        EXPECT_FALSE(item->gameObject()->activeSelf());
        EXPECT_EQ(item->gameObject()->parent(), pool.poolParent());
    }
    // An item in use is active, so the second call passes over the first item and returns the
    // next.
    Marker* a = pool.Get(false);
    Marker* b = pool.Get(false);
    EXPECT_EQ(a, pool.itemPool()[0]);
    EXPECT_EQ(b, pool.itemPool()[1]);
    // Capturing has to start before the call that grows the pool. Both items are out, so Get(true)
    // adds a third and logs the hint; with all three in use, Get(false) gives null.
    engine::LogCapture log;
    Marker* c = pool.Get(true);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->gameObject()->activeSelf());
    EXPECT_TRUE(log.Contains("considering increasing the pool size"));
    EXPECT_EQ(pool.Get(false), nullptr);
    // Given back by deactivating, wherever it lies: the first free one comes next.
    auto* canvas = engine::GameObject::Create("GameCanvas");
    a->gameObject()->SetParent(canvas);
    b->gameObject()->SetParent(canvas);
    // The second item is given back before the first, yet the first is handed out next: pool order
    // decides, not the order of return.
    b->gameObject()->SetActive(false);
    a->gameObject()->SetActive(false);
    EXPECT_EQ(pool.Get(false), a);
    // Despite its name this keeps the items: they are switched off and moved back under the pool's
    // parent, the third one included.
    pool.DestroyAll();
    for (auto* item : pool.itemPool()) {
        EXPECT_FALSE(item->gameObject()->activeSelf());
        EXPECT_EQ(item->gameObject()->parent(), pool.poolParent());
    }
    EXPECT_EQ(pool.itemPool().size(), 3u);
}

TEST_F(Pools, PlainPoolsCountItemsUnderAnInactiveParentAsFreeAndLiveInTheOwnersScene) {
    host.app().Scenes().Register("Game", [](engine::Scene&) {});
    engine::Scene* game = nullptr;
    host.app().Scenes().LoadScene("Game", engine::LoadSceneMode::Additive, [&](engine::Scene& s) { game = &s; });
    host.Step();
    ASSERT_NE(game, nullptr);
    // An additive load leaves the active scene as it was. The later checks rest on this, as they
    // tell the owner's scene from the active one.
    ASSERT_NE(host.app().Scenes().GetActiveScene(), game);
    auto* manager = engine::GameObject::Create("Manager");
    manager->SetParent(nullptr);
    // Move the manager into the game scene as its scene builder would.
    engine::GameObject* inGame = nullptr;
    host.app().Scenes().Register("Game2", [&](engine::Scene&) { inGame = engine::GameObject::Create("Manager"); });
    host.app().Scenes().LoadScene("Game2", engine::LoadSceneMode::Additive);
    host.Step();
    ASSERT_NE(inGame, nullptr);
    // With no prototype, the pool holds plain objects. The owner passed last decides the scene,
    // where the pool's parent sits at the root.
    InventoryPool<> pool(nullptr, 2, inGame);
    EXPECT_EQ(pool.poolParent()->scene(), inGame->scene());
    EXPECT_EQ(pool.poolParent()->parent(), nullptr);
    EXPECT_NE(pool.poolParent()->scene(), host.app().Scenes().GetActiveScene());
    // An item whose new parent is inactive is free (not active in the hierarchy).
    auto* item = pool.Get(false);
    auto* hidden = engine::GameObject::Create("Hidden");
    hidden->SetActive(false);
    item->SetParent(hidden);
    EXPECT_EQ(pool.Get(false), item);
    (void)manager;
}

TEST_F(Pools, AHeartFadesInAndRestartsItsEffectEachTimeItShows) {
    auto* go = engine::GameObject::Create("Heart");
    // Off while it is being wired, so that FX is already set when the heart is first switched on.
    go->SetActive(false);
    auto* image = go->AddComponent<engine::Image>();
    image->set_color({1, 1, 1, 0});
    auto* fx = engine::GameObject::Create("FX", go);
    auto* heart = go->AddComponent<HeartUI>();
    heart->FX = fx;
    go->SetActive(true);
    EXPECT_TRUE(fx->activeSelf());
    // The fade takes about 0.3 s, so half of it gives an alpha near 0.5; the tolerance allows for
    // where the frames fall. At 0.35 s it has ended at exactly 1.
    host.RunFor(0.15);
    EXPECT_NEAR(image->color().a, 0.5f, 0.07f);
    host.RunFor(0.2);
    EXPECT_FLOAT_EQ(image->color().a, 1.0f);
}

// --- Calibration ---

class Calibrating : public ::testing::Test {
protected:
    void SetUp() override {
        host.BootFramework(false);
        head = engine::GameObject::Create("head");
        hip = engine::GameObject::Create("middle_hip");
        PointValueManager::points[Morvexa::PointsName::head] = head;
        PointValueManager::points[Morvexa::PointsName::middle_hip] = hip;
        auto* root = engine::GameObject::Create("Calibration");
        overlay = engine::GameObject::Create("Overlay", root);
        // The root stays off until the references below are set, so neither component is enabled
        // half wired.
        root->SetActive(false);
        cal = root->AddComponent<Calibration>();
        check = root->AddComponent<CheckHumanSize>();
        cal->CalibrationParent = overlay;
        cal->calibrationBox = engine::GameObject::Create("Box", overlay)->AddComponent<engine::Image>();
        cal->promptText = engine::GameObject::Create("Prompt", overlay)->AddComponent<engine::Text>();
        auto* ring = engine::GameObject::Create("Ring", overlay)->AddComponent<MatchPoseProgress>();
        cal->matchPose = ring;
        cal->checkHumanSize = check;
        root->SetActive(true);
        // Starts from a good length, and the step lets the checker see it before a test begins.
        // That is why the first status a test records is a change away from good.
        Length(1.0f);
        host.Step();
    }
    // The map is static and outlives the fixture; its pointers have to go before host and the
    // objects they point to.
    void TearDown() override { PointValueManager::points.clear(); }
    // The hip stays where it was created, so the head's height alone sets the measured length: 1.0
    // is good, 1.5 too near, 0.3 too far back.
    void Length(float l) { head->transform()->set_position({0, l, 0}); }

    testing_support::HeadlessApp host;
    engine::GameObject *head = nullptr, *hip = nullptr, *overlay = nullptr;
    Calibration* cal = nullptr;
    CheckHumanSize* check = nullptr;
};

TEST(BodySize, LengthsClassifyWithBothLimitsGood) {
    struct Case { float length; int status; float scaled; };
    // Status is 2 below 0.6, 1 from 0.6 to 1.35 and 0 above. The scaled size is 2 minus the
    // length, with the length first held to those limits: 1.36 counts as 1.35 and gives 0.65, and
    // 0 counts as 0.6 and gives 1.4.
    for (const Case& c : {Case{0.59f, 2, 1.4f}, Case{0.6f, 1, 1.4f}, Case{1.0f, 1, 1.0f}, Case{1.35f, 1, 0.65f},
                          Case{1.36f, 0, 0.65f}, Case{0.0f, 2, 1.4f}}) {
        EXPECT_EQ(CheckHumanSize::StatusFor(c.length), c.status) << c.length;
        EXPECT_NEAR(CheckHumanSize::ScaledSizeFor(c.length), c.scaled, 1e-5f) << c.length;
    }
}

TEST_F(Calibrating, ThreeUnbrokenSecondsCompleteOnceAndABadFrameStartsOver) {
    EXPECT_FALSE(overlay->activeSelf());
    int done = 0;
    std::vector<int> statuses;
    // Called on a change of status, not on each frame, so one bad frame leaves just two entries:
    // 0, then 1 again.
    check->calibrationAction = [&](int s) { statuses.push_back(s); };
    cal->StartCalibration([&] { ++done; });
    EXPECT_TRUE(overlay->activeSelf());
    host.RunFor(2.9);
    Length(1.5f);  // one frame too near
    host.Step();
    EXPECT_EQ(cal->calibrationBox->color(), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(cal->promptText->text(), "Please step back and enter the box");
    EXPECT_EQ(cal->nowTime, 0);
    Length(1.0f);
    // The two good stretches add up to 5.8 s, well over three, but neither is long enough alone.
    // The 0.2 s that follows brings the second to 3.1 s.
    host.RunFor(2.9);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(cal->promptText->text(), "Read-GO");
    host.RunFor(0.2);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_FALSE(cal->startCalibration);
    EXPECT_TRUE(GameBPM::ifSuccess);
    // failReason is filled on success too, here with a message that the game was entered.
    EXPECT_EQ(GameBPM::failReason, "已成功进入游戏");
    EXPECT_EQ(statuses, (std::vector<int>{0, 1}));  // it was good already
    // The pose is still good, so a calibration that went on running would complete again within a
    // few more seconds.
    host.RunFor(1);
    EXPECT_EQ(done, 1);
}

TEST_F(Calibrating, AReplayRunsOnlyItsOwnActionAndCountsTheTimeSinceTheLastSuccess) {
    std::vector<std::string> ran;
    cal->StartCalibration([&] { ran.push_back("first"); });
    host.RunFor(3.2);
    ASSERT_EQ(ran, std::vector<std::string>{"first"});
    // A game of 20 s, then the replay's calibration.
    host.RunFor(20);
    cal->StartCalibration([&] { ran.push_back("replay"); });
    host.RunFor(3.2);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "replay"}));
    // Whole seconds since the first success, not since this start: about 0.2 s left of the first
    // run, 20 s of play and 3 s of holding still make 23.2, cut to 23.
    EXPECT_EQ(GameBPM::calibrateTime, 23);
    // Leaving through the menu reports a failure and runs nothing.
    Length(0.3f);
    cal->StartCalibration([&] { ran.push_back("left"); });
    host.RunFor(4.5);
    cal->StopCalibration();
    EXPECT_FALSE(GameBPM::ifSuccess);
    EXPECT_EQ(GameBPM::failReason, "用户主动退出标定");
    // Counted from the replay's success: 0.2 s left of its run plus 4.5 s is 4.7, cut to 4.
    EXPECT_EQ(GameBPM::calibrateTime, 4);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_EQ(cal->promptText->text(), "Too far back");
}

// --- Icons ---

class Icons : public ::testing::Test {
protected:
    void SetUp() override {
        host.BootFramework(false);
        // A 64 x 48 grey picture with a red 8 x 8 face at columns 20..27,
        // rows 10..17 (top row first).
        camera = std::make_shared<engine::Texture>(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) camera->SetPixel(x, y, {90, 90, 90, 255});
        for (int y = 10; y < 18; ++y)
            for (int x = 20; x < 28; ++x) camera->SetPixel(x, y, {220, 20, 20, 255});
        PoseAccess::CameraTextureOverride = [this] { return camera; };
    }
    void TearDown() override {
        // Overrides and landmarks are static and would reach into the next test; the camera
        // override also holds a pointer to this fixture.
        PoseAccess::ResetOverrides();
        InputHelper::LandmarkList.reset();
    }
    // Nose at pixel (nx, ny), ears `d` pixels apart across it.
    void Face(float nx, float ny, float d) {
        // Landmarks are fractions of the picture, hence the division by its 64 columns and 48
        // rows. Index 0 is the nose, 7 and 8 are the ears.
        Morvexa::LandmarkList lm(33);
        lm[0].x = nx / 64;
        lm[0].y = ny / 48;
        lm[7].x = (nx - d / 2) / 64;
        lm[8].x = (nx + d / 2) / 64;
        lm[7].y = lm[8].y = ny / 48;
        InputHelper::LandmarkList = lm;
    }
    testing_support::HeadlessApp host;
    engine::TexturePtr camera;
};

TEST_F(Icons, TheHeadSquareAroundTheNoseIsSavedAsTheIcon) {
    // The side is twice the distance between the ears, centred on the nose: 2 x 4 = 8, from 24 - 4
    // = 20 and 14 - 4 = 10.
    Face(24, 14, 4);  // side 8 from (20, 10)
    ASSERT_TRUE(IconManager::CaptureHead("Ann"));
    auto icon = IconManager::GetIcon("Ann");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Width(), 8);
    EXPECT_EQ(icon->Height(), 8);
    // The square fits the red face exactly, so a crop one pixel off would put grey, with a red
    // value of 90, in at least one corner.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{7, 7}, std::pair{0, 7}, std::pair{7, 0}})
        EXPECT_EQ(icon->GetPixel(x, y).r, 220) << x << "," << y;
}

TEST_F(Icons, ASquarePastTheLeftEdgeStartsAtColumnZeroAndNoEarDistanceSavesNothing) {
    Face(2, 14, 4);  // x0 = -2: 6 columns left of 8
    ASSERT_TRUE(IconManager::CaptureHead("Edge"));
    auto icon = IconManager::GetIcon("Edge");
    ASSERT_NE(icon, nullptr);
    // The square is cut at the edge, not pushed inwards: columns 0 to 5 remain, while all eight
    // rows from 10 to 17 are kept.
    EXPECT_EQ(icon->Width(), 6);
    EXPECT_EQ(icon->Height(), 8);
    EXPECT_EQ(icon->GetPixel(0, 0).r, 90);  // column 0 of the picture

    // Ears at the same column give a side of 0, so there is nothing to cut out and no file is
    // written.
    Face(24, 14, 0);
    EXPECT_FALSE(IconManager::CaptureHead("Flat"));
    EXPECT_EQ(IconManager::GetIcon("Flat"), nullptr);
    // Without landmarks the whole frame is kept; without a camera nothing.
    InputHelper::LandmarkList.reset();
    ASSERT_TRUE(IconManager::CaptureHead("Whole"));
    EXPECT_EQ(IconManager::GetIcon("Whole")->Width(), 64);
    PoseAccess::CameraTextureOverride = [] { return engine::TexturePtr(); };
    engine::LogCapture log;
    EXPECT_FALSE(IconManager::CaptureHead("NoCam"));
    EXPECT_TRUE(log.Contains("摄像头未启动 无法保存头像"));
}

TEST_F(Icons, OneFilePerNameTheLaterCaptureWinsAndNamesStayInsideTheFolder) {
    Face(24, 14, 4);
    IconManager::SaveIcon("Ann");
    // Saving by name alone waits five seconds before it captures: no file at 4.9 s, one at 5.1 s.
    host.RunFor(4.9);
    EXPECT_FALSE(std::filesystem::exists(IconManager::IconFile("Ann")));
    host.RunFor(0.2);
    EXPECT_EQ(IconManager::GetIcon("Ann")->Width(), 8);
    // Half the ear distance gives a side of 4 in place of 8, so the width tells which capture the
    // file holds.
    Face(24, 14, 2);
    IconManager::SaveIcon("Ann");
    host.RunFor(5.1);
    EXPECT_EQ(IconManager::GetIcon("Ann")->Width(), 4);
    size_t files = 0;
    // Adds 1 for a regular file and 0 for other entries. The second capture replaced the first, so
    // the total stays at one.
    for (auto& e : std::filesystem::directory_iterator(IconManager::IconDir())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);

    struct Case { const char* name; const char* file; };
    // Slashes, backslashes, colons and question marks become underscores, and so does each dot at
    // the start of the name. In "../../x" the two leading dots and the slash give "___", the inner
    // dots stay, and the last slash gives "_". Letters outside ASCII are kept.
    for (const Case& c : {Case{"../../x", "___.._x.png"}, Case{"a/b\\c", "a_b_c.png"}, Case{".hidden", "_hidden.png"},
                          Case{"..", "__.png"}, Case{"李雷:1?", "李雷_1_.png"}}) {
        auto file = IconManager::IconFile(c.name);
        EXPECT_EQ(file.parent_path(), IconManager::IconDir()) << c.name;
        EXPECT_EQ(file.filename().string(), c.file) << c.name;
    }
    // Given a texture, SaveIcon writes at once; no time passes before the file is looked for.
    IconManager::SaveIcon("../escape", camera);
    EXPECT_TRUE(std::filesystem::exists(IconManager::IconDir() / "___escape.png"));
    EXPECT_FALSE(std::filesystem::exists(IconManager::IconDir().parent_path() / "escape.png"));
    EXPECT_EQ(IconManager::GetIcon(""), nullptr);
}

TEST_F(Icons, TheScreenIsCapturedAfterItsDelay) {
    // LastScreen is static, so a capture left from earlier would spoil the check for null. It is
    // emptied again at the end, so the picture is not held beyond this test.
    IconManager::LastScreen = nullptr;
    IconManager::CapScreen(5);
    host.RunFor(4.9);
    EXPECT_EQ(IconManager::LastScreen, nullptr);
    host.RunFor(0.2);
    EXPECT_NE(IconManager::LastScreen, nullptr);
    IconManager::LastScreen = nullptr;
}

}  // namespace
