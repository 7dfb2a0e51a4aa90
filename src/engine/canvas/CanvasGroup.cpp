/*
 * Stores a group's settings and combines them with those of the groups above. The three static
 * queries share ForEachGroup, which climbs the parents, and compute the answer afresh on each
 * call.
 */
#include "engine/canvas/CanvasGroup.h"

#include "engine/canvas/FastCast.h"
#include "engine/core/GameObject.h"

namespace engine {

void CanvasGroup::set_alpha(float value) { alpha_ = Clamp01(value); }

std::unique_ptr<Component> CanvasGroup::Clone() const {
    auto g = std::make_unique<CanvasGroup>();
    g->alpha_ = alpha_;
    g->interactable = interactable;
    g->blocksRaycasts = blocksRaycasts;
    g->ignoreParentGroups = ignoreParentGroups;
    return g;
}

namespace {
// Visits the enabled groups from `object` upwards until one ignores its
// parents; stops early when `visit` returns false.
template <class F>
void ForEachGroup(const GameObject* object, F visit) {
    for (const GameObject* g = object; g; g = g->parent()) {
        bool stop = false;
        for (auto& c : g->components()) {
            auto* group = FastCast<CanvasGroup>(c.get());
            if (!group || !group->enabled() || group->IsDestroyPending()) continue;
            if (!visit(*group)) return;
            // Only noted here, so that further groups on the same object still count before the
            // climb ends.
            if (group->ignoreParentGroups) stop = true;
        }
        if (stop) return;
    }
}
}  // namespace

// The visitor returns true throughout, as each group adds a factor: 0.5 and 0.5 give 0.25. Without
// groups the result is 1.
float CanvasGroup::EffectiveAlpha(const GameObject* object) {
    float a = 1;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        a *= g.alpha();
        return true;
    });
    return a;
}

// One refusal settles the answer, so the climb stops there.
bool CanvasGroup::AllowsInteraction(const GameObject* object) {
    bool ok = true;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        if (!g.interactable) ok = false;
        return ok;
    });
    return ok;
}

bool CanvasGroup::AllowsRaycasts(const GameObject* object) {
    bool ok = true;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        if (!g.blocksRaycasts) ok = false;
        return ok;
    });
    return ok;
}

}  // namespace engine
