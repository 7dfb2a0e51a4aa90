// The room page against the stand-in backend and the real room service: the
// owner's countdown and the shared start, the members' tiles, the room
// commands (obeyed only from the owner), leaving, and a page closed at once.

#include "battle/pages/BattleFixture.h"
#include "battle/pages/BattlePages.h"
#include "engine/canvas/Canvas.h"
#include "framework/EventComponent.h"
#include "shell/SharedEvents.h"
#include "battle/pages/BattleTiles.h"
#include "battle/pages/BattleWidgets.h"
#include "battle/pages/VarReplayData.h"
#include "framework/DataNodeComponent.h"
#include "services/analytics/DareBPM.h"
#include <filesystem>

#include "engine/popup/PopupKit.h"
#include "engine/render/Offscreen.h"
#include "support/RenderScreen.h"
#include "engine/popup/UIPopup.h"

namespace battle_test {
namespace {

using battle::ERTM_Message_Type;

// The exact text a peer receives for one count message: Sync(180) gives RTMMSG0007{"Second":180}.
// Received() compares whole strings, so key spelling and the absence of spaces matter here.
std::string Sync(int second) { return "RTMMSG0007{\"Second\":" + std::to_string(second) + "}"; }
const std::string kStart5 = "RTMMSG0006{\"CountDownTime\":5}";

// Looks through every pop-up object for a live, visible one of that name; the last match wins.
// Null means none is shown, and tests rely on that to prove a pop-up did not open.
engine::UIPopup* ShownPopup(const std::string& name) {
    engine::UIPopup* found = nullptr;
    for (auto* p : engine::GameObject::FindObjectsOfType<engine::UIPopup>())
        if (p->popupName() == name && p->isVisible() && engine::UIPopup::IsAlive(engine::Weak<engine::UIPopup>(p))) found = p;
    return found;
}
// MORVEXA_SHOTS=<folder> writes the screen as a PNG.
void Shot(const std::string& name) {
    // Without the variable nothing is written, so an ordinary run leaves no folder or picture
    // behind.
    if (const char* dir = std::getenv("MORVEXA_SHOTS")) {
        std::filesystem::create_directories(dir);
        engine::SaveScreenshot(std::filesystem::path(dir) / (name + ".png"), theme::color::Background);
    }
}
// Falls back to an empty string when the pop-up, its countdown component or the text is absent, so
// a comparison with "5" fails with a message instead of crashing the run.
std::string CountDownText() {
    auto* pop = ShownPopup(DZ03_BattleRoom::CountDownPopup);
    auto* count = pop ? pop->gameObject()->GetComponentInChildren<StartOnlineBattleCountDown>(true) : nullptr;
    return count && count->CountDownTime.Get() ? count->CountDownTime->text() : "";
}

// Plays the owner's side through its whole life: held while alone, counted down from 180 with one
// message per second, then the five second pop-up and the battle page. RunPeers passes virtual
// time, while PumpPeers waits for messages that travel through the real room service.
TEST_F(BattleFixture, TheOwnersCountdownWaitsForASecondBattlerThenStartsTheBattleForEveryone) {
    EnterRoomLayer();
    auto& owner = AddPeer("user-1", false);  // the app's own user on the backend, for creating its room
    const std::string uuid = owner.CreateRoom();
    ASSERT_FALSE(uuid.empty());
    auto& battler = AddPeer("peer-user");
    // Joining on the backend comes before PageData, which takes its copy of the room at the moment
    // it is called. The battler is then a listed member but not yet a broadcaster in the channels.
    ASSERT_TRUE(battler.JoinRoom(uuid, 2));
    auto data = PageData(uuid);
    auto* page = OpenRoomPage(data);
    ASSERT_TRUE(page);
    // One broadcaster means only the app's own user, although the backend already lists two
    // members. That is the state in which the countdown has to hold.
    ASSERT_TRUE(PumpPeers([&] { return room->_lastChannelName == uuid && room->Broadcaster_MemberUserId().size() == 1; }));
    EXPECT_EQ(DZ03_BattleRoom::roleCode, 1);

    // Alone: the countdown does not move.
    RunPeers(3);
    // After three virtual seconds the full 180 seconds still show. The count is running all the
    // same, as the next check says: it waits rather than being stopped.
    EXPECT_EQ(page->CountDownTime->text(), "03:00");
    EXPECT_TRUE(page->OwnerCountDownRunning());

    // A second broadcaster arrives: a tile each, then a second by second count.
    ASSERT_TRUE(battler.JoinChannels(uuid, 1));
    // The first count sent is the full 180, so the seconds spent alone were not taken off.
    ASSERT_TRUE(PumpPeers([&] { return Received(battler, own, Sync(180)); }));
    EXPECT_EQ(page->rtcMemberList->UserIDs().size(), 2u);
    ASSERT_TRUE(PumpPeers([&] { return Received(battler, own, Sync(178)); }));
    // With 178 already received, 178.5 more virtual seconds carry the count past zero. The start
    // message may still be on its way then, so its arrival is waited for separately.
    RunPeers(178.5);
    ASSERT_TRUE(PumpPeers([&] { return Received(battler, own, kStart5); }));
    // Each second from 179 down to 1 must have been sent; 180 was seen above. Received() tests
    // presence only, not order or repeats. Zero is never sent, as the start message takes its
    // place.
    for (int s = 1; s <= 179; ++s) EXPECT_TRUE(Received(battler, own, Sync(s))) << s;
    EXPECT_FALSE(Received(battler, own, Sync(0)));
    EXPECT_TRUE(room->RTM()->ChannelAttributes().count(std::string(AgoraEngineComponent::VideoStartUtcTimeTicks)));

    // The 5 to 1 pop-up; a second start meanwhile changes nothing.
    EXPECT_EQ(CountDownText(), "5");
    // Both ways to start again are tried while the pop-up runs: a start message from the battler
    // and the own start button. A second countdown beside the first would open the battle page
    // twice, which the two counts of one below would show.
    battler.SendRoomMessage(ERTM_Message_Type::StartBattleCountDown, battle::RTMMessageStartBattleCountDown(5));
    ui.Tap(PagePath("Actions/StartBattle"));
    RunPeers(2);
    EXPECT_EQ(CountDownText(), "3");
    // Together with the 2 seconds before, 5.2 have passed, just beyond the five second count.
    RunPeers(3.2f);
    EXPECT_EQ(BattlePageOpens(), 1);
    ASSERT_FALSE(home_test::RecorderPage::opens.empty());
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
    // payload ends in the failed assertion below.
    const auto* handed = std::any_cast<DZ04PageDataPtr>(&home_test::RecorderPage::opens.back().data);
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->get(), data.get()) << "the same page data travels on";
    // Longer than another complete five second count, so a late second start would have opened its
    // page by now.
    RunPeers(6);
    EXPECT_EQ(BattlePageOpens(), 1);
    // Asks the backend again, because the room held in data was copied before the battle started.
    auto detail = Detail(uuid);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->status, 2);
    EXPECT_EQ(room->_lastChannelName, uuid) << "the channels stay joined";
}

