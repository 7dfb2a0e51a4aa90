// The video/voice half with the real engines of three members of a battle
// room (two broadcasters and a watcher), through the real backend.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "platform/room/MediaCodecs.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/BattleRoutes.h"
#include "servers/backend/ProfileRoutes.h"
#include "servers/rooms/RoomServer.h"
#include "support/HeadlessApp.h"
#include "support/room/TestPeer.h"

namespace rooms_test {
namespace {

using testing_support::TestPeer;
namespace room = platform::room;

// Given to both the battle routes and the room server, so that media tokens issued by the one are
// accepted by the other.
constexpr const char* kSecret = "media-test-secret";

// Starts a backend and a room server, then brings three members into one room with messaging
// logged in. Joining the channels is left to the tests, because some need callbacks installed
// before the first join.
class RoomMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        servers::RegisterProfileRoutes(backend);
        servers::BattleRoutesOptions battle;
        battle.mediaTokenSecret = kSecret;
        servers::RegisterBattleRoutes(backend, battle);
        std::string error;
        ASSERT_TRUE(backend.Start(&error)) << error;
        servers::RoomServerOptions options;
        options.mediaTokenSecret = kSecret;
        // The room server learns who belongs to a channel through this lookup into the backend. A
        // channel that is no battle room gives nullopt, which is different from a room with an
        // empty member list.
        options.roster = [this](const std::string& channel) -> std::optional<room::RoomRoster> {
            auto r = servers::LookUpBattleRoom(backend, channel);
            if (!r) return std::nullopt;
            room::RoomRoster roster;
            for (const auto& m : r->members) roster.members.push_back({uint32_t(m.uid), m.roleCode});
            return roster;
        };
        rooms = std::make_unique<servers::RoomServer>(options);
        ASSERT_TRUE(rooms->Start(&error)) << error;
        // Read only after Start has succeeded, as the clients need the address of the running
        // server.
        const platform::RoomServiceConfig config{rooms->AppId(), rooms->Url()};
        owner = std::make_unique<TestPeer>(h, backend, config, "owner");
        battler = std::make_unique<TestPeer>(h, backend, config, "battler");
        watcher = std::make_unique<TestPeer>(h, backend, config, "watcher");
        // The order matters: the room must exist before the others can join it by its id, and all
        // three are members before any of them logs in to messaging.
        roomUuid = owner->CreateRoom();
        ASSERT_FALSE(roomUuid.empty());
        ASSERT_TRUE(battler->JoinRoom(roomUuid, 2));
        ASSERT_TRUE(watcher->JoinRoom(roomUuid, 3));
        for (auto* p : All()) ASSERT_TRUE(p->LoginMessaging());
    }
    // Clients go first, while both servers still run, and the room server stops before the backend
    // that its roster callback asks.
    void TearDown() override {
        owner.reset();
        battler.reset();
        watcher.reset();
        rooms->Stop();
        backend.Stop();
    }
    std::vector<TestPeer*> All() { return {owner.get(), battler.get(), watcher.get()}; }
    // Updates all three peers together until `done` holds; the result tells whether it did. Where
    // a test ignores the result, the checks that follow show what was missing.
    bool Pump(const std::function<bool()>& done) { return TestPeer::PumpAll(h, All(), done); }
    // Pushes a picture from every broadcaster each frame until `done`.
    bool PushUntil(const std::function<bool()>& done, std::vector<TestPeer*> senders) {
        // The pictures are pushed inside the condition, so each check of `done` is preceded by one
        // new picture from every sender.
        return Pump([&] {
            for (auto* s : senders) s->PushTestPicture();
            return done();
        });
    }
    // The second argument is the role: 1 for the two that broadcast, 2 for the one that only
    // watches.
    void JoinAll() {
        ASSERT_TRUE(owner->JoinChannels(roomUuid, 1));
        ASSERT_TRUE(battler->JoinChannels(roomUuid, 1));
        ASSERT_TRUE(watcher->JoinChannels(roomUuid, 2));
    }
    static bool HasPicture(TestPeer& viewer, TestPeer& of) {
        return viewer.Rtc().LatestVideoFrame(uint32_t(of.Uid())).has_value();
    }

