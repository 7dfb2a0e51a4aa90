/*
 * Copies a UI tree and redirects its inner references to the copies. Pair walks both trees side by
 * side and fills the map, then Remap hands the finished map to each component that holds
 * references. The two passes stay separate because a reference may lead to any part of the tree,
 * including one not yet paired.
 */
#include "engine/canvas/UiClone.h"

#include <typeinfo>

#include "engine/canvas/FastCast.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"

namespace engine {
namespace {

void Pair(const GameObject& original, GameObject& copy, ReferenceMap& map) {
    map[&original] = &copy;
    // Rect transforms come back as plain transforms from a structural copy.
    if (auto* ort = FastCast<const RectTransform>(original.transform())) {
        RectTransform* crt = EnsureRectTransform(&copy);
        crt->CopyFrom(*ort);
    }
    // Read after the rect transform is ensured, so the map holds the transform the copy ends up
    // with.
    map[original.transform()] = copy.transform();
    // Components pair up in order, by type.
    size_t next = 0;
    const auto& copies = copy.components();
    for (auto& oc : original.components()) {
        // typeid of plain references: clang warns on an operand with calls.
        const Component& originalComponent = *oc;
        for (size_t k = next; k < copies.size(); ++k) {
            const Component& candidate = *copies[k];
            // Exact types must match, and next moves only on a match: for A, B, C against A, C, B
            // is skipped and C still pairs.
            if (typeid(candidate) == typeid(originalComponent)) {
                map[oc.get()] = copies[k].get();
                next = k + 1;
                break;
            }
        }
    }
    size_t ci = 0;
    for (auto& oChild : original.children()) {
        if (oChild->isDestroying()) continue;
        while (ci < copy.childCount() && copy.GetChild(ci)->name() != oChild->name()) ++ci;
        // A name not found uses up the remaining copies, so later siblings stay unmapped.
        if (ci >= copy.childCount()) break;
        Pair(*oChild, *copy.GetChild(ci), map);
        ++ci;
    }
}

void Remap(GameObject& copy, const ReferenceMap& map) {
    for (auto& c : copy.components())
        if (auto* owner = FastCast<IReferenceOwner>(c.get())) owner->RemapReferences(map);
    for (auto& child : copy.children()) Remap(*child, map);
}

}  // namespace

GameObject* InstantiateUi(const GameObject& original, GameObject* parent) {
    GameObject* copy = Templates::Instantiate(original, parent);
    if (!copy) return nullptr;
    ReferenceMap map;
    Pair(original, *copy, map);
    Remap(*copy, map);
    return copy;
}

}  // namespace engine
