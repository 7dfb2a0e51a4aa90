#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "services/bluetooth/BluetoothData.h"

class BluetoothComponent;

// Developer test view: drives the belt component on its own object, scans
// and writes each received rate into `hart`.
class BlueUI : public engine::Component {
public:
    BluetoothTextSetter hart;

    void Start() override;
    void OnDestroy() override;

private:
    engine::Weak<BluetoothComponent> bluetooth_;
    int tokens_[4] = {0, 0, 0, 0};
};
