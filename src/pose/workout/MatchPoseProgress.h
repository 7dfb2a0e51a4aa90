#pragma once

#include <string>

#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"

// The hold-progress widget: a fill image and the whole seconds left.
class MatchPoseProgress : public engine::Component {
public:
    engine::Weak<engine::Image> ForntImg;
    engine::Weak<engine::Text> TimeText;

    void Show();
    void Hide();
    // Fill = ctime / duration clamped to 0..1 (full for a duration of 0 or
    // less); text = duration - floor(ctime) with no decimals.
    void SetProseprogress(float ctime, float duration);

    // A number written with no decimals, halves away from zero.
    static std::string FormatF0(float value);
};
