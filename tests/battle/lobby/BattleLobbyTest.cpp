// The battle tab, the battle details pop, the create-room lists, the find
// page and invitation links, against the stand-in backend.

#include <functional>
#include <mutex>

#include "battle/lobby/BattleLobbyPages.h"
#include "battle/room/AgoraEngineComponent.h"
#include "battle/room/DZ04PageData.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/popup/UIPopup.h"
#include "framework/DataNodeComponent.h"
#include "framework/EventComponent.h"
#include "framework/Variable.h"
#include <httplib.h>

#include "platform/deeplink/SingleInstanceLinks.h"
#include "platform/http/CurlHttpClient.h"
#include "services/analytics/DareBPM.h"
#include "shell/DataNodeVariables.h"
#include "shell/SharedEvents.h"
#include "training/home/HomeFixture.h"

namespace home_test {
namespace {

const std::string kRoom = UIFormAssetNames::UIView_DZ03_BattleRoom;
const std::string kBattle = UIFormAssetNames::UIView_DZ04_Battling;
const std::string kFind = UIFormAssetNames::UIView_DZ07_InRpom;
const std::string kCreate = UIFormAssetNames::UIView_DZ06_CreateRoom;
const std::string kSelect = UIFormAssetNames::UIView_DZ06_1_Select;

// The real client, noting every request and letting a test act just before
// one goes out (the server's state then changes between two requests).
class WatchingClient final : public platform::HttpClient {
public:
    explicit WatchingClient(engine::MainThreadQueue& queue) : inner_(queue) {}
    platform::HttpRequestHandle Send(platform::HttpClientRequest request, Callback onDone) override {
        {
            // The lock ends before the hook runs. The hook may call Count or LastUrl, which take
            // the same mutex, and a std::mutex locked twice by one thread would hang.
            std::lock_guard lock(mutex_);
            urls_.push_back(request.url);
        }
        // Runs before the real send, so a database change made in the hook is already seen by this
        // very request. The url is read here because the request is moved away on the next line.
        if (beforeSend) beforeSend(request.url);
        return inner_.Send(std::move(request), std::move(onDone));
    }
    // Counts requests when they are sent, whether or not a reply has come. The part may stand
    // anywhere in the url, so a prefix such as "/vask-pk/room/0" gathers a whole family of
    // requests.
    int Count(const std::string& part) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& u : urls_) n += u.find(part) != std::string::npos;
        return n;
    }
    // Searches from the newest request back; empty when none matches.
    std::string LastUrl(const std::string& part) const {
        std::lock_guard lock(mutex_);
        for (auto it = urls_.rbegin(); it != urls_.rend(); ++it)
            if (it->find(part) != std::string::npos) return *it;
        return {};
    }
    std::vector<std::string> Urls() const {
        std::lock_guard lock(mutex_);
        return urls_;
    }
    std::function<void(const std::string& url)> beforeSend;  // main thread

private:
    platform::CurlHttpClient inner_;
    mutable std::mutex mutex_;
    std::vector<std::string> urls_;
};

class BattleLobbyTest : public HomeFixture {
protected:
    // The base set-up comes first because the client needs the running app's queue. The room and
    // battle pages are replaced by recorders, so tests can read what those pages were opened with
    // without running them.
    void SetUp() override {
        HomeFixture::SetUp();
        RegisterRecorder(kRoom);
        RegisterRecorder(kBattle);
        client = std::make_shared<WatchingClient>(h.app().Queue());
        HttpRequest::SetClient(client);
    }

    // A room of its own owner ("owner-<n>"), code "<n>" in four digits.
    std::string AddRoom(int n, int status, const std::string& video = "video-sample") {
        char code[16];
        std::snprintf(code, sizeof code, "%04d", n);
        const std::string uuid = "room-" + std::to_string(n);
        // The course is stored as JSON text inside the room row; the raw string is split so that
        // the video's uuid can be put in.
        const std::string course = R"({"uuid":"course-sample","name":"Sample Moves","teacherName":"Coach Mia",)"
                                   R"("video":{"uuid":")" + video + R"(","name":"Sample Moves"}})";
        server->Db()->Run("INSERT INTO battle_rooms (uuid, code, name, status, course, score_list, owner_uuid, "
                          "create_time) VALUES (?, ?, ?, ?, ?, '[]', ?, '2026-12-27 10:00:00')",
                          {uuid, std::string(code), "Room " + std::to_string(n), int64_t{status}, course,
                           "owner-" + std::to_string(n)});
        server->Db()->Run("INSERT INTO battle_room_members VALUES (?, ?, ?, '', ?, 1, 1)",
                          {uuid, "owner-" + std::to_string(n), int64_t{5000 + n}, "Owner " + std::to_string(n)});
        return uuid;
    }
    // Changes the row behind the app's back: whatever the app has loaded keeps the old status
    // until it asks again.
    void SetStatus(const std::string& room, int status) {
        server->Db()->Run("UPDATE battle_rooms SET status = ? WHERE uuid = ?", {int64_t{status}, room});
    }
    // The owner counts, so a fresh room gives 1. A failed query gives -1, which cannot be mistaken
    // for an empty room.
    int Members(const std::string& room) {
        auto rows = server->Db()->Query("SELECT COUNT(*) FROM battle_room_members WHERE room_uuid = ?", {room});
        return rows && !rows->empty() ? static_cast<int>(std::get<int64_t>((*rows)[0][0])) : -1;
    }

