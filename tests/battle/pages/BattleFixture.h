#pragma once

// The signed-in app in the main scene with its room layer, the stand-in
// backend and the real room service, and test peers as the other members.
// The battle page is a recorder here, so a test sees what it was opened with.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "backend/api/MorvexaWebAPI.h"
#include "battle/pages/DZ03_BattleRoom.h"
#include "battle/room/AgoraEngineComponent.h"
#include "servers/backend/BattleRoutes.h"
#include "servers/rooms/RoomServer.h"
#include "support/room/RoomService.h"
#include "support/room/TestPeer.h"
#include "training/home/HomeFixture.h"

namespace battle_test {

namespace api = backend::battle;
using testing_support::TestPeer;

class BattleFixture : public home_test::HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        std::string error;
        rooms = testing_support::RoomService::Start(*server, h.dataFolder(), &error);
        ASSERT_TRUE(rooms.server) << error;
        config = rooms.config;
        home_test::RegisterRecorder(UIFormAssetNames::UIView_DZ04_Battling);
    }
    void TearDown() override {
        peers.clear();
        HomeFixture::TearDown();
        rooms.Stop();
        server->Stop();
    }

    // Signed in, in "Main", logged in to the messaging service.
    void EnterRoomLayer() {
        ASSERT_TRUE(EnterMain());
        room = GameEntry::AgoraEngineComponent.Get();
        ASSERT_TRUE(room);
        ASSERT_TRUE(Pump([&] { return room->IsRTMLogin; }));
        own = GameEntry::UserData->GetUserID();
    }
    // `login` false: only the backend calls (the app's own user making its room).
    TestPeer& AddPeer(const std::string& userUuid, bool login = true) {
        peers.push_back(std::make_unique<TestPeer>(h, *server, config, userUuid));
        if (login) {
            EXPECT_TRUE(peers.back()->LoginMessaging());
        }
        return *peers.back();
    }
    std::vector<TestPeer*> PeerList() {
        std::vector<TestPeer*> list;
        for (auto& p : peers) list.push_back(p.get());
        return list;
    }
    bool PumpPeers(const std::function<bool()>& done) { return TestPeer::PumpAll(h, PeerList(), done); }
    // Virtual time with the peers kept talking.
    void RunPeers(double seconds, float dt = 0.05f) {
        for (double t = 0; t < seconds; t += dt) {
            h.Step(dt);
            for (auto* p : PeerList()) p->Update();
        }
    }
    std::optional<api::RoomDataItem> Detail(const std::string& uuid) {
        std::optional<api::RoomDataItem> detail;
        bool done = false;
        MorvexaWebAPI::GetRoomDetail(
            uuid,
            [&](const api::ResponseDataV2<api::RoomDataItem>& r) {
                detail = r.data;
                done = true;
            },
            [&](const backend::ResponseData&) { done = true; });
        PumpPeers([&] { return done; });
        return detail;
    }
    // The page data of a room as the details pop hands it over.
    DZ04PageDataPtr PageData(const std::string& uuid) {
        auto data = std::make_shared<DZ04PageData>();
        auto detail = Detail(uuid);
        EXPECT_TRUE(detail);
        if (detail) data->roomData = *detail;
        return data;
    }
    DZ03_BattleRoom* OpenRoomPage(const DZ04PageDataPtr& data) {
        GameEntry::UIStack->PushAndOpen(UIFormAssetNames::UIView_DZ03_BattleRoom, data);
        h.Step();
        return Page();
    }
    DZ03_BattleRoom* Page() {
        return dynamic_cast<DZ03_BattleRoom*>(Ui() ? Ui()->GetUIForm(UIFormAssetNames::UIView_DZ03_BattleRoom) : nullptr);
    }
    std::string PagePath(const std::string& child) { return PathOf(Page()->gameObject()) + "/" + child; }
    // A room message from `peer` reached it from the app.
    static bool Received(const TestPeer& peer, int from, const std::string& text) {
        for (const auto& [sender, t] : peer.messages)
            if (sender == std::to_string(from) && t == text) return true;
        return false;
    }
    int BattlePageOpens() {
        int n = 0;
        for (const auto& o : home_test::RecorderPage::opens)
            if (o.asset == UIFormAssetNames::UIView_DZ04_Battling) ++n;
        return n;
    }

    testing_support::RoomService rooms;
    platform::RoomServiceConfig config;
    std::vector<std::unique_ptr<TestPeer>> peers;
    AgoraEngineComponent* room = nullptr;
    int own = 0;
};

}  // namespace battle_test
