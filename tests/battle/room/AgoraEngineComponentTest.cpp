// The room component on the in-process room service: the messaging login,
// joining and leaving, the member sets, the microphone states, video views
// and the push of the own picture, room messages, remote voices.

#include "battle/room/AgoraEngineComponent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle/room/RoomFixture.h"
#include "engine/audio/AudioMixer.h"
#include "engine/canvas/Image.h"
#include "platform/room/MediaCodecs.h"
#include "services/analytics/DareBPM.h"

namespace room_test {
namespace {

using platform::RtcClientRole;
using Ids = AgoraEngineComponent::Ids;

// Runs the room component against the in-process hub and checks it from both sides: its own sets,
// mute state and log, and what other members' clients send and receive. Most tests log in, join
// "room-1" and then run virtual time, because the hub's answers arrive in later frames. Picture
// and voice tests pump until a condition holds instead, as the engines work on their own threads.
// Peers placed in the room before the join test what the component finds there; peers changed
// afterwards test what it is told.
class AgoraEngineComponentTest : public RoomFixture {};

// Every pixel different from its neighbours, so a turn or a crop shows.
std::vector<uint8_t> TestPattern(int w, int h) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            // At the 64 by 48 size used below nothing wraps: red ends at 63 * 3 = 189 and green at
            // 47 * 5 = 235. Red alone gives the column and green alone the row.
            p[0] = uint8_t(x * 3);
            p[1] = uint8_t(y * 5);
            p[2] = uint8_t(x + y);
            p[3] = 255;
        }
    return rgba;
}

TEST_F(AgoraEngineComponentTest, TokenRequestsBackOffFromOneSecondToAMinuteAndTheFirstSuccessLogsInOnce) {
    engine::LogCapture log;
    failTokens = 8;
    auto* c = Make();
    Run(0.4);
    EXPECT_TRUE(tokenRequests.empty()) << "start-up waits half a second";
    // The half second at the start and the waits of 1, 2, 4, 8, 16, 32, 60 and 60 s add up to
    // 183.5 s, so 200 s covers the eight failures and the ninth request, which succeeds.
    Run(200, 0.1f);
    ASSERT_EQ(tokenRequests.size(), 9u);
    std::vector<double> waits;
    // Requests can only go out on a frame, 0.1 s apart here, and a failure is answered through the
    // queue, so the measured gaps are a little off whole seconds and are rounded.
    for (size_t i = 1; i < tokenRequests.size(); ++i) waits.push_back(std::round(tokenRequests[i] - tokenRequests[i - 1]));
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8, 16, 32, 60, 60}));
    EXPECT_TRUE(c->IsRTMLogin);
    EXPECT_EQ(c->_userID, kOwn);
    EXPECT_EQ(hub.LoggedInUsers(), 1u);
    size_t fails = 0;
    for (const auto& line : log.Lines()) fails += line.text == "Request AgoraEngine token fail!";
    EXPECT_EQ(fails, 8u);
    EXPECT_TRUE(log.Contains("登录RTM"));
    // The token lets its holder log in as this user, so no captured line may contain it.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(c->_rtmToken), std::string::npos) << line.text;
}

TEST_F(AgoraEngineComponentTest, TheLoginWritesThePlatformThenTheFourMemberAttributes) {
    auto* c = MakeLoggedIn();
    ASSERT_TRUE(c->IsRTMLogin);
    auto& other = Peer(2002);
    Run(0.3);
    // GetMemberInfo reads the peer's cache, so the peer has to ask for the attributes and let the
    // answer arrive first.
    other.rtm->GetUserAttributes(std::to_string(kOwn));
    Run(0.3);
    EXPECT_EQ(other.rtm->UserAttributesGetData(kOwn, "DevicePlatform"), "0") << "a desktop is None";
    EXPECT_EQ(other.rtm->GetMemberInfo(kOwn),
              (battle::AgoraEngineRTM::MemberInfo{"http://pictures/1001.png", "1001", "Nick 1001", "uuid-1001"}));
    EXPECT_EQ(c->GetMemberInfo(kOwn), other.rtm->GetMemberInfo(kOwn)) << "own writes are cached too";
}

