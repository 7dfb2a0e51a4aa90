#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Templates.h"

// Pools of game objects made up front so that play creates none. The
// copies live under "_PoolParent", a root object of the owner's scene: a
// game's pool goes with its game scene, never with the main scene that
// outlives it. Items are never removed; a deactivated item is free again
// wherever it lies.
namespace pool_detail {
inline const char* const kGrowHint = "New object created, considering increasing the pool size if this is logged often";
// A root object named "_PoolParent" in the scene of `owner` (the active
// scene without one).
engine::GameObject* MakePoolParent(engine::GameObject* owner);
}  // namespace pool_detail

// InventoryPool<T> pools components of type T (copies of the template
// component's object); an item is free when its object's own active flag
// is off.
template <class T = engine::GameObject>
class InventoryPool {
public:
    InventoryPool(T* baseObject, int startSize, engine::GameObject* owner = nullptr)
        : baseObject_(baseObject), poolParent_(pool_detail::MakePoolParent(owner)) {
        for (int i = 0; i < startSize; ++i) Instantiate();
    }

    T* Instantiate() {
        engine::GameObject* parent = poolParent_.Get();
        T* item = nullptr;
        if (T* base = baseObject_.Get()) {
            engine::GameObject* copy = engine::Templates::Instantiate(*base->gameObject(), parent);
            item = copy ? copy->GetComponent<T>() : nullptr;
        }
        if (!item) item = engine::GameObject::Create("PoolItem", parent)->AddComponent<T>();
        item->gameObject()->SetActive(false);
        itemPool_.push_back(item);
        return item;
    }

    T* Get(bool createWhenNoneLeft) {
        for (auto& w : itemPool_) {
            T* item = w.Get();
            if (item && !item->gameObject()->activeSelf()) {
                item->gameObject()->SetActive(true);
                return item;
            }
        }
        if (!createWhenNoneLeft) return nullptr;
        engine::Log::Info(pool_detail::kGrowHint, "games");
        T* item = Instantiate();
        item->gameObject()->SetActive(true);
        return item;
    }

    void Destroy(T* item) {
        if (!item) return;
        if (auto* parent = poolParent_.Get()) item->gameObject()->SetParent(parent);
        item->gameObject()->SetActive(false);
    }
    void DestroyAll() {
        for (auto& w : itemPool_)
            if (T* item = w.Get()) Destroy(item);
    }

    engine::GameObject* poolParent() const { return poolParent_.Get(); }
    std::vector<T*> itemPool() const {
        std::vector<T*> out;
        for (auto& w : itemPool_)
            if (T* item = w.Get()) out.push_back(item);
        return out;
    }

private:
    engine::Weak<T> baseObject_;
    engine::Weak<engine::GameObject> poolParent_;
    std::vector<engine::Weak<T>> itemPool_;
};

// InventoryPool<> pools plain objects; an item is free when it is not
// active in the hierarchy.
template <>
class InventoryPool<engine::GameObject> {
public:
    // `owner` names the scene the pool belongs to.
    InventoryPool(engine::GameObject* baseObject, int startSize, engine::GameObject* owner = nullptr);

    engine::GameObject* Instantiate();
    engine::GameObject* Get(bool createWhenNoneLeft);
    void Destroy(engine::GameObject* item);
    void DestroyAll();

    engine::GameObject* poolParent() const { return poolParent_.Get(); }
    std::vector<engine::GameObject*> itemPool() const;

private:
    engine::Weak<engine::GameObject> baseObject_;
    engine::Weak<engine::GameObject> poolParent_;
    std::vector<engine::Weak<engine::GameObject>> itemPool_;
};
