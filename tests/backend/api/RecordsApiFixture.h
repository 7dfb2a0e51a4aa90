/*
 * Gives every test its own running server and turns callback-style calls into plain return values.
 * SetUp starts the server before the addresses are pointed at it, and boots the app before making
 * the client, which needs the app's queue. A test then uses Run, which stores whichever callback
 * fires and steps frames until one has. Requests gather in `client` and failure codes in `events`,
 * while assigning `token` changes the user for later calls. TearDown clears the static hooks,
 * since they would otherwise outlive the fixture they point into.
 */
#pragma once

// End-to-end fixture of the records, message and battle calls: the stand-in
// backend with those three modules on loopback, the request layer pointed at
// it through a client that records each request before the libcurl client
// sends it, a test clock for the server, and a token the server issued.

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/address/ServerAddresses.h"
#include "backend/api/MorvexaWebAPI.h"
#include "backend/api/WebRequestFailEvent.h"
#include "engine/io/DataFolder.h"
#include "platform/http/CurlHttpClient.h"
#include "support/RecordingHttpClient.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/BattleRoutes.h"
#include "servers/backend/MessageRoutes.h"
#include "servers/backend/RecordsRoutes.h"
#include "shell/MorvexaConfig.h"
#include "support/HeadlessApp.h"
#include "support/ApiAddresses.h"

