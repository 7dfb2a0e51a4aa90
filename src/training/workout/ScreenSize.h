#pragma once

#include "engine/canvas/Image.h"
#include "engine/core/Component.h"
#include "shell/UIViewForm.h"

class D03_Form;
namespace engine {
class RectTransform;
class Toggle;
}  // namespace engine

// The workout page's layout switch: the coach video over the whole screen
// with the camera picture in a small window at the bottom right (the default
// screen), or the video and the camera picture side by side (the maximum
// screen). The choice is the stored setting "IsDefaultPersonalScreenSize".
class SwitchScreenSize : public engine::Component {
public:
    static constexpr const char* SettingKey = "IsDefaultPersonalScreenSize";
    static constexpr float TweenDuration = 0.8f;

    engine::Toggle* toggle = nullptr;
    engine::RectTransform* VideoTransform = nullptr;
    engine::RectTransform* ScreenTransform = nullptr;
    engine::Image* VideoMaskImage = nullptr;
    engine::SpritePtr VideoMaskSprite;
    D03_Form* page = nullptr;  // joins its play-course callbacks

    // Reads the setting (default: the default screen) and applies it.
    void Init();
    void Apply(bool defaultScreen);

    void Awake() override;
    void OnEnable() override;
};

// The training settings over the workout: concise mode and the two layouts.
class D02_2_Form : public UIViewForm {
public:
    static constexpr const char* SwitchedToMaximum = "E02_2_Switched to maximum screen";
    static constexpr const char* SwitchedToDefault = "E02_2_Switched to default screen";

    engine::Toggle* conciseToggle = nullptr;
    engine::Toggle* maximumToggle = nullptr;
    engine::Toggle* defaultToggle = nullptr;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
};

// Shows ShowImage's picture while the toggle is on, HideImage's while off.
class ToggleSwitchImage : public engine::Component {
public:
    engine::Toggle* toggle = nullptr;
    engine::SpritePtr ShowImage;
    engine::SpritePtr HideImage;
    engine::Image* SpriteImage = nullptr;

    void Awake() override;
    void OnEnable() override;

private:
    void Refresh();
};
