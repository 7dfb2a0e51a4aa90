/*
 * Forwards the messaging client's callbacks to subscriber lists and keeps two local caches: user
 * attributes by numeric user id, and the current room's channel attributes by key. The constructor
 * hooks the client; JoinChannel replaces the channel object and hooks the new one before joining.
 * A successful join requests the channel's attributes, and answers go into the cache before
 * subscribers hear of them. Local writes go into the caches at once, ahead of the service's
 * answer. Channel attribute calls go by the last channel name, while messages and member queries
 * need the channel object itself.
 */
#include "battle/room/AgoraEngineRTM.h"

#include "engine/core/Log.h"

namespace battle {

// The client must not be null, since it is dereferenced at once. Its handlers capture this, so the
// object has to stay at one address; the deleted copy operations, which also rule out moves, keep
// it there.
AgoraEngineRTM::AgoraEngineRTM(std::unique_ptr<platform::RtmClient> client, std::function<int()> ownUserId)
    : rtmClient_(std::move(client)), ownUserId_(std::move(ownUserId)) {
    auto& c = *rtmClient_;
    c.OnLoginSuccess = [this] { OnLoginSuccess.Raise(); };
    c.OnLoginFailure = [this](int code) { OnLoginFailure.Raise(code); };
    c.OnGetUserAttributesResult = [this](int64_t requestId, const std::string& userId,
                                         const std::vector<platform::RtmAttribute>& attributes, int code) {
        // Stored whatever the code: a failed answer's pairs are still the member's.
        if (auto id = ParseUserId(userId)) {
            for (const auto& a : attributes) UserAttributesAddData(*id, a.key, a.value);
        }
        // Raised after the pairs are cached, so a handler can already read them through
        // GetMemberInfo. An id that does not parse is left out of the cache, but its answer is
        // still announced with the original text.
        OnGetUserAttributesResult.Raise(requestId, userId, code);
    };
    c.OnAddOrUpdateLocalUserAttributesResult = [this](int64_t requestId, int code) {
        OnAddOrUpdateLocalUserAttributesResult.Raise(requestId, code);
    };
    c.OnSetLocalUserAttributesResult = [this](int64_t requestId, int code) {
        OnSetLocalUserAttributesResult.Raise(requestId, code);
    };
    c.OnGetChannelAttributesResult = [this](int64_t requestId, const std::vector<platform::RtmAttribute>& attributes,
                                            int code) {
        // Stored before the event and without a look at the code, so subscribers find the cache up
        // to date.
        StoreChannelAttributes(attributes);
        OnGetChannelAttributesResult.Raise(requestId, code);
    };
    c.OnAddOrUpdateChannelAttributesResult = [this](int64_t requestId, int code) {
        OnAddOrUpdateChannelAttributesResult.Raise(requestId, code);
    };
    c.OnSetChannelAttributesResult = [this](int64_t requestId, int code) {
        OnSetChannelAttributesResult.Raise(requestId, code);
    };
}

AgoraEngineRTM::~AgoraEngineRTM() {
    // The channel object goes before the client it belongs to.
    channel_.reset();
    rtmClient_.reset();
}

int AgoraEngineRTM::Login(const std::string& token, const std::string& userId) {
    return rtmClient_->Login(token, userId);
}

// Merges into the cache: a listed key is overwritten, an unlisted one stays. With a=1 and b=2
// cached, an update holding only b=3 leaves a=1 and b=3. A key gone from the service therefore
// remains here until JoinChannel clears the map.
void AgoraEngineRTM::StoreChannelAttributes(const std::vector<platform::RtmAttribute>& attributes) {
    for (const auto& a : attributes) channelAttributes_[a.key] = a.value;
}

void AgoraEngineRTM::HookChannel(platform::RtmChannel& channel) {
    // Copied by value into the handlers that report it, so they do not need the channel object to
    // name their channel.
    const std::string id = channel.ChannelId();
    channel.OnJoinSuccess = [this, id] {
        // Asked for before the subscribers run; the answer comes through the client's handler, not
        // from this call, so the cache may still be empty when OnJoinSuccess is raised.
        GetChannelAttributes();
        rtmClient_->GetChannelMemberCount({id});
        OnJoinSuccess.Raise(id);
    };
    channel.OnJoinFailure = [this, id](int code) { OnJoinFailure.Raise(id, code); };
    channel.OnLeave = [this](int code) { OnLeave.Raise(code); };
    channel.OnMessageReceived = [this, id](const std::string& userId, const std::string& text) {
        OnChannelMessageReceived.Raise(id, userId, text);
    };
    channel.OnMemberJoined = [this](const platform::RtmMember& m) { OnMemberJoined.Raise(m); };
    channel.OnMemberLeft = [this](const platform::RtmMember& m) { OnMemberLeft.Raise(m); };
    channel.OnGetMembers = [this](const std::vector<platform::RtmMember>& members, int code) {
        OnGetMembers.Raise(members, code);
    };
    channel.OnAttributesUpdated = [this](const std::vector<platform::RtmAttribute>& attributes) {
        // Only the cache changes here; no subscriber event is raised for a pushed update, so
        // readers have to look at ChannelAttributes() themselves.
        StoreChannelAttributes(attributes);
    };
    channel.OnMemberCountUpdated = [](int count) {
        engine::Log::Info("RTM 人数变化 当前人数为:" + std::to_string(count));
    };
}

void AgoraEngineRTM::JoinChannel(const std::string& channelName) {
    // Set before the channel object exists, because attribute calls use this name. If creation
    // fails below, the name stays set and those calls still go to the client, while messages and
    // member queries find no channel.
    lastChannelName_ = channelName;
    channelAttributes_.clear();
    engine::Log::Info("加入频道:" + channelName);
    // The old object goes before the new one is made: the client makes one
    // object per channel name, and a room joined again has the same name.
    if (channel_) channel_->Leave();
    channel_.reset();
    channel_ = rtmClient_->CreateChannel(channelName);
    if (!channel_) {
        engine::Log::Warning("RTM channel not made: " + channelName);
        return;
    }
    // The handlers go in before Join, so no answer to it can arrive unheard.
    HookChannel(*channel_);
    channel_->Join();
}

void AgoraEngineRTM::LeaveChannel() {
    engine::Log::Info("离开频道 RTM");
    // The pointer is not reset, so HasChannel() stays true and a later SendMessageToChannel still
    // reaches this object. Only JoinChannel or the destructor releases it.
    if (channel_) channel_->Leave();
}

void AgoraEngineRTM::SendMessageToChannel(const std::string& msg) {
    if (!channel_) {
        engine::Log::Info("RTM Channel is Null!!!");
        return;
    }
    channel_->SendMessage(msg);
}

// Without a channel object the answer is kNoChannel; otherwise it is the client's own code, and
// the list itself arrives through OnGetMembers.
int AgoraEngineRTM::GetMembers() { return channel_ ? channel_->GetMembers() : kNoChannel; }

int AgoraEngineRTM::AddOrUpdateLocalUserAttribute(const std::string& key, const std::string& value,
                                                  int64_t* requestId) {
    return AddOrUpdateLocalUserAttributes({{key, value}}, requestId);
}

int AgoraEngineRTM::AddOrUpdateLocalUserAttributes(const std::vector<platform::RtmAttribute>& attributes,
                                                   int64_t* requestId) {
    // The own id is asked for at each call rather than stored, so the values land under whoever is
    // signed in now. They are cached before the request, and a failed request does not take them
    // back.
    const int own = ownUserId_();
    for (const auto& a : attributes) UserAttributesAddData(own, a.key, a.value);
    return rtmClient_->AddOrUpdateLocalUserAttributes(attributes, requestId);
}

int AgoraEngineRTM::GetUserAttributes(const std::string& userid, int64_t* requestId) {
    return rtmClient_->GetUserAttributes(userid, requestId);
}

int AgoraEngineRTM::GetUserAttributesByKeys(const std::string& userId, const std::vector<std::string>& attributeKeys,
                                            int64_t* requestId) {
    return rtmClient_->GetUserAttributesByKeys(userId, attributeKeys, requestId);
}

int AgoraEngineRTM::AddOrUpdateChannelAttribute(const std::string& key, const std::string& value, int64_t* requestId,
                                                bool enableNotificationToChannelMembers) {
    // Tests the name, not the channel object, so attributes can still be written after
    // LeaveChannel, which keeps the name.
    if (lastChannelName_.empty()) return kNoChannel;
    channelAttributes_[key] = value;
    return rtmClient_->AddOrUpdateChannelAttributes(lastChannelName_, {{key, value}},
                                                    enableNotificationToChannelMembers, requestId);
}

int AgoraEngineRTM::AddOrUpdateChannelAttributes(const AttributeMap* attributes, int64_t* requestId,
                                                 bool enableNotificationToChannelMembers) {
    // A null or empty map gives the same kNoChannel as a missing channel name, so here that code
    // can also mean there was nothing to send. In all three cases neither the cache nor the
    // service is touched.
    if (!attributes || attributes->empty() || lastChannelName_.empty()) return kNoChannel;
    std::vector<platform::RtmAttribute> list;
    for (const auto& [key, value] : *attributes) {
        // One pass fills both the request and the cache, so the two hold the same pairs, in the
        // map's key order.
        list.push_back({key, value});
        channelAttributes_[key] = value;
    }
    return rtmClient_->AddOrUpdateChannelAttributes(lastChannelName_, list, enableNotificationToChannelMembers,
                                                    requestId);
}

int AgoraEngineRTM::GetChannelAttributes(int64_t* requestId) {
    if (lastChannelName_.empty()) return kNoChannel;
    return rtmClient_->GetChannelAttributes(lastChannelName_, requestId);
}

int AgoraEngineRTM::GetChannelAttributesByKey(const std::string& attributeKey, int64_t* requestId) {
    return GetChannelAttributesByKeys({attributeKey}, requestId);
}

int AgoraEngineRTM::GetChannelAttributesByKeys(const std::vector<std::string>& attributeKeys, int64_t* requestId) {
    if (lastChannelName_.empty()) return kNoChannel;
    return rtmClient_->GetChannelAttributesByKeys(lastChannelName_, attributeKeys, requestId);
}

void AgoraEngineRTM::UserAttributesAddData(int id, const std::string& key, const std::string& value) {
    // Creates the user's entry on the first write and overwrites an existing value for the key.
    userAttributes_[id][key] = value;
}

void AgoraEngineRTM::UserAttributesRemoveData(int id, const std::string& key) {
    auto it = userAttributes_.find(id);
    // Removing the last key leaves an empty map under the id, so the id still shows up in
    // UserAttributes().
    if (it != userAttributes_.end()) it->second.erase(key);
}

bool AgoraEngineRTM::UserAttributesContainsData(int id, const std::string& key) const {
    auto it = userAttributes_.find(id);
    return it != userAttributes_.end() && it->second.count(key) > 0;
}

// Returns a copy, and nullopt for an unknown user or key. A cached empty text is a found value,
// not a missing one.
std::optional<std::string> AgoraEngineRTM::UserAttributesGetData(int id, const std::string& key) const {
    auto it = userAttributes_.find(id);
    if (it == userAttributes_.end()) return std::nullopt;
    auto kv = it->second.find(key);
    if (kv == it->second.end()) return std::nullopt;
    return kv->second;
}

// All or nothing: with UserIcon, UserID and NickName cached but no UserUuid, all four fields come
// back empty. It only reads the cache and sends no request.
AgoraEngineRTM::MemberInfo AgoraEngineRTM::GetMemberInfo(int uid) const {
    auto icon = UserAttributesGetData(uid, "UserIcon");
    auto id = UserAttributesGetData(uid, "UserID");
    auto nick = UserAttributesGetData(uid, "NickName");
    auto uuid = UserAttributesGetData(uid, "UserUuid");
    if (!icon || !id || !nick || !uuid) return {};
    // Positional, so the order has to match the field order of MemberInfo; all four are strings
    // and a swap would still compile.
    return {*icon, *id, *nick, *uuid};
}

}  // namespace battle
