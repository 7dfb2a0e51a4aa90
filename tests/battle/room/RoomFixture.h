#pragma once

// The room component on the in-process room service, with scripted token
// answers and a signed-in user 1001, and other members driven through the
// plain clients of the same service.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/room/AgoraEngineComponent.h"
#include "battle/room/AgoraEngineRTM.h"
#include "battle/room/SetEvents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "platform/room/FakeRoomHub.h"
#include "platform/room/RtcEngine.h"
#include "support/HeadlessApp.h"

namespace room_test {

inline constexpr int kOwn = 1001;

// Another member: the messaging wrapper (so its caches can be read) and a
// video engine of its own.
struct HubPeer {
    HubPeer(platform::FakeRoomHub& hub, std::function<double()> now, int uid) : uid(uid) {
        rtm = std::make_unique<battle::AgoraEngineRTM>(hub.MakeRtmClient(now), [uid] { return uid; });
        rtm->Login(platform::FakeRoomHub::RtmToken(std::to_string(uid)), std::to_string(uid));
        rtm->OnChannelMessageReceived.Add([this](const std::string&, const std::string& from, const std::string& text) {
            messages.push_back(from + "|" + text);
        });
        rtc = hub.MakeRtcEngine(now);
        rtc->SetExternalVideoSource(true);
        rtc->EnableVideo();
    }
    void JoinVideo(const std::string& channel, platform::RtcClientRole role) {
        rtc->SetClientRole(role);
        rtc->JoinChannel(platform::FakeRoomHub::RtcToken(channel, uint32_t(uid), int(role)), channel, "",
                         uint32_t(uid));
    }
    void Update() {
        rtm->Client().Update();
        rtc->Update();
    }
    int uid;
    std::unique_ptr<battle::AgoraEngineRTM> rtm;
    std::unique_ptr<platform::RtcEngine> rtc;
    std::vector<std::string> messages;
};

class RoomFixture : public ::testing::Test {
protected:
    double Now() { return h.app().time().realtimeSinceStartup; }
    // The clients may outlive the fixture's access to the app: they go with
    // the scene, while the app is torn down.
    std::function<double()> Clock() {
        engine::App* app = &h.app();
        return [app] { return app->time().realtimeSinceStartup; };
    }

    // The component as the main scene has it, on the hub; not started yet.
    AgoraEngineComponent* Make(bool withClients = true) {
        auto* c = engine::GameObject::Create("AgoraEngine")->AddComponent<AgoraEngineComponent>();
        auto& s = c->services;
        s.makeClients = [this, withClients]() -> std::optional<AgoraEngineComponent::Clients> {
            if (!withClients) return std::nullopt;
            AgoraEngineComponent::Clients clients;
            clients.appId = hub.AppId();
            platform::RtcEngine::Options media;
            media.address = hub.Address();
            media.sockets = hub.Sockets();
            media.now = Clock();
            media.rawMedia = true;
            media.audioInput = platform::RtcAudioInput::External;
            clients.rtc = std::make_unique<platform::RtcEngine>(std::move(media));
            clients.rtm = hub.MakeRtmClient(Clock());
            return clients;
        };
        s.requestRtmToken = [this](int account, auto ok, auto fail) {
            tokenRequests.push_back(Now());
            const bool failed = failTokens > 0;
            if (failed) --failTokens;
            // Answers come later, as over the network.
            h.app().Queue().Post([=] {
                if (failed)
                    fail();
                else
                    ok({platform::FakeRoomHub::RtmToken(std::to_string(account)), std::to_string(account)});
            });
        };
        s.getUserInfo = [] {
            backend::UserInfoVO info;
            info.userInfo.userID = std::to_string(kOwn);
            info.userInfo.uuid = "uuid-1001";
            return std::optional<backend::UserInfoVO>(info);
        };
        s.getUserID = [] { return kOwn; };
        s.getNickName = [] { return std::string("Nick 1001"); };
        s.getUserIcon = [] { return std::string("http://pictures/1001.png"); };
        return c;
    }
    // Starts it and waits for the messaging login's outcome.
    AgoraEngineComponent* MakeLoggedIn() {
        auto* c = Make();
        Run(1);
        return c;
    }
    HubPeer& Peer(int uid) {
        peers.push_back(std::make_unique<HubPeer>(hub, Clock(), uid));
        return *peers.back();
    }
    // Virtual time, stepping the peers' clients with the app.
    void Run(double seconds, float dt = 0.05f) {
        const double end = Now() + seconds;
        while (Now() < end) {
            for (auto& p : peers) p->Update();
            h.Step(dt);
        }
    }
    // For work on the engines' own threads.
    bool Pump(const std::function<bool()>& done) {
        return h.PumpUntil(
            [&] {
                for (auto& p : peers) p->Update();
                return done();
            },
            20);
    }
    std::string VideoToken(const std::string& channel, platform::RtcClientRole role) {
        return platform::FakeRoomHub::RtcToken(channel, kOwn, int(role));
    }
    // The component joins "room-1" with the video role.
    void Join(AgoraEngineComponent& c, platform::RtcClientRole role = platform::RtcClientRole::Broadcaster) {
        c.JoinChannel("room-1", VideoToken("room-1", role), role, kOwn);
    }
    // Another member, logged in and in the messaging channel of "room-1",
    // and in its video channel with `video` when given.
    HubPeer& PeerInRoom(int uid, std::optional<platform::RtcClientRole> video) {
        auto& p = Peer(uid);
        Run(0.3);
        p.rtm->JoinChannel("room-1");
        if (video) p.JoinVideo("room-1", *video);
        Run(0.3);
        return p;
    }

    testing_support::HeadlessApp h;
    platform::FakeRoomHub hub{h.app().Queue()};
    std::vector<std::unique_ptr<HubPeer>> peers;
    std::vector<double> tokenRequests;
    int failTokens = 0;
};

}  // namespace room_test
