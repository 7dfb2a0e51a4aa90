#pragma once

// The room layer's wrapper of the messaging client: the login, the room's
// messaging channel, room messages and the user and channel attributes with
// their local caches. Main thread only; every event arrives at a later frame.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/room/RTMMessages.h"
#include "platform/room/RtmClient.h"

namespace battle {

// Handlers run in the order they were added. A page that goes away takes
// its handler out again with the id Add gave.
template <class... Args>
class RoomSubscribers {
public:
    using Id = uint64_t;
    Id Add(std::function<void(Args...)> handler) {
        handlers_.push_back({++lastId_, std::move(handler)});
        return lastId_;
    }
    void Remove(Id id) {
        std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
    }
    size_t Count() const { return handlers_.size(); }
    void Raise(Args... args) const {
        const auto handlers = handlers_;  // a handler may add or remove another
        for (const auto& h : handlers) h.second(args...);
    }

private:
    std::vector<std::pair<Id, std::function<void(Args...)>>> handlers_;
    Id lastId_ = 0;
};

class AgoraEngineRTM {
public:
    // The channel-attribute calls answer this when no channel was ever joined.
    static constexpr int kNoChannel = -7;

    using AttributeMap = std::map<std::string, std::string>;

    // `ownUserId` gives the signed-in user's id, under which the own user
    // attributes are cached.
    AgoraEngineRTM(std::unique_ptr<platform::RtmClient> client, std::function<int()> ownUserId);
    ~AgoraEngineRTM();
    AgoraEngineRTM(const AgoraEngineRTM&) = delete;
    AgoraEngineRTM& operator=(const AgoraEngineRTM&) = delete;

    platform::RtmClient& Client() { return *rtmClient_; }

    int Login(const std::string& token, const std::string& userId);
    // Leaves the current channel object first, empties the channel cache.
    void JoinChannel(const std::string& channelName);
    // The channel object stays current; the name and the caches are kept.
    void LeaveChannel();
    // Sends on the channel when one exists (the result is not looked at).
    void SendMessageToChannel(const std::string& msg);
    int GetMembers();

    int AddOrUpdateLocalUserAttribute(const std::string& key, const std::string& value, int64_t* requestId = nullptr);
    int AddOrUpdateLocalUserAttributes(const std::vector<platform::RtmAttribute>& attributes,
                                       int64_t* requestId = nullptr);
    int GetUserAttributes(const std::string& userid, int64_t* requestId = nullptr);
    int GetUserAttributesByKeys(const std::string& userId, const std::vector<std::string>& attributeKeys,
                                int64_t* requestId = nullptr);
    int AddOrUpdateChannelAttribute(const std::string& key, const std::string& value, int64_t* requestId = nullptr,
                                    bool enableNotificationToChannelMembers = true);
    int AddOrUpdateChannelAttributes(const AttributeMap* attributes, int64_t* requestId = nullptr,
                                     bool enableNotificationToChannelMembers = true);
    int GetChannelAttributes(int64_t* requestId = nullptr);
    int GetChannelAttributesByKey(const std::string& attributeKey, int64_t* requestId = nullptr);
    int GetChannelAttributesByKeys(const std::vector<std::string>& attributeKeys, int64_t* requestId = nullptr);

    void UserAttributesAddData(int id, const std::string& key, const std::string& value);
    void UserAttributesRemoveData(int id, const std::string& key);
    bool UserAttributesContainsData(int id, const std::string& key) const;
    std::optional<std::string> UserAttributesGetData(int id, const std::string& key) const;
    struct MemberInfo {
        std::string UserIcon, UserID, NickName, UserUuid;
        bool operator==(const MemberInfo&) const = default;
    };
    // The member's four cached user attributes, or four empty texts unless
    // all four are cached.
    MemberInfo GetMemberInfo(int uid) const;
    const std::map<int, AttributeMap>& UserAttributes() const { return userAttributes_; }
    const AttributeMap& ChannelAttributes() const { return channelAttributes_; }
    const std::string& LastChannelName() const { return lastChannelName_; }
    bool HasChannel() const { return channel_ != nullptr; }

    RoomSubscribers<> OnLoginSuccess;
    RoomSubscribers<int> OnLoginFailure;
    RoomSubscribers<const std::string&> OnJoinSuccess;  // the channel's id
    RoomSubscribers<const std::string&, int> OnJoinFailure;
    RoomSubscribers<int> OnLeave;
    RoomSubscribers<const std::string& /*channel*/, const std::string& /*userId*/, const std::string& /*text*/>
        OnChannelMessageReceived;
    RoomSubscribers<const platform::RtmMember&> OnMemberJoined;
    RoomSubscribers<const platform::RtmMember&> OnMemberLeft;
    RoomSubscribers<const std::vector<platform::RtmMember>&, int> OnGetMembers;
    RoomSubscribers<int64_t, const std::string&, int> OnGetUserAttributesResult;
    RoomSubscribers<int64_t, int> OnAddOrUpdateLocalUserAttributesResult;
    RoomSubscribers<int64_t, int> OnSetLocalUserAttributesResult;
    RoomSubscribers<int64_t, int> OnGetChannelAttributesResult;
    RoomSubscribers<int64_t, int> OnAddOrUpdateChannelAttributesResult;
    RoomSubscribers<int64_t, int> OnSetChannelAttributesResult;

private:
    void HookChannel(platform::RtmChannel& channel);
    void StoreChannelAttributes(const std::vector<platform::RtmAttribute>& attributes);

    std::unique_ptr<platform::RtmClient> rtmClient_;
    std::unique_ptr<platform::RtmChannel> channel_;
    std::function<int()> ownUserId_;
    std::string lastChannelName_;
    std::map<int, AttributeMap> userAttributes_;
    AttributeMap channelAttributes_;
};

}  // namespace battle
