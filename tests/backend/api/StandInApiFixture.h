/*
 * Gives each test a running server, a booted app and a recorded connection between them. SetUp
 * starts the server, points the API at its address, then boots the app and installs the client,
 * the failure listener and the token source. Tests make their calls inside Wait, which steps the
 * app until the answer has arrived, and SignIn fills the token that later requests carry. The
 * request layer keeps its settings in statics, so TearDown has to put them back before the next
 * test.
 */
#pragma once

// End-to-end fixture of the account, catalogue and pose-model calls: the
// stand-in backend with the account and catalogue modules on loopback, the
// app's request layer pointed at it through a client that records every
// request before the real libcurl client sends it, and the token header
// taken from the last login.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/address/ServerAddresses.h"
#include "backend/api/MorvexaWebAPI.h"
#include "backend/api/WebRequestFailEvent.h"
#include "engine/io/DataFolder.h"
#include "platform/http/CurlHttpClient.h"
#include "support/RecordingHttpClient.h"
#include "platform/http/UrlEncoding.h"
#include "servers/backend/AccountRoutes.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/CatalogueRoutes.h"
#include "shell/MorvexaConfig.h"
#include "support/HeadlessApp.h"
#include "support/ApiAddresses.h"

namespace standin_test {

using RecordingHttpClient = testing_support::RecordingHttpClient;

// One text message handed to the server's outbox, kept so that a test can read the code in it.
struct SentSms {
    std::string mobileCode, mobile, code;
};

class StandInApiTest : public ::testing::Test {
protected:
    // Routes a test puts in front of the modules' (the first match answers).
    virtual void RegisterOverrides(servers::BackendServer&) {}
    // The media folder of the catalogue; empty = the asset folder's courses/.
    virtual std::filesystem::path CoursesDir() { return {}; }

    void SetUp() override {
        servers::BackendServerOptions options;
        // Takes smsMutex, as Sms() does, so the server may call it from another thread than the
        // test's.
        options.smsOutbox = [this](const std::string& mobileCode, const std::string& mobile, const std::string& code) {
            std::lock_guard lock(smsMutex);
            sms.push_back({mobileCode, mobile, code});
        };
        server = std::make_unique<servers::BackendServer>(options);
        // Has to come before the two modules register their routes, because the first match
        // answers.
        RegisterOverrides(*server);
        servers::AccountRoutesOptions account;
        // The clock is read afresh on each call, so a test moves server time by changing
        // serverNow.
        account.nowSeconds = [this] { return serverNow.load(); };
        servers::RegisterAccountRoutes(*server, account);
        servers::RegisterCatalogueRoutes(*server, {CoursesDir()});
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;

        auto file = folder.File("server_address.json");
        // The base address is taken only once the server has started.
        addresses = testing_support::PointApiAt(file, server->BaseUrl());

        h.BootFramework();
        h.Step();
        // The client needs the app's queue, so the framework is booted first.
        client = std::make_shared<RecordingHttpClient>(h.app().Queue());
        HttpRequest::SetClient(client);
        h.Event()->Subscribe(WebRequestFailEvent::EventId(),
                             fw::EventHandler(this, [this](const void*, fw::GameEventArgs& e) {
                                 events.push_back(static_cast<WebRequestFailEvent&>(e).ResopnCode);
                             }));
        // Asked for the headers with the token as it is at that moment. An empty token gives no
        // header at all, not an empty one. The lambda holds this, so it must be cleared before the
        // fixture goes.
        MorvexaWebAPIBase::TokenHeaderSource = [this] {
            return token.empty() ? HeaderDictionary{} : HeaderDictionary{{"token", token}};
        };
    }

    void TearDown() override {
        MorvexaWebAPIBase::TokenHeaderSource = nullptr;
        // Puts both last-sent times back, so a code requested in one test does not count in the
        // next.
        MorvexaWebAPIBase::LastSendVerificationCodeTime = -60;
        MorvexaWebAPIBase::LastSendVerificationCodeTime2 = -60;
        MorvexaWebAPI::SetAddresses(nullptr);
        HttpRequest::SetClient(nullptr);
        // A test may have shortened the time-out, so the configured value is restored.
        HttpRequest::SetTimeoutSeconds(MorvexaConfig::WebRequestimeOut);
        client.reset();
        server->Stop();
    }

