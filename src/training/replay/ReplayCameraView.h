#pragma once

class ReplayCameraComponent;

// Builds the replay view under the replay camera component's object: a
// camera (not the main one) that draws into a target texture of
// width x height, and a canvas bound to it with the live camera picture,
// the coach and user skeletons as they came, the user refitted onto the
// coach in a side panel, and the user's picture, name, calories and
// accuracy. The component's fields point at the parts. Call once, while the
// scene is built.
void BuildReplayCameraView(ReplayCameraComponent& view, int width = 1280, int height = 720);
