#pragma once

// A prototype that drops hand and foot targets: every 2 s, while 3 or
// fewer targets are alive, one more appears under RootTrans, a hand (two
// chances in three) in the upper half or a foot in the lower half.

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace devtests {

class HandCreate : public engine::Component {
public:
    engine::Weak<engine::GameObject> RootTrans;
    engine::Weak<engine::GameObject> HandPrefab, FootPrefab;
    std::vector<engine::Weak<engine::GameObject>> hands;
    // Random sources; tests give fixed ones. An integer of lo..hi
    // inclusive, and a float of lo..hi.
    std::function<int(int, int)> randomInt;
    std::function<float(float, float)> randomFloat;

    HandCreate();
    void Start() override;
    // One drop: forget destroyed targets, add one when 3 or fewer remain.
    void Drop();
};

}  // namespace devtests
