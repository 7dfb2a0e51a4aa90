#pragma once

#include <any>
#include <string>

#include "engine/canvas/Button.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "services/bluetooth/BluetoothData.h"
#include "shell/UIViewForm.h"

class BluetoothComponent;
class HeartPop;

// The belt scan list: while it shows, the belt component scans and every
// belt it reports becomes a row (one per address); a row opens the device
// page, the help button the belt help web page.
class HeartRateTableForm : public UIViewForm {
public:
    engine::Weak<engine::GameObject> itemPrefab;  // the row template (inactive)
    engine::Weak<engine::ScrollRect> ScrollView;  // its content holds the rows
    engine::Weak<engine::GameObject> sacningText;  // "scanning", while there is no row
    engine::Weak<engine::Button> HeartHelp;

    void InternalSetVisible(bool visible) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;

    void ClearItem();
    void BlueTooth_OnFoundDeviceEvent(const std::string& addr, const std::string& name);
    int RowCount() const;

private:
    engine::GameObject* Content() const;
    int foundToken_ = 0;  // non-zero while subscribed and scanning
    engine::Weak<BluetoothComponent> scanningOn_;
};

// The device page: connects the belt it was opened with (leaving only that
// one connected) and shows the link state and the live rate.
class HeartRateForm : public UIViewForm {
public:
    enum class ConnectState { Success = 0, Fail = 1, Connecting = 2 };

    engine::Weak<engine::Text> title, rate;
    engine::Weak<engine::GameObject> connectSul, connectFail, connecting;
    BluetoothData Data;
    bool hasData = false;

    void OnOpen(const std::any& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void OnClose(bool isShutdown, const std::any& userData) override;

    void SetImgState(ConnectState state);
    void StopAllConnected();
    void BlueTooth_OnConnectSuccessfulEvent(const std::string& addr);
    void BlueTooth_OnConnectFailEvent(const std::string& addr);

private:
    void Unsubscribe();
    void HideMarks();
    engine::Weak<BluetoothComponent> subscribedOn_;
    int successToken_ = 0, failToken_ = 0;
};

// The belt pop-up of the training pages: scans for as long as it exists
// and lists every belt reported in HeartPop.
class Pop_D02_3 : public engine::Component {
public:
    static constexpr const char* PopupName = "UIPopup_D02_3";

    engine::Weak<HeartPop> heartPop;
    engine::Weak<engine::GameObject> Title, Loading;

    void Start() override;
    void OnDestroy() override;
    void BlueTooth_OnFoundDeviceEvent(const std::string& addr, const std::string& name);

private:
    engine::Weak<BluetoothComponent> scanningOn_;
    int foundToken_ = 0;
};

// The templates of the two pages, their row and the pop-up.
void RegisterHeartRateBeltTemplates();
