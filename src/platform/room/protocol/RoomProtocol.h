#pragma once

// The wire between the real-time clients and the room service, shared by
// both ends. Two WebSocket halves on one port:
//   "/rtm" messaging: JSON text frames. A request is {"op", "id", ...}; its
//          answer {"re": id, "code", ...}; unasked events {"ev", ...}.
//   "/rtc" video and voice: the join and control as JSON text frames, media
//          as binary frames of a MediaPacketHeader and the codec's bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::room {

inline constexpr const char* kMessagingPath = "/rtm";
inline constexpr const char* kMediaPath = "/rtc";

// Result codes of every answer and refusal (0 = accepted).
namespace Code {
inline constexpr int Ok = 0;
inline constexpr int Failure = 1;
inline constexpr int InvalidArgument = 2;
inline constexpr int NotReady = 3;          // the client is not connected or not logged in
inline constexpr int TimedOut = 4;
inline constexpr int InvalidAppId = 101;
inline constexpr int InvalidToken = 102;    // unreadable, or signed under another secret
inline constexpr int TokenExpired = 103;
inline constexpr int WrongTokenKind = 104;  // a video token for the messaging login, or the other way
inline constexpr int WrongAccount = 105;    // the token was made for another user id
inline constexpr int AlreadyLoggedIn = 106;
inline constexpr int NotLoggedIn = 107;
inline constexpr int NotMember = 201;       // a room's channel is for the room's members only
inline constexpr int NotJoined = 202;
inline constexpr int NotOwner = 203;        // a room's channel attributes are its owner's
inline constexpr int NotBroadcaster = 204;  // the audience may not publish
inline constexpr int TooLarge = 301;
inline constexpr int TooMany = 302;
inline constexpr int PeerOffline = 401;
}  // namespace Code

// A name for logs ("TooLarge"); "Code<n>" for numbers it does not know.
std::string CodeName(int code);

// Close statuses the service ends a connection with.
inline constexpr uint16_t kCloseLoggedInElsewhere = 4001;  // a newer login of the same id: do not reconnect
inline constexpr uint16_t kCloseRefused = 4002;            // login or join refused: do not reconnect

// Sizes the service accepts; larger requests are refused with TooLarge or
// TooMany, and frames above kMaxFrameBytes end the connection.
struct Limits {
    static constexpr size_t kMaxFrameBytes = 64 * 1024;
    static constexpr size_t kMaxMediaFrameBytes = 512 * 1024;
    static constexpr size_t kMaxIdBytes = 64;            // user ids and channel names
    static constexpr size_t kMaxMessageBytes = 32 * 1024;
    static constexpr size_t kMaxAttributeKeyBytes = 32;
    static constexpr size_t kMaxAttributeValueBytes = 8 * 1024;
    static constexpr size_t kMaxAttributes = 32;          // per user and per channel
    static constexpr size_t kMaxChannelsPerLogin = 20;
    static constexpr size_t kMaxNamesPerQuery = 32;       // peers of a status query, channels of a count
};

// A user id or channel name the service takes: 1 to kMaxIdBytes printable
// characters, no spaces.
bool IsValidId(std::string_view id);

struct Attribute {
    std::string key;
    std::string value;
    bool operator==(const Attribute&) const = default;
};

// The claims a checked token carries (see the backend's media tokens).
struct TokenClaims {
    std::string kind;         // "rtm" or "rtc"
    std::string userAccount;  // rtm
    std::string channelName;  // rtc
    uint32_t uid = 0;         // rtc
    int roleCode = 0;         // rtc: 1 broadcaster, 2 audience
};

// Who is in a battle room (a channel named after the room's uuid).
struct RoomRoster {
    struct Member {
        uint32_t uid = 0;
        int roleCode = 0;  // 1 owner, 2 battler, 3 watcher
    };
    std::vector<Member> members;

    const Member* Find(uint32_t uid) const {
        for (const auto& m : members)
            if (m.uid == uid) return &m;
        return nullptr;
    }
    bool IsOwner(uint32_t uid) const { return Find(uid) && Find(uid)->roleCode == 1; }
    bool MayBroadcast(uint32_t uid) const { return Find(uid) && (Find(uid)->roleCode == 1 || Find(uid)->roleCode == 2); }
};

// A messaging user id as the numeric uid of a room member; none for text
// that is not a plain decimal 32-bit number.
std::optional<uint32_t> UidOfUserId(std::string_view userId);

// ---- media packets ----

enum class MediaKind : uint8_t { Video = 1, Audio = 2 };

// 24 bytes in network order before the codec's bytes. The sender's `uid`
// is written by the service; what a client puts there is overwritten.
struct MediaPacketHeader {
    static constexpr size_t kSize = 24;
    static constexpr uint8_t kKeyFrame = 1;

    MediaKind kind = MediaKind::Video;
    uint8_t flags = 0;
    uint32_t uid = 0;
    uint32_t sequence = 0;
    uint64_t captureMicros = 0;  // the sender's capture time (steady clock)
    uint16_t width = 0;          // video: picture size; audio: sample rate / 10
    uint16_t height = 0;         // audio: channels

    bool IsKeyFrame() const { return (flags & kKeyFrame) != 0; }
};

void WriteMediaHeader(const MediaPacketHeader& h, uint8_t* out);
std::optional<MediaPacketHeader> ReadMediaHeader(std::string_view packet);
// Rewrites the uid of a packet in place (the packet must hold a header).
void StampMediaUid(std::string& packet, uint32_t uid);

// Video and voice events and reasons as the service sends them.
namespace UserOfflineReason {
inline constexpr int Quit = 0;
inline constexpr int Dropped = 1;
inline constexpr int BecomeAudience = 2;
}  // namespace UserOfflineReason
namespace RemoteAudioState {
inline constexpr int Stopped = 0;
inline constexpr int Starting = 1;
inline constexpr int Decoding = 2;
}  // namespace RemoteAudioState
namespace RemoteAudioReason {
inline constexpr int Internal = 0;
inline constexpr int RemoteMuted = 5;
inline constexpr int RemoteUnmuted = 6;
inline constexpr int RemoteOffline = 7;
}  // namespace RemoteAudioReason

}  // namespace platform::room
