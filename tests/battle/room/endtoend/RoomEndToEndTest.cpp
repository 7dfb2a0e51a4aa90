// The app's room layer and a second user through the real backend and the
// real room service: presence, room messages, mute info, the peer's picture
// in a video view and its voice in the mixer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "backend/api/MorvexaWebAPI.h"
#include "battle/room/AgoraEngineComponent.h"
#include "engine/audio/AudioMixer.h"
#include "engine/canvas/Image.h"
#include "platform/room/MediaCodecs.h"
#include "servers/backend/BattleRoutes.h"
#include "servers/rooms/RoomServer.h"
#include "support/room/RoomService.h"
#include "support/room/TestPeer.h"
#include "training/home/HomeFixture.h"

namespace room_endtoend {
namespace {

using platform::RtcClientRole;
namespace api = backend::battle;

// Sets up a room service beside the backend that the base fixture provides, and holds the second
// user. The peer is made inside the test, because it needs the service's config, which exists only
// after SetUp.
class RoomEndToEndTest : public home_test::HomeFixture {
protected:
    // The base comes first because the room service is started on its backend and data folder. A
    // failed start ends SetUp with the service's own error text.
    void SetUp() override {
        HomeFixture::SetUp();
        std::string error;
        rooms = testing_support::RoomService::Start(*server, h.dataFolder(), &error);
        ASSERT_TRUE(rooms.server) << error;
        config = rooms.config;
    }
    // The peer goes first, while the app and both servers it was built on still exist. The servers
    // stop last, the room service before the backend it was started on.
    void TearDown() override {
        peer.reset();
        HomeFixture::TearDown();
        rooms.Stop();
        server->Stop();
    }
    // Drives the app and the peer in one loop, since an answer to one side can depend on the other
    // side running. It needs `peer` to be set; callers assert the result to learn whether `done`
    // was reached.
    bool PumpPeer(const std::function<bool()>& done) { return testing_support::TestPeer::PumpAll(h, {peer.get()}, done); }

