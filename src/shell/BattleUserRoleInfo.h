#pragma once

#include "framework/Variable.h"

// Role of a player in the room's live video/voice client.
enum class RtcRole { Broadcaster = 1, Audience = 2 };

enum class OnlineBattleUserRole { RoomOwner = 1, BROADCASTER = 2, AUDIENCE = 3 };

struct BattleUserRoleInfo {
    int RtcRole = 0;
    OnlineBattleUserRole roomRole = OnlineBattleUserRole::AUDIENCE;
    int UserID = 0;

    BattleUserRoleInfo() = default;
    BattleUserRoleInfo(int rtcRole, OnlineBattleUserRole userInRoomRole, int userID)
        : RtcRole(rtcRole), roomRole(userInRoomRole), UserID(userID) {}
};

// Data-node variable of the battle role; made with a constructor, not the pool.
class VarBattleUserRoleInfo : public fw::VarT<BattleUserRoleInfo> {
public:
    static constexpr const char* VarName = "VarBattleUserRoleInfo";
    VarBattleUserRoleInfo() = default;
    explicit VarBattleUserRoleInfo(BattleUserRoleInfo value) : fw::VarT<BattleUserRoleInfo>(value) {}
};