// Here the app's user is an ordinary battler in a room made by a peer. Each command is sent once
// by the owner and once by another battler, so the sender's role is what decides the outcome.
TEST_F(BattleFixture, RoomCommandsCountOnlyFromTheOwner) {
    EnterRoomLayer();
    auto& owner = AddPeer("peer-user");
    const std::string uuid = owner.CreateRoom();
    auto& other = AddPeer("user-3");
    ASSERT_TRUE(other.JoinRoom(uuid, 2));
    auto& self = AddPeer("user-1", false);
    // The app's user has to be in the room before PageData reads it, since the page closes itself
    // when its own member is not in the list.
    ASSERT_TRUE(self.JoinRoom(uuid, 2));
    auto* page = OpenRoomPage(PageData(uuid));
    ASSERT_TRUE(page);
    ASSERT_TRUE(owner.JoinChannels(uuid, 1));
    ASSERT_TRUE(other.JoinChannels(uuid, 1));
    ASSERT_TRUE(PumpPeers([&] { return room->All_MemberUserId().size() == 3; }));
    EXPECT_FALSE(page->OwnerCountDownRunning()) << "only the owner counts";
    EXPECT_FALSE(page->MuteAllRemoteUserBtn->activeSelf());

    // A message from `from`, handed to the page (its handler comes first).
    size_t received = 0;
    // Added after the page opened, so the page's handler has already run when the counter rises.
    // The checks after each send can therefore read the page at once.
    room->OnChannelMessageReceivedHandler.Add([&](const std::string&, const std::string&, const std::string&, int) { ++received; });
    // The counter is noted before sending, so an older message cannot end the wait. A failed
    // ASSERT inside this lambda leaves only the lambda; the test goes on with its next check.
    auto send = [&](TestPeer& from, ERTM_Message_Type type, auto body) {
        const size_t before = received;
        from.SendRoomMessage(type, body);
        ASSERT_TRUE(PumpPeers([&] { return received > before; }));
    };
    // The body reads as source, destination, Mute, AllMute. A destination of 0 without AllMute is
    // a placeholder for the own id, which is known only at run time.
    struct Case {
        const char* name;
        bool fromOwner;
        battle::RTMMessageMuteUser body;
        bool startMuted, endMuted;
    };
    const Case cases[] = {
        {"all mute with Mute false mutes", true, {0, 0, false, true}, false, true},
        {"owner unmutes me", true, {0, 0, false, false}, true, false},
        {"owner mutes another member", true, {0, 12345, true, false}, false, false},
        {"a battler cannot mute me", false, {0, 0, true, false}, false, false},
        {"a battler cannot mute all", false, {0, 0, true, true}, false, false},
    };
    // Taken by value because the table is const and the placeholder is filled in below. The row
    // aimed at 12345 keeps its destination and so must leave the own microphone alone.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        if (c.body.DstUserID == 0 && !c.body.AllMute) c.body.DstUserID = own;
        // Sets the microphone before each row so that no row depends on the one before. "owner
        // unmutes me" starts muted and must end unmuted; in the first row AllMute mutes even
        // though Mute is false.
        room->MuteLocalAudioStream(c.startMuted);
        send(c.fromOwner ? owner : other, ERTM_Message_Type::MuteUser, c.body);
        EXPECT_EQ(room->IsMuteLocalAudioStream, c.endMuted);
    }

    // The owner's count is shown; a battler's count and start are not obeyed.
    send(owner, ERTM_Message_Type::SyncOnlineBattleCountDownTime, battle::RTMMessageBattleCountDownTime(150));
    // 150 seconds are 2 minutes and 30 seconds. The battler's 20 that follows would show as 00:20
    // if it were obeyed.
    EXPECT_EQ(page->CountDownTime->text(), "02:30");
    send(other, ERTM_Message_Type::SyncOnlineBattleCountDownTime, battle::RTMMessageBattleCountDownTime(20));
    send(other, ERTM_Message_Type::StartBattleCountDown, battle::RTMMessageStartBattleCountDown(5));
    EXPECT_EQ(page->CountDownTime->text(), "02:30");
    EXPECT_FALSE(page->StartCountDownRunning());
    // A battler's start button does nothing either.
    ui.Tap(PagePath("Actions/StartBattle"));
    EXPECT_FALSE(page->StartCountDownRunning());

    // The owner's start reaches every member.
    send(owner, ERTM_Message_Type::StartBattleCountDown, battle::RTMMessageStartBattleCountDown(5));
    EXPECT_TRUE(page->StartCountDownRunning());
    RunPeers(5.5);
    EXPECT_EQ(BattlePageOpens(), 1);
}