    DZ05_OnllineBattleMainPage* Lobby() {
        auto* form = Ui() ? Ui()->GetUIForm(UIFormAssetNames::UIView_DZ05_OnllineBattleMainPage) : nullptr;
        return dynamic_cast<DZ05_OnllineBattleMainPage*>(form);
    }
    // Goes through Lobby() without a null check, so the battle tab must be open before List, Rows
    // or Row is used.
    MorvexaOSAListAdapter* List() { return Lobby()->oSAListAdapter.Get(); }
    // Counts the items in the list's data, including those scrolled out of view.
    int Rows() { return List()->Data()->Count(); }
    // Switches to the battle tab and waits for the list to settle.
    void OpenLobby() {
        ASSERT_TRUE(ui.Tap(PathOf(Bar()->gameObject()) + "/TabBar/Battle"));
        // The page is tested before its list is touched; the list may still need some frames to
        // set itself up.
        ASSERT_TRUE(Pump([&] { return Lobby() && List()->IsInitialized(); }));
        Settle();
    }
    // Scrolls to the end until no request goes out for a while.
    void Settle() {
        for (int i = 0; i < 6; ++i) {
            // The condition is never true, so this pumps for the full 0.3 seconds. A reply that
            // lands in that time makes the list longer, and the next scroll to the end asks for
            // the page after it. Six rounds, about 1.8 seconds, cover the three pages used here.
            h.PumpUntil([] { return false; }, 0.3);
            if (auto* list = List()) list->SetContentOffset(list->MaxOffset());
        }
    }
    // Empty when the row is out of view, since just the visible rows have views.
    std::string RowPath(int index) {
        auto* holder = List()->GetItemViewsHolderIfVisible(index);
        return holder ? PathOf(holder->root()) : std::string();
    }
    DZ05_MessageTypePrefab* Row(int index) {
        auto* holder = List()->GetItemViewsHolderIfVisible(index);
        return holder ? holder->root()->GetComponent<DZ05_MessageTypePrefab>() : nullptr;
    }

    DZ09_BattleDetails* Pop() {
        // The one showing (another may still be on its way out).
        for (auto* p : engine::GameObject::FindObjectsOfType<DZ09_BattleDetails>())
            if (auto* popup = p->gameObject()->GetComponent<engine::UIPopup>(); popup && popup->isVisible()) return p;
        return nullptr;
    }
    std::string PopPath(const char* button) { return PathOf(Pop()->gameObject()) + "/Panel/" + button; }
    // Looks at the button's own active flag, not at its parents. A missing button counts as not
    // shown.
    bool Shown(engine::Weak<engine::Button>& b) { return b.Get() && b->gameObject()->activeSelf(); }
    // For the create form, whose button can be pressed once the course has been loaded.
    bool Ready() { return Pop() && Pop()->crateRoomButton->interactable(); }
    // Waits for the pop to be ready, then for its show animation, as a user would.
    bool PopReady(const std::function<bool()>& ready) {
        // Pop() is tested first, so the given condition may use it without a check of its own. The
        // extra 0.6 seconds run in either case; a tap during the show animation could miss the
        // button.
        const bool ok = Pump([&] { return Pop() && ready(); });
        h.RunFor(0.6);
        return ok;
    }
    // Gathers the label texts of every pop-up other than the battle details. Tests compare the
    // whole list, so a second toast fails them as surely as a wrong one.
    std::vector<std::string> Toasts() {
        std::vector<std::string> out;
        for (auto* popup : engine::GameObject::FindObjectsOfType<engine::UIPopup>())
            if (!popup->gameObject()->GetComponent<DZ09_BattleDetails>())
                for (auto& label : popup->labels)
                    if (label) out.push_back(label->text());
        return out;
    }
    // Gives the newest opening of that page. The pointer leads into RecorderPage::opens and must
    // not be kept across a clear or another opening.
    const RecorderPage::Open* LastOpen(const std::string& asset) {
        for (auto it = RecorderPage::opens.rbegin(); it != RecorderPage::opens.rend(); ++it)
            if (it->asset == asset) return &*it;
        return nullptr;
    }
    DZ04PageDataPtr OpenedWith(const std::string& asset) {
        auto* open = LastOpen(asset);
        // The pointer form of any_cast gives null for data of another type instead of throwing, so
        // a page that was not opened and one opened with other data both end as null.
        auto* data = open ? std::any_cast<DZ04PageDataPtr>(&open->data) : nullptr;
        return data ? *data : nullptr;
    }

