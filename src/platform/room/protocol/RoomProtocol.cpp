/*
 * Names result codes, checks ids and packs or unpacks the media header. Nothing here keeps state.
 * The header's integers are moved byte by byte with shifts, so the layout does not depend on the
 * host's byte order; writing, reading and stamping must agree on the same offsets.
 */
#include "platform/room/protocol/RoomProtocol.h"

namespace platform::room {

std::string CodeName(int code) {
    switch (code) {
        case Code::Ok: return "Ok";
        case Code::Failure: return "Failure";
        case Code::InvalidArgument: return "InvalidArgument";
        case Code::NotReady: return "NotReady";
        case Code::TimedOut: return "TimedOut";
        case Code::InvalidAppId: return "InvalidAppId";
        case Code::InvalidToken: return "InvalidToken";
        case Code::TokenExpired: return "TokenExpired";
        case Code::WrongTokenKind: return "WrongTokenKind";
        case Code::WrongAccount: return "WrongAccount";
        case Code::AlreadyLoggedIn: return "AlreadyLoggedIn";
        case Code::NotLoggedIn: return "NotLoggedIn";
        case Code::NotMember: return "NotMember";
        case Code::NotJoined: return "NotJoined";
        case Code::NotOwner: return "NotOwner";
        case Code::NotBroadcaster: return "NotBroadcaster";
        case Code::TooLarge: return "TooLarge";
        case Code::TooMany: return "TooMany";
        case Code::PeerOffline: return "PeerOffline";
        default: return "Code" + std::to_string(code);
    }
}

bool IsValidId(std::string_view id) {
    // The limit counts bytes, so a name in multi-byte UTF-8 reaches it with fewer characters.
    if (id.empty() || id.size() > Limits::kMaxIdBytes) return false;
    // Unsigned matters: bytes from 0x80 up would be negative in a signed char and fail the test,
    // refusing non-ASCII names.
    for (unsigned char ch : id)
        if (ch <= ' ' || ch == 0x7F) return false;
    return true;
}

std::optional<uint32_t> UidOfUserId(std::string_view userId) {
    // Ten digits at most keep the sum far from overflowing 64 bits; the range is checked
    // afterwards. "2147483647" passes, "2147483648" does not, and "007" gives 7.
    if (userId.empty() || userId.size() > 10) return std::nullopt;
    uint64_t v = 0;
    for (char ch : userId) {
        if (ch < '0' || ch > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(ch - '0');
    }
    if (v > 0x7FFFFFFF) return std::nullopt;
    return static_cast<uint32_t>(v);
}

namespace {

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void Put32(uint8_t* p, uint32_t v) {
    // The highest byte goes first: 0x01020304 is stored as 01 02 03 04.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | p[i];
    return v;
}
uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

void WriteMediaHeader(const MediaPacketHeader& h, uint8_t* out) {
    out[0] = static_cast<uint8_t>(h.kind);
    out[1] = h.flags;
    Put32(out + 2, h.uid);
    Put32(out + 6, h.sequence);
    Put64(out + 10, h.captureMicros);
    Put16(out + 18, h.width);
    Put16(out + 20, h.height);
    // The fields end at byte 21; these two fill the header up to kSize and are zeroed so no
    // leftover memory is sent.
    out[22] = 0;
    out[23] = 0;
}

std::optional<MediaPacketHeader> ReadMediaHeader(std::string_view packet) {
    if (packet.size() < MediaPacketHeader::kSize) return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(packet.data());
    // Checked before the cast, so a returned header holds only a declared kind.
    if (p[0] != static_cast<uint8_t>(MediaKind::Video) && p[0] != static_cast<uint8_t>(MediaKind::Audio))
        return std::nullopt;
    MediaPacketHeader h;
    h.kind = static_cast<MediaKind>(p[0]);
    h.flags = p[1];
    h.uid = Get32(p + 2);
    h.sequence = Get32(p + 6);
    h.captureMicros = Get64(p + 10);
    h.width = Get16(p + 18);
    h.height = Get16(p + 20);
    return h;
}

void StampMediaUid(std::string& packet, uint32_t uid) {
    // A packet too short for a header is left unchanged.
    if (packet.size() < MediaPacketHeader::kSize) return;
    Put32(reinterpret_cast<uint8_t*>(packet.data()) + 2, uid);
}

}  // namespace platform::room
