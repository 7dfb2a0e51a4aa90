#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

// A button the pose pointer presses: while a touch point stays on it the
// progress image fills over stayTime seconds; when full the button fires
// OnFullOfProgress and starts over.
class ProgressButton : public engine::Component {
public:
    float stayTime = 3;
    engine::Weak<engine::Image> progressImage;
    engine::Weak<engine::RectTransform> selfRectTrans;
    float timer = 0;
    engine::UiEvent<> OnFullOfProgress;
    bool mouseStay = false;

    void Awake() override;
    void Update() override;
    void OnPointerEnter();
    void OnPointerExit();

private:
    void ShowProgress(bool shown);
};

// One marker per current touch point, under effectsParent.
class ShowPosePoint : public engine::Component {
public:
    engine::Weak<engine::RectTransform> effectsParent;
    std::string effectsPrefab;  // template asset path of a marker
    std::vector<engine::Weak<engine::GameObject>> effects;

    // True while the reaction-flow game shows its summary panel (the game
    // plugs this in); the markers then stay as they are.
    static inline std::function<bool()> SummaryPanelShown;

    void Start() override;
    void Update() override;
    void NomrialEffects(std::vector<engine::Weak<engine::GameObject>>& effectList, const std::vector<engine::Vec3>& pints);
};
