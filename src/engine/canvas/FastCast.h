#pragma once

#include <cstddef>
#include <limits>
#include <typeinfo>
#include <unordered_map>

namespace engine {

// dynamic_cast for the hot paths of the canvas (drawing, raycasts,
// layout): the offset from a component to the wanted base is the same for
// every object of one dynamic type, so it is found once per type and then
// applied. Main thread only, like the rest of the UI.
template <class To, class From>
To* FastCast(From* p) {
    if (!p) return nullptr;
    constexpr std::ptrdiff_t kNone = std::numeric_limits<std::ptrdiff_t>::min();
    static std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
    const std::type_info* type = &typeid(*p);
    auto it = offsets.find(type);
    if (it == offsets.end()) {
        To* t = dynamic_cast<To*>(p);
        std::ptrdiff_t offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(p) : kNone;
        it = offsets.emplace(type, offset).first;
    }
    if (it->second == kNone) return nullptr;
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    return reinterpret_cast<To*>(reinterpret_cast<Byte*>(p) + it->second);
}

}  // namespace engine

#include "engine/core/GameObject.h"

namespace engine {

// GetComponent<T> through FastCast, for per-frame paths.
template <class T>
T* FindComponent(const GameObject* object) {
    if (!object) return nullptr;
    for (auto& c : object->components())
        if (!c->IsDestroyPending())
            if (T* t = FastCast<T>(c.get())) return t;
    return nullptr;
}

}  // namespace engine
