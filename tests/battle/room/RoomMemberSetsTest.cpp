// The member sets' contents and the order of their events.

#include "battle/room/RoomMemberSets.h"

#include <gtest/gtest.h>

#include "battle/room/SetEvents.h"

namespace {

using battle::RoomMemberSets;
using Ids = RoomMemberSets::Ids;

TEST(RoomMemberSets, AudienceIsAllMinusBroadcastersAndFiresBeforeTheSetsOwnEvent) {
    RoomMemberSets s;
    room_test::SetEvents r(s);
    // An audience join: no broadcaster, the own id enters the audience with the members result.
    s.MembersResult({{"7", "room"}, {"8", "room"}});
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"+aud 7 8", "+all 7 8"}));

    // 8 was counted as audience before its video join.
    s.BroadcasterJoined(8);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"-aud 8", "+bc 8"}));
    // A repeat fires the broadcaster event again but no audience event.
    s.BroadcasterJoined(8);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"+bc 8"}));
    EXPECT_EQ(s.Broadcaster_MemberUserId(), Ids{8});
    EXPECT_EQ(s.Audience_MemberUserId(), Ids{7});

    s.MemberJoined("9");
    s.MemberLeft("7");
    s.BroadcasterLeft(8);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"+aud 9", "+all 9", "-aud 7", "-all 7", "+aud 8", "-bc 8"}));
    EXPECT_EQ(s.All_MemberUserId(), (Ids{8, 9}));
    EXPECT_EQ(s.Audience_MemberUserId(), (Ids{8, 9}));  // in the all set's order
}

TEST(RoomMemberSets, MemberIdsThatAreNoNumbersAreSkippedNotReadAsZero) {
    RoomMemberSets s;
    room_test::SetEvents r(s);
    s.MembersResult({{"guest", "room"}, {"5", "room"}});
    s.MemberJoined("x1");
    s.MemberLeft("");
    EXPECT_EQ(s.All_MemberUserId(), Ids{5});
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"+aud 5", "+all 5"}));
    s.Clear();
    EXPECT_TRUE(s.All_MemberUserId().empty());
    EXPECT_TRUE(s.Audience_MemberUserId().empty());
}

}  // namespace