    // Steps until `done`, then one more frame so queued events arrive.
    void Wait(const std::function<bool()>& done) {
        // A failed assertion leaves only this helper, not the calling test, so callers still check
        // their results.
        ASSERT_TRUE(h.PumpUntil(done, 30)) << "no answer in time";
        h.Step();
    }

    // Returns a copy made under the lock, so the caller can go through it while more messages
    // arrive.
    std::vector<SentSms> Sms() {
        std::lock_guard lock(smsMutex);
        return sms;
    }
    std::string LastSmsCode() {
        auto all = Sms();
        return all.empty() ? std::string() : all.back().code;
    }

    // Signs in with a fresh SMS code and keeps the token for the header.
    backend::JLogin SignIn(const std::string& mobile, const std::string& mobileCode = "86") {
        // Both failure callbacks set the flag as well, so an error is reported at once and not
        // after the full wait.
        bool sent = false;
        MorvexaWebAPI::SendVerificationCodeW(
            0, mobileCode, mobile, [&](const backend::SendVerificationCode&) { sent = true; },
            [&](const backend::ResponseData& f) { ADD_FAILURE() << "code not sent: " << f.msg; sent = true; });
        Wait([&] { return sent; });
        backend::JLogin login;
        bool done = false;
        MorvexaWebAPI::Login(
            mobile, LastSmsCode(), mobileCode, LoginMode::VerificationCode,
            [&](const backend::JLogin& r) {
                login = r;
                done = true;
            },
            [&](const backend::ResponseData& f) {
                ADD_FAILURE() << "login failed: " << f.msg;
                done = true;
            });
        Wait([&] { return done; });
        // The login reply carries the token in its msg field. After a failed login the reply is
        // still the default one.
        token = login.msg;
        serverNow += 61;  // the next code for this number may be asked for
        return login;
    }

    // The query fields of the last request, in order, decoded.
    std::vector<std::pair<std::string, std::string>> LastQuery() {
        auto all = client->Requests();
        if (all.empty()) return {};
        return SplitFields(QueryOf(all.back().url));
    }
    // The part after the first question mark: "/a?x=1&y=2" gives "x=1&y=2", and an address without
    // one gives an empty string.
    static std::string QueryOf(const std::string& url) {
        size_t q = url.find('?');
        return q == std::string::npos ? std::string() : url.substr(q + 1);
    }
    static std::vector<std::pair<std::string, std::string>> SplitFields(const std::string& text);

    // Declared first and so destroyed last, after the members that were set up around the app.
    testing_support::HeadlessApp h;
    engine::TempDataFolder folder;
    std::unique_ptr<servers::BackendServer> server;
    std::unique_ptr<backend::ServerAddresses> addresses;
    std::shared_ptr<RecordingHttpClient> client;
    std::atomic<int64_t> serverNow{1'700'000'000};
    std::mutex smsMutex;
    std::vector<SentSms> sms;
    std::vector<int> events;
    std::string token;
};

// Splits at the ampersands first and decodes afterwards, so an encoded %26 stays inside its value.
// "a=1&b=x%20y&c" gives a with "1", b with "x y" and c with an empty value. A plus sign is left as
// it is.
inline std::vector<std::pair<std::string, std::string>> StandInApiTest::SplitFields(const std::string& text) {
    auto decode = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            // Only a percent sign with two characters after it is decoded; one nearer the end is
            // copied as text. With the loop's own step, i moves on by three.
            if (s[i] == '%' && i + 2 < s.size()) {
                out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                out.push_back(s[i]);
            }
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t amp = text.find('&', start);
        std::string pair = text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        size_t eq = pair.find('=');
        out.emplace_back(decode(pair.substr(0, eq)), eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
        // After a trailing ampersand, start equals the size and the loop ends without adding an
        // empty field.
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

}  // namespace standin_test
