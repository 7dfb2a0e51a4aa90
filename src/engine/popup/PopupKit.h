#pragma once

#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/popup/UIView.h"

namespace engine {

class Canvas;
class GameObject;
class UIPopup;
struct UIButtonMessage;

// A pop-up template: how to build one instance and its settings.
struct PopupTemplate {
    // Builds the instance's children under `root` (a stretched rectangle
    // with a UIView and a UIPopup) and may fill popup.labels and
    // popup.images, set the animations on popup.view() or change the
    // settings below per instance.
    std::function<void(GameObject& root, UIPopup& popup)> build;
    bool destroyAfterHide = true;
    float autoHideSeconds = 0;  // 0: stays until hidden
    ViewAnimation showAnimation;
    ViewAnimation hideAnimation;
};

// The pop-up kit: templates registered by name, a new instance per show on
// the kit's overlay canvas, and the kit's settings.
//
// The overlay canvas ("PopupCanvas") is a screen-space overlay at sorting
// order 10000, above every page, made in the active scene when first
// needed (a single scene load takes it and its pop-ups away; the next
// pop-up makes a new one). Its scaler scales with the screen size; the
// reference resolution comes from `referenceResolution` each time a pop-up
// is made, so pop-ups scale like the pages in both orientations.
class PopupKit {
public:
    static constexpr int kOverlaySortingOrder = 10000;

    // Name of the back button of every page; clicks on a button of that
    // name run the page's back action.
    static std::string backButtonName;
    // Reference resolution of the overlay canvas' scaler, set by the app;
    // unset, the screen size (scale 1).
    static std::function<Vec2()> referenceResolution;

    static void Register(const std::string& name, PopupTemplate popupTemplate);
    static bool Has(const std::string& name);
    static void Unregister(const std::string& name);
    static void Clear();

    // A new instance of template `name`, hidden, on top of the overlay
    // canvas; fill it and Show() it. Null (and an error line) for an unknown
    // name or without a running App.
    static UIPopup* Create(const std::string& name);

    // The overlay canvas, made when missing; null without a running App.
    static Canvas* OverlayCanvas();

    static bool IsBackButton(const UIButtonMessage& message);
};

}  // namespace engine
