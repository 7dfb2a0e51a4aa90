// The room service's messaging half as the app reads it: RtmClient, logged
// in and joined to a channel over a scripted connection, reading frames the
// service sends (answers, peer and channel messages, members, counts and
// attributes). The input is frames split at NUL bytes; the text "@re" in a
// frame becomes the id of the request the client has just sent, so answers
// reach a waiting request.

#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "QuietSocket.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "platform/room/RtmClient.h"

static const bool quiet = fuzz::QuietLogs();

namespace {


struct Harness {
    engine::App app;
    fuzz::QuietSocket* socket = nullptr;
    std::unique_ptr<platform::RtmClient> client;
    std::unique_ptr<platform::RtmChannel> channel;
    size_t seen = 0;  // what the callbacks were handed, so nothing is optimised away

    Harness() {
        platform::RtmClient::Options options;
        options.appId = "app";
        options.address = "ws://127.0.0.1:1";
        options.sockets = [this](const platform::RoomSocketRequest&) {
            auto s = std::make_unique<fuzz::QuietSocket>();
            socket = s.get();
            return s;
        };
        options.now = [this] { return app.time().unscaledTime; };
        client = std::make_unique<platform::RtmClient>(options);
        client->OnMessageReceivedFromPeer = [this](const std::string& from, const std::string& text) {
            seen += from.size() + text.size();
        };
        client->OnGetChannelAttributesResult = [this](int64_t, const std::vector<platform::RtmAttribute>& a, int) {
            seen += a.size();
        };
        client->OnGetUserAttributesResult = [this](int64_t, const std::string& user,
                                                   const std::vector<platform::RtmAttribute>& a, int) {
            seen += user.size() + a.size();
        };
        client->OnQueryPeersOnlineStatusResult = [this](int64_t, const std::vector<platform::RtmPeerOnlineStatus>& s,
                                                        int) { seen += s.size(); };
        channel = client->CreateChannel("room-1");
        channel->OnMessageReceived = [this](const std::string& from, const std::string& text) {
            seen += from.size() + text.size();
        };
        channel->OnAttributesUpdated = [this](const std::vector<platform::RtmAttribute>& a) { seen += a.size(); };
        channel->OnMemberJoined = [this](const platform::RtmMember& m) { seen += m.userId.size(); };
        channel->OnMemberCountUpdated = [this](int count) { seen += static_cast<size_t>(count > 0); };
        channel->OnGetMembers = [this](const std::vector<platform::RtmMember>& m, int) { seen += m.size(); };
    }
};

void Replace(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the framework's statics may go first at exit.
    static Harness& h = *new Harness;
    if (h.client->ConnectionState() != platform::RtmConnectionState::Connected) {
        // (Again) logged in and joined: the login and join answers come
        // from the input like any other frame, or from here.
        h.client->Login("token", "1001");
        if (h.socket && h.socket->OnOpen) h.socket->OnOpen();
        h.app.Step();
    }
    int64_t request = 0;
    switch (data && size ? data[0] % 4 : 0) {
        case 0: h.client->GetChannelAttributes("room-1", &request); break;
        case 1: h.client->GetUserAttributes("1002", &request); break;
        case 2: h.client->QueryPeersOnlineStatus({"1002", "1003"}, &request); break;
        default: h.channel->GetMembers(); break;
    }
    fuzz::FuzzInput in(data, size);
    while (!in.Empty()) {
        std::string frame = in.Piece();
        Replace(frame, "@re", std::to_string(request));
        if (h.socket && h.socket->OnMessage) h.socket->OnMessage({false, frame});
    }
    h.app.Step();
    h.client->Update();
    return 0;
}