// Three kinds of member share the page: the app's user as owner, a battler who broadcasts, and a
// watcher. Broadcasters get tiles in rtcMemberList, while the watcher belongs in rtmMemberList.
TEST_F(BattleFixture, TilesShowEachBattlerWithBadgeNameAndMicrophone) {
    EnterRoomLayer();
    auto& appUser = AddPeer("user-1", false);
    const std::string uuid = appUser.CreateRoom();
    auto& battler = AddPeer("peer-user");
    ASSERT_TRUE(battler.JoinRoom(uuid, 2));
    auto& watcher = AddPeer("user-3");
    ASSERT_TRUE(watcher.JoinRoom(uuid, 3));
    auto* page = OpenRoomPage(PageData(uuid));
    ASSERT_TRUE(page);
    ASSERT_TRUE(battler.JoinChannels(uuid, 1));
    ASSERT_TRUE(watcher.JoinChannels(uuid, 2));
    // Two tiles are the app's own user and the battler. Both lists are awaited together because
    // the two peers' arrivals are separate events.
    ASSERT_TRUE(PumpPeers([&] {
        return page->rtcMemberList->UserIDs().size() == 2 && page->rtmMemberList->UserIDs().size() == 1;
    }));
    EXPECT_EQ(page->rtmMemberList->UserIDs()[0], watcher.Uid());

    // The peer's tile: its picture, the owner badge on the own tile only.
    BatPlayerItem* peerTile = nullptr;
    BatPlayerItem* ownTile = nullptr;
    for (auto* t : page->gameObject()->GetComponentsInChildren<BatPlayerItem>()) {
        if (t->UserID == battler.Uid()) peerTile = t;
        if (t->UserID == own) ownTile = t;
    }
    ASSERT_TRUE(peerTile && ownTile);
    // Every pass pushes another picture until the tile has a texture, and the same wait covers the
    // owner badge appearing on the own tile.
    ASSERT_TRUE(PumpPeers([&] {
        battler.PushTestPicture();
        return peerTile->rawImage->texture() != nullptr && ownTile->RoomOwnerFlag->activeSelf();
    }));
    EXPECT_FALSE(peerTile->RoomOwnerFlag->activeSelf());
    EXPECT_EQ(ownTile->CurrentMicroState(), BatPlayerItem::MicroState::Mute) << "every join starts muted";
    EXPECT_EQ(peerTile->CurrentMicroState(), BatPlayerItem::MicroState::Mute) << "unknown reads as muted";
    h.Step();  // the tile shows a picture from the frame after it came
    Shot("battle_room");
    {
        // The looks that carry meaning: the owner's badge, the peer's picture.
        auto shot = testing_support::RenderScreen(theme::color::Background);
        // Gives the share of sampled pixels near a colour around the widget's screen point. The
        // grid runs from -20 to 20 in steps of 2 both ways, 21 by 21 or 441 samples, so a limit of
        // 0.3 needs at least 133 hits.
        auto share = [&](engine::GameObject* at, engine::Color colour) {
            auto p = ui.ScreenPoint(PathOf(at));
            EXPECT_TRUE(p.has_value());
            // The lambda returns a value, so ASSERT cannot be used in it. The EXPECT above has
            // already recorded the failure, even where a share of 0 would pass the comparison.
            if (!p) return 0.0;
            int near = 0, all = 0;
            // Turns a 0 to 1 channel into 0 to 255 with rounding, for example 0.5 into 128, to
            // match the pixel's scale.
            auto c = [](float v) { return int(v * 255 + 0.5f); };
            for (int dy = -20; dy <= 20; dy += 2)
                for (int dx = -20; dx <= 20; dx += 2) {
                    // The screen point's y and the picture's rows run in opposite directions: in a
                    // picture 100 high, y 0 reads row 99.
                    auto px = shot->GetPixel(int(p->x) + dx, shot->Height() - 1 - int(p->y) - dy);
                    ++all;
                    if (std::abs(px.r - c(colour.r)) < 16 && std::abs(px.g - c(colour.g)) < 16 && std::abs(px.b - c(colour.b)) < 16)
                        ++near;
                }
            return double(near) / all;
        };
        EXPECT_GT(share(ownTile->RoomOwnerFlag.Get(), theme::color::Warning), 0.3) << "the owner badge";
        // Asks for little of this colour, unlike its neighbours: the picture has to cover the
        // surface behind it. The countdown's limit is low because thin digits fill only a small
        // part of the sampled square.
        EXPECT_LT(share(peerTile->rawImage->gameObject(), theme::color::SurfaceHigh), 0.1) << "the peer's picture";
        EXPECT_GT(share(page->CountDownTime->gameObject(), theme::color::Warning), 0.05) << "the countdown";
    }

    // A remote picture turns by the sender's platform, decided once.
    {
        auto* show = peerTile->rawImage->gameObject()->GetComponent<ShowLocalUser>();
        ASSERT_TRUE(show);
        // A reference to the live scale, so each check below sees the current value without
        // fetching it again.
        auto& scale = peerTile->rawImage->gameObject()->transform()->localScale;
        const auto ownPlatform = room->CurrentDevicePlatform;
        struct Case {
            RTMDevicePlatform own;
            const char* peer;
            float x, y;
        };
        // Each row is the own platform, the peer's attribute text and the expected x and y scale.
        // Pairs with no rule of their own, such as own None or a peer "3", keep -1 on both axes.
        const Case cases[] = {
            {RTMDevicePlatform::Android, "1", 1, -1}, {RTMDevicePlatform::Android, "2", -1, -1},
            {RTMDevicePlatform::IOS, "1", -1, 1},     {RTMDevicePlatform::IOS, "2", 1, 1},
            {RTMDevicePlatform::None, "1", -1, -1},   {RTMDevicePlatform::Android, "3", -1, -1},
        };
        for (const auto& k : cases) {
            SCOPED_TRACE(std::to_string(int(k.own)) + " sees " + k.peer);
            // Setting the user again puts the scale back to -1, -1 and lets the component decide
            // afresh. Without it a row would keep the result of the row before.
            show->SetUserID(battler.Uid());
            EXPECT_EQ(scale.x, -1);
            EXPECT_EQ(scale.y, -1);
            // Both platforms must be in place before the next step, since that is when the turn is
            // decided and then kept.
            room->CurrentDevicePlatform = k.own;
            room->RTM()->UserAttributesAddData(battler.Uid(), std::string(AgoraEngineComponent::DevicePlatform), k.peer);
            h.Step();
            h.Step();
            EXPECT_TRUE(show->IsMirrored());
            EXPECT_EQ(scale.x, k.x);
            EXPECT_EQ(scale.y, k.y);
        }
        room->CurrentDevicePlatform = ownPlatform;
    }

    // The owner mutes the battler through its tile's button.
    const std::string peerButton = PathOf(peerTile->gameObject()) + "/Strip/MuteUser";
    ASSERT_TRUE(ui.Tap(peerButton));
    // The whole message is compared, including key order. The lambda streamed after the assertion
    // runs only on failure and lists what the battler did receive.
    ASSERT_TRUE(PumpPeers([&] { return Received(battler, own, "RTMMSG0008{\"SrcUserID\":" + std::to_string(own) +
                                                             ",\"DstUserID\":" + std::to_string(battler.Uid()) +
                                                             ",\"Mute\":true,\"AllMute\":false}"); })) << [&] {
        std::string all;
        for (const auto& [from, text] : battler.messages) all += from + " " + text + "\n";
        return all;
    }();
    // and switches the own microphone with the own tile's.
    ASSERT_TRUE(ui.Tap(PathOf(ownTile->gameObject()) + "/Strip/MuteUser"));
    // The microphone was muted on joining, so one tap on the own tile switches it on.
    EXPECT_FALSE(room->IsMuteLocalAudioStream);

    // The battler leaves: its tile goes.
    battler.LeaveChannels();
    ASSERT_TRUE(PumpPeers([&] { return page->rtcMemberList->UserIDs() == std::vector<int>{own}; }));
}

