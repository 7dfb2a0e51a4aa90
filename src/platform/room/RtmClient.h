#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/room/RoomSocket.h"
#include "platform/room/protocol/RoomProtocol.h"

namespace engine {
class MainThreadQueue;
}

namespace platform {

using RtmAttribute = room::Attribute;

enum class RtmConnectionState { Disconnected = 1, Connecting = 2, Connected = 3, Reconnecting = 4, Aborted = 5 };
enum class RtmConnectionChangeReason {
    Login = 1,
    LoginSuccess = 2,
    LoginFailure = 3,
    Interrupted = 5,
    Logout = 6,
    RemoteLogin = 8,  // the same id logged in elsewhere; this client stays out
};

struct RtmMember {
    std::string userId;
    std::string channelId;
};

struct RtmPeerOnlineStatus {
    std::string peerId;
    bool online = false;
};

struct RtmChannelMemberCount {
    std::string channelId;
    int count = 0;
};

// The growing wait between reconnect attempts: 0.5 s, doubling, at most 8 s.
struct RoomBackoff {
    double delay = 0.5;
    double Next() {
        const double d = delay;
        delay = delay * 2 > 8 ? 8 : delay * 2;
        return d;
    }
    void Reset() { delay = 0.5; }
};

class RtmClient;

// One channel of the messaging service, made by RtmClient::CreateChannel.
// Events run on the main thread, never inside a call. Calls return 0 when
// the request went out, else a room::Code (NotReady before the login).
class RtmChannel {
public:
    ~RtmChannel();
    RtmChannel(const RtmChannel&) = delete;
    RtmChannel& operator=(const RtmChannel&) = delete;

    const std::string& ChannelId() const { return id_; }
    bool IsJoined() const { return joined_; }

    int Join();
    int Leave();
    int GetMembers();
    int SendMessage(const std::string& text, int64_t* messageId = nullptr);

    std::function<void()> OnJoinSuccess;
    std::function<void(int code)> OnJoinFailure;
    std::function<void(int code)> OnLeave;
    std::function<void(const std::string& userId, const std::string& text)> OnMessageReceived;
    std::function<void(const RtmMember&)> OnMemberJoined;
    std::function<void(const RtmMember&)> OnMemberLeft;
    std::function<void(const std::vector<RtmMember>& members, int code)> OnGetMembers;
    std::function<void(const std::vector<RtmAttribute>& attributes)> OnAttributesUpdated;
    std::function<void(int count)> OnMemberCountUpdated;
    std::function<void(int64_t messageId, int code)> OnSendMessageResult;

private:
    friend class RtmClient;
    RtmChannel(RtmClient& client, std::string id) : client_(&client), id_(std::move(id)) {}

    RtmClient* client_;  // null once the client is gone
    std::string id_;
    bool joined_ = false;     // the service has us in the channel
    bool wantJoined_ = false; // restored after a reconnect
};

// The real-time messaging client of the room service: token login with a
// user id, channels, peer messages and presence, user and channel
// attributes. Main thread only; every event runs on the main thread at a
// later drain of the queue, never inside a call. A dropped link reconnects
// with a growing delay (call Update every frame) and restores the login and
// the joined channels; a newer login of the same id elsewhere ends this one
// for good (RemoteLogin).
class RtmClient {
public:
    struct Options {
        std::string appId;
        std::string address;  // "ws://host:port" of the room service
        RoomSocketFactory sockets;
        // Seconds of the app's clock (the virtual clock in tests).
        std::function<double()> now;
    };

    explicit RtmClient(Options options);
    ~RtmClient();
    RtmClient(const RtmClient&) = delete;
    RtmClient& operator=(const RtmClient&) = delete;

    int Login(const std::string& token, const std::string& userId);
    int Logout();
    RtmConnectionState ConnectionState() const { return state_; }
    const std::string& UserId() const { return userId_; }
    // Runs the reconnect timer.
    void Update();