    std::shared_ptr<WatchingClient> client;
};

TEST_F(BattleLobbyTest, PagesOfSixStopAtTheFirstShortPage) {
    // Twelve rooms come as 6, 6 and 0, so it takes a third, empty page to show the end. Seven come
    // as 6 and 1, and the short second page already ends the list.
    struct Case {
        int rooms, rows, maxPage, listRequests;
    };
    for (const Case c : {Case{12, 12, 3, 3}, Case{7, 7, 2, 2}}) {
        SCOPED_TRACE(c.rooms);
        server->Db()->Run("DELETE FROM battle_rooms");
        for (int i = 1; i <= c.rooms; ++i) AddRoom(i, 1);
        // The app stays up between the two cases: the first enters it and opens the tab, the
        // second refreshes the list that is already there.
        if (!Ui()) {
            ASSERT_TRUE(EnterMain());
        }
        // The client counts over the whole test, so each case measures the difference.
        const int before = client->Count("/vask-pk/room/list");
        if (Lobby()) {
            Lobby()->RefreshData();
            Settle();
        } else {
            OpenLobby();
        }
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(Lobby()->maxPage, c.maxPage);
        EXPECT_EQ(client->Count("/vask-pk/room/list") - before, c.listRequests) << "nothing past the last page";
        EXPECT_TRUE(List()->_Fetching) << "stays fetching until a refresh";
    }
    for (auto& url : client->Urls())
        if (url.find("/room/list") != std::string::npos) {
            // The toggle is not touched in this test, so each list request must ask for waiting
            // rooms.
            EXPECT_NE(url.find("status=1"), std::string::npos) << url;
        }
}

TEST_F(BattleLobbyTest, TheStartedToggleReloadsAndRowsShowStatusAndTheirOwnCover) {
    AddRoom(1, 1);
    AddRoom(2, 2);
    AddRoom(3, 2);
    ASSERT_TRUE(EnterMain());
    OpenLobby();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0)->statusText->text(), GameEntry::GetLocalText("DZ05_Wating"));
    EXPECT_EQ(Row(0)->statusImage->color(), DZ05_MessageTypePrefab::WaitingColour());

    ASSERT_TRUE(ui.Tap(PathOf(Lobby()->gameObject()) + "/Filter/starting"));
    Settle();
    EXPECT_EQ(Rows(), 2);
    EXPECT_NE(client->LastUrl("/vask-pk/room/list").find("status=2"), std::string::npos);
    EXPECT_EQ(Row(0)->statusText->text(), GameEntry::GetLocalText("DZ05_Started"));
    EXPECT_EQ(Row(0)->statusImage->color(), DZ05_MessageTypePrefab::StartedColour());

    // A room of another status (an ended one) shows the third word.
    backend::battle::RoomDataItem ended;
    ended.status = 3;
    ended.course.uuid = "course-hiit";
    // Fills a visible row directly with an item of status 3, which neither filter position asks
    // for.
    Row(1)->SetData(std::any(ended), 1);
    EXPECT_EQ(Row(1)->statusText->text(), GameEntry::GetLocalText("DZ05_Destory"));
    // Refilled at once with another room: the first room's late cover must
    // not land on it.
    backend::battle::RoomDataItem other = ended;
    other.course.uuid = "course-none";
    Row(1)->SetData(std::any(other), 1);
    // The first room's cover needs time to arrive. A check made at once would pass even if the row
    // later took the wrong picture.
    h.PumpUntil([] { return false; }, 1);
    EXPECT_EQ(Row(1)->bgImage->sprite(), nullptr);
}

