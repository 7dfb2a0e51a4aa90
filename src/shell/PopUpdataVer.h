/*
 * Drives an update prompt with two buttons; SetIsMandatoryUpdate stores the flag and hides the
 * close button when it is true.
 */
#pragma once

#include "engine/canvas/Button.h"
#include "engine/core/Component.h"

// The "NewVer" pop-up's behaviour.
class PopUpdataVer : public engine::Component {
public:
    engine::Weak<engine::Button> updateButton;
    engine::Weak<engine::Button> closeButton;

    bool IsMandatoryUpdate() const { return _IsMandatoryUpdate; }
    void SetIsMandatoryUpdate(bool value);
    void Start() override;

private:
    bool _IsMandatoryUpdate = true;
};
