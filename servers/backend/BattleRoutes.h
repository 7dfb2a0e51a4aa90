#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace servers {

class BackendServer;

struct BattleRoutesOptions {
    // Seconds of the wall clock; tests step their own.
    std::function<int64_t()> nowSeconds;
    // The next candidate room code, 0..9999; asked again while the code is
    // held by a live room. Default: random.
    std::function<int()> nextRoomCode;
    // Secret of the media tokens; empty = DefaultMediaTokenSecret()
    // (MediaTokens.h), which the room service uses to check them.
    std::string mediaTokenSecret;
    // Room creates one user may make in a minute; more are refused.
    int createsPerMinute = 10;
};

// Battle rooms and media tokens under "/vask-pk/". Every route needs a
// signed-in user. Tables:
//   battle_rooms (seq, uuid, code, name, status, course JSON, score_list JSON,
//       owner_uuid, create_time): status 1 waiting, 2 started, 3 ended; the
//       four-digit code is unique among live rooms (status 1 or 2).
//   battle_room_members (room_uuid, user_uuid, uid, head_url, nick_name,
//       role_code, joined_seq).
// A room is created with its creator as owner (role 1), found by uuid or by
// its zero-padded code, joined by uuid (role 2 to battle while it waits, 3
// to watch), has its status changed by any of its members, and ends when its
// last member leaves. A create takes its creator out of every other live room
// first, as a leave does. Refusals answer HTTP 200 with a failure code, never
// 401/403 (which the app treats as a logout).
// Every identity is the signed-in user's own: a member `uid` in a create or
// join body must be the caller's `userID` (the profile module's, which must
// be registered too), and media tokens are signed only for it: the messaging
// token for the caller's account, the video token for a channel, the
// caller's uid and video role 1 or 2 (privilegeExpiredTs 0 = no expiry). A
// room's channel gets video tokens only for the room's members, broadcaster
// tokens only for its owner and battlers; other channel names stay open.
void RegisterBattleRoutes(BackendServer& server, BattleRoutesOptions options = {});

struct BattleRoomMember {
    int uid = 0;
    int roleCode = 0;  // 1 owner, 2 battler, 3 watcher
};

// Who is in a room, for the room service's checks.
struct BattleRoomRoster {
    std::string uuid;
    int status = 0;
    std::vector<BattleRoomMember> members;

    const BattleRoomMember* Member(int uid) const;
    bool IsOwner(int uid) const;
    // Owner and battlers publish video and voice.
    bool MayBroadcast(int uid) const;
};

// The room whose uuid is `channelName` with its current members (none left
// once it ended); none when no room has that uuid.
std::optional<BattleRoomRoster> LookUpBattleRoom(BackendServer& server, const std::string& channelName);

}  // namespace servers
