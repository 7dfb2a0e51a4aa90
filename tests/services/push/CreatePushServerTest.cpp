/*
 * Sends create-push calls over real HTTP to a local backend that has the vendor routes and one
 * registered app, then reads the backend's database to see which pushes were kept. SetUp starts
 * the server before it fills the settings, because the base URL is taken from the running server.
 * A well signed and a wrongly signed push both finish with status 200, so the difference shows
 * only in the vendor_pushes rows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/api/HttpRequest.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/SettingComponent.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/Database.h"
#include "servers/backend/PushVendorRoutes.h"
#include "services/push/MobPush.h"
#include "support/HeadlessApp.h"

namespace {

// The create-push call over the network against the stand-in vendor route.
class CreatePushServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<servers::BackendServer>(servers::BackendServerOptions{});
        servers::RegisterPushVendorRoutes(*server);
        ASSERT_TRUE(servers::AddPushVendorApp(*server, "0123456789abc", "00112233445566778899aabbccddeeff"));
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        h.BootFramework(false);
        auto* s = testing_support::HeadlessApp::Setting();
        s->SetString(PostMobPush::BaseAddressSetting, server->BaseUrl());
        s->SetString(PostMobPush::AppKeySetting, "0123456789abc");
        engine::GameObject::Create(MobPushObjectName);
    }
    void TearDown() override { HttpRequest::SetClient(nullptr); }

    // Returns -1 when the query fails or gives no row, so a database error cannot pass for a count
    // of 0.
    int64_t Stored(const std::string& alias) {
        auto rows = server->Db()->Query("SELECT count(*) FROM vendor_pushes WHERE alias = ?", {alias});
        return rows && !rows->empty() ? std::get<int64_t>((*rows)[0][0]) : -1;
    }
    // Waits until the server has answered (the client reads nothing of the
    // reply but notes that it finished).
    void Send(const std::string& alias) {
        // The capture is new for each push, so the finish line of an earlier push cannot end the
        // wait for this one.
        engine::LogCapture log;
        ASSERT_TRUE(PostMobPush::Instance()->SetNotification(alias, 2, 0, 1, 1, "训练提醒 ✓", 0));
        ASSERT_TRUE(h.PumpUntil([&] { return log.Contains("create push finished (200)"); }, 10));
    }

    // Declared before h, so it is destroyed after it and the server object outlives the app that
    // talks to it.
    std::unique_ptr<servers::BackendServer> server;
    testing_support::HeadlessApp h;
};

TEST_F(CreatePushServerTest, SignedWithTheRightSecretIsAcceptedAndAWrongOneRefused) {
    testing_support::HeadlessApp::Setting()->SetString(PostMobPush::AppSecretSetting, "00112233445566778899aabbccddeeff");
    Send("13800000001");
    EXPECT_EQ(Stored("13800000001"), 1);

    // Only the client's secret changes. The server still holds the first one, so the two
    // signatures no longer agree.
    testing_support::HeadlessApp::Setting()->SetString(PostMobPush::AppSecretSetting, "ffeeddccbbaa99887766554433221100");
    Send("13800000002");
    EXPECT_EQ(Stored("13800000002"), 0);
    auto body = server->Db()->Query("SELECT body FROM vendor_pushes");
    // The query has no alias filter, so one row also shows that the refused push was not stored
    // under another name.
    ASSERT_TRUE(body && body->size() == 1);
    EXPECT_NE(servers::Database::Text((*body)[0][0]).find("\"content\":\"训练提醒 ✓\""), std::string::npos);
}

}  // namespace
