/*
 * Relays video and voice between the connections of a channel and tells them who joins, leaves or
 * mutes. A transport calls Open first and passes the returned id to Received, ReceivedMedia and
 * Closed. A session starts with an empty channel; an accepted join request fills it, and until
 * then media is ignored and other requests get NotJoined. These entry points take the mutex, and
 * the helpers Join, Leave and Others rely on it being held already.
 */
#include "platform/room/hub/RtcHub.h"

#include "engine/core/Log.h"
#include "platform/room/hub/HubJson.h"

namespace platform::room {

using namespace hubjson;

namespace {
constexpr const char* kLog = "rtc-hub";
}

RtcHub::RtcHub(HubOptions options) : options_(std::move(options)) {}

uint64_t RtcHub::Open(std::shared_ptr<HubConnection> connection) {
    std::lock_guard lock(mutex_);
    const uint64_t id = nextId_++;
    sessions_[id].connection = std::move(connection);
    return id;
}

size_t RtcHub::Members(const std::string& channel) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& [id, s] : sessions_)
        if (s.channel == channel) ++n;
    return n;
}

// The pointers reach into sessions_, so use them only under the lock and before a session is
// erased. A session outside a channel gets an empty list, so unjoined sessions are never taken for
// members of one shared channel.
std::vector<RtcHub::Session*> RtcHub::Others(const Session& s) {
    std::vector<Session*> out;
    for (auto& [id, other] : sessions_)
        if (&other != &s && other.channel == s.channel && !other.channel.empty()) out.push_back(&other);
    return out;
}

void RtcHub::Received(uint64_t connection, const std::string& text) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(connection);
    if (it == sessions_.end()) return;
    Session& s = it->second;
    // With exceptions off, bad JSON gives a discarded value that is no object. The op then stays
    // empty and falls through to an error answer.
    auto request = Json::parse(text, nullptr, false);
    const std::string op = request.is_object() ? Text(request, "op") : std::string();
    if (op == "join") {
        const int code = Join(connection, s, request);
        // The refusal is queued before the close so that the client can read the code. A second
        // join on a joined connection also ends here, with AlreadyLoggedIn.
        if (code != Code::Ok) {
            s.connection->SendText(Json{{"ev", "joined"}, {"code", code}}.dump());
            s.connection->Close(kCloseRefused, CodeName(code));
        }
        return;
    }
    if (s.channel.empty()) {
        s.connection->SendText(Json{{"ev", "error"}, {"code", Code::NotJoined}}.dump());
        return;
    }
    if (op == "muteAudio") {
        if (!s.broadcaster) return;
        const bool mute = Flag(request, "mute");
        // Repeating the current state sends nothing, so the others get one event per real change.
        if (mute == s.audioMuted) return;
        s.audioMuted = mute;
        const Json event = {{"ev", "remoteAudioState"},
                            {"uid", s.uid},
                            {"state", mute ? RemoteAudioState::Stopped : RemoteAudioState::Decoding},
                            {"reason", mute ? RemoteAudioReason::RemoteMuted : RemoteAudioReason::RemoteUnmuted}};
        for (Session* o : Others(s)) o->connection->SendText(event.dump());
        return;
    }
    // The session stays open with its channel cleared, so the same connection may join again.
    if (op == "leave") {
        Leave(connection, s, UserOfflineReason::Quit);
        return;
    }
    s.connection->SendText(Json{{"ev", "error"}, {"code", Code::InvalidArgument}}.dump());
}

