/*
 * Runs the battle lobby: the room list, the course and video pages for creating a room, the search
 * by room code, and the links that lead to that search. Picking a room, picking a video and
 * finding a code all fill a DZ09OpenData and end in OpenBattleDetails. Lists pull their data
 * through a StartFeach callback, which has to be set before ReSetOSA starts them over. Web replies
 * arrive later, so callbacks hold weak references or copies, and serial numbers drop replies meant
 * for an earlier room or opening.
 */
#include "battle/lobby/BattleLobbyPages.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "backend/api/MorvexaWebAPI.h"
#include "battle/room/AgoraEngineComponent.h"
#include "engine/canvas/Mask.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIButtonMessage.h"
#include "engine/popup/UIPopup.h"
#include "framework/DataNodeComponent.h"
#include "framework/EventComponent.h"
#include "framework/Variable.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/SharedEvents.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "ui/lists/FixedLists.h"

namespace {

// Serves both as the size asked of the server and as the divisor that turns a row count into a
// page number, so the two must stay the same value.
constexpr int kRoomPageSize = 6;

void SystemSleep() { engine::Screen::set_sleepTimeout(engine::SleepTimeout::SystemSetting); }

// May be null, so callers test it. Reply callbacks fetch it again instead of keeping the pointer
// from the time of the request.
UIStack* Stack() { return GameEntry::UIStack.Get(); }

}  // namespace

void OpenBattleDetails(const DZ09_BattleDetails::DZ09OpenData& data) {
    // The data goes in before Show so that the pop-up has it when it appears. An unknown pop-up
    // name gives null and nothing opens.
    auto* popup = engine::PopupKit::Create(DZ09_BattleDetails::PopupName);
    if (!popup) return;
    if (auto* details = popup->gameObject()->GetComponent<DZ09_BattleDetails>()) details->SetOpenData(data);
    popup->Show();
}

std::string BattleCourseArea() {
    // A variable that is set but empty counts as unset. The environment is read on each call, not
    // cached.
    if (const char* own = std::getenv("MORVEXA_BATTLE_AREA"); own && *own) return own;
    return "98b7073beecd42b5ac3e86c4f1992e7c";
}

// ---- DZ05_MessageTypePrefab ----

engine::Color DZ05_MessageTypePrefab::WaitingColour() { return engine::Color::FromBytes(70, 188, 205); }
engine::Color DZ05_MessageTypePrefab::StartedColour() { return engine::Color::FromBytes(237, 82, 68); }

void DZ05_MessageTypePrefab::Start() {
    // Bind has to come first, since the listener needs btn. The listener holds a weak reference
    // because the row can be destroyed while the button still holds the callback.
    Bind();
    engine::Weak<DZ05_MessageTypePrefab> self(this);
    if (auto* b = btn.Get())
        b->onClick.AddListener([self] {
            if (auto* s = self.Get()) s->Click();
        });
}

void DZ05_MessageTypePrefab::SetData(const std::any& data, int) {
    // The pointer form of any_cast gives null on another type instead of throwing, and the row
    // then keeps what it showed before.
    const auto* room = std::any_cast<backend::battle::RoomDataItem>(&data);
    if (!room) return;
    // Data may arrive before Start has run, so the row finds its parts here too; once btn is
    // found, repeated calls return at once.
    Bind();
    roomData = *room;
    // Example: room A takes serial 1 and asks for its course, then the row is reused for room B
    // with serial 2. A's reply carries 1, no longer matches, and its cover is dropped.
    const uint64_t serial = ++serial_;
    Started = GameEntry::GetLocalText("DZ05_Started");
    Wating = GameEntry::GetLocalText("DZ05_Wating");
    Destory = GameEntry::GetLocalText("DZ05_Destory");
    if (auto* t = nameText.Get()) t->set_text(roomData.name);
    if (auto* t = coachText.Get()) t->set_text(roomData.course.teacherName);
    if (auto* t = videoText.Get()) t->set_text(roomData.course.video.name);
    const int status = roomData.status;
    // Any status other than 1 or 2 falls to Destory. The colour knows two cases only, so a status
    // of 3 shows the Destory text in the started colour.
    if (auto* t = statusText.Get()) t->set_text(status == 1 ? Wating : status == 2 ? Started : Destory);
    if (auto* i = statusImage.Get()) i->set_color(status == 1 ? WaitingColour() : StartedColour());
    // The row may show another room by the time the course answers: only
    // the cover of the room shown now is put on it.
    if (auto* i = bgImage.Get()) i->set_sprite(nullptr);
    engine::Weak<DZ05_MessageTypePrefab> self(this);
    // There is no failure callback: when the request fails, the cover stays empty, as it was
    // cleared just above.
    MorvexaWebAPI::GetCourseTransInfo(
        roomData.course.uuid,
        [self, serial](const backend::CourseDetailsResponseData& reply) {
            auto* s = self.Get();
            if (!s || s->serial_ != serial) return;
            if (auto* i = s->bgImage.Get()) BrakmoorExtension::SetWebImage(i, reply.data.courseInfo.coverFileUrl);
        },
        nullptr);
    // Replaces any heads still waiting from the previous room, so they never reach the list.
    pendingHeads_.clear();
    for (const auto& m : roomData.memberList) pendingHeads_.push_back(m.headUrl);
    headsPending_ = true;
    // Called directly so that a list which is already initialised gets its heads now; otherwise
    // headsPending_ stays set and a later Update tries again.
    Update();
}

