/*
 * Builds the messaging scene twice against a local test room server, first running and then
 * stopped, and reads the outcome from the log because the request finishes during later frames.
 */
#include <gtest/gtest.h>

#include <string>

#include "backend/api/HttpRequest.h"
#include "devtests/DevScenes.h"
#include "engine/core/Log.h"
#include "servers/testroom/TestRoomServer.h"
#include "support/HeadlessApp.h"

namespace {

// The sample room through the real HTTP client to the stand-in test room.
TEST(TestRoomTest, TheSampleRoomComesBackAsPostedAndAClosedPortIsAnError) {
    testing_support::HeadlessApp h;
    HttpRequest::SetClient(nullptr);  // the app's own client
    servers::TestRoomServer server(0);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    // Port 0 lets the system choose a free port, so the address is read only after Start.
    const std::string url = server.BaseUrl();

    engine::LogCapture log;
    devtests::DevOptions options;
    options.testRoomAddress = url;
    devtests::BuildMessagingScene(options, [](const std::string&) { return nullptr; });
    const std::string echoed = "test room: " + io::agora::rtm::quickstart::MessageManager::SampleRoomJson();
    ASSERT_TRUE(h.PumpUntil([&] { return log.Contains(engine::LogLevel::Info, echoed); }));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);

    server.Stop();
    // Drops the first run's lines; options still holds the old address, where nothing listens now.
    log.Clear();
    devtests::BuildMessagingScene(options, [](const std::string&) { return nullptr; });
    ASSERT_TRUE(h.PumpUntil([&] { return log.Contains(engine::LogLevel::Error, "test room failed"); }));
}

}  // namespace
