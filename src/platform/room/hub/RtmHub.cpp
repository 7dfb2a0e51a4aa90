/*
 * Answers JSON requests from connected clients about logins, channels, messages, presence and
 * attributes. Received finds the connection's session, Handle picks the operation and fills a
 * reply that starts out as Ok, and events for other users go out through SendToMembers and
 * SendToUser before that reply. The public methods take mutex_ and the private ones rely on it
 * being held. Sessions, users_ and the channels' member lists refer to each other, so logins end
 * only through EndLogin and memberships only through LeaveChannel, which keep them in step.
 */
#include "platform/room/hub/RtmHub.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "platform/room/hub/HubJson.h"

namespace platform::room {

using namespace hubjson;

namespace {
constexpr const char* kLog = "rtm-hub";
}

RtmHub::RtmHub(HubOptions options) : options_(std::move(options)) {}

uint64_t RtmHub::Open(std::shared_ptr<HubConnection> connection) {
    std::lock_guard lock(mutex_);
    // Ids start at 1 and are not reused, so a late call for a finished connection finds no session
    // instead of reaching a newer one.
    const uint64_t id = nextId_++;
    sessions_[id].connection = std::move(connection);
    return id;
}

void RtmHub::Closed(uint64_t connection) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(connection);
    // A connection replaced by a newer login of its id has already lost its session, so its later
    // close ends here.
    if (it == sessions_.end()) return;
    // The login must end while the session still exists, because EndLogin reads the user id and
    // joined channels from it.
    EndLogin(it->second);
    sessions_.erase(it);
}

size_t RtmHub::LoggedInUsers() const {
    std::lock_guard lock(mutex_);
    return users_.size();
}

std::vector<std::string> RtmHub::MembersOf(const std::string& channel) const {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(channel);
    return it == channels_.end() ? std::vector<std::string>{} : it->second.members;
}

void RtmHub::Received(uint64_t connection, const std::string& text) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(connection);
    if (it == sessions_.end()) return;
    Session& s = it->second;
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object and so takes the same refusal as a bare number or an array.
    auto request = Json::parse(text, nullptr, false);
    if (!request.is_object()) {
        s.connection->SendText(Json{{"ev", "error"}, {"code", Code::InvalidArgument}}.dump());
        return;
    }
    // The request's id is echoed with whatever JSON type it had, or null if absent. The code is
    // preset to Ok, so a branch of Handle that returns without calling fail reports success.
    Json reply = {{"re", request.contains("id") ? request["id"] : Json(nullptr)}, {"code", Code::Ok}};
    const std::string op = Text(request, "op");
    Handle(connection, s, op, request, reply);
    // A login refused or moved elsewhere may have closed the session.
    if (sessions_.count(connection)) s.connection->SendText(reply.dump());
}

