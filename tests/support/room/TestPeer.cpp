/*
 * Plays another user against the local backend and room service. It calls the backend over HTTP
 * with its own token, and uses one client for channel messages and another for sound and pictures.
 * LoginMessaging and JoinChannels each fetch a token from the backend, start the operation and
 * wait for its callbacks. Nothing in the two clients is updated in the background here: waits go
 * through PumpAll, which steps the app and calls Update on the peers.
 */
#include "support/room/TestPeer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>

#include "platform/room/RoomSocket.h"
#include "servers/backend/BackendServer.h"
#include "support/HeadlessApp.h"

namespace testing_support {

namespace {
// Turns a failed request, broken JSON or a non-object body into code -1, so callers need to test
// only the code. Parsing has exceptions turned off and yields a discarded value, which is not an
// object.
nlohmann::json Envelope(const httplib::Result& res) {
    if (!res) return {{"code", -1}};
    auto j = nlohmann::json::parse(res->body, nullptr, false);
    return j.is_object() ? j : nlohmann::json{{"code", -1}};
}
}  // namespace

TestPeer::TestPeer(HeadlessApp& app, servers::BackendServer& backend, platform::RoomServiceConfig rooms,
                   const std::string& userUuid)
    : app_(app), port_(backend.Port()), token_(backend.IssueToken(userUuid)), rooms_(std::move(rooms)) {
    auto info = Get("/vask-api/sysConfig/getUserInfoVOByToken");
    // A failure envelope has no "data", so the brackets insert nulls and get throws; stoi throws
    // on text that is no number. Either way the test is marked failed, but construction goes on.
    try {
        uid_ = std::stoi(info["data"]["userInfo"]["userID"].get<std::string>());
    } catch (const std::exception&) {
        ADD_FAILURE() << "no user id for " << userUuid << ": " << info.dump();
    }
    // Captures the app by reference for both clients, so the app must outlive the peer.
    auto now = [&app] { return app.app().time().realtimeSinceStartup; };
    rtm_ = std::make_unique<platform::RtmClient>(platform::RtmClient::Options{
        rooms_.appId, rooms_.address, platform::BeastRoomSockets(app.app().Queue()), now});
    platform::RtcEngine::Options media;
    media.address = rooms_.address;
    media.sockets = platform::BeastRoomSockets(app.app().Queue());
    media.now = now;
    // Sound and pictures come from PushTone and PushTestPicture, so no microphone or camera is
    // needed.
    media.audioInput = platform::RtcAudioInput::External;
    rtc_ = std::make_unique<platform::RtcEngine>(media);
    rtc_->Initialize({rooms_.appId});
    rtc_->SetExternalVideoSource(true);
    rtc_->EnableVideo();
    rtc_->EnableAudioVolumeIndication(400, 3, false);
    rtc_->OnError = [this](int code, const std::string&) { rtcErrors.push_back(code); };
}

TestPeer::~TestPeer() {
    // The channel was created by rtm_, so it is released before it.
    channel_.reset();
    rtc_.reset();
    rtm_.reset();
}

nlohmann::json TestPeer::Get(const std::string& path) {
    // The call blocks and the app's loop stands still meanwhile, so the backend has to answer
    // without being stepped by it.
    httplib::Client client("127.0.0.1", port_);
    return Envelope(client.Get(path.c_str(), httplib::Headers{{"token", token_}}));
}

nlohmann::json TestPeer::Post(const std::string& path, const nlohmann::json& body) {
    httplib::Client client("127.0.0.1", port_);
    return Envelope(client.Post(path.c_str(), httplib::Headers{{"token", token_}}, body.dump(), "application/json"));
}

// Enters this user as the sole member, with role 1, and returns the room's uuid, or an empty
// string when the backend refuses.
std::string TestPeer::CreateRoom(const std::string& name) {
    auto reply = Post("/vask-pk/room",
                      {{"course", {{"name", name}, {"uuid", "course-1"}, {"video", {{"name", "v"}, {"uuid", "video-1"}}}}},
                       {"memberList", {{{"uid", uid_}, {"roleCode", 1}, {"nickName", UserId()}}}},
                       {"name", name},
                       {"scoreList", nlohmann::json::array()},
                       {"status", 1}});
    return reply.value("code", -1) == 0 ? reply["data"].value("uuid", "") : std::string();
}

bool TestPeer::JoinRoom(const std::string& roomUuid, int roleCode) {
    return Post("/vask-pk/room/join/" + roomUuid, {{"roleCode", roleCode}, {"uid", uid_}, {"nickName", UserId()}})
               .value("code", -1) == 0;
}

bool TestPeer::LoginMessaging() {
    auto reply = Get("/vask-pk/buildRtmToken?userAccount=" + UserId());
    if (reply.value("code", -1) != 0) return false;
    // Empty while no answer has come, so a timeout can be told from a refusal during the wait;
    // both end up as false.
    std::optional<bool> ok;
    rtm_->OnLoginSuccess = [&] { ok = true; };
    rtm_->OnLoginFailure = [&](int) { ok = false; };
    if (rtm_->Login(reply["data"].value("rtmToken", ""), reply["data"].value("userAccount", "")) != 0) return false;
    PumpAll(app_, {this}, [&] { return ok.has_value(); });
    // The callbacks refer to the local result, so they are detached once the wait is over.
    rtm_->OnLoginSuccess = nullptr;
    rtm_->OnLoginFailure = nullptr;
    return ok.value_or(false);
}

bool TestPeer::JoinChannels(const std::string& channel, int videoRole) {
    auto reply = Get("/vask-pk/interactiveLive/buildRtcToken?channelName=" + channel + "&roleCode=" +
                     std::to_string(videoRole) + "&uid=" + UserId() + "&privilegeExpiredTs=0");
    if (reply.value("code", -1) != 0) return false;
    channel_ = rtm_->CreateChannel(channel);
    if (!channel_) return false;
    std::optional<bool> messaging, video;
    channel_->OnJoinSuccess = [&] { messaging = true; };
    channel_->OnJoinFailure = [&](int) { messaging = false; };
    channel_->OnMessageReceived = [this](const std::string& from, const std::string& text) {
        messages.emplace_back(from, text);
    };
    rtc_->SetClientRole(videoRole == 1 ? platform::RtcClientRole::Broadcaster : platform::RtcClientRole::Audience);
    rtc_->OnJoinChannelSuccess = [&](const std::string&, uint32_t, int) { video = true; };
    // Errors from earlier calls stay in the list, so only growth counts: with 2 old ones, a third
    // ends the media half of the wait and leaves video empty, which reads as false.
    const size_t errors = rtcErrors.size();
    if (channel_->Join() != 0) return false;
    if (rtc_->JoinChannel(reply["data"].value("rtcToken", ""), channel, "", static_cast<uint32_t>(uid_)) != 0)
        return false;
    PumpAll(app_, {this}, [&] { return messaging.has_value() && (video.has_value() || rtcErrors.size() > errors); });
    channel_->OnJoinSuccess = nullptr;
    channel_->OnJoinFailure = nullptr;
    rtc_->OnJoinChannelSuccess = nullptr;
    return messaging.value_or(false) && video.value_or(false);
}

void TestPeer::LeaveChannels() {
    if (channel_) channel_->Leave();
    rtc_->LeaveChannel();
}

bool TestPeer::SendChannelMessage(const std::string& text) {
    return channel_ && channel_->SendMessage(text) == 0;
}

std::vector<uint8_t> TestPeer::TestPicture(int width, int height) {
    // Four coloured quarters under a soft diagonal gradient: easy to compare
    // after a lossy round trip, wrong at once when turned or cropped badly.
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            // Each quarter gets its own base colour: top left 30, 40, 50; top right 200, 40, 160;
            // bottom left 30, 180, 160; bottom right 200, 180, 50.
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const int g = (x + y) * 64 / (width + height);
            p[0] = uint8_t((right ? 200 : 30) + g);
            p[1] = uint8_t((bottom ? 180 : 40) + g);
            p[2] = uint8_t((right != bottom ? 160 : 50) + g);
            p[3] = 255;
        }
    return rgba;
}

