/*
 * Brings up the app, its server and its pages in one process for each test, signs a user in over
 * real requests, and takes it down again. Answers arrive while frames are stepped, so a test sends
 * something and then calls Wait or Settle before it reads a result. The recording client and
 * analytics keep what went out, and RequestsTo, Tracks and Prop read from them. Much of what SetUp
 * installs is static, so TearDown has to undo it before the fixture's members go.
 */
#pragma once

// Fixture of the course pages: the stand-in backend (accounts and the
// catalogue) on loopback with a signed-in user, the app's request layer
// pointed at it, the framework with the app's UI component, the page stack
// and a video manager over a scripted player, analytics recorded, and a
// canvas for cards placed by a test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <variant>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/address/ServerAddresses.h"
#include "backend/api/MorvexaWebAPI.h"
#include "backend/api/WebRequestFailEvent.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/io/DataFolder.h"
#include "engine/popup/PopupKit.h"
#include "engine/video/FakeVideoPlayer.h"
#include "framework/Framework.h"
#include "platform/analytics/RecordingAnalytics.h"
#include "servers/backend/AccountRoutes.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/CatalogueRoutes.h"
#include "servers/backend/PictureRoutes.h"
#include "services/analytics/AnalyticsSdk.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIStack.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"
#include "support/PageFramework.h"
#include "support/RecordingHttpClient.h"
#include "training/video/VideoManager.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "ui/lists/FixedLists.h"

namespace course_test {

// A derived fixture adds its templates by overriding RegisterTemplates, which SetUp calls before
// the page framework is built. The raw pointers below stay null until SetUp has filled them.
class CourseFixture : public ::testing::Test {
protected:
    // Registers the templates the test needs (before the framework starts).
    virtual void RegisterTemplates() {}

