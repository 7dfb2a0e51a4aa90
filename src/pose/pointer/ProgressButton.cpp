/*
 * Gives the pose pointer a button pressed by dwelling and a set of visible markers. Both
 * components poll InputHelper in Update: ProgressButton asks whether a touch point is inside its
 * rectangle and derives enter and exit from the change, while ShowPosePoint matches its marker
 * count to the points and then moves them.
 */
#include "pose/pointer/ProgressButton.h"

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "pose/pointer/InputHelper.h"

void ProgressButton::Awake() {
    // The cast gives null on a plain transform; InRange is then false and the button never fills.
    selfRectTrans.Reset(dynamic_cast<engine::RectTransform*>(transform()));
    ShowProgress(false);
    if (auto* image = progressImage.Get()) image->set_fillAmount(0);
}

void ProgressButton::ShowProgress(bool shown) {
    if (auto* image = progressImage.Get()) image->gameObject()->SetActive(shown);
}

void ProgressButton::OnPointerEnter() {
    mouseStay = true;
    timer = 0;
}

void ProgressButton::OnPointerExit() {
    mouseStay = false;
    ShowProgress(false);
}

void ProgressButton::Update() {
    bool inside = PosePointUtils::InRange(engine::Camera::main(), selfRectTrans.Get());
    if (!inside) {
        if (mouseStay) OnPointerExit();
        return;
    }
    if (!mouseStay) OnPointerEnter();
    ShowProgress(true);
    auto* app = engine::App::Current();
    timer += app ? app->time().deltaTime : 0.0f;
    // With stayTime 3 and frames of 0.5 s the sixth frame inside reaches 1, as the entry frame
    // counts too. A stayTime of 0 or less fires on the first frame and avoids the division.
    float fill = stayTime > 0 ? timer / stayTime : 1.0f;
    if (auto* image = progressImage.Get()) image->set_fillAmount(fill);
    if (fill >= 1) {
        OnFullOfProgress.Invoke();
        // Makes the next frame inside count as a new entry, which zeroes the timer; a pointer that
        // stays fires again after another stayTime.
        mouseStay = false;
        ShowProgress(false);
    }
}

void ShowPosePoint::Start() { effects.clear(); }

void ShowPosePoint::Update() {
    if (SummaryPanelShown && SummaryPanelShown()) return;
    auto points = InputHelper::GetTouchPositions();
    NomrialEffects(effects, points);
    auto* plane = InputHelper::RectTransform.Get();
    // Bounded by both lists, since a missing template can leave fewer markers than points.
    for (size_t i = 0; i < effects.size() && i < points.size(); ++i) {
        auto* marker = effects[i].Get();
        if (!marker) continue;
        engine::Vec3 world = points[i];
        if (plane) engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*plane, points[i].xy(), world);
        marker->transform()->set_position(world);
    }
}

void ShowPosePoint::NomrialEffects(std::vector<engine::Weak<engine::GameObject>>& effectList,
                                   const std::vector<engine::Vec3>& pints) {
    // Trims from the back, so the remaining markers keep their point index.
    while (effectList.size() > pints.size()) {
        if (auto* marker = effectList.back().Get()) engine::GameObject::Destroy(marker);
        effectList.pop_back();
    }
    auto* parent = effectsParent.Get() ? effectsParent->gameObject() : gameObject();
    while (effectList.size() < pints.size()) {
        auto* marker = effectsPrefab.empty() ? nullptr : engine::Templates::Instantiate(effectsPrefab, parent);
        // Without this the loop would never end, as the list would not grow.
        if (!marker) break;
        marker->transform()->localPosition = {0, 0, 0};
        effectList.emplace_back(marker);
    }
}