// Runs every check before it changes a session, so a refused join leaves the channel's members as
// they were. Returns the code, and Received sends the refusal; success is answered here.
int RtcHub::Join(uint64_t id, Session& s, const Json& request) {
    if (!s.channel.empty()) return Code::AlreadyLoggedIn;
    if (options_.appId.empty() || Text(request, "appId") != options_.appId) return Code::InvalidAppId;
    if (!options_.checkToken) return Code::InvalidToken;
    TokenCheck check = options_.checkToken(Text(request, "token"));
    if (!check.claims) return check.refusal;
    const TokenClaims& c = *check.claims;
    if (c.kind != "rtc") return Code::WrongTokenKind;
    // Role 1 broadcasts and role 2 only watches; any other is refused.
    if (!IsValidId(c.channelName) || (c.roleCode != 1 && c.roleCode != 2)) return Code::InvalidToken;
    // A client that names a uid or channel must name the token's own.
    if (auto uid = request.find("uid"); uid != request.end() && uid->is_number_unsigned() && uid->get<uint64_t>() != 0 &&
                                        uid->get<uint64_t>() != c.uid)
        return Code::InvalidToken;
    if (auto channel = Text(request, "channel"); !channel.empty() && channel != c.channelName) return Code::InvalidToken;
    // Membership can change after a token was made: look again.
    if (options_.roster) {
        if (auto roster = options_.roster(c.channelName)) {
            if (!roster->Find(c.uid)) return Code::NotMember;
            if (c.roleCode == 1 && !roster->MayBroadcast(c.uid)) return Code::NotBroadcaster;
        }
    }
    // One connection per uid and channel: a newer join replaces the older.
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        if (it->first == id || it->second.channel != c.channelName || it->second.uid != c.uid) continue;
        Session& old = it->second;
        Leave(it->first, old, UserOfflineReason::Dropped);
        old.connection->Close(kCloseLoggedInElsewhere, "joined elsewhere");
        sessions_.erase(it);
        break;
    }
    // Others compares channels, so this must be set before the loop below can find the members.
    s.channel = c.channelName;
    s.uid = c.uid;
    s.broadcaster = c.roleCode == 1;
    s.connection->Joined(s.uid);
    // The newcomer learns who broadcasts and who has muted in its answer.
    auto users = Json::array();
    // With two broadcasters and one viewer present, the answer lists two users and two key frame
    // requests go out. All three hear userJoined, but only if the newcomer broadcasts.
    for (Session* o : Others(s)) {
        if (o->broadcaster) {
            users.push_back({{"uid", o->uid}, {"muted", o->audioMuted}});
            // It needs a key frame to start decoding.
            o->connection->SendText(Json{{"ev", "keyFrameRequest"}}.dump());
        }
        if (s.broadcaster) o->connection->SendText(Json{{"ev", "userJoined"}, {"uid", s.uid}}.dump());
    }
    s.connection->SendText(Json{{"ev", "joined"},
                                {"code", Code::Ok},
                                {"channel", s.channel},
                                {"uid", s.uid},
                                {"role", c.roleCode},
                                {"users", std::move(users)}}
                               .dump());
    engine::Log::Info("uid " + std::to_string(s.uid) + " joined a video channel as " +
                          (s.broadcaster ? "broadcaster" : "audience"),
                      kLog);
    return Code::Ok;
}

// Tells the others first, because Others needs the channel that is cleared afterwards. Does
// nothing without a channel, so a close after a leave request sends no second userOffline. A
// viewer goes silently, as its arrival was never announced.
void RtcHub::Leave(uint64_t, Session& s, int reason) {
    if (s.channel.empty()) return;
    if (s.broadcaster)
        for (Session* o : Others(s))
            o->connection->SendText(Json{{"ev", "userOffline"}, {"uid", s.uid}, {"reason", reason}}.dump());
    s.channel.clear();
    s.broadcaster = false;
    s.audioMuted = false;
}

void RtcHub::ReceivedMedia(uint64_t connection, std::string packet) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(connection);
    if (it == sessions_.end()) return;
    Session& s = it->second;
    auto header = ReadMediaHeader(packet);
    if (!header || s.channel.empty()) return;
    if (!s.broadcaster) {
        // Reported once per session, or each refused packet would cause an answer.
        if (!s.refusedMediaReported) {
            s.refusedMediaReported = true;
            s.connection->SendText(Json{{"ev", "error"}, {"code", Code::NotBroadcaster}}.dump());
        }
        return;
    }
    if (header->kind == MediaKind::Audio && s.audioMuted) return;
    // The sender's own uid in the packet is overwritten with the one from its token. This has to
    // happen before the packet becomes const and is shared by all receivers without a copy each.
    StampMediaUid(packet, s.uid);
    header->uid = s.uid;
    auto shared = std::make_shared<const std::string>(std::move(packet));
    for (Session* o : Others(s)) o->connection->SendMedia(shared, *header);
}

// Leave needs the session's channel and role, so it runs before the erase. An id that was already
// replaced or closed is ignored.
void RtcHub::Closed(uint64_t connection, bool dropped) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(connection);
    if (it == sessions_.end()) return;
    Leave(connection, it->second, dropped ? UserOfflineReason::Dropped : UserOfflineReason::Quit);
    sessions_.erase(it);
}

}  // namespace platform::room
