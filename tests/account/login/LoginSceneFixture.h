/*
 * Runs the login pages in a headless app against a backend server in the same process, and records
 * what the app sends out: requests, analytics calls, SMS codes and log lines. SetUp puts recorders
 * into global slots, starts the server, then builds the client and API addresses on top of it. A
 * test walks to a form with EnterLogin and ToCodeForm, stepping frames between an action and its
 * check, and reads the recorders afterwards. TearDown waits for outstanding requests before it
 * empties the slots, so that one test's state does not reach the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "account/login/A04_Login.h"
#include "account/login/A05_GetVerificationCode.h"
#include "account/login/LoginConfig.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "platform/analytics/RecordingAnalytics.h"
#include "platform/deeplink/DeepLinkSource.h"
#include "platform/system/PushClient.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/Modules.h"
#include "services/analytics/AnalyticsSdk.h"
#include "services/crypto/SymmetryEncrypt.h"
#include "services/mobile/MobileServices.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/scenes/AppScenes.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"
#include "support/RecordingHttpClient.h"

namespace login_test {

// The request layer's client in these tests: records what the app sent (with
// the virtual time it was sent at) and may bend a request on its way, to
// make one server call fail.
class TestClient final : public platform::HttpClient {
public:
    explicit TestClient(engine::MainThreadQueue& queue) : inner_(queue) {}

    // Main thread only, as the request layer sends.
    platform::HttpRequestHandle Send(platform::HttpClientRequest request, Callback onDone) override {
        // With no current App there is no virtual time to note, so the request lands in sent_
        // alone. The two lists can therefore differ in length and must not be matched by index.
        if (auto* app = engine::App::Current()) sentAt.push_back({app->time().time, request.url});
        // Copied before `bend` runs, so To and Count still find the URL the app built when a test
        // has redirected the call.
        sent_.push_back(request);
        if (bend) bend(request);
        return inner_.Send(std::move(request), std::move(onDone));
    }

    // Requests (as the app made them) whose URL holds `path`.
    std::vector<platform::HttpClientRequest> To(const std::string& path) const {
        std::vector<platform::HttpClientRequest> out;
        // A plain substring match: "getUser" would also count "getUserInfo", so pass enough of the
        // path to tell two calls apart.
        for (auto& r : sent_)
            if (r.url.find(path) != std::string::npos) out.push_back(r);
        return out;
    }
    size_t Count(const std::string& path) const { return To(path).size(); }
    size_t Pending() const { return inner_.Pending(); }

    // Stays in force for later requests until it is replaced, so a hook meant for one call has to
    // check the URL itself. Left empty, requests go out unchanged.
    std::function<void(platform::HttpClientRequest&)> bend;
    // Virtual seconds and URL in sending order, for checking the time between two calls.
    std::vector<std::pair<double, std::string>> sentAt;

private:
    testing_support::RecordingHttpClient inner_;
    std::vector<platform::HttpClientRequest> sent_;
};

// The first field of that name wins. A missing field and one sent empty both give "", so this
// cannot tell them apart.
inline std::string Field(const platform::HttpClientRequest& request, const std::string& name) {
    for (const auto& f : request.body.fields)
        if (f.name == name) return f.value;
    return {};
}

// Compares names with their case, unlike HTTP itself: a header set as "Token" is not found as
// "token".
inline std::string FindRequestHeader(const platform::HttpClientRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers)
        if (key == name) return value;
    return {};
}

class LoginSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static state outlives a test in the same process. A countdown left running by an earlier
        // one, for instance, would make IsStartCountdown true before any code was asked for.
        engine::Screen::Reset();
        services::SymmetryEncrypt::Reset();
        VerificationCodeCountdown::Reset();
        links = std::make_shared<platform::ScriptedDeepLinkSource>();
        platform::SetDeepLinks(links);
        analytics = std::make_shared<platform::RecordingAnalytics>();
        AnalyticsSdk::Set(analytics);
        push = std::make_shared<platform::RecordingPushClient>();
        MobileServices::SetPush(push);
        // The sink captures `this`, so TearDown has to remove it while the fixture still exists.
        logSink = engine::Log::AddSink([this](const engine::LogLine& line) {
            std::lock_guard lock(mutex);
            logLines.push_back(line.text);
        });
        servers::BackendServerOptions options;
        options.smsOutbox = [this](const std::string& area, const std::string& number, const std::string& code) {
            std::lock_guard lock(mutex);
            // A later code for the same number overwrites the earlier one, so SmsCode returns the
            // newest. The key for area 86 is "86 13800000000".
            smsCodes[area + " " + number] = code;
        };
        // The server is built from `options` on the next line, so a clock assigned after that has
        // no effect.
        if (serverClock) options.nowSeconds = serverClock;
        server = std::make_unique<servers::BackendServer>(options);
        servers::RegisterBackendModules(*server);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        client = std::make_shared<TestClient>(h.app().Queue());
        HttpRequest::SetClient(client);
        // Comes after Start, since it needs the base address of the running server. The fixture
        // owns the result, and TearDown clears the API's addresses before it is destroyed.
        addresses = testing_support::PointApiAt(h.dataFolder() / "addr.json", server->BaseUrl());
        RegisterAppScenes(h.app());
    }

    void TearDown() override {
        // Nothing may still be on its way when the App goes.
        Pump([&] { return client->Pending() == 0; }, 10);
        engine::Log::RemoveSink(logSink);
        HttpRequest::SetClient(nullptr);
        MorvexaWebAPI::SetAddresses(nullptr);
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        platform::SetDeepLinks(nullptr);
        MobileServices::SetPush(nullptr);
        AnalyticsSdk::Set(nullptr);
        LoginConfig::Override(std::nullopt);
    }

    std::string ActiveScene() { return h.app().Scenes().GetActiveScene()->name(); }
    // Empty while there is no stack or no page on it, so it can be polled during a scene load.
    std::string CurrentPage() {
        auto* stack = GameEntry::UIStack.Get();
        auto* form = stack ? stack->CurrentPanel() : nullptr;
        return form ? form->UIFormAssetName() : std::string();
    }
    // Null also when a different form is on top, so a non-null result proves that this form is the
    // one showing.
    template <class Form>
    Form* Current() {
        auto* stack = GameEntry::UIStack.Get();
        return stack ? dynamic_cast<Form*>(stack->CurrentPanel()) : nullptr;
    }
    // The result tells whether `done` held before time ran out. Settle ignores it and simply goes
    // on after a time-out.
    bool Pump(const std::function<bool()>& done, double seconds = 20, float dt = 1.0f / 60.0f) {
        return h.PumpUntil(done, seconds, dt);
    }
    // Lets the requests on their way come back without waiting for a page.
    void Settle() {
        Pump([&] { return client->Pending() == 0; });
        // Two more frames let the pages act on the last reply before a test looks at them.
        h.Step();
        h.Step();
    }

    // Loads "Login" and waits for the phone-number form, then for the
    // link handling that follows its set-up.
    A04_Login* EnterLogin() {
        h.app().Scenes().LoadScene("Login");
        if (!Pump([&] { return CurrentPage() == UIFormAssetNames::View_Login; })) return nullptr;
        // The loading pop-up takes every touch until its hide has run.
        if (!Pump([&] { return !engine::UIPopup::IsAlive(GameEntry::UIStack->loadingPop); })) return nullptr;
        h.Step();
        h.Step();
        return Current<A04_Login>();
    }
    std::string PathOf(engine::Component* form, const std::string& child) {
        return form->gameObject()->Path() + "/" + child;
    }
    std::string SmsCode(const std::string& area, const std::string& number) {
        std::lock_guard lock(mutex);
        auto it = smsCodes.find(area + " " + number);
        return it == smsCodes.end() ? std::string() : it->second;
    }
    // The properties of the tracked events of that name, in order.
    std::vector<platform::AnalyticsProperties> Tracked(const std::string& event) const {
        std::vector<platform::AnalyticsProperties> out;
        for (const auto& call : analytics->Calls())
            if (call.kind == platform::RecordingAnalytics::Kind::Track && call.eventName == event)
                out.push_back(call.properties);
        return out;
    }
    // Returns a copy taken under the lock, so the caller can go through it while more lines
    // arrive.
    std::vector<std::string> Logs() {
        std::lock_guard lock(mutex);
        return logLines;
    }
    // The login record as stored, without decrypting it.
    std::string StoredLoginText() {
        auto* settings = GameEntry::Setting.Get();
        return settings ? settings->GetString("UserInfoUserLoginData") : std::string();
    }
    // Needs UserData and Setting to exist already; unlike StoredLoginText it does not check. Only
    // the token differs between callers.
    void StoreLogin(const std::string& token) {
        backend::UserLoginData login;
        login.token = token;
        login.phoneNumber = "13800000000";
        login.phoneArea = "86";
        GameEntry::UserData->SetUserLoginData(login);
        GameEntry::Setting->Save();
    }
    // From the phone-number form: number typed, agreement ticked, Next.
    A05_GetVerificationCode* ToCodeForm(A04_Login* form, const std::string& number) {
        engine::UiDriver ui;
        EXPECT_TRUE(ui.Type(PathOf(form, "phoneNumber/Field"), number));
        EXPECT_TRUE(ui.Tap(PathOf(form, "agreeToggle")));
        // Next is disabled until the agreement is ticked, so the form gets a frame to react before
        // Next is tapped.
        h.Step();
        EXPECT_TRUE(ui.Tap(PathOf(form, "nextPage")));
        h.Step();
        return Current<A05_GetVerificationCode>();
    }

    // Declared first, so it is built before the members that follow and destroyed after them; the
    // client is made on this app's queue.
    testing_support::HeadlessApp h;
    // The stand-in's clock in seconds (its SMS codes, resend intervals);
    // the wall clock unless a test sets one before SetUp.
    std::function<int64_t()> serverClock;
    std::shared_ptr<platform::ScriptedDeepLinkSource> links;
    std::shared_ptr<platform::RecordingPushClient> push;
    std::shared_ptr<platform::RecordingAnalytics> analytics;
    std::unique_ptr<servers::BackendServer> server;
    std::shared_ptr<TestClient> client;
    std::unique_ptr<backend::ServerAddresses> addresses;
    // Guards smsCodes and logLines, which are filled from callbacks.
    std::mutex mutex;
    std::map<std::string, std::string> smsCodes;
    std::vector<std::string> logLines;
    int logSink = 0;
};

}  // namespace login_test