TEST_F(BattleLobbyTest, ARowOpensThePopWithTheFreshStatus) {
    const auto room = AddRoom(1, 1);
    ASSERT_TRUE(EnterMain());
    OpenLobby();
    SetStatus(room, 2);  // started between the list and the tap
    ASSERT_TRUE(ui.Tap(RowPath(0) + "/btn"));
    ASSERT_TRUE(PopReady([&] { return Pop()->roomData().has_value(); }));
    auto* pop = Pop();
    EXPECT_TRUE(pop->openData().HasRoom);
    // The row was loaded while the room was waiting, so true here can come only from a new read of
    // the room after the tap.
    EXPECT_TRUE(pop->openData().RoomIsStarted);
    EXPECT_EQ(pop->openData().RoomUUID, room);
    EXPECT_EQ(pop->openData().VideoUUID, "video-sample");
    // A started room can be watched but not joined as a player: the long watch button and
    // downCreateRoomButton show, while the short join button and the create button stay hidden.
    EXPECT_TRUE(Shown(pop->watchButton));
    EXPECT_TRUE(Shown(pop->downCreateRoomButton));
    EXPECT_FALSE(Shown(pop->joinRoomShort));
    EXPECT_FALSE(Shown(pop->crateRoomButton));
}

TEST_F(BattleLobbyTest, CreatingFromACourseSendsTheOwnerAloneAndOpensTheRoomPage) {
    ASSERT_TRUE(EnterMain());
    // The first two values are HasRoom and RoomIsStarted, followed by the room, course and video
    // uuids. Without a room the pop takes its create form.
    OpenBattleDetails({false, false, "", "course-sample", "video-sample"});
    ASSERT_TRUE(PopReady([&] { return Ready(); }));
    auto* pop = Pop();
    EXPECT_TRUE(Shown(pop->crateRoomButton));
    for (auto* b : {&pop->downCreateRoomButton, &pop->joinRoomShort, &pop->watchButtonShort, &pop->watchButton})
        EXPECT_FALSE(Shown(*b));
    EXPECT_EQ(pop->CourseName->text(), "Sample Moves");
    auto* node = GameEntry::DataNode.Get();
    // The index is the place of the chosen video among the course's videos, and video-sample is
    // the first.
    EXPECT_EQ(node->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex)->Value, 0);

    ASSERT_TRUE(ui.Tap(PopPath("crateRoomButton")));
    ASSERT_TRUE(Pump([&] { return OpenedWith(kRoom) != nullptr; }));
    auto data = OpenedWith(kRoom);
    // Two different figures share a name. The page data's status is 0 for a room just created and
    // 1 for one that was joined; the room's own status is 1 while it waits.
    EXPECT_EQ(data->status, 0);
    EXPECT_EQ(data->roomData.status, 1);
    // The list sent holds the creator alone, with role 1, the owner.
    ASSERT_EQ(data->roomData.memberList.size(), 1u);
    EXPECT_EQ(data->roomData.memberList[0].roleCode, 1);
    EXPECT_EQ(data->roomData.course.totalDuration, 1) << "a 10 s video is at least a minute";
    EXPECT_EQ(data->roomData.course.video.uuid, "video-sample");
    EXPECT_EQ(Pop(), nullptr) << "the pop-up hides";
}

// These helpers need neither app nor server, so the test runs without the fixture.
TEST(BattleRoomFiguresTest, MinutesAndCalories) {
    backend::TMorvexaVideo video;
    // Whole minutes are cut, not rounded: 00:02:30 gives 2. Anything below one minute, and text
    // that is no duration, gives 1.
    for (auto [duration, minutes] : {std::pair{"00:00:45", 1}, {"00:02:30", 2}, {"01:00:00", 60}, {"bad", 1}}) {
        video.duration = duration;
        EXPECT_EQ(BattleRoomMinutes(video), minutes) << duration;
    }
    // "1e999" is a number too large for a double; it counts as 0 like plain words do, so no
    // infinity reaches the calorie sums.
    for (auto [text, value] : {std::pair{"35.7", 35.7}, {"abc", 0.0}, {"", 0.0}, {"12", 12.0}, {"1e999", 0.0}})
        EXPECT_DOUBLE_EQ(BattleVideoCalorie(text), value) << text;
}

TEST_F(BattleLobbyTest, TheCardShowsRoundedCaloriesAndTheRecordTruncatesThem) {
    // Set before the app starts, so the course cannot have been loaded with the old figure. 35.7
    // becomes "36" on the card and 35 in the record.
    server->Db()->Run("UPDATE videos SET calorie = '35.7' WHERE uuid = 'video-sample'");
    ASSERT_TRUE(EnterMain());
    OpenBattleDetails({false, false, "", "course-sample", "video-sample"});
    ASSERT_TRUE(PopReady([&] { return Ready(); }));
    EXPECT_EQ(Pop()->Kcal->text(), "36");
    EXPECT_EQ(Pop()->BuildCreateRoomInfo()->course.totalCalorie, 35);
}

