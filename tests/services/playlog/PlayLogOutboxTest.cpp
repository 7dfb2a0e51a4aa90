/*
 * Follows a play log from its first post until the server stores or refuses it. One test checks
 * how failure codes are sorted; the others run a headless app against local servers and watch the
 * outbox, the requests and the database rows together. A failed save stays in the outbox under the
 * user who posted it and is sent again by a timed retry or by Resume, while a stored or refused
 * one leaves it. StartApp must come before PointAt and Post, since it replaces the app, its client
 * and the outbox's state in memory.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "backend/address/ServerAddresses.h"
#include "backend/api/MorvexaWebAPI.h"
#include "backend/cache/GlobalCoroutine.h"
#include "engine/core/GameObject.h"
#include "engine/io/DataFolder.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/Database.h"
#include "servers/backend/RecordsRoutes.h"
#include "services/playlog/PlayLogOutbox.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"
#include "support/RecordingHttpClient.h"

namespace {

using Verdict = PlayLogOutbox::Verdict;

// The code alone decides. -1, the code for a server that cannot be reached, and the 5xx codes may
// pass, so they are retried. 401 and 403 keep the log until a sign-in. The other codes tried here
// mean the same log would fail again, including 1, a refusal in the reply's own code.
TEST(PlayLogOutbox, ClassifiesFailures) {
    struct Case {
        int code;
        Verdict verdict;
    };
    for (auto c : {Case{-1, Verdict::Retry}, Case{500, Verdict::Retry}, Case{503, Verdict::Retry},
                   Case{401, Verdict::KeepForSignIn}, Case{403, Verdict::KeepForSignIn}, Case{400, Verdict::Refused},
                   Case{1, Verdict::Refused}, Case{404, Verdict::Refused}}) {
        backend::ResponseData failure;
        failure.code = c.code;
        EXPECT_EQ(PlayLogOutbox::Classify(failure), c.verdict) << c.code;
    }
}

backend::TMorvexaUserVideoPlayLog SampleLog() {
    backend::TMorvexaUserVideoPlayLog log;
    log.videoUuid = "video-1";
    log.courseUuid = "course-1";
    log.playStyle = "1";
    // The play time in seconds: the heart summary's start is its stop time less these 600 s.
    log.playTime = 600;
    log.calorieScore = 120;
    log.calorieVideo = 110;
    log.totalScore = 88;
    log.isComplete = "1";
    return log;
}

PlayLogHeart SampleHeart() {
    PlayLogHeart heart;
    // Both points belong to one play and end up in a single heart_points row, which is why the
    // first test waits for a count of 1.
    heart.points = {{"00:00:00", "90"}, {"00:00:10", "120"}};
    heart.average = 105;
    heart.max = 120;
    heart.calories = 110;
    // Only the second value is not zero, so a shift by one place would show in the stage2 column.
    heart.stages = {"0", "1.5", "0", "0", "0"};
    return heart;
}

// The real records stand-in, a front server whose save route only fails
// (500, a refusal or 401), and one app run at a time on a data folder that
// outlives the runs; the app's address is switched between the servers.
class OutboxEndToEnd : public ::testing::Test {
protected:
    // Each mode leads to a different verdict: retry, refused, or kept until sign-in.
    enum class Mode { Fail500, Refuse, Unauthorised };

    void SetUp() override {
        real = std::make_unique<servers::BackendServer>(servers::BackendServerOptions{});
        servers::RegisterRecordsRoutes(*real, {});
        front = std::make_unique<servers::BackendServer>(servers::BackendServerOptions{});
        // The tokens are issued by the other server, so this route is open to anyone and its 401
        // comes from the mode alone.
        front->Post("/vask-api/userVideoPlayLog/save", servers::TokenRule::Public, [this](servers::BackendCall& c) {
            ++frontCalls;
            switch (mode.load()) {
                case Mode::Fail500: c.Raw(500, "busy"); return;
                case Mode::Refuse: c.Fail(1, "bad log"); return;
                case Mode::Unauthorised: c.Raw(401, "signed out"); return;
            }
        });
        std::string error;
        // A failure here leaves SetUp at once and GoogleTest skips the test body, but TearDown
        // still runs.
        ASSERT_TRUE(real->Start(&error)) << error;
        ASSERT_TRUE(front->Start(&error)) << error;
        tokenA = real->IssueToken("user-a");
        tokenB = real->IssueToken("user-b");
    }

    // A fresh app on the kept data folder, signed in as `user`.
    void StartApp(const std::string& user) {
        // The previous run has to end before the outbox is reset, or its app could still touch the
        // new state.
        StopApp();
        // Forgets what the outbox holds in memory, so entries seen after a restart must have been
        // read back from the data folder.
        PlayLogOutbox::ResetForTests();
        h = std::make_unique<testing_support::HeadlessApp>();
        // Set before the framework boots, so that the boot already works on the folder shared by
        // the runs.
        engine::DataFolder::SetPath(kept.Path());
        h->BootFramework();
        h->Step();
        client = std::make_shared<testing_support::RecordingHttpClient>(h->app().Queue());
        HttpRequest::SetClient(client);
        signedIn = user;
        // Reads signedIn at each call, as the token source below does, so a test can change the
        // user without restarting the app.
        PlayLogOutbox::UserSource = [this] { return signedIn; };
        MorvexaWebAPIBase::TokenHeaderSource = [this] {
            // Any name other than the two known users sends an empty token.
            const std::string token = signedIn == "user-a" ? tokenA : signedIn == "user-b" ? tokenB : "";
            return HeaderDictionary{{"token", token}};
        };
    }
    void PointAt(const std::string& baseUrl) {
        // Can be called while the app runs; requests sent from then on go to the new server.
        addresses = testing_support::PointApiAt(kept.Path() / "server_address.json", baseUrl);
    }
    void StopApp() {
        // Makes a second call do nothing, which TearDown and StartApp rely on.
        if (!h) return;
        HttpRequest::SetClient(nullptr);
        // The client was built on the app's queue, so it is unhooked and released before the app
        // that owns the queue.
        client.reset();
        h.reset();
    }
    void TearDown() override {
        // The app goes first, so nothing can still call the hooks cleared below or the servers
        // stopped at the end.
        StopApp();
        PlayLogOutbox::UserSource = nullptr;
        PlayLogOutbox::Now = nullptr;
        PlayLogOutbox::ResetForTests();
        MorvexaWebAPIBase::TokenHeaderSource = nullptr;
        MorvexaWebAPI::SetAddresses(nullptr);
        if (real) real->Stop();
        if (front) front->Stop();
    }

    // Returns -1 when the query fails, so a missing table is not mistaken for an empty one.
    int64_t Count(const std::string& table) {
        auto rows = real->Db()->Query("SELECT COUNT(*) FROM " + table);
        return rows && !rows->empty() ? std::get<int64_t>((*rows)[0][0]) : -1;
    }
    // Counts on the present client only. StartApp creates a new one, so requests of an earlier run
    // are not included.
    size_t SaveRequests() {
        size_t n = 0;
        for (const auto& r : client->Requests())
            if (r.url.find("/userVideoPlayLog/save") != std::string::npos) ++n;
        return n;
    }
    // The assertion ends only this helper, not the calling test, which carries on to its own
    // checks after a timeout.
    void Wait(const std::function<bool()>& done, double seconds = 20) {
        ASSERT_TRUE(h->PumpUntil(done, seconds, 0.25f));
        h->Step();
    }
    // Waiting for this as well keeps a request still in flight from changing the counts after they
    // are read.
    bool Idle() { return client->Pending() == 0; }

    engine::TempDataFolder kept;
    std::unique_ptr<servers::BackendServer> real, front;
    std::unique_ptr<testing_support::HeadlessApp> h;
    std::shared_ptr<testing_support::RecordingHttpClient> client;
    std::unique_ptr<backend::ServerAddresses> addresses;
    std::string tokenA, tokenB, signedIn;
    // Atomic, like the mode, because the server's handler uses them while the test's thread reads
    // or sets them.
    std::atomic<int> frontCalls{0};
    std::atomic<Mode> mode{Mode::Fail500};
};

TEST_F(OutboxEndToEnd, AStoredLogPostsItsHeartDataUnderTheNewPlayWithTheFirstPostTimes) {
    StartApp("user-a");
    PointAt(real->BaseUrl());
    // Fixes the clock at 09:00, so the stored times can be foretold: stop at 09:00:00 and, 600 s
    // earlier, start at 08:50:00.
    PlayLogOutbox::Now = [] { return std::chrono::local_seconds(std::chrono::sys_days(std::chrono::year{2026} / 3 / 4).time_since_epoch() + std::chrono::hours(9)); };
    std::optional<backend::SaveLogData> reply;
    PlayLogOutbox::Post(SampleLog(), SampleHeart(), [&](const backend::SaveLogData& r) { reply = r; });
    // The reply to the save is not enough to wait for: the heart data needs the play's uuid from
    // that reply, so its rows appear later.
    Wait([&] { return reply.has_value() && Idle() && Count("heart_summaries") == 1 && Count("heart_points") == 1; });
    EXPECT_FALSE(reply->data.videoPlayUuid.empty());
    EXPECT_EQ(Count("play_logs"), 1);
    EXPECT_TRUE(PlayLogOutbox::Entries().empty());
    auto rows = real->Db()->Query("SELECT video_play_uuid, start_time, stop_time, stage2, exercise_average FROM heart_summaries");
    ASSERT_TRUE(rows && rows->size() == 1);
    // The summary must carry the uuid the server gave in its reply, which ties the two records
    // together.
    EXPECT_EQ(std::get<std::string>((*rows)[0][0]), reply->data.videoPlayUuid);
    EXPECT_EQ(std::get<std::string>((*rows)[0][1]), "2026-03-04 08:50:00");
    EXPECT_EQ(std::get<std::string>((*rows)[0][2]), "2026-03-04 09:00:00");
    EXPECT_EQ(std::get<std::string>((*rows)[0][3]), "1.5");
    EXPECT_EQ(std::get<int64_t>((*rows)[0][4]), 105);
}

TEST_F(OutboxEndToEnd, AFailedSaveSurvivesARestartAndIsStoredOnceWhenTheServerIsBack) {
    // Starting and stopping a server yields a local address on which nothing listens any more, so
    // the connection fails instead of getting an error reply.
    servers::BackendServer gone{servers::BackendServerOptions{}};
    std::string error;
    ASSERT_TRUE(gone.Start(&error)) << error;
    const std::string nobody = gone.BaseUrl();
    gone.Stop();
    StartApp("user-a");
    PointAt(nobody);
    std::optional<backend::ResponseData> failure;
    bool stored = false;
    PlayLogOutbox::Post(SampleLog(), SampleHeart(), [&](const backend::SaveLogData&) { stored = true; },
                        [&](const backend::ResponseData& f) { failure = f; });
    Wait([&] { return failure.has_value(); });
    EXPECT_EQ(failure->code, -1);
    EXPECT_FALSE(stored);
    ASSERT_EQ(PlayLogOutbox::Entries().size(), 1u);
    EXPECT_TRUE(PlayLogOutbox::RetryScheduled());
    // Remembered to show that the restart keeps the time of the first post and does not stamp a
    // new one.
    const auto firstPosted = PlayLogOutbox::Entries()[0].firstPosted;

    // The app ends before any retry; the next run meets a busy server.
    StopApp();
    StartApp("user-a");
    // Checked before Resume is called, so the entry can only come from the data folder.
    ASSERT_EQ(PlayLogOutbox::Entries().size(), 1u) << "kept across the restart";
    EXPECT_EQ(PlayLogOutbox::Entries()[0].firstPosted, firstPosted);
    EXPECT_TRUE(PlayLogOutbox::Entries()[0].heart.has_value());
    PointAt(front->BaseUrl());
    PlayLogOutbox::Resume();  // the main scene starts for user-a
    // The busy server answers 500: the entry must stay and a new retry must be due.
    Wait([&] { return frontCalls == 1 && Idle(); });
    ASSERT_EQ(PlayLogOutbox::Entries().size(), 1u);
    EXPECT_TRUE(PlayLogOutbox::RetryScheduled());
    // The server is back before the retry 5 s later, which goes through once.
    PointAt(real->BaseUrl());
    // Nothing calls Resume here, so the scheduled retry alone has to send the log, and to the
    // address set just now.
    Wait([&] { return PlayLogOutbox::Entries().empty() && Idle() && Count("heart_summaries") == 1; });
    EXPECT_EQ(Count("play_logs"), 1);
    EXPECT_EQ(frontCalls, 1);
    // A long run after success, so that a retry left behind would show as an extra request or a
    // second row.
    h->RunFor(400, 1);
    // One answered with 500 and one stored. The first run's failed attempt went through another
    // client and is not counted.
    EXPECT_EQ(SaveRequests(), 2u);
    EXPECT_EQ(Count("play_logs"), 1);
    EXPECT_FALSE(PlayLogOutbox::RetryScheduled());
}

TEST_F(OutboxEndToEnd, ARefusedLogIsDroppedAndAnUnauthorisedOneWaitsForItsOwnUser) {
    StartApp("user-a");
    PointAt(front->BaseUrl());
    mode = Mode::Refuse;
    std::optional<backend::ResponseData> failure;
    // Posts without heart data and without a callback for success; both may be left out.
    PlayLogOutbox::Post(SampleLog(), std::nullopt, nullptr, [&](const backend::ResponseData& f) { failure = f; });
    Wait([&] { return failure.has_value(); });
    EXPECT_EQ(failure->code, 1);
    EXPECT_TRUE(PlayLogOutbox::Entries().empty());
    EXPECT_FALSE(PlayLogOutbox::RetryScheduled());

    mode = Mode::Unauthorised;
    failure.reset();
    PlayLogOutbox::Post(SampleLog(), std::nullopt, nullptr, [&](const backend::ResponseData& f) { failure = f; });
    Wait([&] { return failure.has_value(); });
    EXPECT_EQ(failure->code, 401);
    ASSERT_EQ(PlayLogOutbox::Entries().size(), 1u);
    // 30 s is well past the 5 s after which a failed save would be retried, so a wrongly scheduled
    // retry would be seen.
    h->RunFor(30, 1);
    // The two calls are the refused log and the unauthorised one, each sent once.
    EXPECT_EQ(frontCalls, 2) << "not retried while signed out";

    // Another user signs in: the entry is not sent under their token.
    PointAt(real->BaseUrl());
    signedIn = "user-b";
    // Resume runs for user-b while the entry belongs to user-a, so the number of save requests
    // must stay at 2.
    PlayLogOutbox::Resume();
    h->RunFor(30, 1);
    EXPECT_EQ(SaveRequests(), 2u);
    // Its own user signs in again: it goes, as the log only (an early exit's).
    signedIn = "user-a";
    PlayLogOutbox::Resume();
    Wait([&] { return PlayLogOutbox::Entries().empty() && Idle(); });
    // Refused, unauthorised and finally stored: three requests on one client, as the app was not
    // restarted here.
    EXPECT_EQ(SaveRequests(), 3u);
    EXPECT_EQ(Count("play_logs"), 1);
    EXPECT_EQ(Count("heart_summaries"), 0);
}

}  // namespace
