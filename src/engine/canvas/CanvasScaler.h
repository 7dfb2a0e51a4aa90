#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Sets the scale factor of the canvas on its object. ScaleWithScreenSize
// scales a layout made for referenceResolution to the screen: with
// MatchWidthOrHeight the factor is blended (in log space) between
// width ratio (match 0) and height ratio (match 1); Expand takes the smaller
// ratio, Shrink the larger. ConstantPixelSize uses scaleFactor as is.
// ConstantPhysicalSize keeps sizes in physical units of the screen's dpi.
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode uiScaleMode() const { return mode_; }
    void set_uiScaleMode(ScaleMode mode);
    Vec2 referenceResolution() const { return referenceResolution_; }
    void set_referenceResolution(Vec2 resolution);
    ScreenMatchMode screenMatchMode() const { return matchMode_; }
    void set_screenMatchMode(ScreenMatchMode mode);
    float matchWidthOrHeight() const { return match_; }
    void set_matchWidthOrHeight(float match);
    // ConstantPixelSize factor.
    float scaleFactor() const { return scaleFactor_; }
    void set_scaleFactor(float factor);
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void set_referencePixelsPerUnit(float ppu);
    // ConstantPhysicalSize: the dpi the layout was made for.
    float defaultSpriteDPI = 96;

    // The factor for the current screen.
    float ComputeScaleFactor() const;

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override;

private:
    void Apply();

    ScaleMode mode_ = ScaleMode::ConstantPixelSize;
    Vec2 referenceResolution_{800, 600};
    ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
    float match_ = 0;
    float scaleFactor_ = 1;
    float referencePixelsPerUnit_ = 100;
};

}  // namespace engine
