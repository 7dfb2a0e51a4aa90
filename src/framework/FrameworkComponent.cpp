/*
 * Keeps one process-wide table from a component's concrete type to its instance, filled from Awake
 * and emptied from OnDestroy, with no lock around it.
 */
#include "framework/FrameworkComponent.h"

#include "engine/core/Log.h"

namespace fw {

void FrameworkComponent::Awake() { Registry::Add(this); }

void FrameworkComponent::OnDestroy() { Registry::Remove(this); }

std::unordered_map<std::type_index, FrameworkComponent*>& Registry::Map() {
    static std::unordered_map<std::type_index, FrameworkComponent*> map;
    return map;
}

void Registry::Add(FrameworkComponent* component) {
    auto key = std::type_index(typeid(*component));
    auto& map = Map();
    auto it = map.find(key);
    if (it != map.end() && it->second != component)
        engine::Log::Error(std::string("Framework component type '") + key.name() + "' is already registered",
                           "framework");
    // The newcomer takes the entry even after the error, so Remove compares pointers: the replaced
    // component's later destruction must not drop its successor.
    map[key] = component;
}

void Registry::Remove(FrameworkComponent* component) {
    auto& map = Map();
    auto it = map.find(std::type_index(typeid(*component)));
    if (it != map.end() && it->second == component) map.erase(it);
}

}  // namespace fw
