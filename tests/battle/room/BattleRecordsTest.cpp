// The battle records' codes as the room layer and the pages read them.

#include <gtest/gtest.h>

#include "backend/records/BattleRecords.h"

namespace {

using backend::battle::MemberListItem;
using backend::battle::RoomDataItem;

TEST(BattleRecords, OnlyOwnerAndBattlerAreBroadcastersAndOnlyStatusTwoIsStarted) {
    // roleCode -> video role; a watcher (3) asks for the audience token (2).
    for (auto [roleCode, videoRole] : std::vector<std::pair<int, int>>{{0, 2}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}) {
        MemberListItem m;
        m.roleCode = roleCode;
        EXPECT_EQ(m.GetRTCRole(), videoRole) << roleCode;
        EXPECT_EQ(m.IsRoomOwner(), roleCode == 1) << roleCode;
    }
    for (int status : {0, 1, 2, 3, -2}) {
        RoomDataItem r;
        r.status = status;
        EXPECT_EQ(r.IsRoomStarted(), status == 2) << status;
    }
}

}  // namespace
