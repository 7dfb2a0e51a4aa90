#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "services/bluetooth/BluetoothData.h"

namespace engine {
class GameObject;
}

// A device row of the belt scan page: shows the name and, when connected,
// the connected mark; keeps the device record for the page's click.
class BluetoothItem : public engine::Component {
public:
    BluetoothTextSetter blueName;
    engine::Weak<engine::GameObject> connectImg;
    BluetoothData Data;

    void SetInfo(const BluetoothData& data, bool isConnected);
};
