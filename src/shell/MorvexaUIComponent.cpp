/*
 * Sets up the root canvas of the UI and keeps its scaler's reference resolution in step with the
 * screen direction. Awake also registers a factory that gives a UI group a rect transform and a
 * UGuiGroupHelper, which in turn supplies the group's canvas, raycaster, sorting order and
 * stretch. Popups read the same reference resolution through a hook installed here.
 */
#include "shell/MorvexaUIComponent.h"

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasScaler.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/popup/PopupKit.h"

namespace {

// Null when there is no instance root or it carries no scaler, so callers test the result.
engine::CanvasScaler* RootScaler(MorvexaUIComponent& ui) {
    engine::GameObject* root = ui.InstanceRoot();
    return root ? root->GetComponent<engine::CanvasScaler>() : nullptr;
}

}  // namespace

void MorvexaUIComponent::Awake() {
    fw::UIComponent::Awake();
    // The instance root is the UI canvas every group canvas sits in.
    engine::GameObject* root = InstanceRoot();
    root->ReplaceTransform<engine::RectTransform>();
    if (!root->GetComponent<engine::Canvas>()) root->AddComponent<engine::Canvas>();
    auto* scaler = root->GetComponent<engine::CanvasScaler>();
    if (!scaler) scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->set_uiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->set_referenceResolution(engine::Screen::isLandscape() ? _HorizontalResolution : _VerticalResolution);
    // The rect transform goes in first because the helper's Start stretches the group only if its
    // transform is a RectTransform.
    SetGroupHelperFactory([](engine::GameObject& group) -> fw::IUIGroupHelper* {
        group.ReplaceTransform<engine::RectTransform>();
        return group.AddComponent<UGuiGroupHelper>();
    });
    // The hook does not belong to this component and can outlive it, hence the weak handle; once
    // that is empty, popups get the screen's pixel size instead.
    engine::Weak<MorvexaUIComponent> self(this);
    engine::PopupKit::referenceResolution = [self]() {
        auto* me = self.Get();
        return me ? me->GetCurrentCanvasScalerReferenceResolution()
                  : engine::Vec2(static_cast<float>(engine::Screen::width()),
                                 static_cast<float>(engine::Screen::height()));
    };
}

void MorvexaUIComponent::HorizontalScreen() {
    engine::Screen::set_orientation(engine::ScreenOrientation::LandscapeLeft);
    if (auto* scaler = RootScaler(*this)) scaler->set_referenceResolution(_HorizontalResolution);
}

void MorvexaUIComponent::VerticalScreen() {
    engine::Screen::set_orientation(engine::ScreenOrientation::Portrait);
    if (auto* scaler = RootScaler(*this)) scaler->set_referenceResolution(_VerticalResolution);
}

engine::Vec2 MorvexaUIComponent::GetCurrentCanvasScalerReferenceResolution() const {
    auto* self = const_cast<MorvexaUIComponent*>(this);
    if (auto* scaler = RootScaler(*self)) return scaler->referenceResolution();
    return engine::Screen::isLandscape() ? _HorizontalResolution : _VerticalResolution;
}

void UGuiGroupHelper::Awake() {
    auto* canvas = gameObject()->GetComponent<engine::Canvas>();
    if (!canvas) canvas = gameObject()->AddComponent<engine::Canvas>();
    m_CachedCanvas = canvas;
    // Without a raycaster no pointer reaches the group's pages.
    if (!gameObject()->GetComponent<engine::GraphicRaycaster>()) gameObject()->AddComponent<engine::GraphicRaycaster>();
}

void UGuiGroupHelper::SetDepth(int depth) {
    // Stored before the canvas check so that Start can apply a depth set while there was no canvas
    // yet.
    m_Depth = depth;
    auto* canvas = gameObject() ? gameObject()->GetComponent<engine::Canvas>() : nullptr;
    if (!canvas) return;
    canvas->set_overrideSorting(true);
    // Depth 2 sorts at 20000 and depth 3 at 30000, leaving orders 20001 to 29999 free for content
    // inside group 2.
    canvas->set_sortingOrder(depth * DepthFactor);
}

void UGuiGroupHelper::Start() {
    SetDepth(m_Depth);
    if (auto* rect = dynamic_cast<engine::RectTransform*>(transform())) {
        rect->set_anchorMin({0, 0});
        rect->set_anchorMax({1, 1});
        rect->set_anchoredPosition({0, 0});
        rect->set_sizeDelta({0, 0});
    }
}