    // The order counts: the server must be started before its BaseUrl is used, templates must be
    // registered before BuildPageFramework, and the client and token source must be in place
    // before SignIn sends its first request. If the server does not start, the ASSERT ends SetUp,
    // and GoogleTest skips the test body but still runs TearDown.
    void SetUp() override {
        engine::Screen::Reset();
        engine::Screen::SetResolution(1080, 1920);
        servers::BackendServerOptions serverOptions;
        // Takes the place of a text message. SignIn reads smsCode as well, so both sides hold
        // smsMutex.
        serverOptions.smsOutbox = [this](const std::string&, const std::string&, const std::string& code) {
            std::lock_guard lock(smsMutex);
            smsCode = code;
        };
        server = std::make_unique<servers::BackendServer>(serverOptions);
        servers::AccountRoutesOptions account;
        // A fixed clock keeps the account routes independent of when the test runs.
        account.nowSeconds = [] { return int64_t{1'700'000'000}; };
        servers::RegisterAccountRoutes(*server, account);
        servers::RegisterCatalogueRoutes(*server, {});
        servers::RegisterPictureRoutes(*server);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        addresses = testing_support::PointApiAt(folder.File("server_address.json"), server->BaseUrl());

        UIStack::RegisterPopupTemplates();
        RegisterTemplates();
        testing_support::BuildPageFramework();
        auto* videoObject = engine::GameObject::Create("Video");
        player = videoObject->AddComponent<engine::FakeVideoPlayer>();
        video = videoObject->AddComponent<VideoManager>();
        canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>()->set_sortingOrder(1000);
        canvas->AddComponent<engine::GraphicRaycaster>();
        engine::EnsureRectTransform(canvas);
        // GameEntry's UI and UIStack are read only after this frame and PublishAll.
        h.Step();
        GameEntry::PublishAll();
        GameEntry::Video = video;
        GameEntry::UI->AddUIGroup(MorvexaConfig::UIGroupName);
        stack = GameEntry::UIStack.Get();

        client = std::make_shared<testing_support::RecordingHttpClient>(h.app().Queue());
        HttpRequest::SetClient(client);
        // Reads token at the time of the call, so the sign-in requests go without the header and
        // later ones carry it.
        MorvexaWebAPIBase::TokenHeaderSource = [this] {
            return token.empty() ? HeaderDictionary{} : HeaderDictionary{{"token", token}};
        };
        analytics = std::make_shared<platform::RecordingAnalytics>();
        AnalyticsSdk::Set(analytics);
        // Subscribed before SignIn, so failures counts from the first request on.
        h.Event()->Subscribe(WebRequestFailEvent::EventId(),
                             fw::EventHandler(this, [this](const void*, fw::GameEventArgs&) { ++failures; }));
        MorvexaOSA::DefaultWebImage = &BrakmoorExtension::SetWebImage;
        SignIn();
    }

    // Clears the hooks that capture or point into the fixture while their targets still exist. The
    // server stops after the client has been released and the entries cleared.
    void TearDown() override {
        MorvexaOSA::DefaultWebImage = nullptr;
        AnalyticsSdk::Set(nullptr);
        MorvexaWebAPIBase::TokenHeaderSource = nullptr;
        // This time is static and would carry over to the next test, whose SignIn asks for a code
        // again.
        MorvexaWebAPIBase::LastSendVerificationCodeTime = -60;
        MorvexaWebAPI::SetAddresses(nullptr);
        HttpRequest::SetClient(nullptr);
        client.reset();
        GameEntry::ClearAll();
        GameEntry::Video = nullptr;
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        server->Stop();
        engine::Screen::Reset();
    }

    // Asks for a code, takes it from the outbox and logs in with it. The failure callbacks also
    // set the flags, so a refused call is reported straight away instead of running into the time
    // limit in Wait.
    void SignIn() {
        bool sent = false;
        MorvexaWebAPI::SendVerificationCodeW(
            0, "86", "13900000025", [&](const backend::SendVerificationCode&) { sent = true; },
            [&](const backend::ResponseData& f) {
                ADD_FAILURE() << f.msg;
                sent = true;
            });
        Wait([&] { return sent; });
        bool done = false;
        std::string code;
        {
            std::lock_guard lock(smsMutex);
            code = smsCode;
        }
        MorvexaWebAPI::Login(
            "13900000025", code, "86", LoginMode::VerificationCode,
            [&](const backend::JLogin& r) {
                // The login reply carries the token in msg.
                token = r.msg;
                done = true;
            },
            [&](const backend::ResponseData& f) {
                ADD_FAILURE() << f.msg;
                done = true;
            });
        Wait([&] { return done; });
    }

    // Steps until `done` (real sockets), then one more frame for queued events.
    void Wait(const std::function<bool()>& done) {
        // A fatal assertion leaves only the function it stands in. After a timeout the calling
        // test therefore carries on, and must check for itself what it depends on.
        ASSERT_TRUE(h.PumpUntil(done, 30)) << "no answer in time";
        h.Step();
    }
    // Steps until every request sent so far has its answer delivered.
    void Settle() {
        // Two frames follow the last answer, one in Wait and one here. A request first sent during
        // those frames is not waited for.
        Wait([&] { return client->Pending() == 0; });
        h.Step();
    }

    // Requests whose address holds `part`.
    std::vector<platform::HttpClientRequest> RequestsTo(const std::string& part) const {
        // Matches a plain substring anywhere in the URL, so a short part can pick up other routes
        // too. The result holds copies and does not grow with later requests; call again for a new
        // count.
        std::vector<platform::HttpClientRequest> out;
        for (auto& r : client->Requests())
            if (r.url.find(part) != std::string::npos) out.push_back(r);
        return out;
    }
    std::vector<platform::RecordingAnalytics::Call> Tracks(const std::string& name) const {
        std::vector<platform::RecordingAnalytics::Call> out;
        for (auto& c : analytics->Calls())
            if (c.kind == platform::RecordingAnalytics::Kind::Track && c.eventName == name) out.push_back(c);
        return out;
    }
    static std::string Prop(const platform::RecordingAnalytics::Call& call, const std::string& key);

    // The card record of a catalogue course, as the course lists hand it.
    backend::CourseToShowInfo CardOf(const std::string& courseUuid) {
        // Asks the server anew on each call, so it also shows changes made since the last one,
        // such as isCollect. If the call fails or finds nothing, the default record comes back and
        // no failure is raised.
        backend::CourseToShowInfo card;
        bool done = false;
        MorvexaWebAPI::GetCourseToShowInfoFormCourseUuid(
            courseUuid,
            [&](const backend::CourseToShowListInfo& r) {
                if (!r.data.empty()) card = r.data.front();
                done = true;
            },
            [&](const backend::ResponseData&) { done = true; });
        Wait([&] { return done; });
        return card;
    }

    // Declared first and so destroyed last: the client is built on this app's queue.
    testing_support::HeadlessApp h;
    engine::TempDataFolder folder;
    std::unique_ptr<servers::BackendServer> server;
    std::unique_ptr<backend::ServerAddresses> addresses;
    std::shared_ptr<testing_support::RecordingHttpClient> client;
    std::shared_ptr<platform::RecordingAnalytics> analytics;
    engine::FakeVideoPlayer* player = nullptr;
    VideoManager* video = nullptr;
    UIStack* stack = nullptr;
    engine::GameObject* canvas = nullptr;
    std::mutex smsMutex;
    std::string smsCode, token;
    int failures = 0;
};

// Gives a property as text whatever its type, so tests compare strings. Numbers go through %g,
// which keeps six significant digits: 720 becomes "720", but 1234567 would become "1.23457e+06".
// An absent key gives "<missing>", which shows up in the failed comparison.
inline std::string CourseFixture::Prop(const platform::RecordingAnalytics::Call& call, const std::string& key) {
    for (const auto& [k, v] : call.properties)
        if (k == key)
            return std::visit(
                [](const auto& x) -> std::string {
                    using T = std::decay_t<decltype(x)>;
                    // bool needs its own branch ahead of the numeric one, which would print it as
                    // 1 or 0.
                    if constexpr (std::is_same_v<T, std::string>) return x;
                    else if constexpr (std::is_same_v<T, bool>) return x ? "true" : "false";
                    else {
                        char buffer[32];
                        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(x));
                        return buffer;
                    }
                },
                v);
    return "<missing>";
}

}  // namespace course_test
