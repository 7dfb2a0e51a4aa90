#pragma once

#include <any>

#include "engine/canvas/Button.h"
#include "shell/UIViewForm.h"

// The training mode chooser: cinema, motion or AR coach for the current
// video, each shown only when the video offers it. The chosen mode's page
// opens on top, so closing it comes back here.
class D01_Form : public UIViewForm {
public:
    engine::Weak<engine::GameObject> SmartMode, NomrialBtn, ARBtn;
    engine::Weak<engine::Button> backBtn;

    void OnOpen(const std::any& userData) override;
    void OnReveal() override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    static void RegisterTemplate();
};
