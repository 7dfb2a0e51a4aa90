/*
 * Default behaviour of a form's hooks: opening makes the form available and shows it, closing
 * hides it and withdraws it, and the remaining hooks do nothing except for the one that stores the
 * form's depth.
 */
#include "framework/UIFormLogic.h"

#include "engine/core/GameObject.h"

namespace fw {

void UIFormLogic::SetVisible(bool visible) {
    if (!available_) return;
    if (visible_ == visible) return;
    visible_ = visible;
    InternalSetVisible(visible);
}

void UIFormLogic::OnInit(const std::any&) {}
void UIFormLogic::OnRecycle() {}

void UIFormLogic::OnOpen(const std::any&) {
    available_ = true;
    SetVisible(true);
}

void UIFormLogic::OnClose(bool, const std::any&) {
    // Hide before clearing available_, because SetVisible ignores calls on an unavailable form and
    // the object would stay active.
    SetVisible(false);
    available_ = false;
}

void UIFormLogic::OnPause() {}
void UIFormLogic::OnResume() {}
void UIFormLogic::OnCover() {}
void UIFormLogic::OnReveal() {}
void UIFormLogic::OnRefocus(const std::any&) {}
void UIFormLogic::OnUpdate(float, float) {}
void UIFormLogic::OnDepthChanged(int, int depthInUIGroup) { depthInGroup_ = depthInUIGroup; }

void UIFormLogic::InternalSetVisible(bool visible) {
    if (gameObject()) gameObject()->SetActive(visible);
}

}  // namespace fw
