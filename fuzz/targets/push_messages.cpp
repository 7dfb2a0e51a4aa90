// Messages on the app's push socket: each server frame is read by
// WebSocketMessageComponent and becomes a store reload or an event. The input
// is a list of frames split at NUL bytes; a frame starting with 'B' is binary.

#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "QuietSocket.h"
#include "backend/push/WebSocketMessageComponent.h"
#include "engine/core/GameObject.h"
#include "support/HeadlessApp.h"

static const bool quiet = fuzz::QuietLogs();

namespace {


struct Harness {
    testing_support::HeadlessApp h;
    WebSocketMessageComponent* push = nullptr;
    fuzz::QuietSocket* socket = nullptr;
    Harness() {
        h.BootFramework(false);
        push = engine::GameObject::Create("WebSocket")->AddComponent<WebSocketMessageComponent>();
        push->socketFactory = [this](const std::string&) {
            auto s = std::make_unique<fuzz::QuietSocket>();
            socket = s.get();
            return s;
        };
        push->webSocketAddress = [] { return std::string("ws://127.0.0.1:1"); };
        push->userData.GetLoginToken = [] { return std::optional<std::string>("token"); };
        push->userData.GetUserUuid = [] { return std::optional<std::string>("user"); };
        auto reload = [](std::function<void(bool)> done) { done(true); };
        push->userData.InitSysConfigta = reload;
        push->userData.InitUserData = reload;
        push->userData.UpdateUserInfoBMP = [] {};
        h.Step();
        push->Connect();
        if (socket->OnOpen) socket->OnOpen();
        h.Step();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the framework's statics may go first at exit.
    static Harness& harness = *new Harness;
    fuzz::FuzzInput in(data, size);
    while (!in.Empty()) {
        std::string frame = in.Piece();
        platform::WebSocketMessage message;
        message.binary = !frame.empty() && frame[0] == 'B';
        message.data = message.binary ? frame.substr(1) : frame;
        // The component may have replaced its connection meanwhile.
        if (harness.socket && harness.socket->OnMessage) harness.socket->OnMessage(message);
    }
    harness.h.Step();  // the bus delivers the events
    return 0;
}
