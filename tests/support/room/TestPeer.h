#pragma once

// A second user of the stand-in backend driving the real real-time clients,
// for the room and battle tests: signed in with a token the backend issued,
// it asks the backend for its media tokens and rooms over HTTP, logs in to
// the room service, joins a room's channels, sends messages, pushes a test
// picture and a tone.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/room/RTMMessages.h"
#include "platform/room/RoomServiceConfig.h"
#include "platform/room/RtcEngine.h"
#include "platform/room/RtmClient.h"

namespace servers {
class BackendServer;
}
namespace testing_support {

class HeadlessApp;

class TestPeer {
public:
    // Signs `userUuid` in on the backend (a token of its own) and reads its
    // numeric user id; the clients talk to the service `rooms` names.
    TestPeer(HeadlessApp& app, servers::BackendServer& backend, platform::RoomServiceConfig rooms,
             const std::string& userUuid);
    ~TestPeer();

    int Uid() const { return uid_; }
    std::string UserId() const { return std::to_string(uid_); }
    const std::string& LoginToken() const { return token_; }

    // Backend calls, blocking; the reply envelope (code -1 when none came).
    nlohmann::json Get(const std::string& path);
    nlohmann::json Post(const std::string& path, const nlohmann::json& body);
    // A room this peer owns; its uuid.
    std::string CreateRoom(const std::string& name = "Test room");
    bool JoinRoom(const std::string& roomUuid, int roleCode);

    // The messaging login with the backend's token; waits for the answer.
    bool LoginMessaging();
    // Joins the room's messaging channel and its video channel with a video
    // role (1 broadcaster, 2 audience) and the backend's token; waits for both.
    bool JoinChannels(const std::string& channel, int videoRole);
    void LeaveChannels();
    bool SendChannelMessage(const std::string& text);
    // A room message as the app writes it.
    template <backend::JsonRecord T>
    bool SendRoomMessage(battle::ERTM_Message_Type type, const T& body) {
        return SendChannelMessage(battle::MakeRTMMessage(type, body));
    }

    // A 320 x 240 test picture, pushed as the room page does (10 pixels
    // cropped at each edge, turned 180 degrees).
    void PushTestPicture();
    static std::vector<uint8_t> TestPicture(int width = 320, int height = 240);
    // `blocks` of 20 ms of a 440 Hz tone.
    void PushTone(int blocks = 1);

    platform::RtmClient& Rtm() { return *rtm_; }
    platform::RtmChannel* Channel() { return channel_.get(); }
    platform::RtcEngine& Rtc() { return *rtc_; }

    // Channel messages received, (sender, text) in order.
    std::vector<std::pair<std::string, std::string>> messages;
    // Errors the video engine reported.
    std::vector<int> rtcErrors;

    void Update();
    // Steps the app (and every peer's timers) until `done` or 20 s of wall time.
    static bool PumpAll(HeadlessApp& app, const std::vector<TestPeer*>& peers, const std::function<bool()>& done);

private:
    HeadlessApp& app_;
    int port_ = 0;
    std::string token_;
    int uid_ = 0;
    platform::RoomServiceConfig rooms_;
    std::unique_ptr<platform::RtmClient> rtm_;
    std::unique_ptr<platform::RtmChannel> channel_;
    std::unique_ptr<platform::RtcEngine> rtc_;
    double tonePhase_ = 0;
};

}  // namespace testing_support