namespace records_test {

using RecordingClient = testing_support::RecordingHttpClient;

// What one call ended with.
template <class T>
struct Outcome {
    std::optional<T> ok;
    std::optional<backend::ResponseData> fail;
    bool Done() const { return ok.has_value() || fail.has_value(); }
};

// Epoch seconds of a local date and time.
inline int64_t LocalSeconds(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    // std::tm counts years from 1900 and months from 0, so 2024-05-15 is stored as 124, 4, 15.
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // A negative value lets mktime work out whether daylight saving applies on that date; a fixed
    // 0 or 1 could shift the result by an hour.
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

class RecordsApiTest : public ::testing::Test {
protected:
    // Routes put in front of the modules' (the first match answers).
    virtual void RegisterOverrides(servers::BackendServer&) {}

    void SetUp() override {
        server = std::make_unique<servers::BackendServer>(servers::BackendServerOptions{});
        // Must come before the modules register, because the first matching route answers.
        RegisterOverrides(*server);
        // Read anew at each use, so a test can move the server's time after the start. The
        // handlers call it while the test runs, which is why the value is atomic.
        auto clock = [this] { return serverNow.load(); };
        servers::RegisterRecordsRoutes(*server, {clock});
        servers::MessageRoutesOptions messages;
        messages.nowSeconds = clock;
        messages.maxUploadBytes = kMaxUpload;
        servers::RegisterMessageRoutes(*server, messages);
        servers::BattleRoutesOptions battle;
        battle.nowSeconds = clock;
        // Gives the same number until a test changes it, so room codes are predictable.
        battle.nextRoomCode = [this] { return nextRoomCode.load(); };
        battle.mediaTokenSecret = kSecret;
        servers::RegisterBattleRoutes(*server, battle);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;

        auto file = folder.File("server_address.json");
        addresses = testing_support::PointApiAt(file, server->BaseUrl());

        h.BootFramework();
        h.Step();
        client = std::make_shared<RecordingClient>(h.app().Queue());
        HttpRequest::SetClient(client);
        h.Event()->Subscribe(WebRequestFailEvent::EventId(),
                             fw::EventHandler(this, [this](const void*, fw::GameEventArgs& e) {
                                 // The cast holds because the handler is subscribed to this
                                 // event's id alone. Codes are kept in order of arrival, repeats
                                 // included.
                                 events.push_back(static_cast<WebRequestFailEvent&>(e).ResopnCode);
                             }));
        userA = server->IssueToken("user-a");
        userB = server->IssueToken("user-b");
        userC = server->IssueToken("user-c");
        token = userA;
        // Looks at `token` when asked and not now, so tests can switch users or sign out between
        // calls.
        MorvexaWebAPIBase::TokenHeaderSource = [this] {
            return token.empty() ? HeaderDictionary{} : HeaderDictionary{{"token", token}};
        };
    }

    void TearDown() override {
        // This lambda captures the fixture, so it must be gone before the fixture is destroyed.
        MorvexaWebAPIBase::TokenHeaderSource = nullptr;
        MorvexaWebAPIMessages::UserUuidSource = nullptr;
        MorvexaWebAPI::SetAddresses(nullptr);
        HttpRequest::SetClient(nullptr);
        // The timeout is shared by the whole process, so a test that shortened it would otherwise
        // affect those that follow.
        HttpRequest::SetTimeoutSeconds(MorvexaConfig::WebRequestimeOut);
        client.reset();
        server->Stop();
    }

    // Steps until `done`, then one more frame so queued events arrive.
    void Wait(const std::function<bool()>& done) {
        // On a timeout the ASSERT leaves this function but not its caller. Run then returns an
        // Outcome with both sides empty, so tests check `ok` or `fail` before reading them.
        ASSERT_TRUE(h.PumpUntil(done, 30)) << "no answer in time";
        h.Step();
    }

    // Starts a call with a success and a failure callback and waits for one.
    template <class T, class Start>
    Outcome<T> Run(Start start) {
        // Shared with both callbacks, so one that fires after a timeout still writes to living
        // memory and not to a finished stack frame.
        auto out = std::make_shared<Outcome<T>>();
        start([out](const T& r) { out->ok = r; }, [out](const backend::ResponseData& f) { out->fail = f; });
        Wait([out] { return out->Done(); });
        return *out;
    }

    // A play log as the results pages fill it.
    static backend::TMorvexaUserVideoPlayLog PlayLog(const std::string& video, int totalScore, int calories,
                                                     int playTime = 600) {
        backend::TMorvexaUserVideoPlayLog log;
        log.videoUuid = video;
        // Derived from the video id: "video-9" gives "course-video-9". `calories` likewise fills
        // three fields, so a test cannot tell those apart by value.
        log.courseUuid = "course-" + video;
        log.playStyle = "1";
        log.playTime = playTime;
        log.deviceCode = "deviceCode";
        log.calorieScore = calories;
        log.difficultyScore = 70;
        log.accuracyScore = 80;
        log.calorieVideo = calories;
        log.calorieDevice = calories;
        log.totalScore = totalScore;
        log.isComplete = "1";
        log.amountExercise = "0";
        log.accuracyMap = "{}";
        return log;
    }

    // Saves a play log as the current user; its videoPlayUuid.
    std::string Save(const backend::TMorvexaUserVideoPlayLog& log) {
        auto r = Run<backend::SaveLogData>([&](auto ok, auto fail) { MorvexaWebAPI::SaveLog(log, ok, fail); });
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; after a
        // failure the caller gets an empty id.
        EXPECT_TRUE(r.ok) << (r.fail ? r.fail->msg : "");
        return r.ok ? r.ok->data.videoPlayUuid : std::string();
    }

    // The query fields of a request URL, in order, decoded.
    static std::vector<std::pair<std::string, std::string>> QueryFields(const std::string& url) {
        size_t q = url.find('?');
        std::vector<std::pair<std::string, std::string>> out;
        if (q == std::string::npos) return out;
        std::string text = url.substr(q + 1);
        auto decode = [](const std::string& s) {
            std::string d;
            for (size_t i = 0; i < s.size(); ++i) {
                // An escape needs two characters after the percent sign, so "%4" at the end stays
                // as it is. "%20" is read as hexadecimal 32, a space. A plus sign is not turned
                // into a space.
                if (s[i] == '%' && i + 2 < s.size()) {
                    d.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
                    i += 2;
                } else {
                    d.push_back(s[i]);
                }
            }
            return d;
        };
        size_t start = 0;
        // For "a=1&b=2" the first round takes "a=1" and moves start to 4; the second finds no "&",
        // takes "b=2" and stops. With <= a trailing "&" still yields a last, empty pair.
        while (start <= text.size()) {
            size_t amp = text.find('&', start);
            std::string pair = text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
            size_t eq = pair.find('=');
            // Splitting comes before decoding, so an escaped "&" or "=" inside a value does not
            // break it up. Only the first "=" separates, and a name without one gets an empty
            // value.
            out.emplace_back(decode(pair.substr(0, eq)), eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
            if (amp == std::string::npos) break;
            start = amp + 1;
        }
        return out;
    }
    static std::vector<std::string> Names(const std::vector<platform::HttpFormField>& fields) {
        std::vector<std::string> out;
        for (const auto& f : fields) out.push_back(f.name);
        return out;
    }
    static std::string HeaderOf(const platform::HttpClientRequest& r, const std::string& name) {
        for (const auto& [k, v] : r.headers)
            if (k == name) return v;
        // A missing header and an empty one look alike to the caller. The name must match in case.
        return {};
    }

    static constexpr size_t kMaxUpload = 64 * 1024;
    static constexpr const char* kSecret = "records-test-secret";

    // Members are destroyed in reverse order, so the app declared first outlives the client that
    // was given its queue.
    testing_support::HeadlessApp h;
    engine::TempDataFolder folder;
    std::unique_ptr<servers::BackendServer> server;
    std::unique_ptr<backend::ServerAddresses> addresses;
    std::shared_ptr<RecordingClient> client;
    // Noon local time on 15 May 2024, from the default hour of LocalSeconds; a fixed start keeps
    // results independent of the day the tests run.
    std::atomic<int64_t> serverNow{LocalSeconds(2024, 5, 15)};
    std::atomic<int> nextRoomCode{42};
    std::vector<int> events;
    std::string userA, userB, userC, token;
};

}  // namespace records_test