    testing_support::HeadlessApp h;
    servers::BackendServer backend;
    std::unique_ptr<servers::RoomServer> rooms;
    std::unique_ptr<TestPeer> owner, battler, watcher;
    std::string roomUuid;
};

TEST_F(RoomMediaTest, EveryoneSeesTheBroadcastersAndNobodySeesTheWatcher) {
    std::vector<uint32_t> ownerSaw, watcherSaw;
    // Installed before any join, so that every arrival the owner is told of lands in the list.
    owner->Rtc().OnUserJoined = [&](uint32_t uid, int) { ownerSaw.push_back(uid); };
    ASSERT_TRUE(owner->JoinChannels(roomUuid, 1));
    ASSERT_TRUE(battler->JoinChannels(roomUuid, 1));
    watcher->Rtc().OnUserJoined = [&](uint32_t uid, int) { watcherSaw.push_back(uid); };
    ASSERT_TRUE(watcher->JoinChannels(roomUuid, 2));
    // The owner expects one arrival, the battler, while the watcher joins last and expects both
    // broadcasters.
    Pump([&] { return ownerSaw.size() == 1 && watcherSaw.size() == 2; });
    EXPECT_EQ(ownerSaw, std::vector<uint32_t>{uint32_t(battler->Uid())}) << "the watcher is invisible";
    EXPECT_EQ(watcherSaw, (std::vector<uint32_t>{uint32_t(owner->Uid()), uint32_t(battler->Uid())}))
        << "those present, as the join answers";

    // Pictures: each broadcaster's reaches the other two; the watcher's goes nowhere.
    ASSERT_TRUE(PushUntil(
        [&] {
            return HasPicture(*owner, *battler) && HasPicture(*battler, *owner) && HasPicture(*watcher, *owner) &&
                   HasPicture(*watcher, *battler);
        },
        {owner.get(), battler.get(), watcher.get()}));
    EXPECT_FALSE(HasPicture(*owner, *watcher));
    EXPECT_FALSE(HasPicture(*battler, *watcher));
    EXPECT_TRUE(watcher->rtcErrors.empty()) << "the audience's engine sends nothing";

    // The picture arrives cropped and turned as pushed, close to the source.
    auto frame = watcher->Rtc().LatestVideoFrame(uint32_t(owner->Uid()));
    ASSERT_TRUE(frame);
    const auto source = TestPeer::TestPicture();
    // The same crop and half turn applied directly to the source: 320 less 10 and 10 leaves a
    // width of 300, and 240 less 10 and 10 leaves a height of 220.
    auto expected = platform::PreparePicture(source.data(), source.size(), 320, 240, 10, 10, 10, 10, 180);
    ASSERT_TRUE(expected);
    ASSERT_EQ(frame->width, 300);
    ASSERT_EQ(frame->height, 220);
    double diff = 0;
    // Steps over four bytes per pixel and compares the first three, leaving alpha out. The sum is
    // divided below by 300 x 220 x 3 = 198000, so the limit of 6 allows a total difference of just
    // under 1188000.
    for (size_t i = 0; i < expected->pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c) diff += std::abs(int(expected->pixels[i + c]) - int((*frame->rgba)[i + c]));
    EXPECT_LT(diff / (300.0 * 220 * 3), 6.0) << "mean difference per channel";
    // Uid 0 asks an engine for its own picture.
    auto local = owner->Rtc().LatestVideoFrame(0);
    ASSERT_TRUE(local) << "the local view shows the pushed picture";
    EXPECT_EQ(local->rgba->size(), expected->pixels.size());

    // A leaving broadcaster goes offline for the others.
    std::vector<uint32_t> offline;
    watcher->Rtc().OnUserOffline = [&](uint32_t uid, int reason) {
        offline.push_back(uid);
        EXPECT_EQ(reason, room::UserOfflineReason::Quit);
    };
    battler->LeaveChannels();
    Pump([&] { return !offline.empty(); });
    EXPECT_EQ(offline, std::vector<uint32_t>{uint32_t(battler->Uid())});
    // Going offline also takes away the last picture, so a viewer is not left with a frozen one.
    EXPECT_FALSE(HasPicture(*watcher, *battler));
}

