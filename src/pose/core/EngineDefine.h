#pragma once

#include <array>
#include <cstddef>

namespace Morvexa {

// Bone flag set: bone i of every per-bone list is bit 2^i.
enum class EBones : int {
    None = 0,
    Head = 1,
    Body = 2,
    LeftBigArm = 4,
    leftSmallArm = 8,
    RightBigArm = 16,
    RightSmallArm = 32,
    LeftBigLeg = 64,
    RightBigLeg = 128,
    leftSmallLeg = 256,
    RightSmallLeg = 512,
    UpBody = 63,
    FullBody = 1023,
};

constexpr EBones operator|(EBones a, EBones b) { return static_cast<EBones>(static_cast<int>(a) | static_cast<int>(b)); }
constexpr EBones operator&(EBones a, EBones b) { return static_cast<EBones>(static_cast<int>(a) & static_cast<int>(b)); }
// True when bone `bone` (0..9) is in the mask.
constexpr bool HasBone(EBones mask, int bone) {
    return bone >= 0 && bone < 31 && (static_cast<int>(mask) & (1 << bone)) != 0;
}

// A short list of keypoint indices. As a bone: [a, b] runs from keypoint a to
// keypoint b; [a, b, c] runs from a to the mid-point of b and c. As a drawn
// point: the mean of the listed keypoints.
struct BoneEntry {
    int count = 0;
    std::array<int, 3> index{};

    constexpr BoneEntry() = default;
    constexpr BoneEntry(int a) : count(1), index{a, 0, 0} {}  // implicit for the table shorthand
    constexpr BoneEntry(int a, int b) : count(2), index{a, b, 0} {}
    constexpr BoneEntry(int a, int b, int c) : count(3), index{a, b, c} {}

    constexpr int size() const { return count; }
    constexpr int operator[](int i) const { return index[static_cast<std::size_t>(i)]; }
    constexpr const int* begin() const { return index.data(); }
    constexpr const int* end() const { return index.data() + count; }
};

// The pose engine's fixed skeleton. Indices refer to the keypoint order:
// 0 nose, 1 mid-shoulder, 2..4 right shoulder, elbow, wrist, 5..7 left ones,
// 8..10 right hip, knee, ankle, 11..13 left ones, 14/15 right/left eye,
// 16/17 right/left ear, 18/19 right/left foot tip.
struct EngineDefine {
    static constexpr int KeyPointCount = 20;
    static constexpr int BoneCount = 10;

    // The 10 scored bones; their order is the order of every per-bone list.
    static constexpr std::array<BoneEntry, 10> FullBodyBones{{
        {1, 0},      // mid-shoulder to nose (Head)
        {1, 8, 11},  // mid-shoulder to mid-hip (Body)
        {5, 6},      // left upper arm
        {6, 7},      // left forearm
        {2, 3},      // right upper arm
        {3, 4},      // right forearm
        {11, 12},    // left thigh
        {8, 9},      // right thigh
        {12, 13},    // left shin
        {9, 10},     // right shin
    }};

    static constexpr std::array<BoneEntry, 6> UpBodyBones{{{1, 0}, {1, 8, 11}, {5, 6}, {6, 7}, {2, 3}, {3, 4}}};

    // Bones drawn by the skeleton overlays: the scored bones, then the
    // shoulder and hip links.
    static constexpr std::array<BoneEntry, 14> DrawBones{{
        {1, 0}, {1, 8, 11}, {5, 6}, {6, 7}, {2, 3}, {3, 4}, {11, 12}, {8, 9}, {12, 13}, {9, 10},
        {1, 2}, {1, 5}, {8, 8, 11}, {11, 8, 11},
    }};

    // Points drawn by the overlays: keypoints 0..13, then the mid-hip.
    static constexpr std::array<BoneEntry, 15> DrawBonePoints{{
        {0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}, {12}, {13}, {8, 11},
    }};

    static constexpr std::array<int, 14> Fullbodypoints{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // The upper body keeps the hips but not the legs.
    static constexpr std::array<int, 10> Upbodypoints{0, 1, 2, 3, 4, 5, 6, 7, 8, 11};

    // Mass share of each keypoint; they add up to 1, so the weighted sum of
    // the positions is the centre of gravity. Entry 20 is a spare zero.
    static constexpr std::array<float, 21> Weights{
        0.0706f, 0.427f, 0.0336f, 0.0228f, 0.0084f, 0.0336f, 0.0228f, 0.0084f, 0.1158f, 0.0527f, 0.0179f,
        0.1158f, 0.0527f, 0.0179f, 0.0f,     0.0f,   0.0f,    0.0f,    0.0f,    0.0f,    0.0f,
    };

    // Weight of the bone ranked first, second, .. tenth in a block score.
    static constexpr std::array<float, 10> PartScoreRate{0.19f, 0.17f, 0.15f, 0.13f, 0.11f,
                                                         0.09f, 0.07f, 0.05f, 0.03f, 0.01f};
};

}  // namespace Morvexa
