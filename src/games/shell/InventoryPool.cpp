/*
 * Implements the pool for plain game objects. The constructor fills it with inactive copies, Get
 * hands out the first free one, and Destroy takes it back without deleting it. The active state is
 * the sole record of use, so there is no separate list of borrowed items. Entries are weak
 * references, and those whose object is gone are passed over.
 */
#include "games/shell/InventoryPool.h"

engine::GameObject* pool_detail::MakePoolParent(engine::GameObject* owner) {
    if (!owner) return engine::GameObject::Create("_PoolParent");
    // Made under the owner, then lifted to the root of the owner's scene.
    engine::GameObject* parent = engine::GameObject::Create("_PoolParent", owner);
    parent->SetParent(nullptr);
    return parent;
}

InventoryPool<engine::GameObject>::InventoryPool(engine::GameObject* baseObject, int startSize, engine::GameObject* owner)
    : baseObject_(baseObject), poolParent_(pool_detail::MakePoolParent(owner)) {
    for (int i = 0; i < startSize; ++i) Instantiate();
}

engine::GameObject* InventoryPool<engine::GameObject>::Instantiate() {
    engine::GameObject* parent = poolParent_.Get();
    engine::GameObject* item = nullptr;
    if (auto* base = baseObject_.Get()) item = engine::Templates::Instantiate(*base, parent);
    // An empty object stands in when the template is gone or copying gives nothing, so callers
    // receive an item either way.
    if (!item) item = engine::GameObject::Create("PoolItem", parent);
    // Marks the new item as free; Get switches it on before handing it out.
    item->SetActive(false);
    itemPool_.push_back(item);
    return item;
}

engine::GameObject* InventoryPool<engine::GameObject>::Get(bool createWhenNoneLeft) {
    for (auto& w : itemPool_) {
        auto* item = w.Get();
        if (item && !item->activeInHierarchy()) {
            item->SetActive(true);
            return item;
        }
    }
    if (!createWhenNoneLeft) return nullptr;
    engine::Log::Info(pool_detail::kGrowHint, "games");
    auto* item = Instantiate();
    item->SetActive(true);
    return item;
}

void InventoryPool<engine::GameObject>::Destroy(engine::GameObject* item) {
    if (!item) return;
    // Brings back an item that was moved under another parent while in use.
    if (auto* parent = poolParent_.Get()) item->SetParent(parent);
    item->SetActive(false);
}

void InventoryPool<engine::GameObject>::DestroyAll() {
    for (auto& w : itemPool_)
        if (auto* item = w.Get()) Destroy(item);
}

std::vector<engine::GameObject*> InventoryPool<engine::GameObject>::itemPool() const {
    std::vector<engine::GameObject*> out;
    for (auto& w : itemPool_)
        if (auto* item = w.Get()) out.push_back(item);
    return out;
}
