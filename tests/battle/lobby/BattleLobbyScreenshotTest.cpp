// The lobby, the battle details pop in its three forms and the find page,
// drawn by the software renderer; each picture is kept next to the test
// binary for a person to look at.

#include "battle/lobby/BattleLobbyPages.h"
#include "engine/canvas/RectTransform.h"
#include "engine/media/ImageCodec.h"
#include "engine/popup/UIPopup.h"
#include "support/RenderScreen.h"
#include "training/home/HomeFixture.h"

namespace home_test {
namespace {

using Box = testing_support::ScreenBox;
using testing_support::BoxOf;

// Gives the part of the box, from 0 to 1, whose pixels are near the colour. The limits below stay
// well under 1 because words and pictures cover some of each box.
double Share(const engine::TexturePtr& p, Box b, engine::Color colour) {
    return testing_support::ShareNear(p, b, colour);
}

class BattleLobbyScreenshotTest : public HomeFixture {
protected:
    // Writes the room straight into the server's database, with its owner as the first member. The
    // number drives every field: 1 gives code "0001", uuid "room-1", owner "owner-1" and the value
    // 5001. Status 1 is a waiting room and 2 a started one.
    void AddRoom(int n, int status) {
        char code[16];
        std::snprintf(code, sizeof code, "%04d", n);
        const std::string uuid = "room-" + std::to_string(n);
        server->Db()->Run("INSERT INTO battle_rooms (uuid, code, name, status, course, score_list, owner_uuid, "
                          "create_time) VALUES (?, ?, ?, ?, ?, '[]', ?, '2026-12-27 10:00:00')",
                          {uuid, std::string(code), "Room " + std::to_string(n), int64_t{status},
                           std::string(R"({"uuid":"course-sample","teacherName":"Coach Mia",)"
                                       R"("video":{"uuid":"video-sample","name":"Sample Moves"}})"),
                           "owner-" + std::to_string(n)});
        server->Db()->Run("INSERT INTO battle_room_members VALUES (?, ?, ?, '', ?, 1, 1)",
                          {uuid, "owner-" + std::to_string(n), int64_t{5000 + n}, "Owner"});
    }
    // Null until the page is open, so waiting code can poll it.
    DZ05_OnllineBattleMainPage* Lobby() {
        auto* form = Ui() ? Ui()->GetUIForm(UIFormAssetNames::UIView_DZ05_OnllineBattleMainPage) : nullptr;
        return dynamic_cast<DZ05_OnllineBattleMainPage*>(form);
    }
    DZ09_BattleDetails* Pop() {
        for (auto* p : engine::GameObject::FindObjectsOfType<DZ09_BattleDetails>())
            if (auto* popup = p->gameObject()->GetComponent<engine::UIPopup>(); popup && popup->isVisible()) return p;
        return nullptr;
    }
    // The second of running lets animations and layout come to rest before the picture is taken.
    // The file is named after the argument, as battle_lobby.png, and the same picture is returned
    // for the pixel checks.
    engine::TexturePtr Shoot(const std::string& name) {
        h.RunFor(1);
        auto shot = testing_support::RenderScreen();
        engine::SavePng(*shot, name + ".png");
        return shot;
    }
    // Waits for the course, and for the room as well when one is named. The create form has an
    // empty RoomUUID and would wait in vain for room data.
    void ShowPop(const DZ09_BattleDetails::DZ09OpenData& data) {
        OpenBattleDetails(data);
        ASSERT_TRUE(Pump([&] {
            return Pop() && Pop()->courseDetailsInfo() && (data.RoomUUID.empty() || Pop()->roomData());
        }));
    }
    // Needs a pop on screen. The second afterwards lets it finish hiding, so the next Pop() finds
    // the new one.
    void HidePop() {
        Pop()->gameObject()->GetComponent<engine::UIPopup>()->Hide();
        h.RunFor(1);
    }
};

TEST_F(BattleLobbyScreenshotTest, LobbyPopAndFindPage) {
    AddRoom(1, 1);
    AddRoom(2, 1);
    ASSERT_TRUE(EnterMain());
    ASSERT_TRUE(ui.Tap(PathOf(Bar()->gameObject()) + "/TabBar/Battle"));
    ASSERT_TRUE(Pump([&] { return Lobby() && Lobby()->oSAListAdapter->Data()->Count() == 2; }));
    h.RunFor(2);  // covers and avatars
    auto lobby = Shoot("battle_lobby");
    auto* row = Lobby()->oSAListAdapter->GetItemViewsHolderIfVisible(0)->root();
    Box badge = BoxOf(row->FindChild("btn/Status"));
    // A badge that was not laid out would have an almost empty box, and the colour share below
    // would mean little.
    EXPECT_GT(badge.x1 - badge.x0, 100);
    EXPECT_GT(Share(lobby, badge, DZ05_MessageTypePrefab::WaitingColour()), 0.4) << "the waiting badge";
    Box card = BoxOf(row->FindChild("btn"));
    EXPECT_GT(Share(lobby, card, theme::color::Surface), 0.3);

    // The started form's badge.
    AddRoom(3, 2);
    // Room 3 was added after the list was loaded. The filter loads the list anew for started
    // rooms, which takes the count from 2 to 1.
    ASSERT_TRUE(ui.Tap(PathOf(Lobby()->gameObject()) + "/Filter/starting"));
    ASSERT_TRUE(Pump([&] { return Lobby()->oSAListAdapter->Data()->Count() == 1; }));
    auto started = Shoot("battle_lobby_started");
    // The list has been filled anew, so the first row is looked up again instead of using the
    // earlier pointer.
    row = Lobby()->oSAListAdapter->GetItemViewsHolderIfVisible(0)->root();
    EXPECT_GT(Share(started, BoxOf(row->FindChild("btn/Status")), DZ05_MessageTypePrefab::StartedColour()), 0.4);

    struct Form {
        const char* name;
        DZ09_BattleDetails::DZ09OpenData data;
    };
    // The first two flags are HasRoom and RoomIsStarted. They match the stored rooms: room-1 has
    // status 1 and room-3 has status 2.
    const Form forms[] = {
        {"battle_pop_create", {false, false, "", "course-sample", "video-sample"}},
        {"battle_pop_waiting", {true, false, "room-1", "course-sample", "video-sample"}},
        {"battle_pop_started", {true, true, "room-3", "course-sample", "video-sample"}},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        ShowPop(f.data);
        auto shot = Shoot(f.name);
        Box panel = BoxOf(Pop()->gameObject()->FindChild("Panel"));
        EXPECT_GT(Share(shot, panel, theme::color::Surface), 0.3);
        // The create form has its own button; both forms with a room show downCreateRoomButton
        // instead.
        Box button = BoxOf(f.data.HasRoom ? Pop()->downCreateRoomButton->gameObject() : Pop()->crateRoomButton->gameObject());
        EXPECT_GT(button.y0, panel.y0) << "the buttons sit inside the panel";
        HidePop();
    }

    ASSERT_TRUE(ui.Tap(PathOf(Lobby()->gameObject()) + "/findRoom"));
    h.RunFor(1);
    auto find = Shoot("battle_find_room");
    auto* page = Ui()->GetUIForm(UIFormAssetNames::UIView_DZ07_InRpom);
    ASSERT_NE(page, nullptr);
    Box input = BoxOf(page->gameObject()->FindChild("RoomCode"));
    EXPECT_GT(input.x1 - input.x0, 800);
    // If the input were not drawn, nearly the whole box would have the page's background colour.
    EXPECT_LT(Share(find, input, theme::color::Background), 0.6) << "the input is drawn";
}

}  // namespace
}  // namespace home_test
