/*
 * Guards the constant skeleton tables against edits that break their agreement. The tables refer
 * to keypoints by index and to bones by position, so the tests check index ranges, shared order,
 * flag bits and the sums of the weights.
 */
#include <numeric>

#include <gtest/gtest.h>

#include "pose/core/EngineDefine.h"

namespace Morvexa {
namespace {

TEST(EngineDefineTest, BoneEntriesHoldTwoOrThreeKeypointIndices) {
    auto check = [](const auto& table) {
        for (const BoneEntry& bone : table) {
            EXPECT_TRUE(bone.size() == 2 || bone.size() == 3);
            // The indices are used to reach into a keypoint list, so each must lie from 0 up to
            // but not including KeyPointCount.
            for (int index : bone) EXPECT_TRUE(index >= 0 && index < EngineDefine::KeyPointCount);
        }
    };
    check(EngineDefine::FullBodyBones);
    check(EngineDefine::DrawBones);
    for (const BoneEntry& point : EngineDefine::DrawBonePoints) {
        EXPECT_TRUE(point.size() == 1 || point.size() == 2);
    }
}

TEST(EngineDefineTest, DerivedTablesRepeatTheScoredBonesInOrder) {
    // The upper-body table must be the opening stretch of the full one, so bone i means the same
    // bone in both.
    for (std::size_t i = 0; i < EngineDefine::UpBodyBones.size(); ++i) {
        EXPECT_EQ(EngineDefine::UpBodyBones[i].index, EngineDefine::FullBodyBones[i].index);
    }
    for (std::size_t i = 0; i < EngineDefine::FullBodyBones.size(); ++i) {
        EXPECT_EQ(EngineDefine::DrawBones[i].index, EngineDefine::FullBodyBones[i].index);
    }
    EXPECT_EQ(EngineDefine::FullBodyBones[1].size(), 3);  // mid-shoulder to mid-hip
    EXPECT_EQ(EngineDefine::DrawBonePoints[14].size(), 2);  // the mid-hip point
}

TEST(EngineDefineTest, BoneFlagsFollowBoneOrder) {
    const EBones flags[10] = {EBones::Head,          EBones::Body,       EBones::LeftBigArm,  EBones::leftSmallArm,
                              EBones::RightBigArm,   EBones::RightSmallArm, EBones::LeftBigLeg, EBones::RightBigLeg,
                              EBones::leftSmallLeg,  EBones::RightSmallLeg};
    EBones all = EBones::None;
    for (int i = 0; i < 10; ++i) {
        // Bone i owns bit i: the ninth entry, at index 8, is 256. Reordering the bones without the
        // flags would select the wrong ones.
        EXPECT_EQ(static_cast<int>(flags[i]), 1 << i);
        all = all | flags[i];
    }
    EXPECT_EQ(all, EBones::FullBody);
    // 63 is bits 0 to 5 set, so bone 5 is in and bone 6 is out.
    EXPECT_EQ(static_cast<int>(EBones::UpBody), 63);
    EXPECT_TRUE(HasBone(EBones::UpBody, 5));
    EXPECT_FALSE(HasBone(EBones::UpBody, 6));
}

TEST(EngineDefineTest, WeightsAndPartRatesEachAddUpToOne) {
    EXPECT_NEAR(std::accumulate(EngineDefine::Weights.begin(), EngineDefine::Weights.end(), 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(std::accumulate(EngineDefine::PartScoreRate.begin(), EngineDefine::PartScoreRate.end(), 0.0f), 1.0f,
                1e-6f);
    // Keypoints 14 to 20 carry no weight, so the first fourteen weights alone make up the 1.
    EXPECT_EQ(EngineDefine::Weights[20], 0.0f);
    for (int i = 14; i < 20; ++i) EXPECT_EQ(EngineDefine::Weights[static_cast<std::size_t>(i)], 0.0f);
}

}  // namespace
}  // namespace Morvexa
