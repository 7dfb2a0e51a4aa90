#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/room/hub/HubTypes.h"

namespace platform::room {

// The messaging service's rules, apart from any transport: logins, channels,
// members, channel and peer messages, presence, user and channel attributes.
// Thread-safe; every call runs under one lock.
//
// The sender of a message and the writer of an attribute are always the
// connection's logged-in id: nothing a client sends can name another. One
// login per id: a newer login closes the older connection with
// kCloseLoggedInElsewhere. Channel messages go to every other member, never
// back to the sender. A room's channel admits only the room's members, and
// only its owner writes the channel's attributes; a channel's attributes go
// when its last member leaves, a user's when the login ends.
class RtmHub {
public:
    explicit RtmHub(HubOptions options);

    uint64_t Open(std::shared_ptr<HubConnection> connection);
    void Received(uint64_t connection, const std::string& text);
    void Closed(uint64_t connection);

    // For tests and the service's log.
    size_t LoggedInUsers() const;
    std::vector<std::string> MembersOf(const std::string& channel) const;

private:
    struct Session {
        std::shared_ptr<HubConnection> connection;
        std::string userId;  // empty until logged in
        std::set<std::string> channels;
    };
    struct Channel {
        std::vector<std::string> members;  // in join order
        std::vector<Attribute> attributes;
    };
    using Json = nlohmann::json;

    void Handle(uint64_t id, Session& s, const std::string& op, const Json& request, Json& reply);
    int Login(uint64_t id, Session& s, const Json& request);
    void EndLogin(Session& s);
    int Join(Session& s, const std::string& channel);
    void LeaveChannel(Session& s, const std::string& channel);
    void SendToMembers(const Channel& ch, const std::string& except, const std::string& text);
    void SendToUser(const std::string& userId, const std::string& text);
    int WriteChannelAttributes(Session& s, const Json& request, bool replace);

    HubOptions options_;
    mutable std::mutex mutex_;
    uint64_t nextId_ = 1;
    std::map<uint64_t, Session> sessions_;
    std::map<std::string, uint64_t> users_;  // logged-in id -> session
    std::map<std::string, Channel> channels_;
    std::map<std::string, std::vector<Attribute>> userAttributes_;
};

}  // namespace platform::room
