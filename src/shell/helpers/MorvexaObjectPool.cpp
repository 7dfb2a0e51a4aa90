/*
 * Hands out waiting instances before copying a template, and takes instances back by switching
 * them off and moving them under a holder object. Queues, holders and known templates are kept per
 * name, so an instance must be given back under the name it was spawned with. The references are
 * weak because scene objects can be destroyed while they wait.
 */
#include "shell/helpers/MorvexaObjectPool.h"

#include "engine/core/Templates.h"

engine::GameObject* MorvexaObjectPool::Spawn(const std::string& t, engine::GameObject* parent) {
    auto& queue = GetPool(t);
    while (!queue.empty()) {
        auto* obj = queue.front().Get();
        queue.pop_front();
        // An instance destroyed by someone else while it waited is skipped.
        if (!obj) continue;
        engine::Vec3 world = obj->transform()->position();
        obj->SetParent(parent);
        obj->transform()->set_position(world);
        obj->SetActive(true);
        return obj;
    }
    auto prefab = GetPrefab(t);
    if (!prefab) return nullptr;
    return engine::Templates::Instantiate(*prefab, parent);
}

void MorvexaObjectPool::UnSpawnAllChild(const std::string& name, engine::GameObject* t) {
    if (!t) return;
    while (t->childCount() > 0) UnSpawn(name, t->GetChild(0));
}

void MorvexaObjectPool::UnSpawn(const std::string& t, engine::GameObject* obj) {
    if (!obj) return;
    obj->SetActive(false);
    obj->SetParent(GetPoolParent(t));
    GetPool(t).emplace_back(obj);
}

std::deque<engine::Weak<engine::GameObject>>& MorvexaObjectPool::GetPool(const std::string& t) { return _pools[t]; }

engine::GameObject* MorvexaObjectPool::GetPoolParent(const std::string& t) {
    // A destroyed holder reads as null here, and a new one is made in its place.
    if (auto* holder = _poolParents[t].Get()) return holder;
    auto* holder = engine::GameObject::Create(t + " Pool", gameObject());
    holder->SetActive(false);
    _poolParents[t] = engine::Weak<engine::GameObject>(holder);
    return holder;
}

std::optional<std::string> MorvexaObjectPool::GetPrefab(const std::string& t) {
    if (auto it = _prefabs.find(t); it != _prefabs.end()) return it->second;
    if (!engine::Templates::Has(t)) return std::nullopt;
    _prefabs[t] = t;
    return t;
}
