/*
 * Runs the push code against recorders: a fake HTTP client for create-push, a recording push
 * client for consent and aliases, and a recording notifier for local notifications. SetUp installs
 * them through static setters and TearDown clears them again, so one test does not inherit
 * another's. Where work waits for a frame, a test acts, calls h.Step() and then reads what the
 * recorders hold. The last two tests check the interval table and the string helpers without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/api/HttpRequest.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/SettingComponent.h"
#include "platform/crypto/Crypto.h"
#include "platform/http/FakeHttpClient.h"
#include "services/mobile/MobileServices.h"
#include "services/push/MiscUtils.h"
#include "services/push/MobPush.h"
#include "services/push/NotificationTool.h"
#include "shell/BrakmoorTool.h"
#include "support/HeadlessApp.h"

namespace {

constexpr const char* kKey = "0123456789abc";
constexpr const char* kSecret = "00112233445566778899aabbccddeeff";

class PushTest : public ::testing::Test {
protected:
    // The framework boots first because the fake client is built on the app's queue. The mobile
    // services are reset before the recorders go in, so that the reset cannot take them out again.
    void SetUp() override {
        h.BootFramework(false);
        MobileServices::Reset();
        MobileServices::SetNotifier(notifier);
        MobileServices::SetPush(push);
        fake = std::make_shared<platform::FakeHttpClient>(h.app().Queue());
        HttpRequest::SetClient(fake);
        // The lambda holds this and reads phone when it is called. It must be cleared in TearDown,
        // or it would point into a destroyed fixture.
        MobPushTool::GetPhoneNumber = [this] { return phone; };
    }
    void TearDown() override {
        HttpRequest::SetClient(nullptr);
        MobPushTool::GetPhoneNumber = nullptr;
        MobileServices::Reset();
    }
    // With withSecret false the address and the key are still set, so a test can look at the
    // missing secret alone.
    void Configure(bool withSecret = true) {
        auto* s = testing_support::HeadlessApp::Setting();
        s->SetString(PostMobPush::BaseAddressSetting, "http://127.0.0.1:9/");
        s->SetString(PostMobPush::AppKeySetting, kKey);
        if (withSecret) s->SetString(PostMobPush::AppSecretSetting, kSecret);
    }
    engine::GameObject* PushObject() { return engine::GameObject::Create(MobPushObjectName); }

    testing_support::HeadlessApp h;
    std::shared_ptr<platform::RecordingNotifier> notifier = std::make_shared<platform::RecordingNotifier>();
    std::shared_ptr<platform::RecordingPushClient> push = std::make_shared<platform::RecordingPushClient>();
    std::shared_ptr<platform::FakeHttpClient> fake;
    std::optional<std::string> phone = "13800000001";
};

// Compares the body as text, not as parsed JSON, so key order, spacing and unescaped Chinese
// characters all count. That matters because the signature covers exactly these bytes.
TEST_F(PushTest, CreatePushBodyIsExactAndSignedOverTheBytesSent) {
    Configure();
    PushObject();
    auto* post = PostMobPush::Instance();
    ASSERT_NE(post, nullptr);
    engine::LogCapture log;
    // The time 1767225600000 must come back as the unquoted taskTime, and the quotes around now
    // must come back escaped inside content.
    ASSERT_TRUE(post->SetNotification("13800000001", 2, 1767225600000LL, 1, 1, "练一练 \"now\"", 0));
    auto request = fake->LastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, platform::HttpMethod::Post);
    // The configured address ends in a slash, and the path still follows it with a single one.
    EXPECT_EQ(request->url, "http://127.0.0.1:9/v3/push/createPush");
    const std::string expected =
        R"({"source":"webapi","appkey":"0123456789abc","pushTarget":{"target":2,"alias":["13800000001"],)"
        R"("appPackages":["com.Morvexa.ARxMorvexa"]},"pushNotify":{"plats":[1],"content":"练一练 \"now\"","type":1,)"
        R"("taskCron":0,"taskTime":1767225600000,"policy":1}})";
    ASSERT_EQ(request->body.kind, platform::HttpBody::Kind::Raw);
    EXPECT_EQ(request->body.raw, expected);
    // The signature is the MD5 of the body with the secret appended directly, with nothing between
    // them. Any change to the body after signing would make this comparison fail.
    const std::string sign = platform::crypto::Md5Hex(std::string_view(request->body.raw + kSecret));
    EXPECT_EQ(post->sign, sign);
    EXPECT_EQ(request->headers, (platform::HttpHeaders{{"Content-Type", "application/json;charset=utf-8"},
                                                       {"key", kKey},
                                                       {"sign", sign}}));
    // The request is answered with an error status so that the log lines written for a failed
    // reply are searched for the secret too.
    fake->AnswerNext(platform::HttpOutcome::Reply(500, "ignored"));
    h.Step();
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(kSecret), std::string::npos) << line.text;
}

// Address and key are configured here, so the missing secret alone makes SetNotification return
// false, leave a warning and send nothing.
TEST_F(PushTest, NothingIsSentWithoutTheSecretOrAddress) {
    Configure(false);
    PushObject();
    engine::LogCapture log;
    EXPECT_FALSE(PostMobPush::Instance()->SetNotification("1", 2, 0, 1, 1, "x", 0));
    EXPECT_TRUE(fake->Requests().empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "app secret is not set"));
}

// The component does its set-up during the step. The whole call list is compared, so the order is
// fixed as well: consent comes before the callbacks and the registration id, and the alias comes
// last.
TEST_F(PushTest, SetUpGivesConsentRegistersAndUsesThePhoneAsAlias) {
    PushObject()->AddComponent<MobPushInItSDK>();
    h.Step();
    EXPECT_EQ(push->Calls(), (std::vector<std::string>{"Consent true", "SetCallbacks", "GetRegistrationId",
                                                       "AddAlias 13800000001"}));
    engine::LogCapture log;
    // Calls the callback that the set-up handed to the push client. The message is logged as its
    // kind, a colon and the compact JSON.
    push->callbacks.onNotify(platform::PushKind::MessageOpened, nlohmann::json{{"id", 1}});
    EXPECT_TRUE(log.Contains("MobPush: OnNitifyHandler"));
    EXPECT_TRUE(log.Contains(R"(MobPush: MessageOpened:{"id":1})"));
}

TEST_F(PushTest, LeavingTheAccountClearsTheAlias) {
    // The desktop push service: a push for the previous user must not show.
    auto local = std::make_shared<platform::LocalPushClient>(
        notifier, [this](std::function<void()> fn) { h.app().Queue().Post(std::move(fn)); });
    // Replaces the recorder before the component is added, so that the set-up gives its alias to
    // this client.
    MobileServices::SetPush(local);
    PushObject()->AddComponent<MobPushInItSDK>();
    h.Step();
    // This delivery must succeed first. It proves that the alias was in place, so the refused
    // delivery below is the effect of clearing it.
    ASSERT_TRUE(local->Deliver("13800000001", "Coach", "Your plan"));
    MobPushTool::ClearAliasOnLeavingAccount();
    EXPECT_TRUE(local->Aliases().empty());
    EXPECT_FALSE(local->Deliver("13800000001", "Coach", "Your plan"));
}

// Listening twice is deliberate: the list must hold a single CleanAllAlias, so a second
// registration may not add a second call.
TEST_F(PushTest, JumpToTheLoginPageClearsTheAlias) {
    MobPushTool::ListenForLeavingAccount();
    MobPushTool::ListenForLeavingAccount();
    Brakmoor::Tool::JumpToLoginPage(false);
    EXPECT_EQ(push->Calls(), std::vector<std::string>{"CleanAllAlias"});
}

// The component sits on an object named Main and no push object exists. The set-up then logs an
// error and makes no call to the push client, not even the one for consent.
TEST_F(PushTest, WithoutThePushObjectTheSetUpStops) {
    engine::LogCapture log;
    engine::GameObject::Create("Main")->AddComponent<MobPushInItSDK>();
    h.Step();
    EXPECT_TRUE(push->Calls().empty());
    EXPECT_EQ(MobPushTool::Instance(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "mobpush推送组件未找到"));
}

// The first notification was due one second ago, so the next step shows it. The third is due in 24
// hours less one second, so it must still be waiting and not appear in the shown list.
TEST_F(PushTest, LocalNotificationFiresAtItsTimeAndClears) {
    engine::LogCapture log;
    const auto at = std::chrono::system_clock::now() - std::chrono::seconds(1);
    NotificationTool::RegisterNotification("Training", "Time to move", at, true, RepeatInterval::Day, "c", "small", "large");
    NotificationTool::RegisterNotification("Later", "never", at, false, RepeatInterval::Day);  // short form: nothing
    NotificationTool::RegisterNotification("Tomorrow", "later", at + std::chrono::hours(24), false, RepeatInterval::Day,
                                           "c", "s", "l");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "开启提醒："));
    h.Step();
    auto shown = notifier->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Training");
    EXPECT_EQ(shown[0].body, "Time to move");
    EXPECT_EQ(shown[0].badge, 1);
    // One call does both jobs: it closes the notification already shown, which has id 1, and drops
    // those still pending.
    NotificationTool::ClearNotification();
    EXPECT_EQ(notifier->Closed(), std::vector<uint32_t>{1});
    EXPECT_EQ(MobileServices::LocalNotifications().PendingCount(), 0u);
}

// Pins the spans that are approximations: a month counts as 30 days and a quarter as 91. Second,
// Year, Era and the raw value 3 all give one day, the same as Day.
TEST(NotificationToolTest, TimeIntervalTable) {
    using std::chrono::hours;
    using std::chrono::seconds;
    const std::pair<RepeatInterval, seconds> cases[] = {
        {RepeatInterval::Month, hours(24 * 30)},     {RepeatInterval::Hour, hours(1)},
        {RepeatInterval::Minute, seconds(60)},       {RepeatInterval::Week, hours(24 * 7)},
        {RepeatInterval::Weekday, hours(24 * 7)},    {RepeatInterval::WeekdayOrdinal, hours(24 * 7)},
        {RepeatInterval::Quarter, hours(24 * 91)},   {RepeatInterval::Day, hours(24)},
        {RepeatInterval::Second, hours(24)},         {RepeatInterval::Year, hours(24)},
        {RepeatInterval::Era, hours(24)},            {static_cast<RepeatInterval>(3), hours(24)},
    };
    for (const auto& [interval, span] : cases)
        EXPECT_EQ(NotificationTool::GetTimeInterval(interval), span) << static_cast<int>(interval);
}

TEST(MiscUtilsTest, Md5JoinAndMarkerRemoval) {
    EXPECT_EQ(MiscUtils::MD5Encrypt32Small(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MiscUtils::MD5Encrypt32Small("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MiscUtils::LinkText({"a", "", "bc"}), "abc");
    EXPECT_EQ(MiscUtils::LinkText({}), "");
    // Only the full marker with both hash signs is removed. Taking out the two in this text leaves
    // 1990 and -01 joined, while the last #false has no closing hash sign and stays.
    EXPECT_EQ(MiscUtils::RemoveStringBlank("#false#1990#false#-01#false"), "1990-01#false");
}

}  // namespace
