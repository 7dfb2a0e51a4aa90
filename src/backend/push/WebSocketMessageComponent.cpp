/*
 * Runs the push link from the frame update: a timer notices a missing or closed socket and opens a
 * new one, whose callbacks drive the rest. Opening leads to the login frame and the heartbeat
 * routine; a text frame is parsed and, by its type, starts a store reload or raises an event. The
 * current socket is the shared state, and callbacks, heartbeat and reloads may outlast it or the
 * component, so they check before acting.
 */
#include "backend/push/WebSocketMessageComponent.h"

#include "backend/api/MorvexaWebAPIBase.h"
#include "backend/records/JsonBinding.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "framework/EventComponent.h"
#include "platform/websocket/BeastWebSocketClient.h"
#include "services/analytics/UserInfoBPM.h"

namespace {
constexpr const char* kLog = "push";
}

WebSocketMessageComponent::WebSocketMessageComponent() {
    // With no App running this yields null; Connect then logs and returns, and a later Update
    // check tries again.
    socketFactory = [](const std::string& url) -> std::unique_ptr<platform::WebSocketClient> {
        engine::App* app = engine::App::Current();
        if (!app) return nullptr;
        return std::make_unique<platform::BeastWebSocketClient>(url, app->Queue());
    };
    webSocketAddress = [] { return MorvexaWebAPIBase::WebSocketAddress(); };
    userData.UpdateUserInfoBMP = [] { BuriedUserInfo::Instance()->UpdateUserInfoBMP(); };
}

WebSocketMessageComponent::~WebSocketMessageComponent() = default;

const std::vector<uint8_t>& WebSocketMessageComponent::HeartbeatPayload() {
    static const std::vector<uint8_t> payload{0x00};
    return payload;
}

void WebSocketMessageComponent::Connect() {
    if (webSocket) {
        // Callbacks are detached before closing so the old socket cannot report its own closing
        // here. The reset below runs even if Close threw, so the old socket is dropped either way.
        webSocket->DetachCallbacks();
        try {
            webSocket->Close();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("closing the push socket failed: ") + e.what(), kLog);
        }
        webSocket.reset();
    }
    // The old connection's heartbeat goes with it.
    StopAllCoroutines();

    std::string url = webSocketAddress ? webSocketAddress() : std::string();
    webSocket = socketFactory ? socketFactory(url) : nullptr;
    if (!webSocket) {
        engine::Log::Warning("no WebSocket client for the push socket", kLog);
        return;
    }
    // Each callback checks that it still belongs to the current connection
    // of a live component.
    engine::Weak<WebSocketMessageComponent> self(this);
    // Kept only for comparing addresses; the lambdas reach the live socket through the component.
    platform::WebSocketClient* socket = webSocket.get();
    auto current = [self, socket]() -> WebSocketMessageComponent* {
        WebSocketMessageComponent* c = self.Get();
        return c && c->webSocket.get() == socket ? c : nullptr;
    };
    webSocket->OnOpen = [current] {
        if (auto* c = current()) c->OnOpen();
    };
    webSocket->OnMessage = [current](const platform::WebSocketMessage& m) {
        if (auto* c = current()) c->OnMessage(m);
    };
    // Closes and errors are left to the reconnect check.
    webSocket->OnClosed = [](uint16_t, const std::string&) {};
    webSocket->OnError = [](const std::string&) {};
    webSocket->Connect();
}

bool WebSocketMessageComponent::Send(const std::string& msg) {
    return webSocket && webSocket->Send(msg);
}

void WebSocketMessageComponent::Subscribe(int id, const fw::EventHandler& handler) {
    if (auto* bus = fw::Registry::Get<fw::EventComponent>()) bus->Subscribe(id, handler);
}

void WebSocketMessageComponent::Unsubscribe(int id, const fw::EventHandler& handler) {
    if (auto* bus = fw::Registry::Get<fw::EventComponent>()) bus->Unsubscribe(id, handler);
}

// Reached only through the callback guard, so webSocket is set here. Token and uuid are both
// needed: with either missing, no login is sent and no heartbeat starts.
void WebSocketMessageComponent::OnOpen() {
    std::optional<std::string> token = userData.GetLoginToken ? userData.GetLoginToken() : std::nullopt;
    std::optional<std::string> uuid = userData.GetUserUuid ? userData.GetUserUuid() : std::nullopt;
    if (!token || !uuid) {
        engine::Log::Info("push socket open without login: no stored login or user record", kLog);
        return;
    }
    // Initializer order matters: both members are strings, so swapping them would still compile.
    WebSocketConnectData login{*uuid, *token};
    webSocket->Send(backend::ToJsonText(login));
    StartCoroutine(Heartbeat());
}

