// The room service's rules as they read what clients send: the messaging
// hub and the video/voice hub, in process, with four client connections
// each. Tokens are spelt "rtm:<user>" and "rtc:<channel>:<uid>:<role>"
// (the signature check is the backend's own reader, searched elsewhere);
// channel "battle" is a battle room of uids 1 (owner), 2 and 3.
// The input is steps: a byte (connection = low two bits, what = the next
// two: messaging text, video text, media packet, or the link dropping and
// opening again), then the step's frame: texts up to a NUL byte, a packet
// as a two-byte length and its bytes.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "platform/room/hub/RtcHub.h"
#include "platform/room/hub/RtmHub.h"

static const bool quiet = fuzz::QuietLogs();

namespace {

namespace room = platform::room;

struct Link final : room::HubConnection {
    size_t sent = 0;
    bool closed = false;
    void SendText(std::string text) override { sent += text.size(); }
    void SendMedia(std::shared_ptr<const std::string> packet, const room::MediaPacketHeader&) override {
        sent += packet ? packet->size() : 0;
    }
    void Close(uint16_t, std::string) override { closed = true; }
};

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == by)
            out.emplace_back();
        else
            out.back().push_back(c);
    }
    return out;
}

room::TokenCheck Check(const std::string& token) {
    room::TokenCheck check;
    auto parts = Split(token, ':');
    room::TokenClaims claims;
    claims.kind = parts[0];
    if (parts.size() == 2 && parts[0] == "rtm") {
        claims.userAccount = parts[1];
    } else if (parts.size() == 4 && parts[0] == "rtc") {
        claims.channelName = parts[1];
        claims.uid = static_cast<uint32_t>(std::strtoul(parts[2].c_str(), nullptr, 10));
        claims.roleCode = std::atoi(parts[3].c_str());
    } else {
        return check;
    }
    check.claims = claims;
    return check;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    room::HubOptions options;
    options.appId = "app";
    options.checkToken = Check;
    options.roster = [](const std::string& channel) -> std::optional<room::RoomRoster> {
        if (channel != "battle") return std::nullopt;
        return room::RoomRoster{{{1, 1}, {2, 2}, {3, 3}}};
    };
    room::RtmHub messaging(options);
    room::RtcHub media(options);
    struct Client {
        std::shared_ptr<Link> rtmLink, rtcLink;
        uint64_t rtm = 0, rtc = 0;
    };
    Client clients[4];
    auto open = [&](Client& c) {
        c.rtmLink = std::make_shared<Link>();
        c.rtcLink = std::make_shared<Link>();
        c.rtm = messaging.Open(c.rtmLink);
        c.rtc = media.Open(c.rtcLink);
    };
    for (auto& c : clients) open(c);
    fuzz::FuzzInput in(data, size);
    while (!in.Empty()) {
        const uint8_t step = in.Byte();
        Client& c = clients[step & 3];
        switch ((step >> 2) & 3) {
            case 0: messaging.Received(c.rtm, in.Piece()); break;
            case 1: media.Received(c.rtc, in.Piece()); break;
            case 2: media.ReceivedMedia(c.rtc, in.Sized()); break;
            default:
                messaging.Closed(c.rtm);
                media.Closed(c.rtc, (step & 16) != 0);
                open(c);
                break;
        }
    }
    size_t seen = 0;
    for (auto& c : clients) seen += c.rtmLink->sent + c.rtcLink->sent;
    seen += messaging.MembersOf("battle").size() + media.Members("battle");
    return seen == 1 ? 0 : 0;
}