TEST_F(AgoraEngineComponentTest, AFailedLoginStaysOutButAJoinStillJoinsBothChannelsAndWritesNoAttributes) {
    engine::LogCapture log;
    // Set before the component logs in, so it hits that login and not the peer's later one.
    hub.FailNext("login", platform::room::Code::InvalidToken);
    auto* c = MakeLoggedIn();
    Run(5);
    EXPECT_FALSE(c->IsRTMLogin);
    // The token request itself succeeded, so the back-off for failed token requests does not
    // start. 5 s would be enough to see its first repeat, due after 1 s.
    EXPECT_EQ(tokenRequests.size(), 1u) << "no second attempt";
    EXPECT_TRUE(log.Contains("RTM login Fail:"));

    auto& other = Peer(2002);
    // The peer joins the video channel only, so its id in the broadcaster set below can only come
    // from the video engine, which works without the messaging login.
    other.JoinVideo("room-1", RtcClientRole::Broadcaster);
    Run(0.3);
    Join(*c);
    Run(0.5);
    EXPECT_TRUE(c->RTM()->HasChannel()) << "the messaging channel object is made and joined";
    EXPECT_EQ(c->Broadcaster_MemberUserId(), (Ids{kOwn, 2002}));
    EXPECT_EQ(c->Video()->GetRTC()->ChannelId(), "room-1");

    other.rtm->GetUserAttributes(std::to_string(kOwn));
    Run(0.3);
    EXPECT_FALSE(other.rtm->UserAttributesContainsData(kOwn, "NickName"));
    EXPECT_FALSE(other.rtm->UserAttributesContainsData(kOwn, "DevicePlatform"));
    EXPECT_EQ(other.rtm->GetMemberInfo(kOwn), battle::AgoraEngineRTM::MemberInfo{});
}

TEST_F(AgoraEngineComponentTest, AnAudienceJoinAddsNoBroadcasterAndPutsTheOwnIdInTheAudience) {
    auto* c = MakeLoggedIn();
    PeerInRoom(2002, RtcClientRole::Broadcaster);
    SetEvents events(*c);
    // A static counter that other tests' joins raise too, so it starts from a known value. Joining
    // as audience counts as a play.
    DareBPM::playNum = 0;
    Join(*c, RtcClientRole::Audience);
    Run(0.5);
    EXPECT_EQ(c->Broadcaster_MemberUserId(), Ids{2002});
    EXPECT_EQ(c->Audience_MemberUserId(), Ids{kOwn});
    EXPECT_EQ(c->All_MemberUserId().size(), 2u);
    EXPECT_EQ(DareBPM::playNum, 1);
    const auto seen = events.Take();
    // The final sets would not show an id that was added to the broadcasters and removed again;
    // the recorded events would.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "+bc " + std::to_string(kOwn)), 0);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "+aud " + std::to_string(kOwn)), seen.end());
}

TEST_F(AgoraEngineComponentTest, AnAudienceMemberTurningBroadcasterLeavesTheAudienceFirst) {
    auto* c = MakeLoggedIn();
    Join(*c);
    Run(0.5);
    auto& battler = PeerInRoom(2002, std::nullopt);
    EXPECT_EQ(c->Audience_MemberUserId(), Ids{2002}) << "in the messaging channel only";
    // Attached after the peer has entered the audience, so only the change of role is recorded.
    SetEvents events(*c);
    battler.JoinVideo("room-1", RtcClientRole::Broadcaster);
    Run(0.5);
    // The removal comes first, so a listener that hears of the new broadcaster has already been
    // told to drop the audience member.
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"-aud 2002", "+bc 2002"}));
    EXPECT_TRUE(c->Audience_MemberUserId().empty());
}

TEST_F(AgoraEngineComponentTest, EveryJoinStartsMutedWhateverTheMicrophoneWasBefore) {
    auto* c = MakeLoggedIn();
    for (auto role : {RtcClientRole::Broadcaster, RtcClientRole::Audience, RtcClientRole::Broadcaster}) {
        // Unmuted before each join, so the muted state afterwards must come from the join. The
        // loop also joins again without leaving in between.
        c->MuteLocalAudioStream(false);
        Join(*c, role);
        // The mute is not part of the JoinChannel call: the flag is unchanged right after it and
        // turns true in the frames that follow.
        EXPECT_FALSE(c->IsMuteLocalAudioStream);
        Run(0.5);
        EXPECT_TRUE(c->IsMuteLocalAudioStream) << int(role);
    }
    c->SwitchMuteLocalAudioStream();
    EXPECT_FALSE(c->IsMuteLocalAudioStream);
}

