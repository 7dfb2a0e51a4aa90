// The model index answers what a walk over the whole model answers.

#include <gtest/gtest.h>

#include "pose/core/DetectRedisIndex.h"
#include "pose/core/EngineUtils.h"

namespace Morvexa {
namespace {

// Units as [start, end] ranges, one frame key per unit start ("a-<start>")
// plus, when `shared`, the key "both" in every replay unit.
DetectRedis Model(const std::vector<std::vector<std::pair<float, float>>>& blocks, bool shared = true) {
    DetectRedis model;
    for (const auto& ranges : blocks) {
        DetectBlockRedis& block = model.detectBlockRediss.emplace_back();
        for (const auto& [start, end] : ranges) {
            VideoFeedbackUnitRedis feedback;
            feedback.startTime = start;
            feedback.endTime = end;
            block.feedbacks.push_back(feedback);
            VideoReplayUnitRedis replay;
            replay.startTime = start;
            replay.endTime = end;
            replay.ssiModel.emplace("a-" + std::to_string(start), SSIModel{});
            if (shared) replay.ssiModel.emplace("both", SSIModel{});
            block.replays.push_back(std::move(replay));
        }
    }
    return model;
}

TEST(DetectRedisIndex, AnswersAsTheWalkForOrderedOverlappingAndEmptyModels) {
    const std::vector<DetectRedis> models = {
        Model({{{0, 4.9f}, {5, 9.9f}}, {{10, 14.9f}, {20, 29}}}),  // ordered, with a gap
        Model({{{0, 4.9f}, {5, 9.9f}}, {{10, 14.9f}, {20, 29}}}, false),  // every key in one unit
        Model({{{5, 9}, {0, 6}}, {{3, 12}}}),                     // out of order and overlapping
        Model({{{2, 2}, {2, 3}}}),                                // touching ends
        Model({{{4, 1}}}),                                        // an empty range
        Model({}),
    };
    for (size_t m = 0; m < models.size(); ++m) {
        DetectRedisIndex index;
        index.Build(&models[m]);
        for (float t = -1.0f; t <= 31.0f; t += 0.25f) {
            EXPECT_EQ(index.FeedBack(t), EngineUtils::GetFeedBack(t, &models[m])) << "model " << m << " t " << t;
            EXPECT_EQ(index.Replay(t), EngineUtils::GetReplay(t, &models[m])) << "model " << m << " t " << t;
        }
        // In and out of order: the unit of the last frame found is looked in first.
        for (const char* key : {"both", "a-5.000000", "a-5.000000", "a-0.000000", "a-20.000000", "none", "a-5.000000"})
            EXPECT_EQ(index.Frame(key), EngineUtils::GetSSIFromVideoSSI(&models[m], std::string_view(key)))
                << "model " << m << " key " << key;
    }
    DetectRedisIndex empty;
    empty.Build(nullptr);
    EXPECT_EQ(empty.Replay(1.0f), nullptr);
    EXPECT_EQ(empty.Frame("both"), nullptr);
}

}  // namespace
}  // namespace Morvexa