void DZ05_MessageTypePrefab::Update() {
    // The avatar list takes its items once it has started.
    if (!headsPending_) return;
    auto* list = iconOSA.Get();
    if (!list || !list->IsInitialized()) return;
    list->SetItems(std::move(pendingHeads_));
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
    pendingHeads_.clear();
    headsPending_ = false;
}

void DZ05_MessageTypePrefab::Click() {
    auto* stack = Stack();
    if (stack) stack->ShowLoadingPop(GameEntry::GetLocalText("Loading..."));
    // Copied because the row may be given another room before the reply arrives. The callbacks use
    // this copy and never touch the row, so they work even if it is gone.
    const auto room = roomData;
    MorvexaWebAPI::GetRoomDetail(
        room.uuid,
        [room](const backend::battle::ResponseDataV2<backend::battle::RoomDataItem>& reply) {
            // The success and failure paths both have to hide the loading pop-up, or it would stay
            // over the page.
            if (auto* s = Stack()) s->HideLoadingPop();
            DZ09_BattleDetails::DZ09OpenData data;
            data.HasRoom = true;
            data.RoomIsStarted = reply.data.IsRoomStarted();  // the fresh status, not the row's
            data.CourseUUID = room.course.uuid;
            data.VideoUUID = room.course.video.uuid;
            data.RoomUUID = room.uuid;
            OpenBattleDetails(data);
        },
        [](const backend::ResponseData&) {
            if (auto* s = Stack()) s->HideLoadingPop();
        });
}

std::unique_ptr<engine::Component> DZ05_MessageTypePrefab::Clone() const {
    // Returns a blank component: no references, data or serial are carried over. Bind wires the
    // copy to its own children by path.
    return std::make_unique<DZ05_MessageTypePrefab>();
}

void DZ05_MessageTypePrefab::Bind() {
    // The list copies rows without pointing references at the copies: each
    // row finds its own parts.
    if (btn.Get()) return;
    auto* go = gameObject();
    auto find = [go](const char* path) { return go->FindChild(path); };
    auto text = [&](const char* path) {
        auto* c = find(path);
        return engine::Weak<engine::Text>(c ? c->GetComponent<engine::Text>() : nullptr);
    };
    if (auto* b = find("btn")) btn = engine::Weak<engine::Button>(b->GetComponent<engine::Button>());
    nameText = text("btn/nameText");
    coachText = text("btn/coachText");
    videoText = text("btn/videoText");
    statusText = text("btn/Status/statusText");
    if (auto* c = find("btn/Status")) statusImage = engine::Weak<engine::Image>(c->GetComponent<engine::Image>());
    if (auto* c = find("btn/Cover/bgImage")) bgImage = engine::Weak<engine::Image>(c->GetComponent<engine::Image>());
    if (auto* c = find("btn/iconOSA")) iconOSA = engine::Weak<MorvexaOSA>(c->GetComponent<MorvexaOSA>());
}

// ---- DZ05_OnllineBattleMainPage ----

