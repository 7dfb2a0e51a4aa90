/*
 * Displays a hold's progress as a fill and a countdown in whole seconds, and shows or hides its
 * own game object.
 */
#include "pose/workout/MatchPoseProgress.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"

void MatchPoseProgress::Show() {
    if (gameObject() != nullptr) gameObject()->SetActive(true);
}

void MatchPoseProgress::Hide() {
    if (gameObject() != nullptr) gameObject()->SetActive(false);
}

void MatchPoseProgress::SetProseprogress(float ctime, float duration) {
    if (engine::Image* image = ForntImg.Get()) {
        float fill = 1.0f;
        if (duration > 0.0f) fill = ctime / duration;
        // Tested for finiteness first because std::clamp would let a NaN through.
        image->set_fillAmount(std::isfinite(fill) ? std::clamp(fill, 0.0f, 1.0f) : 0.0f);
    }
    // At 1.2 of 3 seconds this is 3 - 1, shown as "2".
    if (engine::Text* text = TimeText.Get()) text->set_text(FormatF0(duration - std::floor(ctime)));
}

std::string MatchPoseProgress::FormatF0(float value) {
    if (!std::isfinite(value)) return "0";
    const double rounded = std::round(static_cast<double>(value));
    if (rounded == 0.0) return "0";  // no "-0"
    return std::to_string(static_cast<long long>(rounded));
}