TEST_F(BattleLobbyTest, JoiningFollowsTheFreshStatusAndLeavesWhenSentAway) {
    ASSERT_TRUE(EnterMain());
    struct Case {
        const char* name;
        int role;          // 2 player (joinRoomShort), 3 watcher
        int statusAfter;   // the room's status once the join is in
        const char* page;  // opened, or none
        const char* toast;
    };
    const Case cases[] = {
        {"player, still waiting", 2, 1, "room", nullptr},
        {"watcher, still waiting", 3, 1, "room", nullptr},
        {"watcher, started meanwhile", 3, 2, "battle", nullptr},
        {"player, started meanwhile", 2, 2, nullptr, "Room Is Started"},
        {"watcher, ended meanwhile", 3, 3, nullptr, "Room Is Not Exists"},
    };
    int n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wait below ends on any recorded opening, so one left over from the case before would
        // end it too early.
        RecorderPage::opens.clear();
        // Each case gets its own room, from 11 to 15, so the member count starts at the owner
        // alone.
        const auto room = AddRoom(++n, 1);
        OpenBattleDetails({true, false, room, "course-sample", "video-sample"});
        ASSERT_TRUE(PopReady([&] { return Pop()->joinRoomShort->interactable(); }));
        // The room changes once the join is in, before the pop reads it again.
        bool joined = false;
        // The pop reads the room before joining and again afterwards. The flag lets the first read
        // still find it waiting and changes the status just ahead of the second; without it the
        // pop would stop before the join. The room's uuid is captured by value, the flag by
        // reference.
        client->beforeSend = [&, room](const std::string& url) {
            if (url.find("/vask-pk/room/join/") != std::string::npos) joined = true;
            else if (joined && url.find("/vask-pk/room/" + room) != std::string::npos) SetStatus(room, c.statusAfter);
        };
        // The pop was opened on a waiting room, so it shows the short buttons, one for players and
        // one for watchers.
        ASSERT_TRUE(ui.Tap(PopPath(c.role == 2 ? "joinRoomShort" : "watchButtonShort")));
        ASSERT_TRUE(Pump([&] { return !RecorderPage::opens.empty() || !Toasts().empty(); }));
        // The hook refers to variables of this round and must be gone before they are.
        client->beforeSend = nullptr;
        if (c.page) {
            auto data = OpenedWith(std::string(c.page) == "room" ? kRoom : kBattle);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->status, 1);
            // The battle page is told that it still has to join the room, while the waiting room
            // page is not.
            EXPECT_EQ(data->DZ04NeedJoinRoom, c.statusAfter == 2);
            // The owner and the one who joined.
            EXPECT_EQ(Members(room), 2);
        } else {
            EXPECT_EQ(Toasts(), std::vector<std::string>{GameEntry::GetLocalText(c.toast)});
            // Leaving is a request of its own that goes out after the toast, so the count is
            // polled.
            ASSERT_TRUE(Pump([&] { return Members(room) == 1; })) << "sent away, so no longer a member";
            EXPECT_NE(Pop(), nullptr) << "the pop stays";
        }
        if (c.statusAfter == 2) {
            EXPECT_EQ(DareBPM::joinType, "观看对战");
        }
        // A toast still on screen would be collected by the next case's Toasts().
        h.RunFor(4);  // toasts go
        // Goes back until neither the room page nor the battle page is on top. Each Back is
        // followed by a frame so that the stack has changed before it is looked at again.
        while (Ui()->GetUIGroup(MorvexaConfig::UIGroupName)->CurrentUIForm() &&
               Top() != UIFormAssetNames::View_HomePage && (Top() == kRoom || Top() == kBattle))
            GameEntry::UIStack->Back(), h.Step();
        // After a case that was sent away the pop is still open and has to be hidden by hand.
        if (auto* pop = Pop()) pop->gameObject()->GetComponent<engine::UIPopup>()->Hide();
        h.Step();
    }
}

TEST_F(BattleLobbyTest, APlayerFindingTheRoomStartedGetsATostWithoutJoining) {
    ASSERT_TRUE(EnterMain());
    const auto room = AddRoom(1, 1);
    OpenBattleDetails({true, false, room, "course-sample", "video-sample"});
    ASSERT_TRUE(PopReady([&] { return Pop()->joinRoomShort->interactable(); }));
    // The pop has already read the room as waiting, so its join button stays. The tap makes it
    // read the room again and find it started.
    SetStatus(room, 2);
    ASSERT_TRUE(ui.Tap(PopPath("joinRoomShort")));
    ASSERT_TRUE(Pump([&] { return !Toasts().empty(); }));
    EXPECT_EQ(Toasts(), std::vector<std::string>{GameEntry::GetLocalText("Room Is Started")});
    // This tells the case from joining and then leaving, which would end with the same toast.
    EXPECT_EQ(client->Count("/vask-pk/room/join/"), 0);
}