    testing_support::RoomService rooms;
    platform::RoomServiceConfig config;
    std::unique_ptr<testing_support::TestPeer> peer;
};

TEST_F(RoomEndToEndTest, TheAppAndAPeerMeetInARoomAndSeeAndHearEachOther) {
    // Capturing starts before the login, so the token search at the end covers the whole session.
    engine::LogCapture log;
    ASSERT_TRUE(EnterMain());
    auto* room = GameEntry::AgoraEngineComponent.Get();
    ASSERT_TRUE(room) << "the main scene has the room layer";
    ASSERT_TRUE(Pump([&] { return room->IsRTMLogin; }));
    const int own = GameEntry::UserData->GetUserID();
    ASSERT_NE(own, 0);
    EXPECT_EQ(room->_userID, own);

    // The peer owns a room; the app's user joins it to battle, as the
    // details pop does, then asks for its video token and joins.
    peer = std::make_unique<testing_support::TestPeer>(h, *server, config, "peer-user");
    ASSERT_TRUE(peer->LoginMessaging());
    const std::string roomUuid = peer->CreateRoom();
    ASSERT_FALSE(roomUuid.empty());
    api::JoinRoomInfo joining;
    joining.roleCode = 2;
    joining.uid = own;
    joining.nickName = GameEntry::UserData->GetNickName();
    // Empty means no answer yet, so the wait ends on success and on failure alike and the value
    // then tells which it was.
    std::optional<bool> joined;
    MorvexaWebAPI::JoinRoom(
        roomUuid, joining, [&](const api::ResponseDataV2<bool>&) { joined = true; },
        [&](const backend::ResponseData&) { joined = false; });
    ASSERT_TRUE(PumpPeer([&] { return joined.has_value(); }));
    ASSERT_TRUE(*joined);
    std::optional<api::RTCToken> token;
    // A failed request stores a default token, which ends the wait at once and lets the check for
    // an empty token report the failure.
    MorvexaWebAPI::GetRtcToken(
        roomUuid, 1, own, 0, [&](const api::ResponseDataV2<api::RTCToken>& r) { token = r.data; },
        [&](const backend::ResponseData&) { token = api::RTCToken{}; });
    ASSERT_TRUE(PumpPeer([&] { return token.has_value(); }));
    ASSERT_FALSE(token->rtcToken.empty());

    ASSERT_TRUE(peer->JoinChannels(roomUuid, 1));
    std::vector<std::string> received;
    // Added before the join, so that no early message is missed. Sender, type and body are joined
    // into one string, for example "id|9|{...}", and compared in one go.
    room->OnChannelMessageReceivedHandler.Add(
        [&](const std::string&, const std::string& from, const std::string& body, int type) {
            received.push_back(from + "|" + std::to_string(type) + "|" + body);
        });
    room->JoinChannel(roomUuid, token->rtcToken, RtcClientRole::Broadcaster, uint32_t(token->uid));
    const AgoraEngineComponent::Ids both{own, peer->Uid()};
    // Takes the ids by value and sorts the copy, because the order in the sets depends on who was
    // seen first.
    auto sorted = [](AgoraEngineComponent::Ids ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Both sets must hold both users at the same moment. A member counts as audience until its
    // broadcaster event arrives, so waiting for the members alone could end too early for the
    // audience check below.
    ASSERT_TRUE(PumpPeer([&] {
        return sorted(room->All_MemberUserId()) == sorted(both) && sorted(room->Broadcaster_MemberUserId()) == sorted(both);
    })) << "members " << room->All_MemberUserId().size() << ", broadcasters " << room->Broadcaster_MemberUserId().size();
    EXPECT_TRUE(room->Audience_MemberUserId().empty());
    EXPECT_TRUE(room->IsMuteLocalAudioStream) << "every join starts muted";
    EXPECT_EQ(room->_lastChannelName, roomUuid);

    // Room messages both ways, and the mute info of each side.
    room->SendChannelMessage_Score(87);
    peer->SendRoomMessage(battle::ERTM_Message_Type::UserMuteInfo, battle::RTMMessageUserMuteInfo(false));
    const std::string me = std::to_string(own);
    // Matches the sender as well as the exact text, so a message from another user cannot satisfy
    // a wait.
    auto has = [&](const std::string& text) {
        for (const auto& [from, t] : peer->messages)
            if (from == me && t == text) return true;
        return false;
    };
    // The peer sees the raw text, where the type is part of the prefix, while the app's handler
    // gets type and body apart. A mute message is thus "RTMMSG0009{...}" on the peer's side and
    // type 9 with the bare JSON on the app's.
    ASSERT_TRUE(PumpPeer([&] { return has("RTMMSG0001{\"Score\":87}") && !received.empty(); }));
    EXPECT_EQ(received[0], peer->UserId() + "|9|{\"Mute\":false}");
    EXPECT_EQ(room->PlayersMuteInfo.at(peer->Uid()), false);
    // Nothing in the test sends this message. The room layer reports the muted state left by the
    // join on its own, so pumping is enough.
    ASSERT_TRUE(PumpPeer([&] { return has("RTMMSG0009{\"Mute\":true}"); })) << "the self-info loop";

    // The peer's picture in a tile's video view, turned as it was pushed.
    auto* tile = engine::GameObject::Create("Tile");
    auto* image = tile->AddComponent<engine::RawImage>();
    auto* view = room->AddVideoSurface(tile, peer->Uid());
    ASSERT_TRUE(view);
    // Pushes another picture on each check, since the view has no texture until one has made the
    // whole trip and an early one may arrive before the view can show it.
    ASSERT_TRUE(PumpPeer([&] {
        peer->PushTestPicture();
        return view->Texture() != nullptr;
    }));
    const auto& picture = *view->Texture();
    EXPECT_EQ(image->texture(), view->Texture());
    // The 320 x 240 source loses 10 pixels on each side, which gives 300 x 220; a half turn keeps
    // width and height as they are.
    ASSERT_EQ(picture.Width(), 300);
    ASSERT_EQ(picture.Height(), 220);
    const auto source = testing_support::TestPeer::TestPicture();
    // Prepares the same source locally with the same crop and turn, so what remains to compare is
    // the change made by encoding and transport.
    auto expected = platform::PreparePicture(source.data(), source.size(), 320, 240, 10, 10, 10, 10, 180);
    ASSERT_TRUE(expected);
    // Sums the red, green and blue differences and steps over every fourth byte, the alpha.
    // Dividing by 300 * 220 * 3 gives the mean per channel; a limit above zero is needed because
    // the picture is not expected to arrive bit for bit. The size checks above must hold first, as
    // one index reads both buffers.
    double diff = 0;
    for (size_t i = 0; i < expected->pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c) diff += std::abs(int(expected->pixels[i + c]) - int(picture.Pixels()[i + c]));
    EXPECT_LT(diff / (300.0 * 220 * 3), 6.0) << "mean difference per channel";
    // The sent picture's bottom-right quarter (red and green) is now top
    // left, its top-left quarter (dark) bottom right.
    EXPECT_GT(picture.GetPixel(75, 55).r, 180);
    EXPECT_GT(picture.GetPixel(75, 55).g, 180);
    // (75, 55) and (225, 165) are the centres of two opposite quarters of the 300 x 220 picture,
    // far from the borders where compression mixes neighbouring colours.
    EXPECT_LT(picture.GetPixel(225, 165).r, 100);
    EXPECT_LT(picture.GetPixel(225, 165).g, 100);

    // The peer's tone plays through the mixer.
    ASSERT_TRUE(PumpPeer([&] {
        peer->PushTone(2);
        return room->Video()->Voices().Has(uint32_t(peer->Uid()));
    }));
    auto& mixer = engine::AudioMixer::Main();
    // Room for 960 samples in each of the mixer's channels.
    std::vector<float> mixed(size_t(mixer.format().channels()) * 960);
    float peak = 0;
    // The peak is kept across rounds, because the first mixes can be silent while the voice is
    // still filling. The result is not checked here: the expectation below fails on the same
    // condition and also prints the peak.
    PumpPeer([&] {
        peer->PushTone(2);
        mixer.Mix(mixed.data(), 960);
        for (float v : mixed) peak = std::max(peak, std::abs(v));
        return peak > 0.05f;
    });
    EXPECT_GT(peak, 0.05f);

    // Leaving empties the sets; no token was ever written to the log.
    room->LeaveChannel();
    // Checked without pumping, so the sets must be emptied within the call itself.
    EXPECT_TRUE(room->All_MemberUserId().empty());
    const std::vector<std::string> secrets = {room->_rtmToken, room->_rtcToken, peer->LoginToken(),
                                              GameEntry::UserData->GetUserLoginData()->token};
    // An empty string is found in any text, so an empty token would make the search below fail on
    // every line without saying anything about the log. The tokens are read after leaving, which
    // relies on the room layer still holding them.
    for (const auto& s : secrets) ASSERT_FALSE(s.empty());
    for (const auto& line : log.Lines())
        for (const auto& s : secrets) EXPECT_EQ(line.text.find(s), std::string::npos) << line.text;
}

}  // namespace
}  // namespace room_endtoend