    std::unique_ptr<RtmChannel> CreateChannel(const std::string& channelId);

    int SendMessageToPeer(const std::string& peerId, const std::string& text, int64_t* messageId = nullptr);
    int QueryPeersOnlineStatus(const std::vector<std::string>& peerIds, int64_t* requestId = nullptr);
    int SetLocalUserAttributes(const std::vector<RtmAttribute>& attributes, int64_t* requestId = nullptr);
    int AddOrUpdateLocalUserAttributes(const std::vector<RtmAttribute>& attributes, int64_t* requestId = nullptr);
    int GetUserAttributes(const std::string& userId, int64_t* requestId = nullptr);
    int GetUserAttributesByKeys(const std::string& userId, const std::vector<std::string>& keys,
                                int64_t* requestId = nullptr);
    int SetChannelAttributes(const std::string& channelId, const std::vector<RtmAttribute>& attributes, bool notify,
                             int64_t* requestId = nullptr);
    int AddOrUpdateChannelAttributes(const std::string& channelId, const std::vector<RtmAttribute>& attributes,
                                     bool notify, int64_t* requestId = nullptr);
    int GetChannelAttributes(const std::string& channelId, int64_t* requestId = nullptr);
    int GetChannelAttributesByKeys(const std::string& channelId, const std::vector<std::string>& keys,
                                   int64_t* requestId = nullptr);
    int GetChannelMemberCount(const std::vector<std::string>& channelIds, int64_t* requestId = nullptr);

    std::function<void()> OnLoginSuccess;
    std::function<void(int code)> OnLoginFailure;
    std::function<void(RtmConnectionState, RtmConnectionChangeReason)> OnConnectionStateChanged;
    std::function<void(const std::string& peerId, const std::string& text)> OnMessageReceivedFromPeer;
    std::function<void(int64_t messageId, int code)> OnSendMessageResult;
    std::function<void(int64_t requestId, const std::vector<RtmPeerOnlineStatus>&, int code)>
        OnQueryPeersOnlineStatusResult;
    std::function<void(int64_t requestId, int code)> OnSetLocalUserAttributesResult;
    std::function<void(int64_t requestId, int code)> OnAddOrUpdateLocalUserAttributesResult;
    std::function<void(int64_t requestId, const std::string& userId, const std::vector<RtmAttribute>&, int code)>
        OnGetUserAttributesResult;
    std::function<void(int64_t requestId, int code)> OnSetChannelAttributesResult;
    std::function<void(int64_t requestId, int code)> OnAddOrUpdateChannelAttributesResult;
    std::function<void(int64_t requestId, const std::vector<RtmAttribute>&, int code)> OnGetChannelAttributesResult;
    std::function<void(int64_t requestId, const std::vector<RtmChannelMemberCount>&, int code)>
        OnGetChannelMemberCountResult;

private:
    friend class RtmChannel;
    using Json = nlohmann::json;
    using Answer = std::function<void(int64_t id, const Json& reply, int code)>;

    // Sends a request when logged in; 0, or why not.
    int Request(Json request, Answer answer, int64_t* requestId);
    void Connect();
    void OnOpen();
    void OnText(const std::string& text);
    void OnClosed(uint16_t code);
    void SetState(RtmConnectionState state, RtmConnectionChangeReason reason);
    void FailPending(int code);
    RtmChannel* Channel(const std::string& id);
    void Forget(RtmChannel* channel);
    void ScheduleReconnect();
    double Now() const;

    Options options_;
    std::unique_ptr<WebSocketClient> socket_;
    RtmConnectionState state_ = RtmConnectionState::Disconnected;
    std::string token_, userId_;
    bool loggedIn_ = false;   // the service accepted the login on this link
    bool restoring_ = false;  // logging in again after a dropped link
    int64_t nextId_ = 1;
    std::map<int64_t, Answer> pending_;
    std::vector<RtmChannel*> channels_;
    RoomBackoff backoff_;
    double reconnectAt_ = -1;
};

}  // namespace platform
