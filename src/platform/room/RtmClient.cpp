/*
 * Talks JSON over one WebSocket to the messaging service: login, channels, messages and
 * attributes. Calls go through Request, which numbers the message and files a callback in
 * pending_; OnText finds that callback by the "re" number of the reply and hands messages without
 * one to the client's or a channel's event handlers. A returned code therefore covers just the
 * local checks and the sending, and the result comes later through a handler. Requests are refused
 * until the login is answered. After a dropped link Update must keep being called, since it makes
 * the scheduled reconnect.
 */
#include "platform/room/RtmClient.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "platform/room/hub/HubJson.h"

namespace platform {

namespace {

constexpr const char* kLog = "rtm";

// A missing key and a value of another type both give an empty string, so a malformed message from
// the service does not throw here.
std::string Text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A reply without an integer "code" counts as Failure, so a malformed answer is not taken for
// success.
int CodeOf(const nlohmann::json& j) {
    auto it = j.find("code");
    return it != j.end() && it->is_number_integer() ? it->get<int>() : room::Code::Failure;
}

// Entries that are not objects are skipped. An object lacking "key" or "value" still yields an
// attribute, with an empty string in that place.
std::vector<RtmAttribute> AttributesOf(const nlohmann::json& j) {
    std::vector<RtmAttribute> out;
    auto it = j.find("attributes");
    if (it == j.end() || !it->is_array()) return out;
    for (const auto& a : *it)
        if (a.is_object()) out.push_back({Text(a, "key"), Text(a, "value")});
    return out;
}

nlohmann::json AttributesJson(const std::vector<RtmAttribute>& attributes) {
    // Starting from an explicit array makes an empty list go out as [] and not as null.
    auto out = nlohmann::json::array();
    for (const auto& a : attributes) out.push_back({{"key", a.key}, {"value", a.value}});
    return out;
}

// What the service would refuse anyway, refused before it is sent.
int CheckAttributes(const std::vector<RtmAttribute>& attributes) {
    // The limits are inclusive and count bytes, not characters. The first broken rule decides the
    // code, and an empty value is allowed while an empty key is not. Callers test the result as a
    // plain int, which relies on Ok being zero.
    if (attributes.size() > room::Limits::kMaxAttributes) return room::Code::TooMany;
    for (const auto& a : attributes) {
        if (a.key.empty()) return room::Code::InvalidArgument;
        if (a.key.size() > room::Limits::kMaxAttributeKeyBytes || a.value.size() > room::Limits::kMaxAttributeValueBytes)
            return room::Code::TooLarge;
    }
    return room::Code::Ok;
}

}  // namespace

// ---- channel ----

RtmChannel::~RtmChannel() {
    // client_ is null when the client was destroyed first, and then there is no list left to be
    // removed from.
    if (client_) client_->Forget(this);
}

// Ok means the request went out; OnJoinSuccess or OnJoinFailure follows with the answer. Two flags
// track the channel: wantJoined_ is the wish, which outlives a dropped link and drives the rejoin
// after a new login, and joined_ is what the service confirmed.
int RtmChannel::Join() {
    if (!client_) return room::Code::NotReady;
    RtmClient* client = client_;
    const std::string id = id_;
    const int code = client->Request({{"op", "join"}, {"channel", id_}},
                                     [client, id](int64_t, const nlohmann::json&, int result) {
                                         // The channel may be destroyed before the answer comes,
                                         // so the callback holds its id and looks it up again
                                         // instead of keeping a pointer to it.
                                         RtmChannel* ch = client->Channel(id);
                                         if (!ch) return;
                                         if (result == room::Code::Ok) {
                                             ch->joined_ = true;
                                             // The handler is copied before it is called and the
                                             // channel is not touched afterwards, so the handler
                                             // may replace itself or destroy the channel.
                                             if (auto cb = ch->OnJoinSuccess) cb();
                                         } else {
                                             // A refused join must not be repeated after a
                                             // reconnect. A link lost before the answer ends here
                                             // too, as FailPending answers with NotReady.
                                             ch->wantJoined_ = false;
                                             if (auto cb = ch->OnJoinFailure) cb(result);
                                         }
                                     },
                                     nullptr);
    // Set only once the request is sent, so a call refused with NotReady leaves no wish behind to
    // be joined later.
    if (code == room::Code::Ok) wantJoined_ = true;
    return code;
}

int RtmChannel::Leave() {
    if (!client_) return room::Code::NotReady;
    RtmClient* client = client_;
    const std::string id = id_;
    // Dropped before sending and whatever Request returns, so a reconnect does not bring back a
    // channel the caller has given up.
    wantJoined_ = false;
    return client->Request({{"op", "leave"}, {"channel", id_}},
                           [client, id](int64_t, const nlohmann::json&, int result) {
                               RtmChannel* ch = client->Channel(id);
                               if (!ch) return;
                               // Cleared for a failed result too; OnLeave receives the code.
                               ch->joined_ = false;
                               if (auto cb = ch->OnLeave) cb(result);
                           },
                           nullptr);
}

int RtmChannel::GetMembers() {
    if (!client_) return room::Code::NotReady;
    RtmClient* client = client_;
    const std::string id = id_;
    return client->Request({{"op", "members"}, {"channel", id_}},
                           [client, id](int64_t, const nlohmann::json& reply, int result) {
                               RtmChannel* ch = client->Channel(id);
                               if (!ch) return;
                               // The handler also runs on failure, with the code and whatever
                               // members the reply held. When the link closed, the reply is an
                               // empty object and so the list is empty.
                               std::vector<RtmMember> members;
                               if (auto it = reply.find("members"); it != reply.end() && it->is_array())
                                   for (const auto& m : *it)
                                       if (m.is_string()) members.push_back({m.get<std::string>(), id});
                               if (auto cb = ch->OnGetMembers) cb(members, result);
                           },
                           nullptr);
}

// The text limit is in bytes. On Ok, messageId (if given) receives the request's number, the same
// one OnSendMessageResult gets later, so the caller can match the two.
int RtmChannel::SendMessage(const std::string& text, int64_t* messageId) {
    if (!client_) return room::Code::NotReady;
    if (text.empty()) return room::Code::InvalidArgument;
    if (text.size() > room::Limits::kMaxMessageBytes) return room::Code::TooLarge;
    RtmClient* client = client_;
    const std::string id = id_;
    return client->Request({{"op", "channelMessage"}, {"channel", id_}, {"text", text}},
                                     [client, id](int64_t sent, const nlohmann::json&, int result) {
                                         RtmChannel* ch = client->Channel(id);
                                         if (ch && ch->OnSendMessageResult) ch->OnSendMessageResult(sent, result);
                                     },
                                     messageId);
}

// ---- client ----

RtmClient::RtmClient(Options options) : options_(std::move(options)) {}

RtmClient::~RtmClient() {
    // Channels belong to the callers and may outlive the client. With client_ null their methods
    // return NotReady and their destructors leave the client alone.
    for (RtmChannel* ch : channels_) ch->client_ = nullptr;
    if (socket_) {
        // Detached before closing, so the close cannot call back into an object that is being
        // destroyed.
        socket_->DetachCallbacks();
        socket_->Close();
    }
}

double RtmClient::Now() const {
    if (options_.now) return options_.now();
    // Without an app clock the steady clock serves, in fractional seconds. Only differences matter
    // here, so its starting point is of no concern.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The caller owns the channel while the client keeps a plain pointer, which the channel's
// destructor removes through Forget. Null comes back for an invalid id or one that already has a
// channel, because answers and events are routed by id and need it to be unique.
std::unique_ptr<RtmChannel> RtmClient::CreateChannel(const std::string& channelId) {
    if (!room::IsValidId(channelId) || Channel(channelId)) return nullptr;
    auto ch = std::unique_ptr<RtmChannel>(new RtmChannel(*this, channelId));
    channels_.push_back(ch.get());
    return ch;
}

RtmChannel* RtmClient::Channel(const std::string& id) {
    for (RtmChannel* ch : channels_)
        if (ch->id_ == id) return ch;
    return nullptr;
}

void RtmClient::Forget(RtmChannel* channel) {
    // Out of the list first, so answers and events arriving from now on no longer find the
    // channel.
    channels_.erase(std::remove(channels_.begin(), channels_.end(), channel), channels_.end());
    // A channel given up while joined leaves on the service too.
    if (channel->wantJoined_ && loggedIn_ && socket_)
        socket_->Send(Json{{"op", "leave"}, {"id", nextId_++}, {"channel", channel->id_}}.dump());
}

int RtmClient::Login(const std::string& token, const std::string& userId) {
    if (token.empty() || !room::IsValidId(userId)) return room::Code::InvalidArgument;
    // A new login is accepted only from Disconnected or Aborted. Reconnecting counts as logged in,
    // because the client still holds its token and is going to restore the session.
    if (state_ == RtmConnectionState::Connecting || state_ == RtmConnectionState::Connected ||
        state_ == RtmConnectionState::Reconnecting)
        return room::Code::AlreadyLoggedIn;
    token_ = token;
    userId_ = userId;
    // Marks this as a first login, so its outcome is reported through OnLoginSuccess or
    // OnLoginFailure, and a failed connection is not retried.
    restoring_ = false;
    backoff_.Reset();
    Connect();
    return room::Code::Ok;
}

int RtmClient::Logout() {
    if (state_ == RtmConnectionState::Disconnected || state_ == RtmConnectionState::Aborted)
        return room::Code::NotLoggedIn;
    // Cancels a reconnect that is still waiting for its time.
    reconnectAt_ = -1;
    // No callback is filed under this number, so OnText ignores a reply to it.
    if (socket_ && loggedIn_) socket_->Send(Json{{"op", "logout"}, {"id", nextId_++}}.dump());
    // The empty token tells OnClosed that the close below is wanted; with a token still there it
    // would take it for a dropped link and schedule a reconnect.
    token_.clear();
    loggedIn_ = false;
    for (RtmChannel* ch : channels_) ch->joined_ = ch->wantJoined_ = false;
    if (socket_) {
        socket_->Close(WebSocketCloseCode::Normal, "logout");
    } else {
        state_ = RtmConnectionState::Disconnected;
    }
    return room::Code::Ok;
}

void RtmClient::Connect() {
    if (!options_.sockets) return;
    // Late events of the previous socket, above all its close, must not be taken for events of the
    // new one.
    if (socket_) socket_->DetachCallbacks();
    socket_ = options_.sockets({options_.address + room::kMessagingPath, nullptr});
    socket_->OnOpen = [this] { OnOpen(); };
    // The protocol is JSON text, so binary messages are ignored.
    socket_->OnMessage = [this](const WebSocketMessage& m) {
        if (!m.binary) OnText(m.data);
    };
    socket_->OnClosed = [this](uint16_t code, const std::string&) { OnClosed(code); };
    socket_->OnError = [](const std::string& error) { engine::Log::Info("messaging link: " + error, kLog); };
    // During a restore the state stays Reconnecting through every attempt, so the app sees one
    // interruption and not a change for each try.
    if (!restoring_) SetState(RtmConnectionState::Connecting, RtmConnectionChangeReason::Login);
    socket_->Connect();
}

// The login is filed in pending_ by hand because Request refuses everything until loggedIn_ is
// set, which the answer to this very message does.
void RtmClient::OnOpen() {
    const int64_t id = nextId_++;
    pending_[id] = [this](int64_t, const Json&, int code) {
        // Copied because restoring_ is cleared below, before the choice whether to report the
        // login.
        const bool restoring = restoring_;
        if (code != room::Code::Ok) {
            engine::Log::Warning("messaging login refused: " + room::CodeName(code), kLog);
            // Without a token, the close requested below is read by OnClosed as the end of the
            // session, and Update has nothing to reconnect with. The state is set to Aborted
            // first, so OnClosed does not report Disconnected on top.
            token_.clear();
            reconnectAt_ = -1;
            SetState(RtmConnectionState::Aborted, RtmConnectionChangeReason::LoginFailure);
            if (!restoring)
                if (auto cb = OnLoginFailure) cb(code);
            if (socket_) socket_->Close(WebSocketCloseCode::Normal, "login refused");
            return;
        }
        // Set before the handlers run, so they can already send requests. The rejoins go out
        // before the handlers too, which puts a handler's own requests after them.
        loggedIn_ = true;
        backoff_.Reset();
        restoring_ = false;
        // The channels this client was in are joined again, silently.
        for (RtmChannel* ch : channels_)
            if (ch->wantJoined_) socket_->Send(Json{{"op", "join"}, {"id", nextId_++}, {"channel", ch->id_}}.dump());
        SetState(RtmConnectionState::Connected, RtmConnectionChangeReason::LoginSuccess);
        if (!restoring)
            if (auto cb = OnLoginSuccess) cb();
    };
    socket_->Send(Json{{"op", "login"}, {"id", id}, {"appId", options_.appId}, {"token", token_}, {"userId", userId_}}
                      .dump());
}

// Parsing runs without exceptions: bad JSON gives a value that is not an object and is dropped. A
// message with "re" answers a request, others are events named by "ev".
void RtmClient::OnText(const std::string& text) {
    auto j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return;
    if (auto re = j.find("re"); re != j.end()) {
        if (!re->is_number_integer()) return;
        auto it = pending_.find(re->get<int64_t>());
        if (it == pending_.end()) return;
        // The number is copied and the entry erased before the callback runs, since erasing ends
        // the iterator and the callback may file new requests in pending_.
        const int64_t it2 = it->first;
        Answer answer = std::move(it->second);
        pending_.erase(it);
        if (answer) answer(it2, j, CodeOf(j));
        return;
    }
    const std::string ev = Text(j, "ev");
    // Handled before the channel lookup, as a peer message is delivered to the client and needs no
    // channel.
    if (ev == "peerMessage") {
        if (auto cb = OnMessageReceivedFromPeer) cb(Text(j, "from"), Text(j, "text"));
        return;
    }
    RtmChannel* ch = Channel(Text(j, "channel"));
    // Events for a channel without a local object are dropped.
    if (!ch) return;
    if (ev == "channelMessage") {
        if (auto cb = ch->OnMessageReceived) cb(Text(j, "from"), Text(j, "text"));
    } else if (ev == "memberJoined") {
        if (auto cb = ch->OnMemberJoined) cb({Text(j, "userId"), ch->id_});
    } else if (ev == "memberLeft") {
        if (auto cb = ch->OnMemberLeft) cb({Text(j, "userId"), ch->id_});
    } else if (ev == "memberCount") {
        auto it = j.find("count");
        if (it != j.end() && it->is_number_integer())
            if (auto cb = ch->OnMemberCountUpdated) cb(it->get<int>());
    } else if (ev == "channelAttributes") {
        if (auto cb = ch->OnAttributesUpdated) cb(AttributesOf(j));
    }
}

// Sorts a close into four cases: taken over by another login, wanted or already refused, first
// connection failed, and dropped link. Only the last one schedules a reconnect. The order matters,
// since the later cases assume that a token is still held.
void RtmClient::OnClosed(uint16_t code) {
    const bool wasLoggedIn = loggedIn_;
    loggedIn_ = false;
    // Runs after loggedIn_ is cleared, so a handler that sends again at once gets NotReady and
    // files nothing on the dead link. An unanswered login is failed here as well; its callback
    // clears the token, and the empty-token case below then ends the matter.
    FailPending(room::Code::NotReady);
    for (RtmChannel* ch : channels_) ch->joined_ = false;
    if (code == room::kCloseLoggedInElsewhere) {
        engine::Log::Warning("messaging: the same user logged in elsewhere", kLog);
        // Ends the session: with no token and no channel wish left, nothing is restored until the
        // app calls Login again.
        token_.clear();
        reconnectAt_ = -1;
        for (RtmChannel* ch : channels_) ch->wantJoined_ = false;
        SetState(RtmConnectionState::Aborted, RtmConnectionChangeReason::RemoteLogin);
        return;
    }
    if (token_.empty()) {
        // Our own logout, or a refused login already reported.
        if (state_ != RtmConnectionState::Aborted)
            SetState(RtmConnectionState::Disconnected, RtmConnectionChangeReason::Logout);
        return;
    }
    // Reached when the link closed before the login could be sent, because an unanswered login has
    // already been failed above. A try that fails during a restore passes on to the next reconnect
    // instead.
    if (!wasLoggedIn && !restoring_) {
        // The first connection never got in.
        token_.clear();
        SetState(RtmConnectionState::Aborted, RtmConnectionChangeReason::LoginFailure);
        if (auto cb = OnLoginFailure) cb(room::Code::TimedOut);
        return;
    }
    restoring_ = true;
    // Reports the first drop only; on further failed tries the state is already Reconnecting and
    // SetState does nothing.
    SetState(RtmConnectionState::Reconnecting, RtmConnectionChangeReason::Interrupted);
    ScheduleReconnect();
}

void RtmClient::ScheduleReconnect() {
    // If Now() is 100 and the backoff gives 2, the reconnect is due at 102: Update at 101.9 does
    // nothing, and the first call at 102 or later connects. A successful login resets the backoff.
    reconnectAt_ = Now() + backoff_.Next();
}

void RtmClient::Update() {
    if (reconnectAt_ < 0 || Now() < reconnectAt_) return;
    // A negative time means nothing is scheduled. It is cleared before connecting, so one drop
    // leads to one attempt, and a failed attempt schedules the next through OnClosed.
    reconnectAt_ = -1;
    if (token_.empty()) return;
    Connect();
}

void RtmClient::SetState(RtmConnectionState state, RtmConnectionChangeReason reason) {
    if (state == state_) return;
    // Stored before the handler runs, so calls made from the handler see the new state.
    state_ = state;
    if (auto cb = OnConnectionStateChanged) cb(state, reason);
}

void RtmClient::FailPending(int code) {
    // The map is moved out first, so handlers cannot disturb the loop by changing pending_. The
    // clear is needed because a moved-from map is not guaranteed to be empty.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, answer] : pending)
        if (answer) answer(id, Json::object(), code);
}

// The common way out for requests after login. The callback runs once, with the service's answer
// or with the code from FailPending when the link closes. If NotReady is returned, nothing was
// filed and no callback will follow.
int RtmClient::Request(Json request, Answer answer, int64_t* requestId) {
    if (!socket_ || !loggedIn_) return room::Code::NotReady;
    const int64_t id = nextId_++;
    request["id"] = id;
    if (!socket_->Send(request.dump())) return room::Code::NotReady;
    // Filed after the send succeeded, so a failed send leaves no entry that nobody would answer.
    pending_[id] = std::move(answer);
    if (requestId) *requestId = id;
    return room::Code::Ok;
}

// ---- peers and attributes ----

int RtmClient::SendMessageToPeer(const std::string& peerId, const std::string& text, int64_t* messageId) {
    if (!room::IsValidId(peerId) || text.empty()) return room::Code::InvalidArgument;
    if (text.size() > room::Limits::kMaxMessageBytes) return room::Code::TooLarge;
    return Request({{"op", "peerMessage"}, {"peer", peerId}, {"text", text}},
                             [this](int64_t id, const Json&, int result) {
                                 if (auto cb = OnSendMessageResult) cb(id, result);
                             },
                             messageId);
}

// Checks the number of names but not each name. Like the other queries, it passes on an empty list
// when the link closes before the answer.
int RtmClient::QueryPeersOnlineStatus(const std::vector<std::string>& peerIds, int64_t* requestId) {
    if (peerIds.empty()) return room::Code::InvalidArgument;
    if (peerIds.size() > room::Limits::kMaxNamesPerQuery) return room::Code::TooMany;
    return Request({{"op", "peersOnline"}, {"peers", peerIds}},
                             [this](int64_t id, const Json& reply, int result) {
                                 std::vector<RtmPeerOnlineStatus> list;
                                 if (auto it = reply.find("peers"); it != reply.end() && it->is_array())
                                     for (const auto& p : *it)
                                         if (p.is_object())
                                             list.push_back({Text(p, "peer"), room::hubjson::Flag(p, "online")});
                                 if (auto cb = OnQueryPeersOnlineStatusResult) cb(id, list, result);
                             },
                             requestId);
}

int RtmClient::SetLocalUserAttributes(const std::vector<RtmAttribute>& attributes, int64_t* requestId) {
    // Any code but Ok is nonzero and returned at once, before a request number is used.
    if (int check = CheckAttributes(attributes)) return check;
    return Request({{"op", "setUserAttributes"}, {"attributes", AttributesJson(attributes)}},
                             [this](int64_t id, const Json&, int result) {
                                 if (auto cb = OnSetLocalUserAttributesResult) cb(id, result);
                             },
                             requestId);
}

int RtmClient::AddOrUpdateLocalUserAttributes(const std::vector<RtmAttribute>& attributes, int64_t* requestId) {
    if (int check = CheckAttributes(attributes)) return check;
    return Request({{"op", "addOrUpdateUserAttributes"}, {"attributes", AttributesJson(attributes)}},
                             [this](int64_t id, const Json&, int result) {
                                 if (auto cb = OnAddOrUpdateLocalUserAttributesResult) cb(id, result);
                             },
                             requestId);
}

int RtmClient::GetUserAttributes(const std::string& userId, int64_t* requestId) {
    return GetUserAttributesByKeys(userId, {}, requestId);
}

int RtmClient::GetUserAttributesByKeys(const std::string& userId, const std::vector<std::string>& keys,
                                       int64_t* requestId) {
    if (!room::IsValidId(userId)) return room::Code::InvalidArgument;
    Json request = {{"op", "getUserAttributes"}, {"userId", userId}};
    // An empty key list leaves the field out, which is the form GetUserAttributes sends.
    if (!keys.empty()) request["keys"] = keys;
    return Request(std::move(request),
                             [this, userId](int64_t id, const Json& reply, int result) {
                                 // The user id comes from the call and not from the reply, so the
                                 // handler learns whom it concerns even when the request failed.
                                 if (auto cb = OnGetUserAttributesResult) cb(id, userId, AttributesOf(reply), result);
                             },
                             requestId);
}

// Needs a login but no RtmChannel object, since the channel is named by id alone. The notify flag
// is passed on to the service as given.
int RtmClient::SetChannelAttributes(const std::string& channelId, const std::vector<RtmAttribute>& attributes,
                                    bool notify, int64_t* requestId) {
    if (!room::IsValidId(channelId)) return room::Code::InvalidArgument;
    if (int check = CheckAttributes(attributes)) return check;
    return Request(
        {{"op", "setChannelAttributes"}, {"channel", channelId}, {"attributes", AttributesJson(attributes)}, {"notify", notify}},
        [this](int64_t id, const Json&, int result) {
            if (auto cb = OnSetChannelAttributesResult) cb(id, result);
        },
        requestId);
}

int RtmClient::AddOrUpdateChannelAttributes(const std::string& channelId, const std::vector<RtmAttribute>& attributes,
                                            bool notify, int64_t* requestId) {
    if (!room::IsValidId(channelId)) return room::Code::InvalidArgument;
    if (int check = CheckAttributes(attributes)) return check;
    return Request({{"op", "addOrUpdateChannelAttributes"},
                              {"channel", channelId},
                              {"attributes", AttributesJson(attributes)},
                              {"notify", notify}},
                             [this](int64_t id, const Json&, int result) {
                                 if (auto cb = OnAddOrUpdateChannelAttributesResult) cb(id, result);
                             },
                             requestId);
}

int RtmClient::GetChannelAttributes(const std::string& channelId, int64_t* requestId) {
    return GetChannelAttributesByKeys(channelId, {}, requestId);
}

int RtmClient::GetChannelAttributesByKeys(const std::string& channelId, const std::vector<std::string>& keys,
                                          int64_t* requestId) {
    if (!room::IsValidId(channelId)) return room::Code::InvalidArgument;
    Json request = {{"op", "getChannelAttributes"}, {"channel", channelId}};
    if (!keys.empty()) request["keys"] = keys;
    return Request(std::move(request),
                             [this](int64_t id, const Json& reply, int result) {
                                 // The handler is not told the channel, so a caller with several
                                 // queries under way matches them by requestId.
                                 if (auto cb = OnGetChannelAttributesResult) cb(id, AttributesOf(reply), result);
                             },
                             requestId);
}

// Works for channels without a local object too. The counts come back in the order of the reply,
// each with its channel's name, so match them by name and not by position in channelIds.
int RtmClient::GetChannelMemberCount(const std::vector<std::string>& channelIds, int64_t* requestId) {
    if (channelIds.empty()) return room::Code::InvalidArgument;
    if (channelIds.size() > room::Limits::kMaxNamesPerQuery) return room::Code::TooMany;
    return Request({{"op", "memberCount"}, {"channels", channelIds}},
                             [this](int64_t id, const Json& reply, int result) {
                                 std::vector<RtmChannelMemberCount> counts;
                                 if (auto it = reply.find("counts"); it != reply.end() && it->is_array())
                                     for (const auto& c : *it)
                                         if (c.is_object()) counts.push_back({Text(c, "channel"), room::hubjson::Number(c, "count", 0)});
                                 if (auto cb = OnGetChannelMemberCountResult) cb(id, counts, result);
                             },
                             requestId);
}

}  // namespace platform