void DZ05_OnllineBattleMainPage::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    if (auto* list = oSAListAdapter.Get()) {
        list->SetRecordType<backend::battle::RoomDataItem>();
        engine::Weak<DZ05_OnllineBattleMainPage> self(this);
        list->StartFeach = [self](MorvexaOSAListAdapter::FetchDone done) {
            if (auto* s = self.Get()) s->GetData(std::move(done));
        };
    }
    SystemSleep();
    engine::Weak<DZ05_OnllineBattleMainPage> self(this);
    for (auto* t : {wating.Get(), starting.Get()})
        if (t)
            t->onValueChanged.AddListener([self](bool on) {
                // Only the toggle that turns on reloads the list. A switch between the two also
                // reports the other one turning off, and ignoring that keeps it to one reload.
                if (auto* s = self.Get(); s && on) s->RefreshData();
            });
}

void DZ05_OnllineBattleMainPage::RefreshData() {
    // Has to be reset before ReSetOSA: the reset leads to a new fetch, and GetData would turn it
    // away if the limit of the previous list were still in force.
    maxPage = INT_MAX;
    auto* list = oSAListAdapter.Get();
    if (!list) return;
    engine::Weak<DZ05_OnllineBattleMainPage> self(this);
    list->StartFeach = [self](MorvexaOSAListAdapter::FetchDone done) {
        if (auto* s = self.Get()) s->GetData(std::move(done));
    };
    // Empties the rows and the fetching flags; the list asks for page 1.
    list->ReSetOSA();
}

void DZ05_OnllineBattleMainPage::GetData(MorvexaOSAListAdapter::FetchDone getOver) {
    auto* list = oSAListAdapter.Get();
    if (!list) return;
    // Derived from the rows already held: 0 rows give page 1, 6 give page 2, 12 give page 3. A
    // short page does not move it on: 9 rows give 9 / 6 + 1 = 2 again, and maxPage is what stops
    // page 2 being fetched twice.
    const int page = list->Data()->Count() / kRoomPageSize + 1;
    // Past the last page: the list stays fetching until a refresh.
    if (page >= maxPage) return;
    // The numbers are the same as the row statuses: 1 waiting, 2 started. Without a waiting toggle
    // the started rooms are asked for.
    const int status = wating.Get() && wating->isOn() ? 1 : 2;
    engine::Weak<DZ05_OnllineBattleMainPage> self(this);
    MorvexaWebAPI::GetRoomList_WithStatus(
        page, kRoomPageSize, status,
        [self, getOver](const MorvexaWebAPI::RoomList& reply) {
            auto* s = self.Get();
            if (!s) return;
            // 5 is one less than kRoomPageSize and must change with it: a page that is not full is
            // the last. If page 2 brings 3 rows, maxPage becomes 2 and the next attempt, again
            // page 2, stops at the check above.
            if (reply.data.size() <= 5) s->maxPage = reply.pageNum;
            if (reply.data.empty()) return;
            getOver(&reply.data, reply.pageNum >= reply.total);
        },
        [](const backend::ResponseData& reply) {
            engine::Log::Warning("room list failed: " + reply.ToString(), "DZ05_OnllineBattleMainPage");
        });
}

void DZ05_OnllineBattleMainPage::InternalSetVisible(bool visible) {
    UIViewForm::InternalSetVisible(visible);
    if (!visible) return;
    if (auto* list = oSAListAdapter.Get(); list && list->IsInitialized()) list->Refresh();
}

// Swallows the back button without calling the base handler, in line with the empty Back() of a
// tab.
void DZ05_OnllineBattleMainPage::OnButtonBackClickMessage(const engine::UIButtonMessage&) {}

void DZ05_OnllineBattleMainPage::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    auto* stack = Stack();
    if (!stack) return;
    if (msg.ButtonName == "createRoom") {
        stack->PushAndOpen(UIFormAssetNames::UIView_DZ06_CreateRoom);
    } else if (msg.ButtonName == "findRoom") {
        // The empty code fails the length check in DZ07_InRpom::OnOpen, so the page opens with a
        // log warning and no search, ready for typing.
        stack->PushAndOpen(UIFormAssetNames::UIView_DZ07_InRpom, std::string());
    } else if (msg.ButtonName == "refreshBtn") {
        RefreshData();
    }
}

// ---- DZ06_Prefab ----

