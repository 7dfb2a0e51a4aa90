#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backend/push/PushEvents.h"
#include "backend/push/WebSocketData.h"
#include "engine/core/Routine.h"
#include "framework/FrameworkComponent.h"
#include "platform/websocket/WebSocketClient.h"

// What the push socket needs of the user data store, which arrives with a
// later part of the app; the shell wires these. An unset function counts as
// "nothing stored" or "the reload failed".
struct WebSocketUserData {
    // The token of the stored login record (decrypted); none without one.
    std::function<std::optional<std::string>()> GetLoginToken;
    // `userInfo.uuid` of the stored user record; none without one.
    std::function<std::optional<std::string>()> GetUserUuid;
    // The store's reloads; each reports whether it succeeded.
    std::function<void(std::function<void(bool ok)>)> InitSysConfigta;
    std::function<void(std::function<void(bool ok)>)> InitUserData;
    // Runs after a successful user-data reload; by default the analytics
    // profile update.
    std::function<void()> UpdateUserInfoBMP;
};

// Keeps one push connection to the backend open: logs in with the login
// token and the user's uuid, sends a one-byte heartbeat every 30 s, reopens
// the connection at the first check (every `_reConnectInterval` seconds)
// after it closed, and turns each server message into a store reload or an
// event on the framework's event bus.
class WebSocketMessageComponent : public fw::FrameworkComponent {
public:
    using SocketFactory = std::function<std::unique_ptr<platform::WebSocketClient>(const std::string& url)>;

    WebSocketMessageComponent();
    ~WebSocketMessageComponent() override;

    std::unique_ptr<platform::WebSocketClient> webSocket;
    float _reConnectInterval = 1;
    float _reConnectTime = 0;

    // Seams; the defaults are the Beast client on the app's queue and the
    // enabled server address's WebSocket address.
    SocketFactory socketFactory;
    std::function<std::string()> webSocketAddress;
    WebSocketUserData userData;

    // Opens a new connection, closing the old one (its callbacks are not
    // called any more).
    void Connect();
    void ReConnect() { Connect(); }
    // A text frame on the current connection; false when it is not open.
    bool Send(const std::string& msg);
    void Subscribe(int id, const fw::EventHandler& handler);
    void Unsubscribe(int id, const fw::EventHandler& handler);
    // Acts on one server message.
    void Fire(const void* sender, const WebSocketReceiveData& e);
    // Closes with 1000 "close" and drops the connection.
    void Close();
    // Does nothing and never calls `callback`.
    void InitWebSocketComponent(std::function<void(bool)> callback);

    // The heartbeat payload: one byte 0x00.
    static const std::vector<uint8_t>& HeartbeatPayload();
    static constexpr double HeartbeatSeconds = 30;

    void Update() override;
    void OnDestroy() override;

private:
    void OnOpen();
    void OnMessage(const platform::WebSocketMessage& message);
    engine::Routine Heartbeat();
    void Raise(fw::GameEventArgs* e);
};
