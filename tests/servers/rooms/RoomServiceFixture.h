/*
 * Runs a room server on loopback for each test and gives the tests signed tokens, settable rosters
 * and messaging clients to use against it. SetUp hands the server callbacks that read the
 * fixture's clock and roster map, so a test changes what the server decides by writing those
 * members while it runs. Clients get their sockets from the headless app's queue, so answers
 * arrive only while Pump turns that app. The helpers therefore follow one pattern: install
 * callbacks, send the request, pump until one of them fires, then clear them.
 */
#pragma once

// The room service on loopback with the real clients over Beast sockets,
// tokens signed as the backend signs them, and scripted battle rooms.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/room/RtmClient.h"
#include "servers/backend/MediaTokens.h"
#include "servers/rooms/RoomServer.h"
#include "support/HeadlessApp.h"

namespace rooms_test {

namespace room = platform::room;

// Given to the server and used for signing by both token helpers, so their tokens verify unless a
// test passes RtmToken another secret.
inline constexpr const char* kSecret = "room-service-test";

class RoomServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        servers::RoomServerOptions options;
        options.mediaTokenSecret = kSecret;
        // The server reads this clock while token times are also taken from serverNow, so expiry
        // can be tested without waiting.
        options.nowSeconds = [this] { return serverNow.load(); };
        options.roster = [this](const std::string& channel) -> std::optional<room::RoomRoster> {
            // The same mutex guards SetRoom, so a roster can be replaced while the server is
            // running. The result is a copy, made before the lock is released.
            std::lock_guard lock(rosterMutex);
            auto it = rosters.find(channel);
            // No entry means no roster to check: "lobby" is joined this way by a uid that "room-1"
            // turns down.
            if (it == rosters.end()) return std::nullopt;
            return it->second;
        };
        // Called after the defaults are set and before the server is built, so an override can
        // replace any of them.
        ConfigureServer(options);
        server = std::make_unique<servers::RoomServer>(options);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    // GoogleTest calls this even when SetUp's assertion failed, and server is already built by
    // then. Stopping here comes before the members are destroyed; the rosters, mutex and clock
    // that the callbacks use are declared after server and so go first.
    void TearDown() override { server->Stop(); }
    virtual void ConfigureServer(servers::RoomServerOptions&) {}

    // An expires of 0 means no expiry rather than a time long past: LoggedIn relies on such a
    // token being accepted.
    std::string RtmToken(const std::string& account, const std::string& secret = kSecret, int64_t expires = 0) {
        servers::MediaTokenClaims c;
        c.kind = "rtm";
        c.userUuid = "uuid-" + account;
        c.userAccount = account;
        c.privilegeExpiredTs = expires;
        c.issuedAt = serverNow;
        return servers::SignMediaToken(secret, c);
    }
    std::string RtcToken(const std::string& channel, int uid, int role, int64_t expires = 0) {
        servers::MediaTokenClaims c;
        c.kind = "rtc";
        c.userUuid = "uuid-" + std::to_string(uid);
        c.channelName = channel;
        c.uid = uid;
        c.roleCode = role;
        c.privilegeExpiredTs = expires;
        c.issuedAt = serverNow;
        return servers::SignMediaToken(kSecret, c);
    }
    void SetRoom(const std::string& channel, room::RoomRoster roster) {
        std::lock_guard lock(rosterMutex);
        rosters[channel] = std::move(roster);
    }

    // An empty appId stands for the running server's own id; pass another to test a mismatch.
    // Client timing follows the app's clock, not serverNow.
    std::unique_ptr<platform::RtmClient> NewRtm(const std::string& appId = "") {
        return std::make_unique<platform::RtmClient>(
            platform::RtmClient::Options{appId.empty() ? server->AppId() : appId, server->Url(),
                                         platform::BeastRoomSockets(h.app().Queue()),
                                         [this] { return h.app().time().realtimeSinceStartup; }});
    }

    // A messaging client logged in as `account`.
    std::unique_ptr<platform::RtmClient> LoggedIn(const std::string& account) {
        auto c = NewRtm();
        bool done = false;
        c->OnLoginSuccess = [&] { done = true; };
        // A refusal also ends the wait, so the test reports the code at once instead of running
        // into the time limit.
        c->OnLoginFailure = [&](int code) {
            ADD_FAILURE() << account << " login refused: " << room::CodeName(code);
            done = true;
        };
        EXPECT_EQ(c->Login(RtmToken(account), account), 0);
        Pump([&] { return done; });
        // The handlers hold a reference to the local done, which dies on return; a later callback
        // would write to a dead variable.
        c->OnLoginSuccess = nullptr;
        c->OnLoginFailure = nullptr;
        return c;
    }

    // A channel of `c`, joined.
    std::unique_ptr<platform::RtmChannel> Joined(platform::RtmClient& c, const std::string& name) {
        auto ch = c.CreateChannel(name);
        bool done = false;
        ch->OnJoinSuccess = [&] { done = true; };
        ch->OnJoinFailure = [&](int code) {
            ADD_FAILURE() << "join refused: " << room::CodeName(code);
            done = true;
        };
        EXPECT_EQ(ch->Join(), 0);
        Pump([&] { return done; });
        ch->OnJoinSuccess = nullptr;
        ch->OnJoinFailure = nullptr;
        return ch;
    }

    // A failed ASSERT leaves only this function. The caller goes on after a time-out, so helpers
    // still return their object and the test is marked failed.
    void Pump(const std::function<bool()>& done) { ASSERT_TRUE(h.PumpUntil(done, 20)) << "no answer in time"; }
    // Lets whatever is under way arrive (a round trip of a probe message).
    void Settle(platform::RtmClient& c) {
        bool back = false;
        c.OnQueryPeersOnlineStatusResult = [&](int64_t, const std::vector<platform::RtmPeerOnlineStatus>&, int) {
            back = true;
        };
        // Whether "probe" is online does not matter; the handler ignores the result and only the
        // arrival of the answer counts.
        ASSERT_EQ(c.QueryPeersOnlineStatus({"probe"}), 0);
        Pump([&] { return back; });
        c.OnQueryPeersOnlineStatusResult = nullptr;
    }

    // Declared first and so destroyed last, after the server and everything else in the fixture.
    testing_support::HeadlessApp h;
    std::unique_ptr<servers::RoomServer> server;
    std::atomic<int64_t> serverNow{1'700'000'000};
    std::mutex rosterMutex;
    std::map<std::string, room::RoomRoster> rosters;
};

}  // namespace rooms_test