void DZ06_Prefab::Start() {
    Bind();
    engine::Weak<DZ06_Prefab> self(this);
    if (auto* b = btn.Get())
        b->onClick.AddListener([self] {
            auto* s = self.Get();
            if (!s) return;
            // A click can come before any course was set, hence the optional. It is read at click
            // time, so a reused row opens the course it shows now.
            if (!s->currentData) {
                engine::Log::Error("DZ05 currentData is null!!", "DZ06_Prefab");
                return;
            }
            if (auto* stack = Stack()) stack->PushAndOpen(UIFormAssetNames::UIView_DZ06_1_Select, *s->currentData);
        });
}

void DZ06_Prefab::SetData(const std::any& data, int) {
    Bind();
    // Done before the payload is checked, so a reused row is folded up even when the data turns
    // out to be of another type.
    if (auto* sp = subsParent.Get(); sp && sp->activeSelf()) sp->SetActive(false);
    const auto* course = std::any_cast<backend::CourseToShowInfo>(&data);
    if (!course) return;
    currentData = *course;
    if (auto* t = titleText.Get()) t->set_text(course->courseName);
    if (auto* t = coach.Get()) t->set_text(course->teacherNickName);
}

std::unique_ptr<engine::Component> DZ06_Prefab::Clone() const { return std::make_unique<DZ06_Prefab>(); }

void DZ06_Prefab::Bind() {
    // Same scheme as the room row: btn marks the row as bound, and the rest is found by path
    // because Clone copies no references.
    if (btn.Get()) return;
    auto* go = gameObject();
    if (auto* c = go->FindChild("btn")) btn = engine::Weak<engine::Button>(c->GetComponent<engine::Button>());
    if (auto* c = go->FindChild("btn/titleText")) titleText = engine::Weak<engine::Text>(c->GetComponent<engine::Text>());
    if (auto* c = go->FindChild("btn/coach")) coach = engine::Weak<engine::Text>(c->GetComponent<engine::Text>());
    if (auto* c = go->FindChild("subsParent")) subsParent = engine::Weak<engine::GameObject>(c);
}

// ---- DZ06_CreateRoom ----

void DZ06_CreateRoom::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    // Only the record type is set here. Loading waits for OnReveal, which reloads the courses each
    // time it is called.
    if (auto* list = osa.Get()) list->SetRecordType<backend::CourseToShowInfo>();
}

void DZ06_CreateRoom::Reload() {
    auto* list = osa.Get();
    if (!list) return;
    engine::Weak<DZ06_CreateRoom> self(this);
    list->StartFeach = [self](MorvexaOSAListAdapter::FetchDone done) {
        auto* s = self.Get();
        // The fetch may run after the page or its list is gone; both cases end up as a null `l`.
        auto* l = s ? s->osa.Get() : nullptr;
        if (!l) return;
        // The count feeds only the log line and the check below. The request itself is the same
        // each time.
        const int page = l->Data()->Count() / kRoomPageSize + 1;
        engine::Log::Info("pageNum:" + std::to_string(page), "DZ06_CreateRoom");
        if (page >= s->maxPage) return;
        // One request of up to 100 courses holds the whole list.
        MorvexaWebAPI::GetHomePageCourse(
            100, BattleCourseArea(), 1,
            [done](const backend::CourseToShowListInfo& reply) { done(&reply.data, true); }, nullptr);
    };
    list->ReSetOSA();
    SystemSleep();
}

void DZ06_CreateRoom::OnReveal() {
    UIViewForm::OnReveal();
    Reload();
}

void DZ06_CreateRoom::InternalSetVisible(bool visible) { UIViewForm::InternalSetVisible(visible); }

// ---- DZ06_Sub and DZ06_1Select ----

void DZ06_Sub::Start() {
    // The ids are read at click time from the members SetData filled. HasRoom is false and no
    // RoomUUID is set, since no room exists yet for this video.
    engine::Weak<DZ06_Sub> self(this);
    if (auto* b = uiButton.Get())
        b->onClick.AddListener([self] {
            auto* s = self.Get();
            if (!s) return;
            DZ09_BattleDetails::DZ09OpenData data;
            data.HasRoom = false;
            data.CourseUUID = s->courseData.courseUuid;
            data.VideoUUID = s->currentData.uuid;
            OpenBattleDetails(data);
        });
}

void DZ06_Sub::SetData(const backend::TMorvexaVideo& video, const backend::CourseToShowInfo& course) {
    // Both records are kept because the click needs the course's id as well as the video's.
    currentData = video;
    courseData = course;
    if (auto* t = subTitle.Get()) t->set_text(video.videoName);
    if (auto* t = subTime.Get()) t->set_text(video.duration);
}

