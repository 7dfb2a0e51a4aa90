/*
 * Works the messaging sample through its UI against an in-process room hub and a fake HTTP client,
 * so both the chat and the room post can be answered by hand. The fixture opens the scene with a
 * token for alice, and a test that needs a second user makes bob on the same hub. Nothing arrives
 * by itself: Run moves the app and bob forward, and the results are read from the panel's lines,
 * the log or the stored preferences.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "devtests/DevScenes.h"
#include "devtests/Messaging.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/PlayerPrefs.h"
#include "platform/http/FakeHttpClient.h"
#include "platform/room/FakeRoomHub.h"
#include "support/HeadlessApp.h"

namespace {

namespace quick = io::agora::rtm::quickstart;
using quick::MessageType;

class MessagingTest : public ::testing::Test {
protected:
    // The HTTP client is global and must be set before a scene opens, since opening posts a room.
    // The destructor takes it out again while the app whose queue it uses still exists.
    MessagingTest() {
        engine::Screen::SetResolution(1280, 720);
        http = std::make_shared<platform::FakeHttpClient>(h.app().Queue());
        HttpRequest::SetClient(http);
    }
    ~MessagingTest() override { HttpRequest::SetClient(nullptr); }

    // The returned clock keeps a pointer to the app, so clients that use it must be gone before
    // the app is.
    std::function<double()> Clock() {
        engine::App* app = &h.app();
        return [app] { return app->time().realtimeSinceStartup; };
    }
    // The scene on the in-process service, logged out, as the app opens it.
    quick::MessageManager* Scene(std::string appId = platform::FakeRoomHub::kAppId) {
        devtests::DevOptions options;
        options.appId = std::move(appId);
        // The token is made for alice, so a test that logs in has to type that name.
        options.token = platform::FakeRoomHub::RtmToken("alice");
        // Ignores the app id it is given and takes the client from the shared hub, which is how
        // the scene and bob can reach each other.
        auto* m = devtests::BuildMessagingScene(options, [this](const std::string&) {
            return hub.MakeRtmClient(Clock());
        });
        // After this first frame the fields hold the stored names and the sample room has been
        // posted, so tests can read both at once.
        h.Step();
        return m;
    }
    // Bob's client is not part of the scene, so it is updated by hand before each frame. The
    // default of 20 frames at 0.05 s is one second of app time.
    void Run(int frames = 20) {
        for (int i = 0; i < frames; ++i) {
            if (bob) bob->Update();
            h.Step(0.05f);
        }
    }
    std::vector<std::string> Lines(quick::MessageManager* m) {
        std::vector<std::string> out;
        for (auto& line : m->messageDisplay->messageList) out.push_back(line.text);
        return out;
    }
    // The first line with this text decides: its colour must be that of the type, and a later line
    // with the same text is not looked at.
    bool HasLine(quick::MessageManager* m, const std::string& text, MessageType type) {
        for (auto& line : m->messageDisplay->messageList)
            if (line.text == text)
                return line.textObj && line.textObj->color() == m->messageDisplay->MessageTypeColor(type);
        return false;
    }

    // The order of these members matters: the hub and the HTTP client are built on the app's
    // queue, and destruction in reverse removes bob first and the app last.
    testing_support::HeadlessApp h;
    platform::FakeRoomHub hub{h.app().Queue()};
    std::shared_ptr<platform::FakeHttpClient> http;
    std::unique_ptr<platform::RtmClient> bob;
};

TEST_F(MessagingTest, ThePanelKeepsTheLatest25LinesInTheirTypesColours) {
    auto* m = Scene();
    auto* display = m->messageDisplay.Get();
    const MessageType types[] = {MessageType::Info, MessageType::Error, MessageType::PlayerMessage,
                                 MessageType::ChannelMessage, MessageType::PeerMessage};
    for (int i = 0; i < 26; ++i) display->AddTextToDisplay("line " + std::to_string(i), types[i % 5]);
    // Gives the dropped line's object a frame to leave the panel before the children are counted.
    h.Step();
    ASSERT_EQ(display->messageList.size(), 25u);
    EXPECT_EQ(display->messageList.front().text, "line 1") << "the 26th line pushes the first out";
    EXPECT_EQ(display->chatPanel->childCount(), 25u);
    // Each type its own colour; the two that share nothing with the rest.
    const auto& colors = display->MessageColors;
    EXPECT_EQ(display->MessageTypeColor(MessageType::Error), colors.errorColor);
    EXPECT_EQ(display->MessageTypeColor(MessageType::PlayerMessage), colors.playerColor);
    EXPECT_EQ(display->MessageTypeColor(MessageType::ChannelMessage), colors.channelColor);
    EXPECT_EQ(display->MessageTypeColor(MessageType::PeerMessage), colors.peerColor);
    // A value outside the known types falls back to the info colour.
    EXPECT_EQ(display->MessageTypeColor(static_cast<MessageType>(9)), colors.infoColor);
    EXPECT_EQ(display->messageList[0].textObj->color(), colors.errorColor) << "line 1 is an error";
    display->Clear();
    h.Step();
    EXPECT_TRUE(display->messageList.empty());
    EXPECT_EQ(display->chatPanel->childCount(), 0u);
}

TEST_F(MessagingTest, LoginIsRefusedWithoutAUserNameOrAppIdAndNeverReachesTheService) {
    struct Case {
        const char* appId;
        const char* user;
    };
    for (Case c : {Case{platform::FakeRoomHub::kAppId, ""}, Case{"", "alice"}}) {
        engine::LogCapture log;
        auto* m = Scene(c.appId);
        engine::UiDriver ui;
        if (*c.user) {
            ASSERT_TRUE(ui.Type("Canvas/UserName", c.user));
        }
        ASSERT_TRUE(ui.Tap("Canvas/Login"));
        // Gives a login that did go out a full second to reach the hub, so the count of zero below
        // means something.
        Run();
        EXPECT_TRUE(log.Contains("We need a username and appId to login")) << c.appId << "/" << c.user;
        EXPECT_EQ(hub.LoggedInUsers(), 0u);
        EXPECT_TRUE(Lines(m).empty()) << "the refusal goes to the log only";
        // The fallback "?" matches neither name, so a key that was not written cannot pass for a
        // stored one.
        EXPECT_EQ(engine::PlayerPrefs::Store().GetString("RTM_USER", "?"), c.user) << "stored on every attempt";
        // Both cases run in the same app, so the first scene has to be gone before the second
        // opens; otherwise the paths could find the old fields.
        engine::GameObject::Destroy(engine::GameObject::Find("Canvas"));
        engine::GameObject::Destroy(m->gameObject());
        h.Step();
    }
}

TEST_F(MessagingTest, TheHandlersShowLoginJoinMembersAndMessagesAsLines) {
    auto* m = Scene();
    engine::UiDriver ui;
    ASSERT_TRUE(ui.Type("Canvas/UserName", "alice"));
    ASSERT_TRUE(ui.Tap("Canvas/Login"));
    Run();
    EXPECT_TRUE(HasLine(m, "client login successful! id = 0", MessageType::Info));
    ASSERT_TRUE(ui.Type("Canvas/ChannelName", "lobby"));
    ASSERT_TRUE(ui.Tap("Canvas/Join"));
    Run();
    EXPECT_TRUE(HasLine(m, "channel:lobby OnJoinSuccess id = 0", MessageType::Info));
    EXPECT_EQ(engine::PlayerPrefs::Store().GetString("RTM_CHANNEL"), "lobby");

    // Bob arrives only after the sample has joined, because the sample has to be in the channel to
    // be told of his join.
    bob = hub.MakeRtmClient(Clock());
    bob->Login(platform::FakeRoomHub::RtmToken("bob"), "bob");
    Run();
    auto bobChannel = bob->CreateChannel("lobby");
    bobChannel->Join();
    Run();
    EXPECT_TRUE(HasLine(m, "channel OnMemberJoinedHandler member ID=bob channelId = lobby", MessageType::Info));
    bobChannel->SendMessage("hi all");
    bob->SendMessageToPeer("alice", "hi you");
    Run();
    EXPECT_TRUE(HasLine(m, "bob: hi all", MessageType::ChannelMessage));
    EXPECT_TRUE(HasLine(m, "bob: hi you", MessageType::PeerMessage));

    // Our own sends: a player line each, and the peer field empties.
    std::vector<std::string> heard;
    // Set only now, so the list holds just what the sample sends. Both handlers refer to this
    // local list, so bob must not be updated once the test body has ended.
    bobChannel->OnMessageReceived = [&](const std::string& from, const std::string& text) {
        heard.push_back("channel " + from + " " + text);
    };
    bob->OnMessageReceivedFromPeer = [&](const std::string& from, const std::string& text) {
        heard.push_back("peer " + from + " " + text);
    };
    ASSERT_TRUE(ui.Type("Canvas/ChannelMessage", "hello"));
    ASSERT_TRUE(ui.Tap("Canvas/Send"));
    ASSERT_TRUE(ui.Type("Canvas/PeerUser", "bob"));
    ASSERT_TRUE(ui.Type("Canvas/PeerMessage", "psst"));
    ASSERT_TRUE(ui.Tap("Canvas/SendPeer"));
    Run();
    EXPECT_TRUE(HasLine(m, "alice->[channel:lobby]: hello", MessageType::PlayerMessage));
    EXPECT_TRUE(HasLine(m, "alice->bob: psst", MessageType::PlayerMessage));
    EXPECT_EQ(m->peerMessageBox->text(), "");
    // One entry for each send, in the order sent, which shows that the lines in the panel stand
    // for messages that did arrive.
    EXPECT_EQ(heard, (std::vector<std::string>{"channel alice hello", "peer alice psst"}));

    // Bob leaves first, while the sample is still in the channel and can be told of it.
    bobChannel->Leave();
    Run();
    EXPECT_TRUE(HasLine(m, "channel OnMemberLeftHandler member ID=bob channelId = lobby", MessageType::Info));
    ASSERT_TRUE(ui.Tap("Canvas/Leave"));
    Run();
    EXPECT_TRUE(HasLine(m, "alice left the chat", MessageType::Info));
    EXPECT_TRUE(HasLine(m, "client onleave id = 0 errorCode = Ok", MessageType::Info));
}

TEST_F(MessagingTest, TheFieldsOpenWithTheStoredNamesAndTheCastKeysLogBothReadings) {
    // Stored before the scene opens, because the fields take their text at that point.
    engine::PlayerPrefs::Store().SetString("RTM_USER", "carol");
    engine::PlayerPrefs::Store().SetString("RTM_CHANNEL", "gym");
    auto* m = Scene();
    EXPECT_EQ(m->userNameInput->text(), "carol");
    EXPECT_EQ(m->channelNameInput->text(), "gym");
    // Starts after the scene has opened, so start-up lines cannot satisfy the checks.
    engine::LogCapture log;
    engine::UiDriver ui;
    ui.Key(engine::KeyCode::A);
    h.Step();
    ui.Key(engine::KeyCode::S);
    h.Step();
    EXPECT_TRUE(log.Contains("2147483647"));
    EXPECT_TRUE(log.Contains("-1"));
}

TEST_F(MessagingTest, TheSampleRoomIsPostedInOrderAndAFailureGoesToTheErrorLog) {
    engine::LogCapture log;
    Scene();
    auto request = http->LastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, "http://127.0.0.1:8108/room");
    EXPECT_EQ(request->method, platform::HttpMethod::Post);
    // The ordered type keeps the keys as they were sent; the plain JSON type would sort them and
    // hide a wrong order.
    auto body = nlohmann::ordered_json::parse(request->body.raw);
    std::vector<std::string> keys;
    for (auto& [key, value] : body.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"course", "memberList", "name", "scoreList", "status"}));
    std::vector<std::string> scoreKeys;
    for (auto& [key, value] : body["scoreList"][0].items()) scoreKeys.push_back(key);
    EXPECT_EQ(scoreKeys, (std::vector<std::string>{"courseUuid", "headUrl", "nickName", "uid", "userUuid", "order",
                                                   "score", "version", "videoUuid"}));
    const auto& member = body["memberList"][0];
    EXPECT_EQ(member["nickName"], "昵称A");
    EXPECT_TRUE(member["uid"].is_number());
    // The id must fit a signed 32-bit integer, whose largest value is 2147483647.
    EXPECT_LT(member["uid"].get<long long>(), 1LL << 31);
    // One number serves three times: as the numeric uid, as the user's text id and as the course's
    // id.
    EXPECT_EQ(member["userUuid"], std::to_string(member["uid"].get<long long>()));
    EXPECT_EQ(body["course"]["uuid"], member["userUuid"]);
    // As long as a UUID written without hyphens.
    EXPECT_EQ(body["course"]["video"]["uuid"].get<std::string>().size(), 32u);
    EXPECT_EQ(body["name"], body["course"]["name"].get<std::string>() + "Pk房间");
    EXPECT_EQ(body["scoreList"][0]["score"], 96);
    EXPECT_EQ(body["status"], 1);

    platform::HttpOutcome refused;
    refused.kind = platform::HttpOutcomeKind::ConnectionError;
    refused.error = "connection refused";
    // The answer is handed to the request waiting since the scene opened; the following step lets
    // its callback run.
    ASSERT_TRUE(http->AnswerNext(refused));
    h.Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "test room failed"));
}

TEST_F(MessagingTest, TheEchoedRoomIsLogged) {
    engine::LogCapture log;
    Scene();
    platform::HttpOutcome echo;
    echo.kind = platform::HttpOutcomeKind::Success;
    echo.status = 200;
    // Sends the posted body back unchanged, so the reply is a room in the very form the sample
    // wrote.
    echo.body = http->LastRequest()->body.raw;
    ASSERT_TRUE(http->AnswerNext(echo));
    h.Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Pk房间"));
    // A reply that could not be read as a room would have to show here.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
