/*
 * Turns the join and leave events of a set holder into one list of text lines, so a test can check
 * ids and firing order in a single comparison. The hooks capture the recorder's address, so it
 * must stay in place and live as long as the holder can still fire.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace room_test {

// Every member-set event of a set holder (the sets, the component), in
// order ("+bc 7", "-aud 7", ...).
struct SetEvents {
    template <class Sets>
    explicit SetEvents(Sets& s) {
        auto hook = [this](auto& subs, std::string name) {
            subs.Add([this, name](const std::vector<int>& ids) {
                std::string line = name;
                for (int id : ids) line += " " + std::to_string(id);
                events.push_back(line);
            });
        };
        hook(s.OnJoin_AllMemberUserId, "+all");
        hook(s.OnLeave_AllMemberUserId, "-all");
        hook(s.OnJoin_BroadcasterMemberUserId, "+bc");
        hook(s.OnLeave_BroadcasterMemberUserId, "-bc");
        hook(s.OnJoin_AudienceMemberUserId, "+aud");
        hook(s.OnLeave_AudienceMemberUserId, "-aud");
    }
    // Leaves the list empty, so the next check sees only what fired after this one.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    std::vector<std::string> events;
};

}  // namespace room_test
