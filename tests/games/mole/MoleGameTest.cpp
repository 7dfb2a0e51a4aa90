// The mole game on the virtual clock: countdown, holes by time played,
// hits by kind with scripted body points, the two ends of a game, the
// summary's record, and how it looks mid-play.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/media/ImageCodec.h"
#include "games/mole/MoleGame.h"
#include "games/mole/MoleScene.h"
#include "games/shell/SaveHelper.h"
#include "games/support/GameSceneTest.h"
#include "pose/pointer/InputHelper.h"
#include "support/RenderScreen.h"

namespace {

// Steps a real game scene through host and reads the state of the singleton manager behind M().
// SetUp loads a new scene for each test; tests that need play under way call RunToStart, put a
// chosen kind of object up with ShowOnFreeHole, set touches with PointAt and then advance host so
// that the game sees them. Touches stay set until PointAt is called again. Hearts, score, counters
// and remaining time are the manager's own fields, which tests overwrite to reach a case quickly.
class MoleGameTest : public games_test::GameSceneTest {
protected:
    void SetUp() override {
        // Random is static, so its state would run on from one test to the next. Seeding before
        // the load makes the choice of holes and kinds repeatable.
        MoleGameManager::Random.seed(7);
        RegisterMoleTemplates();
        LoadGame("Mole", BuildMoleScene);
    }

