#pragma once

#include <algorithm>

// The wait before a failed page is asked again: 1 s, doubling up to 30 s,
// back to 1 s after a success. Without it the end-of-list trigger, re-armed
// at once, would ask again at every scroll step against a failing server.
class PageRetryDelay {
public:
    static constexpr float kFirst = 1;
    static constexpr float kMost = 30;

    // The wait for this failure; the next one waits twice as long.
    float NextFailure() {
        const float wait = next_;
        next_ = std::min(next_ * 2, kMost);
        return wait;
    }
    void Succeeded() { next_ = kFirst; }

private:
    float next_ = kFirst;
};
