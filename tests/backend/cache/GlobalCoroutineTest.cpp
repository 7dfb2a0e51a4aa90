/*
 * Checks how the coroutine host shares out its work: each queue runs up to ten routines at a time,
 * in the order they were added, and the two queues do not hold each other up. The second test
 * checks that the host stores the screen resolution when it starts. The host is tied to the
 * current App, so each test makes its own App first.
 */
#include <gtest/gtest.h>

#include "backend/cache/GlobalCoroutine.h"
#include "engine/core/App.h"

namespace {

// Notes its start, waits for the shared flag and notes its end, so a test can hold workers busy
// for as long as it likes.
engine::Routine Job(int id, std::vector<int>* started, std::vector<int>* ended, const bool* release) {
    started->push_back(id);
    co_await engine::WaitUntil([release] { return *release; });
    ended->push_back(id);
}

TEST(GlobalCoroutineTest, TenWorkersPerQueueTakeRoutinesInOrder) {
    // On the heap: the singleton host tells runs apart by the App's address.
    auto appPtr = std::make_unique<engine::App>();
    engine::App& app = *appPtr;
    GlobalCoroutine* host = GlobalCoroutine::Instance();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(GlobalCoroutine::Instance(), host);
    std::vector<int> started, ended, webStarted, webEnded;
    bool release = false;
    for (int i = 0; i < 12; ++i) host->AddTextureRequest(Job(i, &started, &ended, &release));
    for (int i = 0; i < 3; ++i) host->AddWebRequest(Job(100 + i, &webStarted, &webEnded, &release));
    app.Step();
    app.Step();
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(webStarted, (std::vector<int>{100, 101, 102}));
    // Twelve were added and ten are running, so two remain.
    EXPECT_EQ(host->PendingTextureRequests(), 2u);

    release = true;
    app.RunFor(0.1);
    EXPECT_EQ(started.size(), 12u);
    EXPECT_EQ(ended.size(), 12u);
    EXPECT_EQ(webEnded.size(), 3u);
    EXPECT_EQ(host->PendingTextureRequests(), 0u);
}

TEST(GlobalCoroutineTest, RecordsTheResolutionWhenItStarts) {
    // On the heap: the singleton host tells runs apart by the App's address.
    auto appPtr = std::make_unique<engine::App>();
    engine::App& app = *appPtr;
    GlobalCoroutine::CurrentResolution = [] { return ScreenResolution{1920, 1080, 60}; };
    GlobalCoroutine::Instance();
    app.Step();
    EXPECT_EQ(GlobalCoroutine::Resolution.width, 1920);
    EXPECT_EQ(GlobalCoroutine::Resolution.height, 1080);
    EXPECT_EQ(GlobalCoroutine::Resolution.refreshRate, 60);
    // The hook is static and would otherwise reach the next test.
    GlobalCoroutine::CurrentResolution = nullptr;
}

}  // namespace
