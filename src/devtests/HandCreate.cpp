/*
 * Spawns targets on a timer: a coroutine begun in Start calls Drop after each wait, and Drop picks
 * a prefab and a place with two replaceable random functions, which by default share one
 * generator.
 */
#include "devtests/HandCreate.h"

#include <random>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Templates.h"
#include "engine/core/Transform.h"

namespace devtests {

HandCreate::HandCreate() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    randomInt = [engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*engine); };
    randomFloat = [engine](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(*engine); };
}

void HandCreate::Start() {
    // self is a parameter and not a capture: parameters are copied into the coroutine's frame,
    // while the lambda with its captures is gone after this statement.
    StartCoroutine([](HandCreate* self) -> engine::Routine {
        for (;;) {
            co_await engine::WaitSeconds(2);
            self->Drop();
        }
    }(this));
}

void HandCreate::Drop() {
    // Dead targets go first so that they do not count; with 3 left a fourth is added, with 4 none.
    std::erase_if(hands, [](const engine::Weak<engine::GameObject>& h) { return !h.Get(); });
    if (hands.size() > 3) return;
    const bool hand = randomInt(1, 3) < 3;
    const engine::GameObject* prefab = hand ? HandPrefab.Get() : FootPrefab.Get();
    if (!prefab || !RootTrans) return;
    engine::GameObject* target = engine::Templates::Instantiate(*prefab, RootTrans.Get());
    target->SetActive(true);
    const float x = randomFloat(-0.5f, 0.5f);
    const float y = hand ? randomFloat(0, 0.5f) : randomFloat(-0.5f, 0);
    target->transform()->localPosition = {x, y, 0};
    hands.push_back(target);
}

}  // namespace devtests
