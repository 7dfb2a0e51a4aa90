// The torch game on the virtual clock: points by time left, levels and
// their bonus, misses, the tilted hand torches lighting a torch, the end
// of the game, and how it looks mid-play.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/media/ImageCodec.h"
#include "games/shell/SaveHelper.h"
#include "games/support/GameSceneTest.h"
#include "games/torch/TorchGame.h"
#include "games/torch/TorchScene.h"
#include "support/RenderScreen.h"

namespace {

// Plays the torch scene on the virtual clock. Some tests go through the scripted wrists, others
// set the manager's fields or call ScoreTorch directly to reach a state without playing up to it.
class TorchGameTest : public games_test::GameSceneTest {
protected:
    void SetUp() override {
        // Seeded before the scene loads so that the random choices are the same on each run. The
        // templates are also registered first, because LoadGame runs the scene builder at once.
        TorchManager::Random.seed(3);
        RegisterTorchTemplates();
        LoadGame("Torch", BuildTorchScene);
    }
    static TorchManager* M() { return TorchManager::Instance.Get(); }
    // The game must have started just after four virtual seconds. A failed ASSERT leaves this
    // helper only, and the calling test continues.
    void RunToStart() {
        host.RunFor(4.05);
        ASSERT_TRUE(M()->gameStarted);
    }
    // Gives the first torch in play, or null when there is none. Handles whose torch is gone yield
    // null and are passed over.
    static Torch* InPlay() {
        for (auto& w : M()->torches)
            if (auto* t = w.Get(); t && t->InPlay()) return t;
        return nullptr;
    }
    static engine::Vec2 Centre(Torch* t) { return engine::RectTransformUtility::ScreenCenter(*t->RectTrans()); }
    // Moves the first wrist until its hand torch's flame tip is on the
    // torch (the tip sits above the wrist, tilted).
    void HandOn(Torch* torch) {
        // Takes two passes, because the offset from wrist to flame tip can be measured only once
        // the hand torch is on screen. The wrist goes to the torch's centre, the tip is read, and
        // the wrist is moved by the difference. If the tip lands 20 right of and 60 above the
        // centre, the wrist moves 20 left and 60 down.
        engine::Vec2 wrist = Centre(torch);
        PointAt({wrist});
        host.Step();
        auto* panel = Panel("GamePanel")->GetComponent<TorchGame::GamePanel>();
        // Nothing is left to correct if no hand torch appeared or the first pass already lit the
        // torch.
        if (panel->handFX.empty() || torch->fired) return;
        const auto tip = engine::RectTransformUtility::ScreenCenter(*panel->handFX[0]->firePoint.Get());
        // Read again rather than reusing the first position, as a frame has passed since.
        const engine::Vec2 target = Centre(torch);
        PointAt({{wrist.x + target.x - tip.x, wrist.y + target.y - tip.y}});
        host.Step();
    }
    std::vector<std::string> ShownPrompts() {
        std::vector<std::string> out;
        for (auto* p : engine::GameObject::FindObjectsOfType<ScorePromptText>())
            if (p->gameObject()->activeInHierarchy()) out.push_back(p->text->text());
        return out;
    }
};

// The expected values fit 2.5 points for each second left, brought to a whole number and never
// below 1: 2.0 s gives 5, 1.0 s gives 2.5 and so 3, and 0.01 s still gives 1.
TEST(TorchPoints, EarlierLightingGivesMorePointsFromOneToTen) {
    struct Case { float remaining; int points; };
    for (Case c : {Case{4.0f, 10}, {3.99f, 10}, {2.0f, 5}, {1.0f, 3}, {0.2f, 1}, {2.0f / 9.0f, 1}, {0.01f, 1}})
        EXPECT_EQ(TorchManager::TorchPoints(c.remaining), c.points) << c.remaining;
}

TEST_F(TorchGameTest, AHandLightsTheTorchAndFourInARowRaiseTheLevelWithTheirSumAgain) {
    RunToStart();
    auto* m = M();
    Torch* first = InPlay();
    ASSERT_NE(first, nullptr);
    HandOn(first);
    ASSERT_TRUE(first->fired);
    // Lit within a few frames of the start, so almost all its time is left and it earns the full
    // ten.
    EXPECT_EQ(m->Score(), 10);
    EXPECT_EQ(ShownPrompts(), std::vector<std::string>{"+10"});
    // The next torch comes once the lit one has slid away.
    host.RunFor(1.4);
    Torch* second = InPlay();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(m->torchIndex, 1);
    // Scored directly with chosen times, so the points do not depend on frame timing. The same
    // torch can stand in for three.
    for (float r : {3.5f, 3.1f, 2.7f}) m->ScoreTorch(second, r);  // 9, 8 and 7 points
    // 10 + 9 + 8 + 7 makes 34, and reaching the new level adds that sum once more: 68.
    EXPECT_EQ(m->Score(), 68);
    EXPECT_EQ(m->Level(), 2);
    EXPECT_EQ(m->Experience(), 0);
    // The torch that raised the level still counts towards level 1.
    EXPECT_EQ(m->Leve1ScoreNumber, 4);
    host.Step();
    EXPECT_EQ(Panel("GamePanel/TopBar/LevelFrame/Level")->GetComponent<engine::Text>()->text(), "LV2");
}

TEST_F(TorchGameTest, AtTheTopLevelATorchCountsTwiceAndShowsTwoTexts) {
    RunToStart();
    auto* m = M();
    m->level = 4;
    m->Player().Score = 100;
    // Six points count twice at level 4, so 100 becomes 112. There is no higher level to fill up
    // for, and the experience stays at 0.
    m->ScoreTorch(InPlay(), 2.3f);  // 6 points
    EXPECT_EQ(m->Score(), 112);
    EXPECT_EQ(m->Experience(), 0);
    EXPECT_EQ(ShownPrompts(), (std::vector<std::string>{"+6", "+6"}));
    EXPECT_EQ(m->Leve4ScoreNumber, 1);
    host.Step();
    EXPECT_EQ(Panel("GamePanel/TopBar/LevelFrame/Level")->GetComponent<engine::Text>()->text(), "MAX");
}

// Level 1 with half its experience stays at 1 and level 3 falls to 2. Both lose their experience
// and their row of scores.
TEST_F(TorchGameTest, ABurntOutTorchStepsTheLevelDownButNotBelowOne) {
    struct Case { int level; float experience; int after; };
    RunToStart();
    auto* m = M();
    for (Case c : {Case{1, 0.5f, 1}, {3, 0.25f, 2}}) {
        m->level = c.level;
        m->experience = c.experience;
        // Two earlier scores are put in so that the check below proves the row was cleared and not
        // just empty from the start.
        m->historyScores = {5, 6};
        const int index = m->torchIndex;
        // Held by pointer, because InPlay() would give the next torch once this one has burnt out.
        Torch* torch = InPlay();
        ASSERT_NE(torch, nullptr);
        host.RunUntil([&] { return !torch->InPlay(); }, 5);
        EXPECT_EQ(m->Level(), c.after);
        EXPECT_EQ(m->Experience(), 0);
        EXPECT_TRUE(m->historyScores.empty());
        // The index wraps after the third torch, so 2 is followed by 0.
        EXPECT_EQ(m->torchIndex, (index + 1) % 3);
        EXPECT_NE(InPlay(), nullptr);
    }
}

TEST_F(TorchGameTest, TwoHandsCarryTorchesTiltedOutward) {
    RunToStart();
    PointAt({{300, 300}, {1000, 300}});
    host.Step();
    auto* panel = Panel("GamePanel")->GetComponent<TorchGame::GamePanel>();
    ASSERT_EQ(panel->handFX.size(), 2u);
    // The left hand leans by +30 and the right by -30, away from each other.
    EXPECT_EQ(panel->handFX[0]->gameObject()->transform()->localEulerAngles.z, 30);
    EXPECT_EQ(panel->handFX[1]->gameObject()->transform()->localEulerAngles.z, -30);
}

TEST_F(TorchGameTest, AfterGameOverTheTorchInPlayNeitherBurnsOnNorLights) {
    RunToStart();
    auto* m = M();
    m->level = 2;
    // Leaves one second of play, so the game ends while a torch is still burning.
    m->curLastTime = 1;
    int downs = 0;
    m->DownLevel.Subscribe([&] { ++downs; });
    ASSERT_TRUE(host.RunUntil([&] { return m->IsOver(); }, 2));
    Torch* torch = InPlay();
    ASSERT_NE(torch, nullptr);
    const float timer = torch->timer;
    const int score = m->Score(), index = m->torchIndex;
    HandOn(torch);
    // Longer than a torch burns, so one that was still running would burn out here and lower the
    // level.
    host.RunFor(5);
    EXPECT_FALSE(torch->fired);
    EXPECT_EQ(torch->timer, timer);
    EXPECT_EQ(m->Score(), score);
    EXPECT_EQ(m->Level(), 2);
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(m->torchIndex, index);
    ASSERT_TRUE(Panel("SummaryPanel")->activeSelf());
    auto stored = SaveHelper::GetTorchGamePlayers();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Score, score);
    engine::SavePng(*testing_support::RenderScreen(), "torch-summary.png");
}

TEST_F(TorchGameTest, ScreenshotMidPlayShowsATorchAndTheHands) {
    RunToStart();
    host.RunFor(0.5);
    Torch* torch = InPlay();
    ASSERT_NE(torch, nullptr);
    PointAt({{300, 300}, {800, 250}});
    host.RunFor(0.1);
    auto shot = testing_support::RenderScreen();
    engine::SavePng(*shot, "torch-game.png");
    // The torch's wooden stick below its centre, the night sky at the left.
    const engine::Vec2 c = Centre(torch);
    // Screen points count y from the bottom and image rows from the top, hence the flip. With a
    // height of 720 and a centre at y 400, the point 40 below it is at y 360, which is row 359.
    auto stick = shot->GetPixel(static_cast<int>(c.x), shot->Height() - 1 - static_cast<int>(c.y - 40));
    EXPECT_GT(stick.r, stick.b);
    auto sky = shot->GetPixel(4, shot->Height() / 2);
    EXPECT_LT(sky.r, 40);
}

}  // namespace