TEST_F(BattleLobbyTest, InvitationFieldsReachTheJoinAnalytics) {
    ASSERT_TRUE(EnterMain());
    const auto room = AddRoom(42, 1);
    struct Case {
        bool nodes;
        const char* code;
        const char* role;
        bool invited;
        const char* inviterId;
        const char* roleWords;
    };
    // Invited is true when the invitation's code is the room's own: 0042 fits room 42, 0007 does
    // not. The inviter's id and role are reported even for another room's code, and without an
    // invitation both are the text "null". Roles 1, 2 and 3 become the words for owner, player and
    // watcher.
    const Case cases[] = {
        {true, "0042", "1", true, "inviter-9", "房主"},
        {true, "0042", "3", true, "inviter-9", "观战者"},
        {true, "0007", "2", false, "inviter-9", "对战者"},
        {false, "", "", false, "null", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        auto* node = GameEntry::DataNode.Get();
        // The data nodes outlive a case, and the last one depends on finding none of them.
        for (const char* key : {DataNodeKeys::inviterUuid, DataNodeKeys::inviterRole, DataNodeKeys::roomCode})
            node->RemoveNode(key);
        if (c.nodes) {
            node->SetData(DataNodeKeys::inviterUuid, fw::MakeVar<fw::VarString>(std::string("inviter-9")));
            node->SetData(DataNodeKeys::inviterRole, fw::MakeVar<fw::VarString>(std::string(c.role)));
            node->SetData(DataNodeKeys::roomCode, fw::MakeVar<fw::VarString>(std::string(c.code)));
        }
        OpenBattleDetails({true, false, room, "course-sample", "video-sample"});
        ASSERT_TRUE(PopReady([&] { return Pop()->watchButtonShort->interactable(); }));
        ASSERT_TRUE(ui.Tap(PopPath("watchButtonShort")));
        // The fields are read right after the tap, before the wait for the room page.
        EXPECT_EQ(DareBPM::ifInvited, c.invited);
        EXPECT_EQ(DareBPM::inviterId, c.inviterId);
        EXPECT_EQ(DareBPM::inviterRole, c.roleWords);
        ASSERT_TRUE(Pump([&] { return OpenedWith(kRoom) != nullptr; }));
        RecorderPage::opens.clear();
        GameEntry::UIStack->Back();
        h.Step();
        // Takes the watcher out again so that the next case joins anew; the role condition leaves
        // the owner in place.
        server->Db()->Run("DELETE FROM battle_room_members WHERE room_uuid = ? AND role_code = 3", {room});
    }
}

TEST_F(BattleLobbyTest, AReplyOfAnEarlierOpeningChangesNothing) {
    ASSERT_TRUE(EnterMain());
    OpenBattleDetails({false, false, "", "course-hiit", "video-hiit-2"});
    auto* pop = Pop();
    ASSERT_NE(pop, nullptr);
    // The same pop is given a second course while the first one's reply is still on its way.
    pop->SetOpenData({false, false, "", "course-sample", "video-sample"});  // before the first reply
    ASSERT_TRUE(PopReady([&] { return Ready(); }));
    // Gives the first course's reply the time to come in, for it may arrive after the second's.
    h.PumpUntil([] { return false; }, 1);
    EXPECT_EQ(pop->CourseName->text(), "Sample Moves");
    EXPECT_EQ(pop->courseVideoInfo()->uuid, "video-sample");
    // The shared node is checked as well as the labels: a late reply could leave the pop right and
    // still overwrite what other pages read.
    auto* info = GameEntry::DataNode->GetData<VarCourseDetailsInfo>(DataNoteConfig::CurrentCourseDetailsInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Value.courseInfo.uuid, "course-sample");
}

TEST_F(BattleLobbyTest, TheCreateListsShowTheBattleAreaAndEveryVideo) {
    ASSERT_TRUE(EnterMain());
    OpenLobby();
    ASSERT_TRUE(ui.Tap(PathOf(Lobby()->gameObject()) + "/createRoom"));
    // Null until the page is open, and looked up anew at each use because pages come and go during
    // the test.
    auto create = [&] { return dynamic_cast<DZ06_CreateRoom*>(Ui()->GetUIForm(kCreate)); };
    ASSERT_TRUE(Pump([&] { return create() && create()->osa->Data()->Count() > 0; }));
    auto* list = create()->osa.Get();
    EXPECT_EQ(list->Data()->Count(), 3);
    // The list knows after a single request that nothing more will come, so scrolling would send
    // no second one.
    EXPECT_TRUE(list->_LoadedAll);
    const int requests = client->Count("specialAreaUuid=98b7073beecd42b5ac3e86c4f1992e7c");
    EXPECT_EQ(requests, 1);
    // The first course is the sample one, with two videos.
    ASSERT_TRUE(ui.Tap(PathOf(list->GetItemViewsHolderIfVisible(0)->root()) + "/btn"));
    auto select = [&] { return dynamic_cast<DZ06_1Select*>(Ui()->GetUIForm(kSelect)); };
    ASSERT_TRUE(Pump([&] { return select() && select()->z06_Subs.size() == 2; }));
    EXPECT_EQ(select()->title->text(), "Sample Moves");
    h.RunFor(0.3);  // the column lays the rows out
    ASSERT_TRUE(ui.Tap(PathOf(select()->z06_Subs[1]->gameObject())));
    ASSERT_TRUE(PopReady([&] { return Ready(); }));
    // The video row leads to the create form, with the second video taken over from the row that
    // was tapped.
    EXPECT_FALSE(Pop()->openData().HasRoom);
    EXPECT_EQ(Pop()->openData().VideoUUID, "video-sample-2");
    // The pop is hidden first; then one step back leaves the video list and brings the course list
    // to the front, which sends the second request.
    Pop()->gameObject()->GetComponent<engine::UIPopup>()->Hide();
    GameEntry::UIStack->Back();
    ASSERT_TRUE(Pump([&] { return client->Count("specialAreaUuid=98b7073beecd42b5ac3e86c4f1992e7c") == 2; }))
        << "coming back reloads the course list";
}

TEST_F(BattleLobbyTest, FindingARoomByItsCode) {
    ASSERT_TRUE(EnterMain());
    // Status 2, so the find page must lead to the started form of the pop.
    AddRoom(42, 2);
    OpenLobby();
    ASSERT_TRUE(ui.Tap(PathOf(Lobby()->gameObject()) + "/findRoom"));
    auto find = [&] { return dynamic_cast<DZ07_InRpom*>(Ui()->GetUIForm(kFind)); };
    ASSERT_TRUE(Pump([&] { return find() != nullptr; }));
    h.PumpUntil([] { return false; }, 0.5);
    // Room lookups by code are padded to four digits, so one for 42 would contain this text; the
    // lobby's own list requests do not.
    EXPECT_EQ(client->Count("/vask-pk/room/0"), 0) << "opened empty: nothing searched";
    ASSERT_TRUE(ui.Type(PathOf(find()->gameObject()) + "/RoomCode/Field", "42"));
    ASSERT_TRUE(ui.Tap(PathOf(find()->gameObject()) + "/FindRoom"));
    ASSERT_TRUE(PopReady([&] { return Pop()->roomData().has_value(); }));
    EXPECT_EQ(client->Count("/vask-pk/room/0042"), 1) << "the typed 42, written with four digits";
    EXPECT_TRUE(Pop()->openData().RoomIsStarted);
    EXPECT_TRUE(Shown(Pop()->watchButton));
    ASSERT_TRUE(ui.Tap(PopPath("watchButton")));
    ASSERT_TRUE(Pump([&] { return OpenedWith(kBattle) != nullptr; }));
    // Finding a started room does not join it, so the battle page is told to do so.
    EXPECT_TRUE(OpenedWith(kBattle)->DZ04NeedJoinRoom);

    // Opened with a text that is no number: a toast and no request.
    GameEntry::UIStack->Back();
    h.Step();
    // Counts all requests of any kind, so that nothing at all may go out for the two bad texts
    // below.
    const int before = static_cast<int>(client->Urls().size());
    GameEntry::UIStack->PushAndOpen(kFind, std::string("4x2a"));
    h.Step();
    // One frame is enough for the toast, as the text is turned down without asking the server.
    EXPECT_EQ(Toasts(), std::vector<std::string>{GameEntry::GetLocalText("Not Exists Room Code")});
    EXPECT_EQ(static_cast<int>(client->Urls().size()), before);
    // Five characters: logged, the input keeps what it had, nothing sent.
    GameEntry::UIStack->Back();
    h.Step();
    GameEntry::UIStack->PushAndOpen(kFind, std::string("12345"));
    h.Step();
    EXPECT_EQ(static_cast<int>(client->Urls().size()), before);
}

TEST_F(BattleLobbyTest, AnInvitationLinkOpensTheFindPageAfterTheMessagingLogin) {
    ASSERT_TRUE(EnterMain());
    AddRoom(7, 1);
    auto* agora = GameEntry::AgoraEngineComponent.Get();
    ASSERT_NE(agora, nullptr);
    // Set before the first link is fired and followed by a frame, so the app is seen as not logged
    // in when the links arrive.
    agora->IsRTMLogin = false;
    h.Step();
    // FireNow runs the handlers at once; the frame afterwards lets polling code react. The query
    // is optional, as a link may have none.
    auto fire = [&](std::optional<std::map<std::string, std::string>> q) {
        GameEntry::Event->FireNow(this, DeepLinkOpenEvent::Create("morvexa://pk-room", std::move(q)));
        h.Step();
    };
    fire(std::map<std::string, std::string>{{"roomCode", "0007"}, {"inviterUuid", "u-9"}, {"inviterRole", "2"}});
    fire(std::map<std::string, std::string>{{"roomCode", "123"}});  // only a code, and a short one
    fire(std::map<std::string, std::string>{{"page", "DZ05"}});     // not an invitation
    fire(std::nullopt);
    h.RunFor(1);
    EXPECT_EQ(Count(kFind), 0) << "waits for the messaging login";
    auto* node = GameEntry::DataNode.Get();
    // The later links leave the stored invitation alone: the short code 123 does not replace 0007,
    // and a link without a role does not clear the role.
    EXPECT_EQ(node->GetData<fw::VarString>(DataNodeKeys::roomCode)->Value, "0007");
    EXPECT_EQ(node->GetData<fw::VarString>(DataNodeKeys::inviterRole)->Value, "2");

    agora->IsRTMLogin = true;
    // Both waiting find pages may open from here on. Only the first link's code names a room that
    // exists, so the pop shows room 7.
    ASSERT_TRUE(PopReady([&] { return Pop()->roomData().has_value(); }));
    EXPECT_EQ(Pop()->roomData()->code, "0007");
    EXPECT_EQ(Count(kFind), 2) << "one page per link with a code";
}

}  // namespace
}  // namespace home_test