void RtmHub::Handle(uint64_t id, Session& s, const std::string& op, const Json& request, Json& reply) {
    // Despite its name it also carries success: Login, Join and WriteChannelAttributes return Ok
    // through it.
    auto fail = [&](int code) { reply["code"] = code; };
    if (op == "login") return fail(Login(id, s, request));
    // Every operation below relies on a non-empty userId, so this check must stay ahead of them;
    // login alone comes before it.
    if (s.userId.empty()) return fail(Code::NotLoggedIn);
    if (op == "logout") {
        EndLogin(s);
        return;
    }
    if (op == "join") return fail(Join(s, Text(request, "channel")));
    if (op == "leave") {
        const std::string channel = Text(request, "channel");
        if (!s.channels.count(channel)) return fail(Code::NotJoined);
        LeaveChannel(s, channel);
        return;
    }
    if (op == "members") {
        const std::string channel = Text(request, "channel");
        if (!s.channels.count(channel)) return fail(Code::NotJoined);
        // Indexing cannot create a stray channel here, since a name in s.channels has an entry in
        // channels_ until its last member leaves.
        reply["members"] = channels_[channel].members;
        return;
    }
    if (op == "memberCount") {
        std::vector<std::string> names;
        if (!Texts(request, "channels", names)) return fail(Code::InvalidArgument);
        if (names.size() > Limits::kMaxNamesPerQuery) return fail(Code::TooMany);
        auto counts = Json::array();
        for (const auto& n : names) {
            // Any name may be asked for, joined or not, so the lookup uses find: indexing would
            // leave empty channels behind. Unknown names count 0.
            auto ch = channels_.find(n);
            counts.push_back({{"channel", n}, {"count", ch == channels_.end() ? 0 : ch->second.members.size()}});
        }
        reply["counts"] = std::move(counts);
        return;
    }
    if (op == "channelMessage") {
        const std::string channel = Text(request, "channel");
        const std::string text = Text(request, "text");
        if (!s.channels.count(channel)) return fail(Code::NotJoined);
        if (text.empty()) return fail(Code::InvalidArgument);
        if (text.size() > Limits::kMaxMessageBytes) return fail(Code::TooLarge);
        SendToMembers(channels_[channel],
                      s.userId,
                      Json{{"ev", "channelMessage"}, {"channel", channel}, {"from", s.userId}, {"text", text}}.dump());
        return;
    }
    if (op == "peerMessage") {
        const std::string peer = Text(request, "peer");
        const std::string text = Text(request, "text");
        if (!IsValidId(peer) || text.empty()) return fail(Code::InvalidArgument);
        if (text.size() > Limits::kMaxMessageBytes) return fail(Code::TooLarge);
        // Nothing is stored for later delivery: a peer without a login is reported to the sender
        // and the text is dropped.
        if (!users_.count(peer)) return fail(Code::PeerOffline);
        SendToUser(peer, Json{{"ev", "peerMessage"}, {"from", s.userId}, {"text", text}}.dump());
        return;
    }
    if (op == "peersOnline") {
        std::vector<std::string> peers;
        if (!Texts(request, "peers", peers)) return fail(Code::InvalidArgument);
        if (peers.size() > Limits::kMaxNamesPerQuery) return fail(Code::TooMany);
        auto list = Json::array();
        for (const auto& p : peers) list.push_back({{"peer", p}, {"online", users_.count(p) > 0}});
        reply["peers"] = std::move(list);
        return;
    }
    if (op == "setUserAttributes" || op == "addOrUpdateUserAttributes") {
        std::vector<Attribute> attributes;
        // Ok is 0, so the condition holds only for a refusal, which is passed on unchanged before
        // any stored attribute is touched.
        if (int code = Attributes(request, "attributes", attributes)) return fail(code);
        auto& own = userAttributes_[s.userId];
        if (op == "setUserAttributes") {
            own = Deduplicated(attributes);
        } else if (!Merge(own, attributes)) {
            return fail(Code::TooMany);
        }
        return;
    }
    if (op == "getUserAttributes") {
        const std::string user = Text(request, "userId");
        std::vector<std::string> keys;
        if (!IsValidId(user) || !Texts(request, "keys", keys)) return fail(Code::InvalidArgument);
        auto it = userAttributes_.find(user);
        reply["userId"] = user;
        // A user who is offline or has set nothing yields an empty list with code Ok, not an
        // error.
        reply["attributes"] = AttributesJson(it == userAttributes_.end() ? std::vector<Attribute>{}
                                                                         : Select(it->second, keys));
        return;
    }
    if (op == "setChannelAttributes") return fail(WriteChannelAttributes(s, request, true));
    if (op == "addOrUpdateChannelAttributes") return fail(WriteChannelAttributes(s, request, false));
    if (op == "getChannelAttributes") {
        const std::string channel = Text(request, "channel");
        std::vector<std::string> keys;
        if (!IsValidId(channel) || !Texts(request, "keys", keys)) return fail(Code::InvalidArgument);
        auto it = channels_.find(channel);
        reply["channel"] = channel;
        reply["attributes"] =
            AttributesJson(it == channels_.end() ? std::vector<Attribute>{} : Select(it->second.attributes, keys));
        return;
    }
    fail(Code::InvalidArgument);
}

int RtmHub::Login(uint64_t id, Session& s, const Json& request) {
    if (!s.userId.empty()) return Code::AlreadyLoggedIn;
    // An empty configured appId refuses every login, even a request whose own appId is empty and
    // would compare equal.
    if (Text(request, "appId") != options_.appId || options_.appId.empty()) return Code::InvalidAppId;
    const std::string userId = Text(request, "userId");
    if (!IsValidId(userId)) return Code::InvalidArgument;
    if (!options_.checkToken) return Code::InvalidToken;
    TokenCheck check = options_.checkToken(Text(request, "token"));
    if (!check.claims) return check.refusal;
    if (check.claims->kind != "rtm") return Code::WrongTokenKind;
    // The token must have been made for the very id being claimed. All refusals come before the
    // takeover below, so a failed attempt leaves the existing login undisturbed.
    if (check.claims->userAccount != userId) return Code::WrongAccount;
    // One login per id: the older one ends and must not come back.
    if (auto old = users_.find(userId); old != users_.end() && old->second != id) {
        auto other = sessions_.find(old->second);
        if (other != sessions_.end()) {
            // This must run before users_ gets the new id, since EndLogin erases the entry for the
            // same user name. It also drops the user's channels and attributes, so the new login
            // starts with none. Erasing the other map element leaves the reference s valid.
            EndLogin(other->second);
            other->second.connection->Close(kCloseLoggedInElsewhere, "logged in elsewhere");
            sessions_.erase(other);
        }
    }
    s.userId = userId;
    users_[userId] = id;
    engine::Log::Info("user " + userId + " logged in", kLog);
    return Code::Ok;
}

