// The video/voice engine on the in-process hub: pictures and roles, the
// audience refused as a sender, a dropped link rejoined, the SDL capture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/io/DataFolder.h"
#include "platform/room/AudioCapture.h"
#include "platform/room/FakeRoomHub.h"
#include "platform/room/RoomServiceConfig.h"
#include "platform/room/RtcEngine.h"
#include "support/HeadlessApp.h"

namespace {

using platform::FakeRoomHub;
using platform::RtcEngine;
namespace room = platform::room;

// Runs video engines against one in-process hub. A test creates engines, lists them in engines,
// joins them and pumps frames; Run updates the listed ones only, so an engine must be in the list
// before Join can see its success event.
class FakeRtcTest : public ::testing::Test {
protected:
    // Makes an engine that takes its pictures from PushVideoFrame instead of a camera, with video
    // switched on before any join. Its clock is the app's, so its timers move only while frames
    // are stepped.
    std::unique_ptr<RtcEngine> Engine() {
        auto e = hub.MakeRtcEngine([this] { return h.app().time().realtimeSinceStartup; });
        e->SetExternalVideoSource(true);
        e->EnableVideo();
        return e;
    }
    bool Join(RtcEngine& e, uint32_t uid, int role) {
        bool joined = false;
        e.OnJoinChannelSuccess = [&](const std::string&, uint32_t, int) { joined = true; };
        if (e.JoinChannel(FakeRoomHub::RtcToken("room", uid, role), "room", "", uid) != 0) return false;
        const bool ok = Run([&] { return joined; });
        // The handler refers to the local variable joined, which is gone after the return. A
        // rejoin event later would otherwise risk a write through a dead reference.
        e.OnJoinChannelSuccess = nullptr;
        return ok;
    }
    bool Run(const std::function<bool()>& done, double seconds = 5) {
        return h.RunUntil(
            [&] {
                // Every engine is updated before the condition is looked at, once per 0.05 s
                // frame. The result is false if the condition does not come true within the given
                // seconds.
                for (auto* e : engines) e->Update();
                return done();
            },
            seconds, 0.05f);
    }
    static void Push(RtcEngine& e, uint8_t shade) {
        // All four bytes of each pixel get the same shade, 64 * 48 * 4 = 12288 bytes in all. The
        // stride below counts pixels, not bytes. The vector lives only until Push returns, so the
        // frame's pointer is good only during the call.
        std::vector<uint8_t> rgba(64 * 48 * 4, shade);
        platform::ExternalVideoFrame f;
        f.buffer = rgba.data();
        f.bufferBytes = rgba.size();
        f.stride = 64;
        f.height = 48;
        e.PushVideoFrame(f);
    }
    // Waits (on the encoder thread's real time) for a picture of `shade`.
    bool SeesShade(RtcEngine& viewer, uint32_t uid, uint8_t shade, RtcEngine& sender) {
        return h.PumpUntil([&] {
            // Pushes again on every round, so a picture that is dropped or not yet encoded does
            // not end the wait. Older pictures of another shade are passed over until the first
            // byte matches.
            Push(sender, shade);
            auto f = viewer.LatestVideoFrame(uid);
            return f && (*f->rgba)[0] == shade;
        });
    }