TEST_F(AgoraEngineComponentTest, LeavingEmptiesTheSetsAndMuteInfoButKeepsTheRoomName) {
    auto* c = MakeLoggedIn();
    auto& other = PeerInRoom(2002, RtcClientRole::Broadcaster);
    Join(*c);
    Run(0.5);
    // Muted at the peer's engine with no room message sent, so PlayersMuteInfo can be filled
    // without one.
    other.rtc->MuteLocalAudioStream(true);
    Run(0.3);
    ASSERT_EQ(c->PlayersMuteInfo, (std::map<int, bool>{{2002, true}})) << "from the engine's remote audio state";
    ASSERT_EQ(c->All_MemberUserId().size(), 2u);

    c->LeaveChannel();
    EXPECT_TRUE(c->All_MemberUserId().empty());
    EXPECT_TRUE(c->Broadcaster_MemberUserId().empty());
    EXPECT_TRUE(c->Audience_MemberUserId().empty());
    EXPECT_TRUE(c->PlayersMuteInfo.empty());
    // Time runs on after the leave so that answers still under way can arrive; they must not fill
    // the sets again.
    Run(0.5);
    EXPECT_TRUE(c->All_MemberUserId().empty()) << "nothing comes back after the leave";
    EXPECT_EQ(c->_lastChannelName, "room-1");
    // The messaging wrapper keeps the name of the last channel, so attribute calls still address
    // the room after leaving.
    EXPECT_NE(c->RTM()->AddOrUpdateChannelAttribute("RoomOwnerUserID", "2002"), battle::AgoraEngineRTM::kNoChannel);
}

TEST_F(AgoraEngineComponentTest, RoomMessagesCarryMuteInfoAndReachTheHandlerWithTheirType) {
    auto* c = MakeLoggedIn();
    auto& other = PeerInRoom(2002, RtcClientRole::Broadcaster);
    Join(*c);
    Run(0.5);
    std::vector<std::string> got;
    c->OnChannelMessageReceivedHandler.Add(
        [&](const std::string&, const std::string& from, const std::string& body, int type) {
            got.push_back(from + "|" + std::to_string(type) + "|" + body);
        });
    other.rtm->SendMessageToChannel(battle::MakeRTMMessage(battle::ERTM_Message_Type::UserMuteInfo,
                                                           battle::RTMMessageUserMuteInfo(false)));
    other.rtm->SendMessageToChannel("hello");
    Run(0.3);
    // An enveloped message is handed on as its type number and the bare body. Text without an
    // envelope comes through whole with type 0.
    EXPECT_EQ(got, (std::vector<std::string>{"2002|9|{\"Mute\":false}", "2002|0|hello"}));
    EXPECT_EQ(c->PlayersMuteInfo.at(2002), false);

    // The own mute info goes out every 2 s while a broadcaster; the typed
    // senders write their records.
    other.messages.clear();
    c->SendChannelMessage_RTMMessageMuteUser(2002, true, false);
    c->SendChannelMessage_Score(87);
    Run(2.1);
    // The two typed messages are sent at once and 2.1 s covers one round of mute info, which
    // therefore comes third. It says true because the join started muted. A second round may fall
    // inside the time, so the count is a minimum.
    ASSERT_GE(other.messages.size(), 3u);
    EXPECT_EQ(other.messages[0], "1001|RTMMSG0008{\"SrcUserID\":1001,\"DstUserID\":2002,\"Mute\":true,\"AllMute\":false}");
    EXPECT_EQ(other.messages[1], "1001|RTMMSG0001{\"Score\":87}");
    EXPECT_EQ(other.messages[2], "1001|RTMMSG0009{\"Mute\":true}");
}

TEST_F(AgoraEngineComponentTest, AnAudienceMemberSendsNoMuteInfo) {
    auto* c = MakeLoggedIn();
    auto& other = PeerInRoom(2002, std::nullopt);
    Join(*c, RtcClientRole::Audience);
    // Three times the 2 s interval at which a broadcaster's mute info goes out.
    Run(6);
    EXPECT_TRUE(other.messages.empty());
}

