#pragma once

#include <typeindex>
#include <unordered_map>

#include "engine/core/Component.h"

namespace fw {

// Base of every framework component and of the app's own components that
// the application root publishes. Each registers itself when its object
// wakes and leaves the registry when it is destroyed.
class FrameworkComponent : public engine::Component {
public:
    void Awake() override;
    void OnDestroy() override;
};

// Where the application root looks components up. Looking up never creates
// anything; a component not in the scene gives null.
class Registry {
public:
    template <class T>
    static T* Get() {
        auto it = Map().find(std::type_index(typeid(T)));
        return it == Map().end() ? nullptr : static_cast<T*>(it->second);
    }
    static void Add(FrameworkComponent* component);
    static void Remove(FrameworkComponent* component);
    static size_t Count() { return Map().size(); }

private:
    static std::unordered_map<std::type_index, FrameworkComponent*>& Map();
};

}  // namespace fw