void TestPeer::PushTestPicture() {
    static const std::vector<uint8_t> picture = TestPicture();
    platform::ExternalVideoFrame f;
    f.buffer = picture.data();
    f.bufferBytes = picture.size();
    f.stride = 320;
    f.height = 240;
    // Cutting 10 from each edge of 320 x 240 leaves 300 x 220, and the half turn keeps that size.
    f.cropLeft = f.cropTop = f.cropRight = f.cropBottom = 10;
    f.rotation = 180;
    rtc_->PushVideoFrame(f);
}

void TestPeer::PushTone(int blocks) {
    std::vector<int16_t> samples(platform::kVoiceFrame);
    for (int b = 0; b < blocks; ++b) {
        for (auto& s : samples) {
            // A 440 Hz sine peaking near 9830, which is 0.3 of full scale. The phase is a member,
            // so the wave runs on smoothly across blocks and calls.
            s = static_cast<int16_t>(std::sin(tonePhase_) * 0.3 * 32767);
            tonePhase_ += 2 * M_PI * 440 / platform::kVoiceRate;
        }
        rtc_->PushAudioFrame(samples.data(), samples.size());
    }
}

void TestPeer::Update() {
    rtm_->Update();
    rtc_->Update();
}

bool TestPeer::PumpAll(HeadlessApp& app, const std::vector<TestPeer*>& peers, const std::function<bool()>& done) {
    return app.PumpUntil(
        [&] {
            // The peers are updated inside the condition because stepping the app does not update
            // them. List each peer that done depends on; after 20 seconds of real time the wait
            // gives up.
            for (auto* p : peers) p->Update();
            return done();
        },
        20);
}

}  // namespace testing_support
