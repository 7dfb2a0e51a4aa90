#pragma once

#include "engine/core/Math.h"

namespace home_layout {
inline constexpr engine::Vec2 kCardSize{480, 440};
inline constexpr float kBannerWidth = 984;
inline constexpr float kBannerHeight = 440;
}  // namespace home_layout

// Registers the main tab bar, the home page and their parts (the scenes
// call it once with the other areas' templates).
void RegisterHomeTemplates();
