/*
 * Takes the messaging sample through login, channel join and receiving, over sockets to a backend
 * and a room server started by the test. The sample is worked through its UI as alice, while bob
 * is driven directly through his client. Answers arrive some frames later, so each step pumps the
 * app and bob together until the expected line stands in the panel. The scene is taken down before
 * the room server, and that before the backend.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/api/HttpRequest.h"
#include "devtests/DevScenes.h"
#include "devtests/Messaging.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/UiDriver.h"
#include "platform/http/FakeHttpClient.h"
#include "platform/room/RoomSocket.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/Modules.h"
#include "servers/rooms/RoomServer.h"
#include "support/HeadlessApp.h"
#include "support/room/TestPeer.h"

namespace {

namespace quick = io::agora::rtm::quickstart;

// The messaging sample on the real room service, with a signed-in test
// peer on the other side; the sample's token is the backend's for its user.
TEST(MessagingServiceTest, AChannelMessageAndAPeerMessageArriveAsLines) {
    engine::Screen::SetResolution(1280, 720);
    testing_support::HeadlessApp h;
    servers::BackendServer backend(servers::BackendServerOptions{});
    servers::RegisterBackendModules(backend);
    std::string error;
    ASSERT_TRUE(backend.Start(&error)) << error;
    servers::RoomServer rooms(servers::RoomServerOptions{});
    ASSERT_TRUE(rooms.Start(&error)) << error;
    const platform::RoomServiceConfig config{rooms.AppId(), rooms.Url()};

    // Alice serves to get a user id and a token; it is the sample that logs in to messaging under
    // her id.
    testing_support::TestPeer alice(h, backend, config, "alice-user");
    testing_support::TestPeer bob(h, backend, config, "bob-user");
    ASSERT_TRUE(bob.LoginMessaging());
    const auto reply = alice.Get("/vask-pk/buildRtmToken?userAccount=" + alice.UserId());
    ASSERT_TRUE(reply.contains("data")) << reply.dump();
    const std::string token = reply["data"]["rtmToken"].get<std::string>();

    // The scene posts a sample room when it opens, so the fake has to be in place before it is
    // built. That request is left unanswered here.
    HttpRequest::SetClient(std::make_shared<platform::FakeHttpClient>(h.app().Queue()));
    devtests::DevOptions options;
    options.appId = config.appId;
    options.token = token;
    engine::App* app = &h.app();
    // The factory uses `config` and the app's queue and clock, so these must outlive the scene
    // that calls it.
    auto* m = devtests::BuildMessagingScene(options, [&](const std::string& appId) {
        return std::make_unique<platform::RtmClient>(platform::RtmClient::Options{
            appId, config.address, platform::BeastRoomSockets(app->Queue()),
            [app] { return app->time().realtimeSinceStartup; }});
    });
    h.Step();
    // Compares whole lines, so the expected text must include the sender or channel prefix.
    auto hasLine = [&](const std::string& text) {
        for (const auto& line : m->messageDisplay->messageList)
            if (line.text == text) return true;
        return false;
    };
    engine::UiDriver ui;
    ASSERT_TRUE(ui.Type("Canvas/UserName", alice.UserId()));
    ASSERT_TRUE(ui.Tap("Canvas/Login"));
    ASSERT_TRUE(testing_support::TestPeer::PumpAll(h, {&bob}, [&] { return hasLine("client login successful! id = 0"); }));
    ASSERT_TRUE(ui.Type("Canvas/ChannelName", "lobby"));
    ASSERT_TRUE(ui.Tap("Canvas/Join"));
    ASSERT_TRUE(testing_support::TestPeer::PumpAll(h, {&bob}, [&] { return hasLine("channel:lobby OnJoinSuccess id = 0"); }));

    auto bobChannel = bob.Rtm().CreateChannel("lobby");
    bobChannel->Join();
    // Bob has to be in the channel before he can send to it, and joining takes a round trip.
    ASSERT_TRUE(testing_support::TestPeer::PumpAll(h, {&bob}, [&] { return bobChannel->IsJoined(); }));
    bobChannel->SendMessage("hello lobby");
    bob.Rtm().SendMessageToPeer(alice.UserId(), "hello alice");
    // The two messages go by different ways, so the wait accepts them in either order.
    EXPECT_TRUE(testing_support::TestPeer::PumpAll(h, {&bob}, [&] {
        return hasLine(bob.UserId() + ": hello lobby") && hasLine(bob.UserId() + ": hello alice");
    }));
    // Bob's channel goes before the client that made it. The scene is then switched off and
    // destroyed, and the step gives that a frame to take effect while both servers still run.
    bobChannel.reset();
    m->gameObject()->SetActive(false);
    engine::GameObject::Destroy(m->gameObject());
    h.Step();
    HttpRequest::SetClient(nullptr);
    rooms.Stop();
    backend.Stop();
}

}  // namespace
