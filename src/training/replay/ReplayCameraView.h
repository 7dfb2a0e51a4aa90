#pragma once

#include <string>

#include "engine/core/Math.h"

class ReplayCameraComponent;
namespace engine {
class GameObject;
}
namespace Morvexa {
class DrawBonesUGUI;
class DrawBonesTipsUGUI;
}  // namespace Morvexa

// A skeleton overlay stretched over `parent` (a new child `name`): one line
// image of `colour`, `lineWidth` wide, per drawn bone and the drawer's
// points. The replay view's skeletons and the workout pages' use them.
Morvexa::DrawBonesUGUI* AddSkeleton(engine::GameObject& parent, const std::string& name, engine::Color colour,
                                    float lineWidth);
// The hint skeleton (torso triangle, the nose as its only point).
Morvexa::DrawBonesTipsUGUI* AddTipsSkeleton(engine::GameObject& parent, const std::string& name,
                                            engine::Color colour, float lineWidth);

// Builds the replay view under the replay camera component's object: a
// camera (not the main one) that draws into a target texture of
// width x height, and a canvas bound to it with the live camera picture,
// the coach and user skeletons as they came, the user refitted onto the
// coach in a side panel, and the user's picture, name, calories and
// accuracy. The component's fields point at the parts. Call once, while the
// scene is built.
void BuildReplayCameraView(ReplayCameraComponent& view, int width = 1280, int height = 720);