// Closes the page after the single step that OpenRoomPage takes, before its join has happened.
// Work still pending at that point must not act on behalf of a closed page.
TEST_F(BattleFixture, APageClosedAtOnceJoinsNothingAndStartsNothing) {
    EnterRoomLayer();
    auto& appUser = AddPeer("user-1", false);
    const std::string uuid = appUser.CreateRoom();
    // Counted before the page opens, to show at the end that the page took its own handler away
    // again. One left behind would go on receiving room messages.
    const size_t messageHandlers = room->OnChannelMessageReceivedHandler.Count();
    auto* page = OpenRoomPage(PageData(uuid));
    ASSERT_TRUE(page);
    Ui()->CloseUIForm(page);
    // Gives a delayed join or countdown three virtual seconds in which to show itself.
    RunPeers(3);
    EXPECT_TRUE(room->_lastChannelName.empty());
    EXPECT_FALSE(page->OwnerCountDownRunning());
    EXPECT_EQ(room->OnChannelMessageReceivedHandler.Count(), messageHandlers);
}

TEST_F(BattleFixture, LeavingAsksFirstThenLeavesTheChannelsAndTheRoom) {
    EnterRoomLayer();
    auto& owner = AddPeer("peer-user");
    const std::string uuid = owner.CreateRoom();
    auto& self = AddPeer("user-1", false);
    ASSERT_TRUE(self.JoinRoom(uuid, 2));
    auto* page = OpenRoomPage(PageData(uuid));
    ASSERT_TRUE(page);
    ASSERT_TRUE(PumpPeers([&] { return room->_lastChannelName == uuid; }));

    // An "Exit" pop-up with two labels cannot ask: the back button does nothing.
    engine::PopupTemplate two;
    two.build = [](engine::GameObject& root, engine::UIPopup& popup) {
        popup.labels = {engine::Weak<engine::Text>(theme::AddLabel(root, "A", "", theme::TextRole::Body)),
                        engine::Weak<engine::Text>(theme::AddLabel(root, "B", "", theme::TextRole::Body))};
    };
    // Registers under the name the page asks for, so its next back tap meets this two-label
    // version. The page must then stay open with its channels joined.
    engine::PopupKit::Register(DZ03_BattleRoom::ExitPopup, two);
    ui.Tap(PagePath("TitleBar/Back"));
    RunPeers(0.5);
    EXPECT_FALSE(ShownPopup(DZ03_BattleRoom::ExitPopup));
    EXPECT_EQ(Page(), page);
    EXPECT_EQ(room->_lastChannelName, uuid);

    // Puts the real pop-up back under the same name. It has to come before the second tap, which
    // would otherwise meet the two-label version again.
    RegisterBattlePages();
    ui.Tap(PagePath("TitleBar/Back"));
    RunPeers(0.5);
    auto* pop = ShownPopup(DZ03_BattleRoom::ExitPopup);
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->Label(1)->text(), "quit");
    ASSERT_TRUE(ui.Tap(PathOf(pop->gameObject()) + "/Panel/Button0"));
    // Checked without pumping, because the channels are left within the tap itself. The backend's
    // part is a request and needs the wait that follows.
    EXPECT_TRUE(room->All_MemberUserId().empty()) << "the channels are left";
    // Each pass fetches the room again, and Detail pumps on its own while it waits. A failed fetch
    // counts as "not yet" and is tried again, so an error cannot pass for having left.
    ASSERT_TRUE(PumpPeers([&] {
        auto d = Detail(uuid);
        if (!d) return false;
        for (const auto& m : d->memberList)
            if (m.uid == own) return false;
        return true;
    })) << "the backend let the user out of the room";
    EXPECT_FALSE(Page() && Page()->Visible());
}