    static MoleGameManager* M() { return MoleGameManager::Instance.Get(); }
    std::vector<Hole*> Holes() {
        std::vector<Hole*> out;
        for (auto& w : M()->holes) out.push_back(w.Get());
        return out;
    }
    // Past the 4 s countdown.
    void RunToStart() {
        host.RunFor(4.05);
        ASSERT_TRUE(M()->GameStarted());
    }
    // Both flags are needed: a hole can still be hidden while ReadyShow already marks it as taken.
    static bool Free(const Hole* h) { return h->IsHiding && !h->ReadyShow; }
    // A free hole showing `kind`, up and hittable.
    Hole* ShowOnFreeHole(HoleObjType kind) {
        // Takes the first free hole in the manager's order and gives null when all are busy. A
        // call costs 0.4 s of game time, during which the game goes on filling other holes.
        for (auto* h : Holes())
            if (Free(h)) {
                h->Show(kind);
                host.RunFor(0.4);
                return h;
            }
        return nullptr;
    }
};

TEST_F(MoleGameTest, TheCountdownRunsFourSecondsThenHolesFollowTheTimePlayed) {
    auto* timeDown = engine::GameObject::Find("MoleCanvas/GamePanel/TimeDownUI/TimeDown")->GetComponent<engine::Text>();
    EXPECT_EQ(timeDown->text(), "3");
    EXPECT_FALSE(Panel("StartPanel")->activeSelf());
    EXPECT_TRUE(Panel("GamePanel")->activeSelf());
    host.RunFor(1.0);
    EXPECT_EQ(timeDown->text(), "2");
    host.RunFor(2.0);
    // "go" fills the last of the four seconds, so at 3.0 s the game has not started and all holes
    // are still free. The next 1.05 s ends at 4.05 s.
    EXPECT_EQ(timeDown->text(), "go");
    EXPECT_FALSE(M()->GameStarted());
    for (auto* h : Holes()) EXPECT_TRUE(Free(h));
    host.RunFor(1.05);
    ASSERT_TRUE(M()->GameStarted());
    EXPECT_FALSE(Panel("GamePanel/TimeDownUI")->activeSelf());
    // Topped up by one a frame, to the target of one.
    int busy = 0;
    for (auto* h : Holes()) busy += Free(h) ? 0 : 1;
    EXPECT_EQ(busy, 1);

    struct Case { int played; int target; };
    // Pairs on both sides of each step: 5 and 6, 30 and 31, 60 and 61. The seconds 5, 30 and 60
    // still belong to the lower target.
    for (Case c : {Case{0, 1}, {5, 1}, {6, 2}, {30, 2}, {31, 3}, {60, 3}, {61, 4}, {119, 4}})
        EXPECT_EQ(MoleGameManager::TargetShowingCount(c.played), c.target) << c.played;
}

TEST_F(MoleGameTest, BadMolesComeOnlyAfterTwentySecondsAndHeartsOnlyAfterALoss) {
    RunToStart();
    std::set<HoleObjType> seen;
    auto note = [&] {
        for (auto* h : Holes()) seen.insert(h->CurObjType);
    };
    // Looks after each single step, so that even a short show is noted.
    while (M()->curPlayedTime < 20) {
        host.Step();
        note();
    }
    EXPECT_EQ(seen, (std::set<HoleObjType>{HoleObjType::None, HoleObjType::NormalMole}));
    // Hearts drops below three only after the first check, and the set is emptied, so what is seen
    // from here on belongs to the time after the loss.
    M()->Player().Hearts = 2;
    seen.clear();
    // Ends early once None and the three kinds of object have been seen; the 2400 steps only keep
    // a missing kind from looping forever.
    for (int i = 0; i < 60 * 40 && seen.size() < 4; ++i) {
        host.Step();
        note();
    }
    EXPECT_TRUE(seen.count(HoleObjType::BadMole));
    EXPECT_TRUE(seen.count(HoleObjType::Heart));
}

TEST_F(MoleGameTest, AHitCountsOncePerShowByItsKind) {
    // The first numbers are set before the hit, the others expected after it. A bad mole counts in
    // moles as well as in badMoles.
    struct Case {
        const char* name;
        HoleObjType kind;
        int heartsBefore;
        int scoreBefore;
        int score;
        int hearts;
        int moles, badMoles, heartsTaken;
        const char* prompt;  // the floating score, if any
    };
    // A bad mole takes 10 points and one heart: 30 becomes 20, but 0 stays 0 while the prompt
    // still reads -10. A heart adds one up to three, and counts as taken even when Hearts is
    // already 3.
    const Case cases[] = {
        {"mole, two points on it", HoleObjType::NormalMole, 3, 0, 10, 3, 1, 0, 0, "+10"},
        {"bad mole, score kept at 0", HoleObjType::BadMole, 3, 0, 0, 2, 1, 1, 0, "-10"},
        {"bad mole", HoleObjType::BadMole, 2, 30, 20, 1, 1, 1, 0, "-10"},
        {"heart with a loss", HoleObjType::Heart, 2, 0, 0, 3, 0, 0, 1, nullptr},
        {"heart with all hearts", HoleObjType::Heart, 3, 0, 0, 3, 0, 0, 1, nullptr},
    };
    RunToStart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* m = M();
        // The cases share one running game, so each sets its own hearts, score and counters
        // instead of inheriting the last one's.
        m->Player().Hearts = c.heartsBefore;
        m->Player().Score = c.scoreBefore;
        m->HitMoleNumber = m->HitBadMoleNumber = m->HitHeartNumber = 0;
        Hole* hole = ShowOnFreeHole(c.kind);
        ASSERT_NE(hole, nullptr);
        // Both wrists on the hole, a few frames long.
        const engine::Vec2 centre = hole->HitCentre();
        PointAt({centre, {centre.x + 10, centre.y - 10}});
        host.RunFor(0.3);
        // Lifted before the next case, whose object would otherwise be touched as soon as it came
        // up.
        PointAt({});
        EXPECT_EQ(m->Player().Score, c.score);
        EXPECT_EQ(m->Player().Hearts, c.hearts);
        EXPECT_EQ(m->HitMoleNumber, c.moles);
        EXPECT_EQ(m->HitBadMoleNumber, c.badMoles);
        EXPECT_EQ(m->HitHeartNumber, c.heartsTaken);
        if (c.prompt) {
            bool shown = false;
            // Matching text is not enough, since "-10" occurs in two cases: the prompt must also
            // be active and lie directly under GamePanel.
            for (auto* p : engine::GameObject::FindObjectsOfType<MoleScorePromptText>())
                if (p->gameObject()->activeInHierarchy() && p->gameObject()->parent() == Panel("GamePanel"))
                    shown = shown || p->text->text() == c.prompt;
            EXPECT_TRUE(shown);
        }
        // Taken down by its own hit animation, the hole is free again.
        host.RunFor(1.0);
        EXPECT_TRUE(Free(hole));
        EXPECT_FALSE(hole->IsHiting);
    }
}

