/*
 * Works out the scale factor of a canvas from the screen and the chosen mode. The setters store a
 * value and call Apply, which has the Canvas on the same object place its rectangle again; the
 * canvas in turn asks ComputeScaleFactor.
 */
#include "engine/canvas/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Screen.h"

namespace engine {

void CanvasScaler::set_uiScaleMode(ScaleMode mode) {
    mode_ = mode;
    Apply();
}
// Each side is checked by itself: setting (1920, 0) over 800x600 gives 1920x600.
void CanvasScaler::set_referenceResolution(Vec2 resolution) {
    // A zero side would divide by zero; keep the old value's side instead.
    if (resolution.x > 0) referenceResolution_.x = resolution.x;
    if (resolution.y > 0) referenceResolution_.y = resolution.y;
    Apply();
}
void CanvasScaler::set_screenMatchMode(ScreenMatchMode mode) {
    matchMode_ = mode;
    Apply();
}
void CanvasScaler::set_matchWidthOrHeight(float match) {
    match_ = Clamp01(match);
    Apply();
}
void CanvasScaler::set_scaleFactor(float factor) {
    scaleFactor_ = factor > 0 ? factor : 1;
    Apply();
}
void CanvasScaler::set_referencePixelsPerUnit(float ppu) {
    referencePixelsPerUnit_ = ppu > 0 ? ppu : 100;
    Apply();
}

// At 192 dpi against a default of 96 the physical mode gives 2, and 1 if either dpi is not
// positive. For an 800x600 reference on a 1600x600 screen the ratios are 2 and 1, so Expand gives
// 1, Shrink 2, and a match of 0.5 about 1.41.
float CanvasScaler::ComputeScaleFactor() const {
    switch (mode_) {
        case ScaleMode::ConstantPixelSize:
            return scaleFactor_;
        case ScaleMode::ConstantPhysicalSize: {
            float dpi = Screen::dpi();
            return defaultSpriteDPI > 0 && dpi > 0 ? dpi / defaultSpriteDPI : 1;
        }
        case ScaleMode::ScaleWithScreenSize:
            break;
    }
    float w = static_cast<float>(Screen::width()) / referenceResolution_.x;
    float h = static_cast<float>(Screen::height()) / referenceResolution_.y;
    switch (matchMode_) {
        case ScreenMatchMode::Expand:
            return std::min(w, h);
        case ScreenMatchMode::Shrink:
            return std::max(w, h);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // Blend in log space, so matching halfway between a screen twice as
    // wide and one twice as high gives 1, not 1.25.
    float logW = std::log2(w), logH = std::log2(h);
    return std::exp2(logW + (logH - logW) * match_);
}

// While the scaler is inactive, settings are only stored; OnEnable applies them.
void CanvasScaler::Apply() {
    if (!isActiveAndEnabled()) return;
    if (auto* c = GetComponent<Canvas>()) c->UpdateRootRect();
}

void CanvasScaler::OnEnable() { Apply(); }

// Goes to the canvas directly, as Apply does nothing for an inactive scaler. With the scaler
// disabled the canvas falls back to its manual factor.
void CanvasScaler::OnDisable() {
    if (auto* c = GetComponent<Canvas>()) c->UpdateRootRect();
}

std::unique_ptr<Component> CanvasScaler::Clone() const {
    auto s = std::make_unique<CanvasScaler>();
    s->mode_ = mode_;
    s->referenceResolution_ = referenceResolution_;
    s->matchMode_ = matchMode_;
    s->match_ = match_;
    s->scaleFactor_ = scaleFactor_;
    s->referencePixelsPerUnit_ = referencePixelsPerUnit_;
    s->defaultSpriteDPI = defaultSpriteDPI;
    return s;
}

}  // namespace engine
