/*
 * Keeps a room's member lists in step with the messaging and video channels and tells subscribers
 * what changed. Two lists are fed from outside; the audience is derived from them, so each change
 * to either must be followed by Calculate_Audience_MemberUserId. Audience events therefore reach
 * subscribers before the event of the change that caused them.
 */
#include "battle/room/RoomMemberSets.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace battle {

namespace {

bool Has(const RoomMemberSets::Ids& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
void Add(RoomMemberSets::Ids& ids, int id) {
    if (!Has(ids, id)) ids.push_back(id);
}
void Remove(RoomMemberSets::Ids& ids, int id) { ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end()); }
RoomMemberSets::Ids Minus(const RoomMemberSets::Ids& a, const RoomMemberSets::Ids& b) {
    RoomMemberSets::Ids out;
    for (int id : a)
        if (!Has(b, id)) out.push_back(id);
    return out;
}

}  // namespace

// With all {1,2,3}, broadcasters {2} and an old audience {1,2}, the new audience is {1,3}: 3 is
// raised as joined, 2 as left. The new list is stored before raising, so a handler that reads the
// audience sees the current state.
void RoomMemberSets::Calculate_Audience_MemberUserId() {
    const Ids old = audience_;
    Ids now = Minus(all_, broadcaster_);
    const Ids joined = Minus(now, old);
    const Ids left = Minus(old, now);
    audience_ = std::move(now);
    if (!joined.empty()) {
        engine::Log::Info("观众 增加了" + std::to_string(joined.size()));
        OnJoin_AudienceMemberUserId.Raise(joined);
    }
    if (!left.empty()) {
        engine::Log::Info("观众 减少了" + std::to_string(left.size()));
        OnLeave_AudienceMemberUserId.Raise(left);
    }
    if (OnBroadcasterCount) OnBroadcasterCount(broadcaster_.size());
}

void RoomMemberSets::BroadcasterJoined(int id) {
    Add(broadcaster_, id);
    Calculate_Audience_MemberUserId();
    OnJoin_BroadcasterMemberUserId.Raise({id});
}

// An id still in the messaging channel moves back into the audience here.
void RoomMemberSets::BroadcasterLeft(int id) {
    Remove(broadcaster_, id);
    Calculate_Audience_MemberUserId();
    OnLeave_BroadcasterMemberUserId.Raise({id});
}

void RoomMemberSets::MemberJoined(const std::string& userId) {
    auto id = ParseUserId(userId);
    if (!id) return;
    Add(all_, *id);
    Calculate_Audience_MemberUserId();
    OnJoin_AllMemberUserId.Raise({*id});
    engine::Log::Info("有人加入" + userId);
}

// Leaves the broadcaster list alone: a broadcaster who quits messaging stays listed there until
// BroadcasterLeft.
void RoomMemberSets::MemberLeft(const std::string& userId) {
    auto id = ParseUserId(userId);
    if (!id) return;
    Remove(all_, *id);
    Calculate_Audience_MemberUserId();
    OnLeave_AllMemberUserId.Raise({*id});
    engine::Log::Info("有人离开" + userId);
}

// Only adds, so members absent from the result are kept. The event's list may hold ids already
// known, and is raised even when empty.
void RoomMemberSets::MembersResult(const std::vector<platform::RtmMember>& members) {
    Ids list;
    for (const auto& m : members) {
        if (auto id = ParseUserId(m.userId)) {
            Add(all_, *id);
            list.push_back(*id);
        }
    }
    Calculate_Audience_MemberUserId();
    OnJoin_AllMemberUserId.Raise(list);
}

// Raises nothing. The next recompute compares against an empty audience, so members added again
// are reported as joined again.
void RoomMemberSets::Clear() {
    all_.clear();
    broadcaster_.clear();
    audience_.clear();
}

}  // namespace battle