namespace home_test {
namespace {

std::string HtmlUnescaped(std::string text) {
    // The ampersand comes last, so that "&amp;lt;" turns into "&lt;" and not into "<". The search
    // goes on one character after each replacement, so an ampersand just written is not read as
    // the start of another entity.
    for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, std::string(from).size(), to);
    return text;
}

// The invitation page a shared link opens in a browser, and its link into
// the app, handed over by a second start as the desktop does.
TEST_F(BattleLobbyTest, TheInvitationPageLeadsASecondStartToTheRoom) {
    // The socket lies in this test's own data folder, so it cannot meet that of a running app or
    // of another test.
    const auto socket = h.dataFolder() / "links.sock";
    std::string error;
    std::shared_ptr<platform::DeepLinkSource> links =
        platform::SingleInstanceLinks::Claim(socket, "", h.app().Queue(), &error);
    ASSERT_TRUE(links) << error;
    platform::SetDeepLinks(links);
    AddRoom(7, 1);
    ASSERT_TRUE(EnterMain());
    // No room service runs here: the messaging login is taken as done.
    GameEntry::AgoraEngineComponent->IsRTMLogin = true;

    httplib::Client http("127.0.0.1", server->Port());
    // The inviter's name decodes to a text with a tag and a quote, so the page has to escape it
    // both in the sentence and inside the href.
    auto page = http.Get("/h5/share/pk-room?roomCode=0007&inviter=Ann%20%3Cb%3E%22&inviterUuid=u-1&inviterRole=1");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Ann &lt;b&gt;&quot; invites you"), std::string::npos) << page->body;
    // The tag in its raw form, followed by the escaped quote, must not appear.
    EXPECT_EQ(page->body.find("<b>&quot;"), std::string::npos);
    const size_t at = page->body.find("href=\"");
    ASSERT_NE(at, std::string::npos);
    // Six is the length of href=" and the value runs to the next quote. The quote in the name is
    // percent-encoded there and cannot end it early.
    const std::string link = HtmlUnescaped(page->body.substr(at + 6, page->body.find('"', at + 6) - at - 6));
    EXPECT_EQ(link, "morvexa://pk-room?roomCode=0007&inviter=Ann%20%3Cb%3E%22&inviterUuid=u-1&inviterRole=1");

    // Plays the second start: it connects to the socket claimed above and hands over the link.
    ASSERT_TRUE(platform::SingleInstanceLinks::ForwardToRunningInstance(socket, link));
    ASSERT_TRUE(PopReady([&] { return Pop()->roomData().has_value(); }));
    EXPECT_EQ(Pop()->roomData()->code, "0007");
    EXPECT_EQ(Count(kFind), 1);
    EXPECT_EQ(GameEntry::DataNode->GetData<fw::VarString>(DataNodeKeys::inviterRole)->Value, "1");
    // The source is tied to this test's app and queue, so it is taken out before they end.
    platform::SetDeepLinks(nullptr);
}

}  // namespace
}  // namespace home_test
