#pragma once

#include "engine/core/Component.h"

namespace engine {

class GameObject;

// Fades and gates a whole subtree: alpha multiplies the opacity of every
// graphic below; interactable false makes every selectable below
// non-interactable; blocksRaycasts false lets pointer events pass through
// the subtree. ignoreParentGroups stops the effect of groups further up.
class CanvasGroup : public Component {
public:
    float alpha() const { return alpha_; }
    void set_alpha(float value);
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    std::unique_ptr<Component> Clone() const override;

    // Combined values of the enabled groups on `object` and above it.
    static float EffectiveAlpha(const GameObject* object);
    static bool AllowsInteraction(const GameObject* object);
    static bool AllowsRaycasts(const GameObject* object);

private:
    float alpha_ = 1;
};

}  // namespace engine