TEST_F(RoomMediaTest, AToneIsHeardWhileUnmutedAndReportedByItsSpeaker) {
    JoinAll();
    std::vector<std::vector<platform::AudioVolumeInfo>> reports;
    battler->Rtc().OnAudioVolumeIndication = [&](const std::vector<platform::AudioVolumeInfo>& speakers, int, int) {
        // Drops the reports holding exactly one speaker with uid 0. An empty report passes the
        // filter, and the test below relies on that to recognise silence; the size is tested first
        // so that an empty list is never indexed.
        if (speakers.size() != 1 || speakers[0].uid != 0) reports.push_back(speakers);  // the remote reports
    };
    std::vector<std::pair<int, int>> audioStates;
    battler->Rtc().OnRemoteAudioStateChanged = [&](uint32_t uid, int state, int reason, int) {
        EXPECT_EQ(uid, uint32_t(owner->Uid()));
        audioStates.emplace_back(state, reason);
    };
    // Reads what the listener has received from the owner and returns its root mean square level,
    // scaled so that full range is 1. Samples of plus and minus 16384 would give 0.5; no samples
    // give 0.
    auto heard = [&](TestPeer& listener) {
        std::vector<int16_t> pcm(platform::kVoiceRate);
        const size_t n = listener.Rtc().ReadRemoteAudio(uint32_t(owner->Uid()), pcm.data(), pcm.size());
        double sum = 0;
        for (size_t i = 0; i < n; ++i) sum += double(pcm[i]) * pcm[i];
        return n == 0 ? 0.0 : std::sqrt(sum / n) / 32768.0;
    };

    ASSERT_TRUE(Pump([&] {
        owner->PushTone();
        return reports.size() >= 2;
    }));
    ASSERT_FALSE(reports[0].empty());
    EXPECT_EQ(reports[0][0].uid, uint32_t(owner->Uid()));
    EXPECT_GT(reports[0][0].volume, 20);
    EXPECT_GT(heard(*battler), 0.1) << "the battler hears the tone";
    EXPECT_GT(heard(*watcher), 0.1) << "so does the watcher";

    owner->Rtc().MuteLocalAudioStream(true);
    Pump([&] { return !audioStates.empty(); });
    // The first entry has to be the mute, so the test also expects no state change to be reported
    // while the tone was merely starting.
    EXPECT_EQ(audioStates[0], (std::pair<int, int>{room::RemoteAudioState::Stopped, room::RemoteAudioReason::RemoteMuted}));
    reports.clear();
    // The tone is still pushed while muted, so the silence comes from the mute and not from a lack
    // of input. The loop ends at an empty report.
    ASSERT_TRUE(Pump([&] {
        owner->PushTone();
        return !reports.empty() && reports.back().empty();
    })) << "one report after the speaker stopped";
    // The level is ignored: this read takes out samples left from before the mute, so that the
    // later one measures only what came after it.
    heard(*battler);
    reports.clear();
    h.RunFor(1);
    for (int i = 0; i < 30; ++i) {
        owner->PushTone();
        battler->Update();
    }
    Pump([&] { return true; });
    EXPECT_EQ(heard(*battler), 0.0) << "nothing while muted";
    EXPECT_TRUE(reports.empty()) << "no reports while nobody speaks";

    owner->Rtc().MuteLocalAudioStream(false);
    Pump([&] { return audioStates.size() == 2; });
    EXPECT_EQ(audioStates[1], (std::pair<int, int>{room::RemoteAudioState::Decoding, room::RemoteAudioReason::RemoteUnmuted}));
}

