#pragma once

#include <cstdint>

namespace engine {

// Frame timing, as the loop last advanced it. In the test build the clock is
// virtual: real time advances by the unscaled delta each step.
struct Time {
    float deltaTime = 0;           // scaled by timeScale
    float unscaledDeltaTime = 0;
    double time = 0;               // scaled seconds since start
    double unscaledTime = 0;
    double realtimeSinceStartup = 0;
    int64_t frameCount = 0;
    float timeScale = 1;
};

}  // namespace engine
