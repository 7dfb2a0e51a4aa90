#pragma once

#include "engine/core/Math.h"
#include "framework/UIComponent.h"

// The framework's UI component with the app's additions: the screen
// direction with the matching reference resolution of the UI canvas scaler.
class MorvexaUIComponent : public fw::UIComponent {
public:
    engine::Vec2 _HorizontalResolution{1920, 1080};
    engine::Vec2 _VerticalResolution{1080, 1920};

    // Landscape-left, and the landscape reference resolution.
    void HorizontalScreen();
    // Portrait, and the portrait reference resolution.
    void VerticalScreen();
    engine::Vec2 GetCurrentCanvasScalerReferenceResolution() const;

    void Awake() override;
};

// Gives a UI group its canvas: override sorting at depth x 10000, stretched
// over its parent.
class UGuiGroupHelper : public engine::Component, public fw::IUIGroupHelper {
public:
    static constexpr int DepthFactor = 10000;

    void SetDepth(int depth) override;
    int Depth() const { return m_Depth; }

    void Awake() override;
    void Start() override;

private:
    int m_Depth = 0;
    engine::Weak<engine::Component> m_CachedCanvas;
};
