/*
 * Lays out the coach video and the camera picture and keeps the stored choice between the two
 * layouts. That flag links the two pages: the settings page only saves it and shows a toast, while
 * the workout's switch reads it again in Init, both when enabled and when the page runs its
 * play-course callbacks. A layout chosen in the settings therefore shows once the course plays on.
 * A separate small component swaps a toggle's picture with its state.
 */
#include "training/workout/ScreenSize.h"

#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Toggle.h"
#include "framework/SettingComponent.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/UIStack.h"
#include "training/workout/D03_Form.h"

namespace {

bool StoredDefaultScreen(bool fallback) {
    auto* settings = GameEntry::Setting.Get();
    return settings ? settings->GetBool(SwitchScreenSize::SettingKey, fallback) : fallback;
}

// Saves straight after setting the flag. With no settings component the choice is dropped, and
// readers get their own fallback.
void StoreDefaultScreen(bool value) {
    if (auto* settings = GameEntry::Setting.Get()) {
        settings->SetBool(SwitchScreenSize::SettingKey, value);
        settings->Save();
    }
}

}  // namespace

void SwitchScreenSize::Awake() {
    if (toggle)
        toggle->onValueChanged.AddListener([this](bool on) {
            StoreDefaultScreen(on);
            Apply(on);
        });
    if (page) {
        engine::Weak<SwitchScreenSize> self(this);
        // The page holds this callback and nothing here removes it, so it keeps a weak reference
        // and does nothing once the component is gone.
        page->OnPlayCourse.push_back([self] {
            if (self) self->Init();
        });
    }
}

void SwitchScreenSize::OnEnable() { Init(); }

void SwitchScreenSize::Init() {
    const bool defaultScreen = StoredDefaultScreen(true);
    Apply(defaultScreen);
    // Set without notifying, else the listener from Awake would store the value just read and
    // apply it a second time.
    if (toggle) toggle->SetIsOnWithoutNotify(defaultScreen);
}

void SwitchScreenSize::Apply(bool defaultScreen) {
    if (VideoTransform) {
        // Only the upper right anchor moves, to the full width or half of it; zero offsets then
        // fit the video exactly to its anchors.
        VideoTransform->set_anchorMax(defaultScreen ? engine::Vec2{1, 1} : engine::Vec2{0.5f, 1});
        VideoTransform->set_offsetMin({0, 0});
        VideoTransform->set_offsetMax({0, 0});
    }
    if (ScreenTransform) {
        if (defaultScreen) {
            ScreenTransform->SetPlacement({1, 0}, {1, 0}, {313.5f, 355.5f}, {-45, 136.5f});
        } else {
            ScreenTransform->set_anchorMin({0.5f, 0});
            ScreenTransform->set_anchorMax({1, 1});
            ScreenTransform->set_offsetMin({0, 0});
            ScreenTransform->set_offsetMax({0, 0});
        }
    }
    if (VideoMaskImage) VideoMaskImage->set_sprite(defaultScreen ? VideoMaskSprite : nullptr);
}

void D02_2_Form::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    if (conciseToggle)
        conciseToggle->onValueChanged.AddListener([](bool on) {
            if (auto* user = GameEntry::UserData.Get()) user->IsConciseMode(on);
        });
    if (maximumToggle)
        maximumToggle->onValueChanged.AddListener([](bool on) {
            // When a choice turns one toggle off and the other on, only the on event counts, so it
            // is stored and announced once.
            if (!on) return;
            StoreDefaultScreen(false);
            if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPopWidthLocalText(SwitchedToMaximum);
        });
    if (defaultToggle)
        defaultToggle->onValueChanged.AddListener([](bool on) {
            if (!on) return;
            StoreDefaultScreen(true);
            if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPopWidthLocalText(SwitchedToDefault);
        });
}

void D02_2_Form::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    auto* user = GameEntry::UserData.Get();
    if (conciseToggle) conciseToggle->SetIsOnWithoutNotify(user && user->IsConciseMode());
    // Before the first choice this page marks the maximum screen while the
    // workout shows the default one, as the two read different defaults.
    const bool defaultScreen = StoredDefaultScreen(false);
    if (maximumToggle) maximumToggle->SetIsOnWithoutNotify(!defaultScreen);
    if (defaultToggle) defaultToggle->SetIsOnWithoutNotify(defaultScreen);
}

void ToggleSwitchImage::Awake() {
    if (toggle) toggle->onValueChanged.AddListener([this](bool) { Refresh(); });
}

// Sets the picture for the current state, as the listener runs only on a later change.
void ToggleSwitchImage::OnEnable() { Refresh(); }

void ToggleSwitchImage::Refresh() {
    if (toggle && SpriteImage) SpriteImage->set_sprite(toggle->isOn() ? ShowImage : HideImage);
}