// Drives two tiles on a bare canvas, without a page or a room. Volume reports, the mute map and
// score events are fed in by hand, which makes each microphone state reachable without real sound.
TEST_F(BattleFixture, TileMicrophoneFromVolumeReportsAndMuteMap) {
    EnterRoomLayer();
    auto* canvas = engine::GameObject::Create("TileCanvas");
    canvas->ReplaceTransform<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto* ownTile = MakeBatPlayerTile(*canvas)->GetComponent<BatPlayerItem>();
    auto* other = MakeBatPlayerTile(*canvas)->GetComponent<BatPlayerItem>();
    ownTile->SetUserID(0);
    other->SetUserID(555);
    EXPECT_EQ(ownTile->UserID, own) << "0 is the signed-in user";
    h.Step();
    using MS = BatPlayerItem::MicroState;
    EXPECT_EQ(other->CurrentMicroState(), MS::Mute) << "no entry reads as muted";

    using Report = std::vector<platform::AudioVolumeInfo>;
    // A report holds pairs of user id and volume, where id 0 is the own voice. The rows run in
    // order on the same tiles: the first clears the mute entry set for 555, and the later rows
    // expect it to stay cleared.
    struct Case {
        const char* name;
        bool micOff;
        Report report;
        MS own, other;
    };
    const Case cases[] = {
        {"a remote speaker is speaking and unmuted", false, {{555, 80}, {777, 10}}, MS::NotMute, MS::Speaker},
        {"a remote report without it: not speaking", false, {{777, 10}, {888, 3}}, MS::NotMute, MS::NotMute},
        {"the own voice with the microphone on", false, {{0, 100}}, MS::Speaker, MS::NotMute},
        {"the own voice at 0", false, {{0, 0}}, MS::NotMute, MS::NotMute},
        {"never speaking with the microphone off", true, {{0, 200}}, MS::Mute, MS::NotMute},
    };
    room->PlayersMuteInfo[555] = true;  // a mute message said so before
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        room->MuteLocalAudioStream(k.micOff);
        // Raises the video side's volume event directly, with the report and its length; the step
        // after it lets the tiles take up the new state.
        room->Video()->OnAudioVolumeIndication.Raise(k.report, int(k.report.size()), 0);
        h.Step();
        EXPECT_EQ(ownTile->CurrentMicroState(), k.own);
        EXPECT_EQ(other->CurrentMicroState(), k.other);
    }
    EXPECT_EQ(other->MicroUI->text(), theme::Icon("mic"));

    // Scores: only the tile's own member's.
    GameEntry::Event->FireNow(nullptr, ChannelScoreEvent::Create(999, RTMMessageScore(12)));
    // The earlier score for 999 belongs to neither tile and must appear nowhere. FireNow delivers
    // within the call, so the texts can be read straight after it.
    GameEntry::Event->FireNow(nullptr, ChannelScoreEvent::Create(555, RTMMessageScore(42)));
    EXPECT_EQ(other->ScoreText->text(), "42");
    EXPECT_EQ(ownTile->ScoreText->text(), "");
}

