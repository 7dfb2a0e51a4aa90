#pragma once

// The three member sets of a room: everyone in the messaging channel, the
// broadcasters seen in the video channel, and the audience (all minus
// broadcasters). Each callback changes its set, recomputes the audience
// (firing only its real changes), then fires the changed set's event, which
// also fires for repeats.

#include <functional>
#include <string>
#include <vector>

#include "battle/room/AgoraEngineRTM.h"
#include "platform/room/RtmClient.h"

namespace battle {

class RoomMemberSets {
public:
    using Ids = std::vector<int>;

    // In insertion order, without repeats.
    const Ids& All_MemberUserId() const { return all_; }
    const Ids& Broadcaster_MemberUserId() const { return broadcaster_; }
    const Ids& Audience_MemberUserId() const { return audience_; }

    RoomSubscribers<const Ids&> OnJoin_AllMemberUserId, OnLeave_AllMemberUserId;
    RoomSubscribers<const Ids&> OnJoin_BroadcasterMemberUserId, OnLeave_BroadcasterMemberUserId;
    RoomSubscribers<const Ids&> OnJoin_AudienceMemberUserId, OnLeave_AudienceMemberUserId;
    // After every recompute, with the number of broadcasters.
    std::function<void(size_t)> OnBroadcasterCount;

    void BroadcasterJoined(int id);  // own join as broadcaster, or a remote user joined
    void BroadcasterLeft(int id);    // a remote user went offline
    // A member id that is no number is skipped (never read as 0).
    void MemberJoined(const std::string& userId);
    void MemberLeft(const std::string& userId);
    // Every member in result order; the event carries the ones that are ids.
    void MembersResult(const std::vector<platform::RtmMember>& members);
    void Clear();

    void Calculate_Audience_MemberUserId();

private:
    Ids all_, broadcaster_, audience_;
};

}  // namespace battle