TEST_F(MoleGameTest, ALostLastHeartEndsTheGameAndTheFramesOtherTouchesCountNoMore) {
    RunToStart();
    auto* m = M();
    // A count rather than a flag, so that a second ending would show; it is checked again once the
    // summary is up.
    int overs = 0;
    m->GameOver.Subscribe([&] { ++overs; });
    m->Player().Hearts = 1;
    m->Player().Score = 5;
    Hole* a = ShowOnFreeHole(HoleObjType::BadMole);
    // This call runs another 0.4 s, so the first bad mole has to stay up that long for both to be
    // hittable together.
    Hole* b = ShowOnFreeHole(HoleObjType::BadMole);
    ASSERT_TRUE(a && b);
    PointAt({a->HitCentre(), b->HitCentre()});
    // A single step puts both touches in one frame. The first takes the last heart and ends the
    // game, 5 - 10 is held at 0, and the second hole is never hit.
    host.Step();
    EXPECT_EQ(overs, 1);
    EXPECT_EQ(m->Player().Hearts, 0);
    EXPECT_EQ(m->Player().Score, 0);
    EXPECT_EQ(m->HitBadMoleNumber, 1);
    EXPECT_FALSE(b->IsHiting);
    // No heart bonus: the summary after 1 s.
    host.RunFor(0.9);
    EXPECT_TRUE(Panel("GamePanel")->activeSelf());
    host.RunFor(0.15);
    EXPECT_FALSE(Panel("GamePanel")->activeSelf());
    ASSERT_TRUE(Panel("SummaryPanel")->activeSelf());
    EXPECT_EQ(overs, 1);
    auto stored = SaveHelper::GetMoleGamePlayers();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Hearts, 0);
    EXPECT_EQ(stored[0].Score, 0);
    EXPECT_EQ(stored[0].Name, "Ann");
    auto text = [this](const char* path) {
        return Panel(std::string("SummaryPanel/Card/") + path)->GetComponent<engine::Text>()->text();
    };
    EXPECT_EQ(text("HitMoleNumberText"), "1");
    EXPECT_EQ(text("HitBadMoleNumberText"), "1");
    EXPECT_EQ(text("HitHeartNumberText"), "0");
    EXPECT_EQ(text("Rank0/NameText"), "Ann");
}

TEST_F(MoleGameTest, TimeRunsOutWithTwoHeartsAndEachBecomesTwentyPoints) {
    RunToStart();
    auto* m = M();
    host.RunFor(1.0);  // the hearts are shown one by one
    Hole* bad = ShowOnFreeHole(HoleObjType::BadMole);
    ASSERT_NE(bad, nullptr);
    PointAt({bad->HitCentre()});
    host.Step();
    PointAt({});
    ASSERT_EQ(m->Player().Hearts, 2);
    m->Player().Score = 50;
    // Leaves one second to play, so the end comes within the two allowed below.
    m->curLastTime = 1;
    bool over = false;
    m->GameOver.Subscribe([&] { over = true; });
    ASSERT_TRUE(host.RunUntil([&] { return over; }, 2));
    EXPECT_EQ(m->curLastTime, 0);
    // Each heart pays about 0.5 s after it starts. The first makes 50 into 70 before 0.55 s; the
    // second, started at 0.2 s, makes it 90 before 0.75 s. The summary is due at 0.2 + 1.2 = 1.4
    // s, between the looks at 1.30 and 1.45 s.
    host.RunFor(0.55);
    EXPECT_EQ(m->Player().Score, 70);
    host.RunFor(0.2);
    EXPECT_EQ(m->Player().Score, 90);
    // 1.2 s after the second heart started (at 0.2 s).
    host.RunFor(0.55);
    EXPECT_TRUE(Panel("GamePanel")->activeSelf());
    host.RunFor(0.15);
    ASSERT_TRUE(Panel("SummaryPanel")->activeSelf());
    auto stored = SaveHelper::GetMoleGamePlayers();
    ASSERT_EQ(stored.size(), 1u);
    // The bonus does not use the hearts up: the record keeps 2 beside the raised score.
    EXPECT_EQ(stored[0].Hearts, 2);
    EXPECT_EQ(stored[0].Score, 90);
    engine::SavePng(*testing_support::RenderScreen(), "mole-summary.png");
    // Over: no hole is shown any more.
    host.RunFor(4);
    for (auto* h : Holes()) EXPECT_TRUE(Free(h));
}

TEST_F(MoleGameTest, ScreenshotMidPlayShowsTheBoardTheBarAndAMole) {
    RunToStart();
    host.RunFor(1.0);
    Hole* hole = ShowOnFreeHole(HoleObjType::NormalMole);
    ASSERT_NE(hole, nullptr);
    PointAt({{200, 200}});
    host.RunFor(0.1);
    auto shot = testing_support::RenderScreen();
    engine::SavePng(*shot, "mole-game.png");
    // The mole's brown body just above the hit point's centre (screen y
    // grows upward, the picture's downward).
    const engine::Vec2 c = hole->HitCentre();
    // Flips y, as row 0 is the top: with a height of 1000 and c.y of 400, the row is 999 - 430 =
    // 569. The colour limits are loose, asking only for strong red and weak blue.
    auto body = shot->GetPixel(static_cast<int>(c.x), shot->Height() - 1 - static_cast<int>(c.y + 30));
    EXPECT_GT(body.r, 120);
    EXPECT_LT(body.b, 90);
    // The grass at the left edge, halfway down.
    auto grass = shot->GetPixel(4, shot->Height() / 2);
    EXPECT_GT(grass.g, grass.r);
    EXPECT_GT(grass.g, grass.b);
}

}  // namespace