// The wait comes first, so the first beat goes out 30 s after login. The loop has no exit of its
// own: Connect stops it before making a new socket. Close may drop the socket during a wait, hence
// the null check.
engine::Routine WebSocketMessageComponent::Heartbeat() {
    const std::vector<uint8_t>& payload = HeartbeatPayload();
    for (;;) {
        co_await engine::WaitSeconds(HeartbeatSeconds);
        // A beat due while the link is down is skipped; the next one may find it open.
        if (webSocket && webSocket->State() == platform::WebSocketState::Open) webSocket->SendBytes(payload);
    }
}

void WebSocketMessageComponent::OnMessage(const platform::WebSocketMessage& message) {
    // Binary frames are the server's heartbeat answers.
    if (message.binary) return;
    std::string error;
    auto data = backend::ParseRecord<WebSocketReceiveData>(message.data, backend::JsonReader::Full, &error);
    if (!data) {
        // The text may carry personal data: only its size is logged.
        engine::Log::Warning("push message dropped: not a JSON object (" + std::to_string(message.data.size()) +
                                 " bytes)",
                             kLog);
        return;
    }
    // Keeps an exception thrown inside Fire out of the socket's callback. A reload that finishes
    // after Fire has returned is outside this guard.
    try {
        Fire(this, *data);
    } catch (const std::exception& e) {
        // The type is server text of unknown length, so at most 16 characters of it are logged.
        engine::Log::Error(std::string("push message of type ") + data->socketMessageType.substr(0, 16) +
                               " failed: " + e.what(),
                           kLog);
    }
}

// Takes over a pooled event: the bus gets it or, without a bus, it goes back to the pool.
void WebSocketMessageComponent::Raise(fw::GameEventArgs* e) {
    auto* bus = fw::Registry::Get<fw::EventComponent>();
    if (!bus) {
        fw::ReferencePool::Release(e);
        return;
    }
    bus->Fire(this, e);
}

// Types 1 and 2 raise their event only once the reload reports success, so a failed reload stays
// silent; 3 and 4 raise at once, and other types are ignored.
void WebSocketMessageComponent::Fire(const void* /*sender*/, const WebSocketReceiveData& e) {
    const std::string& type = e.socketMessageType;
    engine::Weak<WebSocketMessageComponent> self(this);
    if (type == "1") {
        if (!userData.InitSysConfigta) {
            engine::Log::Warning("no user data store to reload the system configuration", kLog);
            return;
        }
        userData.InitSysConfigta([self](bool ok) {
            if (auto* c = self.Get(); c && ok) c->Raise(UpdateSysConfigEvent::Create());
        });
    } else if (type == "2") {
        if (!userData.InitUserData) {
            engine::Log::Warning("no user data store to reload the user data", kLog);
            return;
        }
        userData.InitUserData([self](bool ok) {
            auto* c = self.Get();
            if (!c || !ok) return;
            c->Raise(UpdateUserDataEvent::Create());
            if (c->userData.UpdateUserInfoBMP) c->userData.UpdateUserInfoBMP();
        });
    } else if (type == "3") {
        Raise(UpdateUserMsgCountEvent::Create());
    } else if (type == "4") {
        Raise(UpdateUserMsgEvent::Create());
    }
}

void WebSocketMessageComponent::Close() {
    if (!webSocket) return;
    webSocket->DetachCallbacks();
    try {
        webSocket->Close(platform::WebSocketCloseCode::Normal, "close");
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("closing the push socket failed: ") + e.what(), kLog);
    }
    webSocket.reset();
}

void WebSocketMessageComponent::InitWebSocketComponent(std::function<void(bool)> /*callback*/) {}

// Frame times add up until they pass the interval: at 0.25 s per frame and an interval of 1, the
// fourth frame reaches 1.0 and returns, the fifth reaches 1.25 and checks. The timer then restarts
// from zero.
void WebSocketMessageComponent::Update() {
    engine::App* app = engine::App::Current();
    if (!app) return;
    _reConnectTime += app->time().deltaTime;
    if (_reConnectTime <= _reConnectInterval) return;
    _reConnectTime = 0;
    // A missing socket counts as closed, so the first connection can start here too. In states
    // other than Closed and None the socket is left alone.
    auto state = webSocket ? webSocket->State() : platform::WebSocketState::Closed;
    if (!webSocket || state == platform::WebSocketState::Closed || state == platform::WebSocketState::None) Connect();
}

void WebSocketMessageComponent::OnDestroy() {
    Close();
    fw::FrameworkComponent::OnDestroy();
}
