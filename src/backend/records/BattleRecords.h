#pragma once

// The records of the battle service: rooms, their members and stored scores,
// the bodies of room creation and joining, and the media tokens. The JSON
// writer emits the members in declaration order. Replies come in the generic
// envelopes ResponseDataV2<T> and battle::ResponsePageData<T> (ResponseData.h).

#include <string>
#include <vector>

#include "backend/records/ResponseData.h"

namespace backend::battle {

// One member of a room.
struct MemberListItem {
    static constexpr const char* kTypeName = "MemberListItem";

    // The member's place in the room (`roleCode`).
    enum class OnlineBattleUserRole { RoomOwner = 1, BROADCASTER = 2, AUDIENCE = 3 };
    // The live video client's role.
    static constexpr int kRtcBroadcaster = 1;
    static constexpr int kRtcAudience = 2;

    std::string headUrl;
    std::string nickName;
    int roleCode = 0;
    int uid = 0;  // the numeric user id the real-time service knows
    std::string userUuid;

    // Owner and battlers broadcast; every other role code only watches.
    int GetRTCRole() const { return roleCode == 1 || roleCode == 2 ? kRtcBroadcaster : kRtcAudience; }
    OnlineBattleUserRole GetUserInRoomRole() const { return static_cast<OnlineBattleUserRole>(roleCode); }
    bool IsRoomOwner() const { return roleCode == 1; }

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("headUrl", self.headUrl);
        v("nickName", self.nickName);
        v("roleCode", self.roleCode);
        v("uid", self.uid);
        v("userUuid", self.userUuid);
    }
};

// One member's stored score of a room.
struct ScoreListItem {
    static constexpr const char* kTypeName = "ScoreListItem";

    std::string courseUuid;
    std::string headUrl;
    std::string nickName;
    float order = 0;
    float score = 0;
    std::string uid;  // the numeric user id as text
    std::string userUuid;
    std::string version;
    std::string videoUuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("courseUuid", self.courseUuid);
        v("headUrl", self.headUrl);
        v("nickName", self.nickName);
        v("order", self.order);
        v("score", self.score);
        v("uid", self.uid);
        v("userUuid", self.userUuid);
        v("version", self.version);
        v("videoUuid", self.videoUuid);
    }
};

// The course video a room trains on.
struct Video {
    static constexpr const char* kTypeName = "Video";

    std::string name;
    std::string uuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("name", self.name);
        v("uuid", self.uuid);
    }
};

struct Course {
    static constexpr const char* kTypeName = "Course";

    std::string courseDifficulty;
    std::string coverUrl;
    std::string name;  // the title shown for the room
    std::string teacherFileUrl;
    std::string teacherName;
    int totalCalorie = 0;
    int totalDuration = 0;  // minutes
    std::string uuid;       // the course uuid
    Video video;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("courseDifficulty", self.courseDifficulty);
        v("coverUrl", self.coverUrl);
        v("name", self.name);
        v("teacherFileUrl", self.teacherFileUrl);
        v("teacherName", self.teacherName);
        v("totalCalorie", self.totalCalorie);
        v("totalDuration", self.totalDuration);
        v("uuid", self.uuid);
        v("video", self.video);
    }
};

// A room as the server returns it. `status` 1 waiting, 2 started, anything
// else gone; `code` is the four-digit code users type to find the room;
// `uuid` also names its real-time channels.
struct RoomDataItem {
    static constexpr const char* kTypeName = "RoomDataItem";

    std::string code;
    Course course;
    std::vector<MemberListItem> memberList;
    std::string name;
    std::vector<ScoreListItem> scoreList;
    int status = 0;
    std::string uuid;
    std::string createTime;

    bool IsRoomStarted() const { return status == 2; }

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("code", self.code);
        v("course", self.course);
        v("memberList", self.memberList);
        v("name", self.name);
        v("scoreList", self.scoreList);
        v("status", self.status);
        v("uuid", self.uuid);
        v("createTime", self.createTime);
    }
};

// Body of room creation: the creator as the only member (role 1), an empty
// score list and status 1.
struct CreateRoomInfo {
    static constexpr const char* kTypeName = "CreateRoomInfo";

    Course course;
    std::vector<MemberListItem> memberList;
    std::string name;
    std::vector<ScoreListItem> scoreList;
    int status = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("course", self.course);
        v("memberList", self.memberList);
        v("name", self.name);
        v("scoreList", self.scoreList);
        v("status", self.status);
    }
};

// Body of joining: the joining user, `roleCode` 2 to battle or 3 to watch.
struct JoinRoomInfo {
    static constexpr const char* kTypeName = "JoinRoomInfo";

    std::string headUrl;
    std::string nickName;
    int roleCode = 0;
    int uid = 0;
    std::string userUuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("headUrl", self.headUrl);
        v("nickName", self.nickName);
        v("roleCode", self.roleCode);
        v("uid", self.uid);
        v("userUuid", self.userUuid);
    }
};

// Login token of the messaging service; `userAccount` is the user id it was
// made for, as decimal text.
struct RTMToken {
    static constexpr const char* kTypeName = "RTMToken";

    std::string rtmToken;
    std::string userAccount;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("rtmToken", self.rtmToken);
        v("userAccount", self.userAccount);
    }
};

// Token of one video channel; `privilegeExpiredTs` 0 means no expiry.
struct RTCToken {
    static constexpr const char* kTypeName = "RTCToken";

    std::string channelName;
    std::string rtcToken;
    int privilegeExpiredTs = 0;
    int roleCode = 0;
    int uid = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("channelName", self.channelName);
        v("rtcToken", self.rtcToken);
        v("privilegeExpiredTs", self.privilegeExpiredTs);
        v("roleCode", self.roleCode);
        v("uid", self.uid);
    }
};

struct RtcRtmToken {
    static constexpr const char* kTypeName = "RtcRtmToken";

    RTCToken rtcToken;
    RTMToken rtmToken;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("rtcToken", self.rtcToken);
        v("rtmToken", self.rtmToken);
    }
};

// Used by no call or page; kept with the other battle records.
struct BattalScore {
    static constexpr const char* kTypeName = "BattalScore";

    int Score = 0;
    int Uid = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("Score", self.Score);
        v("Uid", self.Uid);
    }
};

struct JoinRoomReturenData : ::backend::ResponseData {
    static constexpr const char* kTypeName = "JoinRoomReturenData";

    bool data = false;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ::backend::ResponseData::Fields(self, v);
        v("data", self.data);
    }
};

}  // namespace backend::battle