void DZ06_1Select::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    SystemSleep();
    const auto* course = std::any_cast<backend::CourseToShowInfo>(&userData);
    // Raised even when no course was passed, so a reply still on its way from the previous opening
    // cannot fill the page that is now empty.
    const uint64_t serial = ++serial_;
    // Destroys the rows of the previous opening; clearing the vector alone would drop the weak
    // references and leave the objects on the page. Rows already gone are skipped.
    for (auto& row : z06_Subs)
        if (auto* r = row.Get()) engine::GameObject::Destroy(r->gameObject());
    z06_Subs.clear();
    if (!course) return;
    if (auto* t = title.Get()) t->set_text(course->courseName);
    engine::Weak<DZ06_1Select> self(this);
    // A copy for the callback, because `course` points into userData, which need not live until
    // the reply arrives.
    const backend::CourseToShowInfo shown = *course;
    MorvexaWebAPI::GetCourseTransInfo(
        course->courseUuid,
        [self, serial, shown](const backend::CourseDetailsResponseData& reply) {
            auto* s = self.Get();
            if (!s || s->serial_ != serial) return;  // an earlier opening's videos
            auto* parent = s->subParent.Get();
            // Calling an empty std::function throws, so the row factory is tested before the loop.
            if (!parent || !s->sub) return;
            // Advances even when the factory returns null, so it stays the position in videoList:
            // if the second of three rows fails, the others still get 0 and 2.
            int index = 0;
            for (const auto& video : reply.data.videoList)
                if (auto* item = s->sub(*parent, index++)) {
                    item->SetData(video, shown);
                    // Remembered so that the next OnOpen can destroy it.
                    s->z06_Subs.emplace_back(item);
                }
        },
        nullptr);
}

void DZ06_1Select::InternalSetVisible(bool visible) { UIViewForm::InternalSetVisible(visible); }

// ---- DZ07_InRpom ----

void DZ07_InRpom::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    SystemSleep();
    const auto* text = std::any_cast<std::string>(&userData);
    const std::string code = text ? *text : std::string();
    // Checks the length only. A text such as "12a4" passes here and is turned away by the number
    // check in Search.
    if (code.size() != 4) {
        engine::Log::Warning("DZ07 View opendata error room code is not lenght 4!", "DZ07_InRpom");
        return;
    }
    // Shows the code in the input box, so the user can see what is searched and press FindRoom to
    // repeat it.
    if (auto* input = RoomCode.Get()) input->set_text(code);
    Search(code);
}

void DZ07_InRpom::Search(const std::string& text) {
    auto* stack = Stack();
    long long number = 0;
    // from_chars stops at the first character that does not fit, so `end` must be compared with
    // the end of the text: "12a4" parses as 12 but is refused. A leading space or plus sign is
    // refused as well, and a number too large sets `ec`.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || number < 0) {
        // Not a whole number: nothing to look up.
        if (stack) stack->ShowToastPopWidthLocalText("Not Exists Room Code");
        return;
    }
    char code[32];
    // Pads to at least four digits: "7" becomes "0007", while "12345" stays as it is. The largest
    // long long has 19 digits, so 32 bytes are enough.
    std::snprintf(code, sizeof code, "%04lld", number);
    if (stack) stack->ShowLoadingPop(GameEntry::GetLocalText("Loading..."));
    // The same call is used with a room's uuid by the room row and with its code here. The
    // callbacks capture nothing, so they work after the page has closed.
    MorvexaWebAPI::GetRoomDetail(
        code,
        [](const backend::battle::ResponseDataV2<backend::battle::RoomDataItem>& reply) {
            auto* s = Stack();
            if (s) s->HideLoadingPop();
            const auto& room = reply.data;
            // A successful reply can still carry no room: an empty code is taken as "not found"
            // and gets the same toast as a failed request.
            if (room.code.empty()) {
                if (s) s->ShowToastPopWidthLocalText("Not Exists Room Code");
                return;
            }
            DZ09_BattleDetails::DZ09OpenData data;
            data.HasRoom = true;
            data.RoomIsStarted = room.IsRoomStarted();
            data.RoomUUID = room.uuid;
            data.CourseUUID = room.course.uuid;
            data.VideoUUID = room.course.video.uuid;
            OpenBattleDetails(data);
        },
        [](const backend::ResponseData&) {
            if (auto* s = Stack()) {
                s->HideLoadingPop();
                s->ShowToastPopWidthLocalText("Not Exists Room Code");
            }
        });
}

