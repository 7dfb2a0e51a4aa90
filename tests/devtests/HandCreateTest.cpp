/*
 * Runs the target spawner on simulated time with scripted draws, so the kind, place and moment of
 * each drop are known in advance. Time moves in 0.1 s frames, and the checks fall 0.1 s after a
 * two-second mark, so rounding in the summed frames cannot shift a drop to the wrong side.
 */
#include <gtest/gtest.h>

#include <deque>

#include "devtests/HandCreate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "support/HeadlessApp.h"

namespace {

// Seeded by script: the kind draws and the positions come from lists.
TEST(HandCreateTest, EveryTwoSecondsATargetUntilFourAreAliveThenOneMoreForEachDestroyed) {
    testing_support::HeadlessApp h;
    auto* root = engine::GameObject::Create("Root");
    auto* hand = engine::GameObject::Create("Hand");
    hand->SetActive(false);
    auto* foot = engine::GameObject::Create("Foot");
    foot->SetActive(false);
    auto* creator = engine::GameObject::Create("Creator")->AddComponent<devtests::HandCreate>();
    creator->RootTrans = root;
    creator->HandPrefab = hand;
    creator->FootPrefab = foot;
    // A drop takes one kind and two coordinates, so five kinds and ten values serve exactly five
    // drops. The script must hold an entry for each draw that is made.
    std::deque<int> kinds{1, 3, 2, 3, 1};
    std::deque<float> values{0.25f, 0.4f, -0.5f, -0.1f, 0.1f, 0.2f, 0.3f, -0.2f, 0, 0};
    // Both bounds can be drawn, as the 3 in the script shows.
    creator->randomInt = [&](int lo, int hi) {
        EXPECT_EQ(lo, 1);
        EXPECT_EQ(hi, 3);
        int v = kinds.front();
        kinds.pop_front();
        return v;
    };
    creator->randomFloat = [&](float, float) {
        float v = values.front();
        values.pop_front();
        return v;
    };

    h.RunFor(1.9, 0.1f);
    EXPECT_TRUE(creator->hands.empty()) << "the first drop comes after 2 s";
    h.RunFor(0.2, 0.1f);
    ASSERT_EQ(creator->hands.size(), 1u);
    EXPECT_EQ(creator->hands[0]->name(), "Hand(Clone)");
    EXPECT_EQ(creator->hands[0]->transform()->localPosition, (engine::Vec3{0.25f, 0.4f, 0}));
    EXPECT_EQ(creator->hands[0]->transform()->parent(), root->transform());
    h.RunFor(2, 0.1f);
    ASSERT_EQ(creator->hands.size(), 2u);
    EXPECT_EQ(creator->hands[1]->name(), "Foot(Clone)") << "a draw of 3 is a foot";
    EXPECT_EQ(creator->hands[1]->transform()->localPosition, (engine::Vec3{-0.5f, -0.1f, 0}));

    // From 4.1 s to 10.1 s: the drops at 6 s and 8 s bring the count to four, and the one due at
    // 10 s is held back.
    h.RunFor(6, 0.1f);
    EXPECT_EQ(creator->hands.size(), 4u) << "none more while four are alive";
    h.RunFor(2, 0.1f);
    EXPECT_EQ(creator->hands.size(), 4u);
    engine::GameObject::Destroy(creator->hands[0].Get());
    h.RunFor(2, 0.1f);
    EXPECT_EQ(creator->hands.size(), 4u) << "the destroyed one is replaced";
    // A count of four would also hold if the destroyed entry had merely stayed in the list. The
    // used-up fifth draw shows that a new target was made.
    EXPECT_TRUE(kinds.empty());
}

}  // namespace