TEST_F(AgoraEngineComponentTest, VideoViewsBindTheLocalCameraForZeroAndTheOwnIdAndARemoteUserOtherwise) {
    auto* c = MakeLoggedIn();
    Join(*c);
    EXPECT_EQ(c->AddVideoSurface(nullptr, 5), nullptr);
    struct Case {
        int uid;
        VideoSurfaceSource source;
    };
    for (auto [uid, source] : {Case{0, VideoSurfaceSource::LocalPrimaryCamera},
                               Case{kOwn, VideoSurfaceSource::LocalPrimaryCamera},
                               Case{2002, VideoSurfaceSource::Remote}}) {
        auto* tile = engine::GameObject::Create("Tile");
        auto* image = tile->AddComponent<engine::RawImage>();
        image->set_texture(std::make_shared<engine::Texture>(2, 2));
        auto* view = c->AddVideoSurface(tile, uid);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->Source(), source) << uid;
        // The view keeps the id it was asked for, so the own id shows the local camera but still
        // reads as 1001, not 0.
        EXPECT_EQ(view->Uid(), uint32_t(uid));
        EXPECT_EQ(view->ChannelName(), "room-1");
        EXPECT_TRUE(view->Enabled());
        EXPECT_FALSE(image->texture()) << "the old picture is dropped";

        c->RemoveVideoSurface(tile);
        EXPECT_FALSE(tile->GetComponent<VideoSurface>()) << "gone at once";
    }
}

TEST_F(AgoraEngineComponentTest, PushesWaitForTheEndOfTheFrameWithACopyAndBadBuffersNeverReachTheEngine) {
    auto* c = MakeLoggedIn();
    const auto picture = [](int w, int h) { return std::vector<uint8_t>(size_t(w) * h * 4, 200); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool null;
        int width, height;
    };
    // The crop takes 10 pixels off each of the four sides, so a width or height of 20 leaves 20 -
    // 10 - 10 = 0. The "shorter" buffer lacks one row of 320 pixels. The negative sizes come with
    // a full buffer, so the sign alone is what gets them refused.
    const std::vector<Case> bad = {
        {"null", {}, true, 320, 240},
        {"empty", {}, false, 320, 240},
        {"negative width", picture(320, 240), false, -320, 240},
        {"negative height", picture(320, 240), false, 320, -240},
        {"shorter than the picture", picture(320, 239), false, 320, 240},
        {"nothing left after the crops across", picture(20, 240), false, 20, 240},
        {"nothing left after the crops down", picture(320, 20), false, 320, 20},
    };
    for (const auto& k : bad) {
        // A fresh capture for each case, so a line logged for an earlier buffer can't satisfy this
        // one. The check runs at the end of the frame, hence the step before reading.
        engine::LogCapture log;
        c->UpdateVideoFrame(k.null ? nullptr : &k.bytes, k.width, k.height);
        h.Step();
        EXPECT_TRUE(log.Contains("UpdateVideoFrame buffer Fail!!!")) << k.what;
        EXPECT_FALSE(log.Contains("UpdateVideoFrame Fail ret")) << k.what;
    }
    auto* rtc = c->Video()->GetRTC();
    // The condition is never true, so this waits the full time and gives the engine's threads a
    // chance to deliver a frame that should not exist.
    h.PumpUntil([] { return false; }, 0.2);
    EXPECT_FALSE(rtc->LatestVideoFrame(0)) << "nothing reached the engine";

    // A good picture: the caller's buffer may change right after the call.
    auto good = TestPattern(64, 48);
    c->UpdateVideoFrame(&good, 64, 48);
    // Overwritten before the frame ends, so the picture that arrives must come from a copy made
    // inside the call.
    std::fill(good.begin(), good.end(), 0);
    h.Step();
    ASSERT_TRUE(Pump([&] { return rtc->LatestVideoFrame(0).has_value(); }));
    auto frame = rtc->LatestVideoFrame(0);
    EXPECT_EQ(frame->width, 44);
    EXPECT_EQ(frame->height, 28);
    const auto expected = TestPattern(64, 48);
    // Turned half a turn: the top left of the sent picture is its bottom
    // right inside the crop.
    const size_t last = (size_t(47 - 10) * 64 + (63 - 10)) * 4;
    // The index is the pixel at x 53, y 37, so red is 53 * 3 = 159 and green 37 * 5 = 185. Without
    // a turn it would be pixel 10, 10 with 30 and 50. A flip along one axis would change only one
    // of the two values, so both are checked.
    EXPECT_EQ((*frame->rgba)[0], expected[last]);
    EXPECT_EQ((*frame->rgba)[1], expected[last + 1]);
}

