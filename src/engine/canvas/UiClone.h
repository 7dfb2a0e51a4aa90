#pragma once

#include <unordered_map>

#include "engine/core/Object.h"

namespace engine {

class GameObject;

// Original object or component -> its copy, for one cloned tree.
using ReferenceMap = std::unordered_map<const Object*, Object*>;

// A component that refers to other objects of its tree (a toggle's check
// mark, a scroll view's content) and points the copies of those references
// at the copied objects when its tree is cloned.
class IReferenceOwner {
public:
    virtual ~IReferenceOwner() = default;
    virtual void RemapReferences(const ReferenceMap& map) = 0;
};

// Points `ref` at the copy of its target when the target was cloned too.
template <class T>
void RemapReference(Weak<T>& ref, const ReferenceMap& map) {
    T* target = ref.Get();
    if (!target) return;
    auto it = map.find(static_cast<const Object*>(target));
    if (it == map.end()) return;
    ref.Reset(dynamic_cast<T*>(it->second));
}

// Copies a UI tree: like Templates::Instantiate, and then rect transforms
// are kept as rect transforms and references inside the tree lead to the
// copies. Named "<name>(Clone)" like the engine's copies.
GameObject* InstantiateUi(const GameObject& original, GameObject* parent = nullptr);

}  // namespace engine
