/*
 * Checks the workout score arithmetic, the play logs built from it, and the widgets that show
 * scores and hold progress. The figures tests need no engine: unit offsets and angles go through
 * ComputeWorkoutScores, and the result feeds MakeFinishedPlayLog or MakePartialPlayLog, which
 * write some of the same fields in different formats. The widget tests create an engine::App
 * first, build their objects by hand and step a frame before sending scores or events. They then
 * read the state straight back from the components.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "training/workout/WorkoutFigures.h"

namespace {

TEST(WorkoutFigures, EndOfVideoLogFromTheUnitScores) {
    struct Case {
        std::vector<float> offsets, angles;
        int accuracyScore, totalScore;
        std::string amountExercise;
    };
    const Case cases[] = {
        {{}, {}, 0, 33, "0"},                       // no unit scored
        {{0.5f, 0.7f}, {70, 90}, 80, 80, "0.6"},    // P 60, A 80: T 80
        {{0.57f}, {50}, 50, 69, "0.57"},
        {{2.0f}, {150}, 100, 100, "1"},             // clamped
    };
    PlayLogInputs in{"course-1", "video-1", 41.0f, 72.6f, {{"00:00:03", "70"}}};
    for (const auto& c : cases) {
        const auto log = MakeFinishedPlayLog(in, ComputeWorkoutScores(c.offsets, c.angles), 60);
        EXPECT_EQ(log.accuracyScore, c.accuracyScore);
        EXPECT_EQ(log.totalScore, c.totalScore);
        EXPECT_EQ(log.amountExercise, c.amountExercise);
        EXPECT_EQ(log.playStyle, "1");
        EXPECT_EQ(log.isComplete, "1");
        EXPECT_EQ(log.playTime, 60);
        EXPECT_EQ(log.calorieScore, 41);
        EXPECT_EQ(log.calorieVideo, 41);
        EXPECT_EQ(log.calorieDevice, 41);
        // 72.6 is cut to 72, not rounded to 73.
        EXPECT_EQ(log.difficultyScore, 72);
        EXPECT_EQ(log.deviceCode, "deviceCode");
        EXPECT_EQ(nlohmann::json::parse(log.accuracyMap), nlohmann::json({{"00:00:03", "70"}}));
    }
    // An empty map has to come out as an empty object; a default nlohmann::json would print null.
    EXPECT_EQ(MakeFinishedPlayLog({}, {}, 1).accuracyMap, "{}");
}

// A partial log formats its fields differently from a finished one: 0.57 is written as 57, and
// isComplete carries the played share, 12.4 / 60 = 0.207, shortened to 0.2.
TEST(WorkoutFigures, EarlyExitLogsThePlayedShareAndAWholeAmount) {
    const auto scores = ComputeWorkoutScores({0.57f}, {80});
    const auto log = MakePartialPlayLog({}, scores, 12.4f, 60.0f);
    EXPECT_EQ(log.playTime, 12);
    EXPECT_EQ(log.isComplete, "0.2");
    EXPECT_EQ(log.amountExercise, "57");
    // Dividing 3 by a length of 0 would give infinity, so a zero length needs its own result.
    EXPECT_EQ(MakePartialPlayLog({}, scores, 3.0f, 0.0f).isComplete, "0") << "no length yet";
}

// The key is the time cut to whole seconds, so 5.2 and 5.9 share one key and the 88 is dropped.
// 3725 s is 1 h, 2 min and 5 s. Halves round up: 70.5 gives 71, where printf's round-half-to-even
// would give 70.
TEST(WorkoutFigures, AccuracyMapKeepsTheFirstValueOfASecond) {
    std::map<std::string, std::string> map;
    AddAccuracyOnce(map, HoursMinutesSeconds(5.2f), 61.4f);
    AddAccuracyOnce(map, HoursMinutesSeconds(5.9f), 88.0f);  // the same second
    AddAccuracyOnce(map, HoursMinutesSeconds(3725.0f), 70.5f);
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"00:00:05", "61"}, {"01:02:05", "71"}}));
}

// A score under 10 is shown as 0, while 10 itself is kept. The two-decimal format trims trailing
// zeros, so 0.5 does not become 0.50.
TEST(WorkoutFigures, ShownScoreAndNumberFormats) {
    EXPECT_EQ(ShownUnitScore(9.9f), 0.0f);
    EXPECT_EQ(ShownUnitScore(10.0f), 10.0f);
    EXPECT_EQ(FormatFixed(9.5f, 0), "10");
    EXPECT_EQ(FormatUpToTwoDecimals(0.5f), "0.5");
    EXPECT_EQ(FormatUpToTwoDecimals(0.0f), "0");
}

TEST(WorkoutFigures, MirroringFlipsReplayFramesAndSwapsSides) {
    Morvexa::DetectRedis model;
    Morvexa::SSIModel frame;
    // x is ten times the index, so a mirrored x tells which keypoint it came from: 640 - 130 in
    // slot 10 means the point was number 13.
    for (int i = 0; i < 20; ++i) frame.keypoints.push_back({static_cast<float>(i * 10), 7.0f, 0.9f});
    frame.angle = std::vector<Morvexa::TrackAngle>(10);
    Morvexa::VideoReplayUnitRedis unit;
    unit.ssiModel["00:00:00:100"] = frame;
    Morvexa::DetectBlockRedis block;
    block.replays.push_back(unit);
    block.feedbacks.push_back({});
    model.detectBlockRediss.push_back(block);

    MirrorScoringModel(model);
    const auto& out = model.detectBlockRediss[0].replays[0].ssiModel.at("00:00:00:100");
    EXPECT_FALSE(out.angle);
    EXPECT_FLOAT_EQ(out.keypoints[10][0], 640 - 130) << "10 and 13 trade places";
    EXPECT_FLOAT_EQ(out.keypoints[14][0], 640 - 150);
    EXPECT_FLOAT_EQ(out.keypoints[15][0], 640 - 140);
    EXPECT_FLOAT_EQ(out.keypoints[2][0], 640 - 50);
    EXPECT_FLOAT_EQ(out.keypoints[0][0], 640);
    EXPECT_FLOAT_EQ(out.keypoints[19][0], 640 - 190) << "19 keeps its place";
    EXPECT_FLOAT_EQ(out.keypoints[10][1], 7.0f);
    EXPECT_FLOAT_EQ(out.keypoints[10][2], 0.9f);

    // With a single keypoint the slots of the left and right pairs do not exist, so the swap has
    // to respect the size of the list.
    Morvexa::SSIModel one;  // x = 100 becomes 540
    one.keypoints = {{100, 1, 1}};
    model.detectBlockRediss[0].replays[0].ssiModel["k"] = one;
    MirrorScoringModel(model);
    EXPECT_FLOAT_EQ(model.detectBlockRediss[0].replays[0].ssiModel.at("k").keypoints[0][0], 540);
}

}  // namespace

#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "pose/workout/MatchPose.h"
#include "training/workout/WorkoutWidgets.h"

namespace {

TEST(ScoreAnimation, LevelsStreaksAndThePop) {
    struct Case {
        float score;
        FeedbackLevel level;
    };
    // An upper bound belongs to the lower level: 50 is still Miss, 60 Good and 80 Great. Values
    // outside 0 to 100 fall into the end levels.
    for (const Case& c : {Case{-5, FeedbackLevel::Miss}, Case{0, FeedbackLevel::Miss}, Case{50, FeedbackLevel::Miss},
                          Case{50.1f, FeedbackLevel::Good}, Case{60, FeedbackLevel::Good},
                          Case{60.1f, FeedbackLevel::Great}, Case{80, FeedbackLevel::Great},
                          Case{80.1f, FeedbackLevel::Excellent}, Case{250, FeedbackLevel::Excellent}})
        EXPECT_EQ(ScoreAnimation::LevelOf(c.score), c.level) << c.score;

    engine::App app;
    auto* root = engine::GameObject::Create("Scores");
    auto* animation = root->AddComponent<ScoreAnimation>();
    // The count text sits on a child of its own, so it can be switched off while the rest of the
    // item stays visible.
    auto item = [&](const char* name) {
        auto* go = engine::GameObject::Create(name, root);
        auto* it = go->AddComponent<ScoreAnimationItem>();
        it->Group = go->AddComponent<engine::CanvasGroup>();
        auto* textGo = engine::GameObject::Create("Count", go);
        it->ScoreText = textGo->AddComponent<engine::Text>();
        return it;
    };
    animation->Great = item("Great");
    animation->Excellent = item("Excellent");
    app.Step(0.01f);

    // 90, 95 and 99 are one Excellent streak and show no count, X2 and X3. 70 is a Great, which
    // puts the count back to 1, so 85 begins a new streak.
    animation->SetScore(90);
    EXPECT_FALSE(animation->Excellent->ScoreText->gameObject()->activeSelf()) << "no count for the first";
    animation->SetScore(95);
    EXPECT_EQ(animation->Excellent->ScoreText->text(), "X2");
    animation->SetScore(99);
    EXPECT_EQ(animation->Excellent->ScoreText->text(), "X3");
    animation->SetScore(70);
    EXPECT_EQ(animation->lastScoreCount(), 1);
    animation->SetScore(85);
    EXPECT_FALSE(animation->Excellent->ScoreText->gameObject()->activeSelf()) << "a Great restarted the streak";

    // Rises and fades in, then vanishes back at its place; a new pop restarts.
    ScoreAnimationItem* pop = animation->Excellent;
    // The pop started by the 85 is still under way after 0.35 s. ShowScore interrupts it and must
    // put height and alpha back to 0 at once; the two 0.4 s frames then outlast the new pop.
    app.Step(0.35f);
    EXPECT_GT(pop->Group->alpha(), 0.5f);
    EXPECT_GT(pop->transform()->localPosition.y, 100.0f);
    pop->ShowScore();
    EXPECT_EQ(pop->transform()->localPosition.y, 0.0f);
    EXPECT_EQ(pop->Group->alpha(), 0.0f);
    app.Step(0.4f);
    app.Step(0.4f);
    EXPECT_FALSE(pop->playing());
    EXPECT_EQ(pop->Group->alpha(), 0.0f);
    EXPECT_EQ(pop->transform()->localPosition.y, 0.0f);
}

TEST(MatchPoseProgressImage, FillsWithTheHoldAndEmptiesAtItsEnd) {
    engine::App app;
    auto* go = engine::GameObject::Create("Quit");
    auto* matcher = go->AddComponent<MatchPose>();
    auto* fill = engine::GameObject::Create("Fill", go)->AddComponent<engine::Image>();
    auto* other = engine::GameObject::Create("Other", go)->AddComponent<engine::Image>();
    go->AddComponent<MatchPoseProgressImage>()->MatchProgressImage = fill;
    go->AddComponent<MatchPoseProgressMultipleImage>()->MatchProgressImage = {fill, other};
    app.Step(0.01f);
    // A hold of 1.5 out of 3.0 gives 0.5. Failure and success both empty the images, and the
    // second round shows that they fill again afterwards.
    for (bool success : {false, true}) {
        matcher->OnMatchProgressEvent.Invoke(1.5f, 3.0f);
        EXPECT_FLOAT_EQ(fill->fillAmount(), 0.5f);
        EXPECT_FLOAT_EQ(other->fillAmount(), 0.5f);
        matcher->OnEndMatchEvent.Invoke(success);
        EXPECT_EQ(fill->fillAmount(), 0.0f);
        EXPECT_EQ(other->fillAmount(), 0.0f);
    }
}

}  // namespace