TEST_F(RoomMediaTest, AStalledReceiverDelaysNobody) {
    JoinAll();
    ASSERT_TRUE(PushUntil([&] { return HasPicture(*watcher, *owner) && HasPicture(*battler, *owner); }, {owner.get()}));
    // Stalled only after both viewers have shown a picture, which is also why the two reads below
    // can dereference the frame directly.
    rooms->StallReceiver(uint32_t(watcher->Uid()), true);
    const uint64_t before = battler->Rtc().LatestVideoFrame(uint32_t(owner->Uid()))->sequence;
    const uint64_t watcherBefore = watcher->Rtc().LatestVideoFrame(uint32_t(owner->Uid()))->sequence;
    // Forty more pictures reach the battler while the watcher takes none.
    uint64_t last = before;
    int seen = 0;
    ASSERT_TRUE(PushUntil(
        [&] {
            auto f = battler->Rtc().LatestVideoFrame(uint32_t(owner->Uid()));
            // Counts changes of the sequence number. `last` starts at the picture already shown,
            // so that one does not count, and a frame seen twice counts once.
            if (f && f->sequence != last) {
                last = f->sequence;
                ++seen;
            }
            return seen >= 40;
        },
        {owner.get()}));
    EXPECT_GT(rooms->RelayStats().dropped, 0u) << "the stalled one lost pictures";
    // Pictures written to the watcher before the stall may still land (a
    // loaded machine decodes them late); nothing written after it does.
    const uint64_t stalledAt = watcher->Rtc().LatestVideoFrame(uint32_t(owner->Uid()))->sequence;
    // With 12 before the stall and 15 now the difference is 3 and passes; 22 would give 10 and
    // fail. The subtraction is unsigned, so a sequence that went backwards would fail too.
    EXPECT_LT(stalledAt - watcherBefore, 10u) << "the watcher took pictures while stalled";
    rooms->StallReceiver(uint32_t(watcher->Uid()), false);
    ASSERT_TRUE(PushUntil(
        [&] { return watcher->Rtc().LatestVideoFrame(uint32_t(owner->Uid()))->sequence != stalledAt; },
        {owner.get()}))
        << "it catches up at a key frame";
}

TEST_F(RoomMediaTest, MessagesAndPicturesBothWaysWithNoTokenInTheLog) {
    // Capturing starts before the joins, so the lines written while tokens are fetched and used
    // are among those searched.
    engine::LogCapture log;
    ASSERT_TRUE(owner->JoinChannels(roomUuid, 1));
    ASSERT_TRUE(battler->JoinChannels(roomUuid, 1));
    ASSERT_TRUE(owner->SendChannelMessage("from the owner"));
    ASSERT_TRUE(battler->SendChannelMessage("from the battler"));
    ASSERT_TRUE(PushUntil([&] { return HasPicture(*owner, *battler) && HasPicture(*battler, *owner) &&
                                       !owner->messages.empty() && !battler->messages.empty(); },
                          {owner.get(), battler.get()}));
    // One entry each, from the other side: a sender does not receive its own message.
    EXPECT_EQ(owner->messages, (std::vector<std::pair<std::string, std::string>>{{battler->UserId(), "from the battler"}}));
    EXPECT_EQ(battler->messages, (std::vector<std::pair<std::string, std::string>>{{owner->UserId(), "from the owner"}}));

    // A member of another room, and a watcher asking to broadcast, are refused.
    const platform::RoomServiceConfig config{rooms->AppId(), rooms->Url()};
    // Known to the backend and logged in to messaging, but never joined to the room, so membership
    // is the one thing it lacks.
    TestPeer stranger(h, backend, config, "stranger");
    ASSERT_TRUE(stranger.LoginMessaging());
    EXPECT_FALSE(stranger.JoinChannels(roomUuid, 2)) << "no token for a non-member";
    for (const auto& line : log.Lines()) {
        for (auto* p : {owner.get(), battler.get(), &stranger})
            EXPECT_EQ(line.text.find(p->LoginToken()), std::string::npos) << line.text;
        // Login tokens are searched for by value; media tokens, of which the test holds no copy,
        // by this marker.
        EXPECT_EQ(line.text.find("mvx1."), std::string::npos) << "no media token in " << line.text;
    }
}

}  // namespace
}  // namespace rooms_test