    testing_support::HeadlessApp h;
    FakeRoomHub hub{h.app().Queue()};
    // Not owned: the tests keep the engines in local variables and put their pointers here.
    std::vector<RtcEngine*> engines;
};

TEST_F(FakeRtcTest, BroadcastersSeeEachOtherAndTheAudienceMayNotSend) {
    auto a = Engine(), b = Engine(), c = Engine();
    engines = {a.get(), b.get(), c.get()};
    std::vector<uint32_t> aSaw;
    a->OnUserJoined = [&](uint32_t uid, int) { aSaw.push_back(uid); };
    ASSERT_TRUE(Join(*a, 1, 1));
    ASSERT_TRUE(Join(*b, 2, 1));
    ASSERT_TRUE(Join(*c, 3, 2));
    // The event about 2 may reach a after b's own join has finished, hence the wait. The list must
    // then hold 2 alone, because joining as audience (role 2) is not announced to the
    // broadcasters.
    Run([&] { return !aSaw.empty(); });
    EXPECT_EQ(aSaw, std::vector<uint32_t>{2});
    EXPECT_EQ(c->Role(), platform::RtcClientRole::Audience);
    ASSERT_TRUE(SeesShade(*c, 1, 90, *a));
    ASSERT_TRUE(SeesShade(*a, 2, 120, *b));
    std::vector<platform::RtcStats> stats;
    c->OnRtcStats = [&](const platform::RtcStats& s) { stats.push_back(s); };
    ASSERT_TRUE(Run([&] {
        // Keeps pictures flowing while waiting, since a report covers only the last 2 s and would
        // show nothing received if the sender had stopped.
        Push(*a, 90);
        return !stats.empty();
    }));
    EXPECT_GT(stats[0].rxKBitRate, 0) << "what came in over the last 2 s";
    EXPECT_EQ(stats[0].txKBitRate, 0) << "the audience sends nothing";

    // A hand-made media packet from the audience is refused by the service.
    auto raw = hub.Sockets()({hub.Address() + room::kMediaPath, nullptr});
    std::vector<int> errors;
    raw->OnOpen = [&] {
        raw->Send(nlohmann::json{{"op", "join"}, {"appId", hub.AppId()}, {"token", FakeRoomHub::RtcToken("room", 4, 2)}}
                      .dump());
    };
    raw->OnMessage = [&](const platform::WebSocketMessage& m) {
        auto j = nlohmann::json::parse(m.data);
        if (j["ev"] == "joined") {
            // A header followed by four bytes, one RGBA pixel to match the width and height of 1.
            // It is sent only after the "joined" event, so the refusal is about the role and not
            // about a missing join.
            std::string packet(room::MediaPacketHeader::kSize, '\0');
            room::MediaPacketHeader header;
            header.uid = 1;  // pretending to be a broadcaster changes nothing
            header.width = 1;
            header.height = 1;
            room::WriteMediaHeader(header, reinterpret_cast<uint8_t*>(packet.data()));
            packet += std::string(4, '\x07');
            raw->SendBytes(std::vector<uint8_t>(packet.begin(), packet.end()));
        }
        if (j["ev"] == "error") errors.push_back(j["code"]);
    };
    raw->Connect();
    ASSERT_TRUE(Run([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<int>{room::Code::NotBroadcaster});
    EXPECT_NE((*a->LatestVideoFrame(2)->rgba)[0], 7) << "nothing reached the others";
}

TEST_F(FakeRtcTest, ADroppedLinkRejoinsAndReannouncesTheBroadcasters) {
    auto a = Engine(), b = Engine();
    engines = {a.get(), b.get()};
    ASSERT_TRUE(Join(*a, 1, 1));
    ASSERT_TRUE(Join(*b, 2, 1));
    int lost = 0, rejoined = 0;
    std::vector<uint32_t> offline;
    a->OnConnectionLost = [&] { ++lost; };
    a->OnRejoinChannelSuccess = [&](const std::string&, uint32_t uid, int) {
        EXPECT_EQ(uid, 1u);
        ++rejoined;
    };
    a->OnUserOffline = [&](uint32_t uid, int) { offline.push_back(uid); };
    hub.DropLinks();
    // No frame is stepped between the drop and this call, so a cannot hear of it directly. It has
    // to learn from the list of broadcasters it gets on rejoining that 2 has gone.
    b->LeaveChannel();  // while a is away
    ASSERT_TRUE(Run([&] { return rejoined == 1; }));
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(offline, std::vector<uint32_t>{2}) << "who left while the link was down";
    EXPECT_TRUE(a->InChannel());

    int left = 0;
    a->OnLeaveChannel = [&](const platform::RtcStats&) { ++left; };
    EXPECT_EQ(a->LeaveChannel(), 0);
    EXPECT_EQ(left, 0) << "never inside the call";
    Run([&] { return left == 1; });
    EXPECT_FALSE(a->InChannel());
    // The token was made for uid 5 but the join asks for uid 1. The call still returns 0; the
    // mismatch is found by the service and comes back as an error event in a later frame, so the
    // handler may be attached after the call.
    EXPECT_EQ(a->JoinChannel(FakeRoomHub::RtcToken("room", 5, 1), "room", "", 1), 0);
    std::vector<int> errors;
    a->OnError = [&](int code, const std::string&) { errors.push_back(code); };
    Run([&] { return !errors.empty(); });
    EXPECT_EQ(errors, std::vector<int>{room::Code::InvalidToken}) << "a uid other than the token's";
}

TEST(AudioCaptureTest, OpensOnceUnderSdlsDiskDriver) {
    engine::TempDataFolder folder;
    const auto input = folder.File("sdlaudio-in.raw");
    // The file must be there before the device opens, since the disk driver reads its recording
    // from it. The temporary stream closes at the end of the statement, so all bytes are written
    // by then.
    std::ofstream(input, std::ios::binary) << std::string(48000 * 2, '\0');
    // SDL picks its driver from the environment when audio starts up, so these variables have to
    // be set before the app and the engine are created.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", folder.File("sdlaudio-out.raw").c_str(), 1);
    testing_support::HeadlessApp h;
    RtcEngine::Options options;
    options.audioInput = platform::RtcAudioInput::Device;
    RtcEngine engine(options);
    // The counter is shared by the whole process, so the test compares with the value before
    // instead of expecting 1.
    const int before = platform::AudioCapture::OpenedCount();
    ASSERT_EQ(engine.Initialize({"0123456789abcdef0123456789abcdef"}), 0);
    // A repeated Initialize succeeds but must not open the device a second time; the count below
    // goes up by one, not two.
    ASSERT_EQ(engine.Initialize({"0123456789abcdef0123456789abcdef"}), 0);
    EXPECT_EQ(platform::AudioCapture::OpenedCount(), before + 1);
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace

namespace {

TEST(RoomServiceConfigTest, TheFileNamedByTheEnvironmentWinsOverTheAsset) {
    engine::TempDataFolder folder;
    const auto file = folder.File("room_service.json");
    std::ofstream(file) << R"({"AppId":"abc","Address":"ws://127.0.0.1:1"})";
    setenv("MORVEXA_ROOM_SERVICE_FILE", file.c_str(), 1);
    auto config = platform::RoomServiceConfig::Load();
    // Cleared before the first ASSERT, which could leave the test early and hand the variable to
    // later tests.
    unsetenv("MORVEXA_ROOM_SERVICE_FILE");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->appId, "abc");
    EXPECT_EQ(config->address, "ws://127.0.0.1:1");
    // With the variable gone, the same call reads the asset, so the choice is made anew on each
    // Load and not remembered.
    auto asset = platform::RoomServiceConfig::Load();
    ASSERT_TRUE(asset) << "the asset's own";
    EXPECT_EQ(asset->address, "ws://127.0.0.1:18082");
    // Overwrites the same file with an empty AppId, which counts as no AppId. LoadFile is given
    // the path directly, so the environment plays no part here.
    std::ofstream(file, std::ios::trunc) << R"({"AppId":""})";
    std::string error;
    EXPECT_FALSE(platform::RoomServiceConfig::LoadFile(file.string(), &error));
    EXPECT_NE(error.find("names no AppId"), std::string::npos);
}

}  // namespace