void RtmHub::EndLogin(Session& s) {
    if (s.userId.empty()) return;
    // LeaveChannel erases from s.channels, so the loop walks a copy; iterating the set itself
    // would invalidate the iterator and the name passed by reference.
    const std::set<std::string> joined = s.channels;
    for (const auto& channel : joined) LeaveChannel(s, channel);
    userAttributes_.erase(s.userId);
    if (auto it = users_.find(s.userId); it != users_.end()) users_.erase(it);
    // Cleared last, because LeaveChannel and both erasures above look things up by this id. A
    // second call then returns at once.
    s.userId.clear();
}

int RtmHub::Join(Session& s, const std::string& channel) {
    if (!IsValidId(channel)) return Code::InvalidArgument;
    // Joining again succeeds without a second member entry or another announcement.
    if (s.channels.count(channel)) return Code::Ok;
    if (s.channels.size() >= Limits::kMaxChannelsPerLogin) return Code::TooMany;
    // Only a channel for which the lookup returns a roster is restricted; others admit any login.
    // With a roster, a user id that is not numeric cannot match a member and is refused.
    if (options_.roster) {
        if (auto roster = options_.roster(channel)) {
            auto uid = UidOfUserId(s.userId);
            if (!uid || !roster->Find(*uid)) return Code::NotMember;
        }
    }
    Channel& ch = channels_[channel];
    ch.members.push_back(s.userId);
    s.channels.insert(channel);
    // The newcomer is left out of memberJoined but included in the count. If two are present and a
    // third joins, those two get memberJoined and all three get a count of 3.
    SendToMembers(ch, s.userId, Json{{"ev", "memberJoined"}, {"channel", channel}, {"userId", s.userId}}.dump());
    SendToMembers(ch, {}, Json{{"ev", "memberCount"}, {"channel", channel}, {"count", ch.members.size()}}.dump());
    return Code::Ok;
}

void RtmHub::LeaveChannel(Session& s, const std::string& channel) {
    s.channels.erase(channel);
    auto it = channels_.find(channel);
    if (it == channels_.end()) return;
    auto& members = it->second.members;
    // Removal comes before the events, so the leaver receives neither of them and the count is
    // already the new one.
    members.erase(std::remove(members.begin(), members.end(), s.userId), members.end());
    if (members.empty()) {
        // Nobody is left: the channel and its attributes go.
        channels_.erase(it);
        return;
    }
    SendToMembers(it->second, {}, Json{{"ev", "memberLeft"}, {"channel", channel}, {"userId", s.userId}}.dump());
    SendToMembers(it->second, {}, Json{{"ev", "memberCount"}, {"channel", channel}, {"count", members.size()}}.dump());
}

int RtmHub::WriteChannelAttributes(Session& s, const Json& request, bool replace) {
    const std::string channel = Text(request, "channel");
    if (!IsValidId(channel)) return Code::InvalidArgument;
    std::vector<Attribute> attributes;
    if (int code = Attributes(request, "attributes", attributes)) return code;
    // Membership is required even of a room's owner, and it guarantees that the channel exists
    // when it is indexed below.
    if (!s.channels.count(channel)) return Code::NotJoined;
    if (options_.roster) {
        if (auto roster = options_.roster(channel)) {
            auto uid = UidOfUserId(s.userId);
            if (!uid || !roster->IsOwner(*uid)) return Code::NotOwner;
        }
    }
    Channel& ch = channels_[channel];
    if (replace) {
        ch.attributes = Deduplicated(attributes);
    } else if (!Merge(ch.attributes, attributes)) {
        return Code::TooMany;
    }
    // The event carries the channel's whole attribute list after the write, not just the changed
    // keys, and the writer receives it too.
    if (Flag(request, "notify"))
        SendToMembers(ch, {},
                      Json{{"ev", "channelAttributes"}, {"channel", channel}, {"attributes", AttributesJson(ch.attributes)}}
                          .dump());
    return Code::Ok;
}

// An empty `except` leaves nobody out, because IsValidId keeps empty ids from logging in.
void RtmHub::SendToMembers(const Channel& ch, const std::string& except, const std::string& text) {
    for (const auto& m : ch.members)
        if (m != except) SendToUser(m, text);
}

void RtmHub::SendToUser(const std::string& userId, const std::string& text) {
    auto u = users_.find(userId);
    if (u == users_.end()) return;
    auto s = sessions_.find(u->second);
    // Runs with mutex_ held, so a connection's SendText must not call back into the hub on the
    // same thread; the mutex is not recursive.
    if (s != sessions_.end()) s->second.connection->SendText(text);
}

}  // namespace platform::room
