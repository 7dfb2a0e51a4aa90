#pragma once

#include <memory>
#include <string>

#include "engine/canvas/EventInterfaces.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "services/bluetooth/BluetoothData.h"

namespace engine {
class GameObject;
}
class BluetoothComponent;

// A belt row of the training pages' belt pop list. A click on a row in
// state Normal connects its belt; the row follows the belt component's
// connect-success and connect-fail events for its own address.
class BluetoothItem_Smart : public engine::Component, public engine::IPointerClickHandler {
public:
    enum class BluetoothState { Normal = 0, Connecting = 1, Connected = 2 };

    // The list model of one belt row; its state mirrors the row's, so a
    // recycled row shows the right marks.
    struct MyListItemModel {
        std::string DevcesAddr;
        std::string DevcesName;
        BluetoothState state = BluetoothState::Normal;

        // Connected when the belt component lists the address as connected.
        MyListItemModel(std::string addr, std::string name);
    };

    BluetoothState state = BluetoothState::Normal;
    BluetoothTextSetter blueName;
    engine::Weak<engine::GameObject> connectedImg;
    engine::Weak<engine::GameObject> connectingImg;
    BluetoothData Data;
    std::shared_ptr<MyListItemModel> model;

    void SetInfo(const BluetoothData& data, BluetoothState newState, std::shared_ptr<MyListItemModel> listModel);
    void SetState(BluetoothState newState);

    // A tap on the row (the event system calls it for a click on the row
    // or on a child without a click handler of its own).
    void OnPointerClick(engine::PointerEventData& eventData) override;

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Weak<BluetoothComponent> bluetooth_;
    int successToken_ = 0;
    int failToken_ = 0;
};
