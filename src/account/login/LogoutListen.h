#pragma once

#include "engine/canvas/Button.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "framework/Event.h"

// Behaviour of the pop-up "UIPopup_Logout": its one button.
class LogoutPopup : public engine::Component {
public:
    engine::Weak<engine::Button> button;
};

// In the scene "Main": the first request answered 401 (signed out
// elsewhere) or 403 (account closed) shows the pop-up "UIPopup_Logout",
// whose button logs out. Later failures are not handled: one pop-up only.
class LogoutListen : public engine::Component {
public:
    static constexpr const char* PopupName = "UIPopup_Logout";

    void Start() override;
    void OnDestroy() override;
    void OnWebRequestFail(const void* sender, fw::GameEventArgs& e);

    // Registers the pop-up's template with the pop-up kit.
    static void RegisterPopupTemplate();

private:
    engine::Routine SubscribeNextFrame();
    void Unsubscribe();
    bool subscribed_ = false;
};