TEST_F(AgoraEngineComponentTest, WithoutTheRoomServiceNothingIsJoinedAndPushesSayThereIsNoEngine) {
    engine::LogCapture log;
    auto* c = Make(false);
    Run(1);
    EXPECT_FALSE(c->Video());
    EXPECT_TRUE(tokenRequests.empty());
    c->JoinChannel("room-1", "token", RtcClientRole::Broadcaster, kOwn);
    c->SendChannelMessage_Score(1);
    // Full size for 320 by 240, so the message comes from the missing engine and not from the
    // buffer check.
    auto bytes = std::vector<uint8_t>(320 * 240 * 4);
    c->UpdateVideoFrame(&bytes, 320, 240);
    h.Step();
    EXPECT_TRUE(log.Contains("UpdateVideoFrame IRtcEngine Not exists!!!"));
    EXPECT_TRUE(log.Contains("RTM Channel is Null!!!"));
}

TEST_F(AgoraEngineComponentTest, RemoteVoicesPlayThroughTheMixerUntilAllRemoteAudioIsMuted) {
    auto* c = MakeLoggedIn();
    auto& other = Peer(2002);
    Run(0.3);
    other.JoinVideo("room-1", RtcClientRole::Broadcaster);
    Join(*c);
    Run(0.5);
    auto& mixer = engine::AudioMixer::Main();
    const size_t before = mixer.StreamCount();
    std::vector<int16_t> tone(platform::kVoiceFrame);
    // A 440 Hz sine at 48 kHz. Its amplitude of 8000 out of 32768 is about 0.24 in the float mix,
    // so the 0.1 limit below leaves room for some loss on the way.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(i * 2 * M_PI * 440 / 48000));
    // A frame is pushed on every round until the voice shows up, because one frame need not be
    // enough to open it.
    ASSERT_TRUE(Pump([&] {
        other.rtc->PushAudioFrame(tone.data(), tone.size());
        return c->Video()->Voices().Has(2002);
    }));
    EXPECT_EQ(mixer.StreamCount(), before + 1);
    // 960 samples for each of two channels, 20 ms at 48 kHz. That holds almost nine periods of the
    // tone, so a peak is sure to be inside.
    std::vector<float> mixed(960 * 2);
    mixer.Mix(mixed.data(), 960);
    float peak = 0;
    for (float v : mixed) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.1f) << "the tone is in the mix";

    c->MuteAllRemoteAudioStreams(true);
    EXPECT_TRUE(c->IsMuteAllRemoteAudioStreams);
    // The stream leaves the mixer inside the mute call, with no frame in between.
    EXPECT_EQ(mixer.StreamCount(), before);
    // Audio sent after the mute must not open the voice again.
    other.rtc->PushAudioFrame(tone.data(), tone.size());
    Run(0.3);
    EXPECT_FALSE(c->Video()->Voices().Has(2002));
}

TEST_F(AgoraEngineComponentTest, ReturnDumpsTheThreeSetsInTheFrameItWentDown) {
    auto* c = MakeLoggedIn();
    PeerInRoom(2002, std::nullopt);
    Join(*c);
    Run(0.5);
    bool down = false;
    // exchange hands out true once and resets the flag, as a key goes down in one frame only.
    AgoraEngineComponent::ReturnKeyDown = [&] { return std::exchange(down, false); };
    engine::LogCapture log;
    h.Step();
    EXPECT_FALSE(log.Contains("所有人数:"));
    down = true;
    h.Step();
    // The hook is static and its lambda refers to a local variable, so it has to be cleared before
    // the test returns or a later component would call into a dead stack frame.
    AgoraEngineComponent::ReturnKeyDown = nullptr;
    EXPECT_TRUE(log.Contains("所有人数:2"));
    EXPECT_TRUE(log.Contains("主播人数:1"));
    EXPECT_TRUE(log.Contains("观众人数:1"));
    // The order of the ids in the full set is not fixed, so both are accepted. The separator is
    // the two characters "/n", not a line break.
    EXPECT_TRUE(log.Contains("所有成员列表1001/n2002") || log.Contains("所有成员列表2002/n1001"));
    EXPECT_TRUE(log.Contains("观众成员列表2002"));
}

}  // namespace
}  // namespace room_test