void DZ07_InRpom::InternalSetVisible(bool visible) { UIViewForm::InternalSetVisible(visible); }

void DZ07_InRpom::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    // Without an input box the text is empty, and Search answers that with its toast.
    if (msg.ButtonName == "FindRoom") Search(RoomCode.Get() ? RoomCode->text() : std::string());
}

// ---- DZ_DeepLinkAction ----

namespace {

// The code is taken by value because the coroutine outlives the call that started it; a reference
// could dangle across the co_await.
engine::Routine OpenFindPageAfterLogin(std::string code) {
    // The find page needs the room service: wait for the messaging login.
    co_await engine::WaitUntil([] {
        // Looked up again on each check, so a component that is still missing simply counts as not
        // logged in.
        auto* agora = GameEntry::AgoraEngineComponent.Get();
        return agora && agora->IsRTMLogin;
    });
    if (auto* stack = Stack()) stack->PushAndOpen(UIFormAssetNames::UIView_DZ07_InRpom, code);
}

engine::Routine SubscribeNextFrame(engine::Weak<DZ_DeepLinkAction> self, std::function<void()> subscribe) {
    co_await engine::WaitFrame();
    // The component may have been destroyed during the frame waited, so it is checked again before
    // subscribing.
    if (self.Get()) subscribe();
}

}  // namespace

void DZ_DeepLinkAction::Start() {
    engine::Weak<DZ_DeepLinkAction> self(this);
    // Kept as a member because OnDestroy has to unsubscribe with the same handler.
    handler_ = fw::EventHandler(this, [self](const void*, fw::GameEventArgs& e) {
        if (auto* s = self.Get()) s->OnDeepLink(e);
    });
    StartCoroutine(SubscribeNextFrame(self, [self] {
        auto* s = self.Get();
        auto* events = GameEntry::Event.Get();
        // subscribed_ prevents a second subscription, which a single Unsubscribe might not undo.
        if (!s || !events || s->subscribed_) return;
        events->Subscribe(DeepLinkOpenEvent::EventId(), s->handler_);
        s->subscribed_ = true;
    }));
}

void DZ_DeepLinkAction::OnDestroy() {
    // Covers a component destroyed before its delayed subscription ran: there is nothing to remove
    // then.
    if (!subscribed_) return;
    if (auto* events = GameEntry::Event.Get()) events->Unsubscribe(DeepLinkOpenEvent::EventId(), handler_);
    subscribed_ = false;
}

void DZ_DeepLinkAction::OnDeepLink(fw::GameEventArgs& e) {
    auto* link = dynamic_cast<DeepLinkOpenEvent*>(&e);
    if (!link || !link->DeepLinkParam) {
        engine::Log::Info("DZ_DeepLinkAction event e is null", "DZ_DeepLinkAction");
        return;
    }
    const auto& q = *link->DeepLinkParam;
    // All three fields are needed. With one missing, none is stored, so the data nodes never get a
    // partial invitation from one link.
    const bool invitation = q.count("inviterUuid") && q.count("inviterRole") && q.count("roomCode");
    if (invitation) {
        engine::Log::Info("找到邀请信息 " + q.at("inviterUuid") + " " + q.at("inviterRole") + " " + q.at("roomCode"),
                          "DZ_DeepLinkAction");
        // The node keys are also used to look up the link's parameters, so their text must equal
        // the names tested above; at() throws on a name that is not there.
        if (auto* node = GameEntry::DataNode.Get())
            for (const char* key : {DataNodeKeys::inviterUuid, DataNodeKeys::inviterRole, DataNodeKeys::roomCode})
                node->SetData(key, fw::MakeVar<fw::VarString>(q.at(key)));
    } else {
        engine::Log::Info("未找到邀请信息", "DZ_DeepLinkAction");
    }
    // Independent of the invitation check: a link with only a roomCode stores nothing but still
    // opens the find page, and one without it ends here.
    auto code = q.find("roomCode");
    if (code == q.end()) return;
    StartCoroutine(OpenFindPageAfterLogin(code->second));
}
