/*
 * Defines the shared frame wait and supplies timed waits in scaled or real time.
 */
#include "ui/animation/WaitForUtils.h"

const engine::WaitEndOfFrame WaitForUtils::WaitFrame{};
std::map<float, engine::WaitSeconds> WaitForUtils::times;

const engine::WaitSeconds& WaitForUtils::WaitForSecond(float seconds) {
    auto it = times.find(seconds);
    if (it == times.end()) it = times.emplace(seconds, engine::WaitSeconds(seconds)).first;
    // A std::map keeps its elements in place, so this reference stays valid when other durations
    // are added.
    return it->second;
}

engine::WaitSecondsRealtime WaitForUtils::WaitForSecondsRealtime(float seconds) {
    return engine::WaitSecondsRealtime(seconds);
}