// Covers two ways to be unusable: an empty argument, and valid data for a room whose member list
// lacks the app's user. Either a missing page or a hidden one counts as closed.
TEST_F(BattleFixture, WithoutPageDataOrOwnMemberThePageClosesItself) {
    EnterRoomLayer();
    GameEntry::UIStack->PushAndOpen(UIFormAssetNames::UIView_DZ03_BattleRoom, std::any());
    RunPeers(0.2f);
    EXPECT_FALSE(Page() && Page()->Visible());

    auto& other = AddPeer("peer-user");
    const std::string uuid = other.CreateRoom();  // a room the app's user is not in
    GameEntry::UIStack->PushAndOpen(UIFormAssetNames::UIView_DZ03_BattleRoom, PageData(uuid));
    RunPeers(1.5f);
    EXPECT_FALSE(Page() && Page()->Visible());
    EXPECT_TRUE(room->_lastChannelName.empty());
}

// Opens the page with needJoinRoom false, as after a battle. The ranking comes from the score list
// in the page data, while the clips come from the data node.
TEST_F(BattleFixture, ReopenedAfterABattleShowsTheRankingAndOffersTheClipsWithoutJoiningAgain) {
    EnterRoomLayer();
    auto& appUser = AddPeer("user-1", false);
    const std::string uuid = appUser.CreateRoom();
    auto data = PageData(uuid);
    data->needJoinRoom = false;
    // The lower score goes into the list first, so the page has to sort: 88.5 takes rank 1 and 71
    // rank 2, which also makes the own final ranking 2.
    api::ScoreListItem mine, theirs;
    mine.userUuid = "user-1";
    mine.nickName = "me";
    mine.score = 71;
    theirs.userUuid = "peer-user";
    theirs.nickName = "peer";
    theirs.score = 88.5f;
    data->roomData.scoreList = {mine, theirs};
    // The battle's clips: two share a file.
    std::vector<std::shared_ptr<Morvexa::ReplayResults>> clips;
    for (const char* path : {"/tmp/a.mp4", "/tmp/b.mp4", "/tmp/a.mp4"}) {
        clips.push_back(std::make_shared<Morvexa::ReplayResults>());
        clips.back()->RecordVideoPath = path;
    }
    GameEntry::DataNode->SetData(VarReplayData::VarName, new VarReplayData(clips));
    std::vector<std::string> saved;
    const auto appGallery = GameEntry::Share.saveVideoToGallery;
    // Restores the gallery function on every way out, including a failed ASSERT. The replacement
    // refers to the local list `saved`; being declared after that list, this guard runs before the
    // list is destroyed.
    struct Restore {
        decltype(GameEntry::Share.saveVideoToGallery) was;
        ~Restore() { GameEntry::Share.saveVideoToGallery = was; }
    } restore{appGallery};
    // Records the call and answers at once, so the list is complete when the tap returns.
    GameEntry::Share.saveVideoToGallery = [&](const std::string& file, const std::string& album,
                                              const std::string& name, std::function<void(bool)> answer) {
        saved.push_back(file + "|" + album + "|" + name);
        answer(true);
    };
    // Starts muted so that the unmuting done by the page is visible in the check below.
    room->MuteLocalAudioStream(true);

    auto* page = OpenRoomPage(data);
    ASSERT_TRUE(page);
    RunPeers(1.5);
    EXPECT_TRUE(room->_lastChannelName.empty()) << "no new join";
    EXPECT_FALSE(room->IsMuteLocalAudioStream) << "the owner speaks";
    EXPECT_EQ(page->RoomRank->rank1->UserName->text(), "peer");
    EXPECT_EQ(page->RoomRank->rank2->UserScore->text(), "71");
    EXPECT_EQ(DareBPM::endRanking, 2);

    ASSERT_TRUE(page->SaveReplayVideoButton->interactable());
    ASSERT_TRUE(ui.Tap(PagePath("Actions/SaveReplayVideo")));
    // Three clips give two saves: the second /tmp/a.mp4 is dropped and the order of first
    // appearance is kept.
    EXPECT_EQ(saved, (std::vector<std::string>{"/tmp/a.mp4|MorvexaVideo|MorvexaVideo", "/tmp/b.mp4|MorvexaVideo|MorvexaVideo"}));

    // The share button sends the invitation link of this room.
    std::string sharedUrl;
    const auto appShare = GameEntry::Share.shareURLWithText;
    GameEntry::Share.shareURLWithText = [&](const std::string&, const std::string& url) { sharedUrl = url; };
    // The result is kept in a variable so that the real share function is back before the ASSERT
    // can leave the test; the replacement refers to the local sharedUrl.
    const bool tapped = ui.Tap(PagePath("TitleBar/Share"));
    GameEntry::Share.shareURLWithText = appShare;
    ASSERT_TRUE(tapped);
    const std::string base = GameEntry::UserData->GetPkRoomShareURL().value_or("");
    // Everything before the question mark must be the configured address. The checks below need
    // roomCode as the first parameter with another after it, and the inviter's role as a later
    // one.
    EXPECT_EQ(sharedUrl.substr(0, sharedUrl.find('?')), base);
    EXPECT_NE(sharedUrl.find("?roomCode=" + data->roomData.code + "&"), std::string::npos) << sharedUrl;
    EXPECT_NE(sharedUrl.find("&inviterRole=1"), std::string::npos) << sharedUrl;

    // Closing takes the clips' node away.
    Ui()->CloseUIForm(page);
    h.Step();
    EXPECT_FALSE(GameEntry::DataNode->HasNode(VarReplayData::VarName));
}

}  // namespace
}  // namespace battle_test
