/*
 * Runs the waiting room before an online battle, from opening with the room's data to handing that
 * data to the battling page. Opening checks the data and starts a delayed set-up routine that
 * subscribes to room events, joins the channel and, for the owner, starts the countdown. The
 * owner's device drives the clock and broadcasts it, while the other members follow the owner's
 * messages. Both paths meet in StartBattleCountDown, whose pop-up leads to StartBattle. The flags
 * open_ and startCounting_ keep late or repeated starts without effect.
 */
#include "battle/pages/DZ03_BattleRoom.h"

#include <chrono>
#include <charconv>
#include <cstdio>
#include <set>

#include "backend/api/MorvexaWebAPI.h"
#include "backend/cache/GlobalCoroutine.h"
#include "battle/pages/BattleWidgets.h"
#include "battle/pages/VarReplayData.h"
#include "battle/room/AgoraEngineComponent.h"
#include "engine/camera/WebCamTexture.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/popup/PopupKit.h"
#include "framework/DataNodeComponent.h"
#include "framework/Variable.h"
#include "pose/capture/PoseControlComponent.h"
#include "pose/capture/WebCamSource.h"
#include "services/analytics/DareBPM.h"
#include "services/mobile/MobileServices.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/BattleUserRoleInfo.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "ui/coursewidgets/CourseWidgets.h"

namespace {

using backend::battle::MemberListItem;
using backend::battle::RoomDataItem;
using platform::RtcClientRole;

constexpr const char* kMicrophone = "android.permission.RECORD_AUDIO";

// The whole text must be one number that fits an int: "12" gives 12, while "", "12a", " 12" and
// "+12" give nullopt.
std::optional<int> ParseInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
    return value;
}

// 100-ns ticks since 0001-01-01 (UTC), the room's shared video start.
std::string UtcTicksNow() {
    constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Nanoseconds divided by 100 are ticks, so one second adds 10,000,000; the constant then moves
    // the base from 1970 to year 1.
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    return std::to_string(kUnixEpochTicks + ticks);
}

RtcClientRole RoleOf(const MemberListItem& m) {
    return m.GetRTCRole() == MemberListItem::kRtcBroadcaster ? RtcClientRole::Broadcaster : RtcClientRole::Audience;
}

AgoraEngineComponent* Room() { return GameEntry::AgoraEngineComponent.Get(); }

template <class T>
std::function<void(const T&)> Ignore() {
    return [](const T&) {};
}

}  // namespace

std::optional<MemberListItem> DZ03_BattleRoom::GetSelfRoomInfo(const RoomDataItem& room) {
    // Without user data the id is 0, so the search then matches only a member whose uid is 0. The
    // first match is returned as a copy, which later changes to the member list do not reach.
    const int own = GameEntry::UserData.Get() ? GameEntry::UserData->GetUserID() : 0;
    for (const auto& m : room.memberList)
        if (m.uid == own) return m;
    engine::Log::Warning("not found self userid，in room info");
    return std::nullopt;
}

std::optional<MemberListItem> DZ03_BattleRoom::GetRoomOwner(const RoomDataItem& room) {
    // Role code 1 marks the owner, and the first such member wins. A list without one gives
    // nullopt, which FromOwner treats as "nobody may give commands".
    for (const auto& m : room.memberList)
        if (m.roleCode == 1) return m;
    engine::Log::Warning("not found room owner userid，in room info");
    return std::nullopt;
}

std::string DZ03_BattleRoom::FormatCountDown(int seconds) {
    // Negative input shows as 00:00. Minutes are not folded into hours: 125 gives "02:05" and 3600
    // gives "60:00".
    if (seconds < 0) seconds = 0;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", seconds / 60, seconds % 60);
    return buffer;
}

// ---- opening and closing ----

void DZ03_BattleRoom::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
    open_ = true;
    startCounting_ = false;
    // Cleared before userData is looked at, so an opening that fails the checks below leaves
    // nothing from an earlier one behind.
    currentTime = 0;
    dz04PageData = nullptr;
    _selfInfo.reset();
    // The pointer form of any_cast gives null for an empty or differently typed value instead of
    // throwing, so a wrong payload ends in the missing-data branch.
    if (const auto* data = std::any_cast<DZ04PageDataPtr>(&userData)) dz04PageData = *data;
    if (!dz04PageData) {
        engine::Log::Error("dz03 課程信息錯誤");
        CloseForMissingData();
        return;
    }
    auto& room = dz04PageData->roomData;
    _selfInfo = GetSelfRoomInfo(room);
    if (!_selfInfo) {
        CloseForMissingData();
        return;
    }
    roleCode = _selfInfo->roleCode;
    userUuid = _selfInfo->userUuid;

    if (auto* rank = RoomRank.Get()) rank->SetRankData(room.scoreList);
    if (auto* code = RoomCode.Get()) code->set_text(room.code);
    DareBPM::roomNumber = room.code;
    DareBPM::CreateRemoteplay();

    engine::Weak<DZ03_BattleRoom> self(this);
    MorvexaWebAPI::GetCourseTransInfo(
        room.course.uuid,
        [self](const backend::CourseDetailsResponseData& reply) {
            // The reply can come after the page is gone or has been opened again without data; it
            // is then dropped.
            auto* page = self.Get();
            if (!page || !page->dz04PageData) return;
            page->courseDetailsInfo = reply.data;
            // -1 stays when the room's video is not in the course's list. The data node gets the
            // index in that case too, so its readers have to expect -1.
            page->currentVideoIndex = -1;
            const auto& videos = reply.data.videoList;
            for (size_t i = 0; i < videos.size(); ++i)
                if (videos[i].uuid == page->dz04PageData->roomData.course.video.uuid) {
                    page->currentVideoIndex = int(i);
                    break;
                }
            if (page->currentVideoIndex < 0) engine::Log::Warning("Not found course video in course deatil info");
            if (auto* node = GameEntry::DataNode.Get()) {
                node->SetData(DataNoteConfig::CurrentCourseDetailsInfo, fw::MakeVar<VarCourseDetailsInfo>(reply.data));
                node->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex,
                              fw::MakeVar<fw::VarInt32>(page->currentVideoIndex));
            }
        },
        Ignore<backend::ResponseData>());

    // The routines run on the shared runner, as the channels outlive the
    // page; they are stopped at close so a page closed early joins nothing.
    if (auto* host = GlobalCoroutine::Instance()) setUp_ = host->StartCoroutine(StartDZ03());

    MorvexaWebAPI::UpdateRoom(room.uuid, 1, Ignore<backend::battle::ResponseDataV2<bool>>(), Ignore<backend::ResponseData>());
    // The owner enters with an open microphone, everyone else muted.
    if (auto* r = Room()) r->MuteLocalAudioStream(!_selfInfo->IsRoomOwner());
    // This early pass leaves out lists that are not initialised yet; RefreshListsLater fills both
    // a second later without that check.
    ResetLists(true);
    if (auto* host = GlobalCoroutine::Instance()) listRefresh_ = host->StartCoroutine(RefreshListsLater());

    switch (_selfInfo->roleCode) {
        case 2:
            DareBPM::entranceFirst = "0";
            DareBPM::entranceSecond = "0";
            DareBPM::joinType = "加入对战";
            break;
        case 1:
            DareBPM::inviterId = "null";
            DareBPM::inviterRole = "null";
            DareBPM::joinType = "加入对战";
            break;
        default: DareBPM::joinType = "观看对战"; break;
    }
    DareBPM::JoinRemoteplay();
}

namespace {
// A page cannot close itself from inside its own opening: it goes a frame later.
engine::Routine CloseNextFrame(int serialId) {
    co_await engine::WaitFrame();
    // The form is looked up by its serial id because it may already have been closed during the
    // frame waited.
    if (auto* ui = GameEntry::UI.Get(); ui && ui->HasUIForm(serialId)) ui->CloseUIForm(serialId);
}
}  // namespace

void DZ03_BattleRoom::CloseForMissingData() {
    // Cleared at once, not a frame later, so that StartBattleCountDown refuses to run while the
    // form is still waiting to be closed.
    open_ = false;
    if (auto* host = GlobalCoroutine::Instance()) host->StartCoroutine(CloseNextFrame(SerialId()));
}

void DZ03_BattleRoom::OnClose(bool isShutdown, const std::any& userData) {
    UIViewForm::OnClose(isShutdown, userData);
    // Goes down before the rest of the teardown: the pop-up's completion callback checks it and
    // returns before StartBattle.
    open_ = false;
    StopRoutines();
    Unsubscribe();
    if (auto* pop = countDownPop_.Get()) pop->Hide();
    countDownPop_ = {};
    startCounting_ = false;
    // The clips live as long as the page is open, where StartDZ03 and SaveReplayVideo read them;
    // after this the node no longer exists.
    if (auto* node = GameEntry::DataNode.Get(); node && node->HasNode(VarReplayData::VarName))
        node->RemoveNode(VarReplayData::VarName);
}

void DZ03_BattleRoom::StopRoutines() {
    StopCountDown();
    if (auto* host = GlobalCoroutine::Instance()) {
        host->StopCoroutine(setUp_);
        host->StopCoroutine(listRefresh_);
    }
    setUp_ = {};
    listRefresh_ = {};
}

void DZ03_BattleRoom::InternalSetVisible(bool visible) {
    UIViewForm::InternalSetVisible(visible);
    // Hiding the page ends the owner's countdown and with it the remaining seconds sent to the
    // other members.
    if (!visible) StopCountDown();
}

engine::Routine DZ03_BattleRoom::StartDZ03() {
    auto& permissions = MobileServices::Permissions();
    if (!permissions.HasUserAuthorizedPermission(kMicrophone)) {
        // The user's answer is not awaited. Set-up goes on after half a second, whether or not the
        // permission has been granted by then.
        permissions.RequestUserPermission(kMicrophone, nullptr);
        co_await engine::WaitSeconds(0.5);
    }
    co_await engine::WaitSeconds(0.1);
    // The page may have closed during the waits above, so its state is checked again before
    // anything is subscribed or joined.
    if (!open_ || !dz04PageData || !_selfInfo) co_return;
    // Has to come before JoinChannel, or the join success and the first member events could pass
    // with nobody listening.
    Subscribe();
    const auto role = RoleOf(*_selfInfo);
    if (auto* node = GameEntry::DataNode.Get())
        node->SetData(VarBattleUserRoleInfo::VarName,
                      new VarBattleUserRoleInfo(BattleUserRoleInfo(_selfInfo->GetRTCRole(), OnlineBattleUserRole(_selfInfo->roleCode),
                                                                   _selfInfo->uid)));
    // Only broadcasters need the camera; PushCameraPicture applies the same role test before it
    // sends a picture.
    if (role == RtcClientRole::Broadcaster)
        if (auto* pose = GameEntry::PoseControl.Get()) pose->Init(false);
    if (dz04PageData->needJoinRoom) JoinChannel(dz04PageData->roomData.uuid, role);
    const bool owner = _selfInfo->IsRoomOwner();
    if (owner) StartCountDown();
    if (auto* button = MuteAllRemoteUserBtn.Get()) button->SetActive(owner);
    if (auto* save = SaveReplayVideoButton.Get()) {
        auto* node = GameEntry::DataNode.Get();
        auto* clips = node ? node->GetData<VarReplayData>(VarReplayData::VarName) : nullptr;
        // Decided once, at set-up: the button can be used only if there are clips at this moment.
        save->set_interactable(clips && !clips->Value.empty());
    }
}

engine::Routine DZ03_BattleRoom::RefreshListsLater() {
    co_await engine::WaitSeconds(1);
    ResetLists(false);
}

void DZ03_BattleRoom::ResetLists(bool onlyInitialised) {
    auto* room = Room();
    if (!room) return;
    // Broadcasters go to the rtc list and the audience to the rtm list. With onlyInitialised
    // false, a list is reset even if it has not been initialised.
    if (auto* list = rtcMemberList.Get(); list && (!onlyInitialised || list->IsInitialized()))
        list->ResetItems(room->Broadcaster_MemberUserId());
    if (auto* list = rtmMemberList.Get(); list && (!onlyInitialised || list->IsInitialized()))
        list->ResetItems(room->Audience_MemberUserId());
}

void DZ03_BattleRoom::JoinChannel(const std::string& channelName, RtcClientRole role) {
    if (channelName.empty()) {
        engine::Log::Warning("ChannelName is null");
        return;
    }
    const int own = GameEntry::UserData.Get() ? GameEntry::UserData->GetUserID() : 0;
    // The token is fetched first, and the channel is joined from the reply with the uid the reply
    // carries. If the request fails, the error is logged and nothing is joined.
    MorvexaWebAPI::GetRtcToken(
        channelName, int(role), own, 0,
        [channelName, role](const backend::battle::ResponseDataV2<backend::battle::RTCToken>& reply) {
            if (auto* room = Room())
                room->JoinChannel(channelName, reply.data.rtcToken, role, uint32_t(reply.data.uid));
        },
        [](const backend::ResponseData& reply) { engine::Log::Error("get RTC TOKEN Error:" + reply.msg); });
}

// ---- room events ----

void DZ03_BattleRoom::Subscribe() {
    auto* room = Room();
    // A second call does nothing, as doubled listeners would handle every event twice. Without a
    // room subscribed_ stays false, so a later call can still succeed.
    if (!room || subscribed_) return;
    subscribed_ = true;
    engine::Weak<DZ03_BattleRoom> self(this);
    // Builds the four member handlers from two flags: the first picks the list, the second adding
    // or removing. For example, (true, false) takes the ids out of the battlers' list.
    auto onList = [self](bool battlers, bool add) {
        return [self, battlers, add](const AgoraEngineComponent::Ids& ids) {
            auto* page = self.Get();
            if (!page) return;
            if (battlers) {
                if (auto* list = page->rtcMemberList.Get()) add ? list->AddUser(ids) : list->RemoveUser(ids);
            } else if (auto* list = page->rtmMemberList.Get()) {
                add ? list->AddUser(ids) : list->RemoveUser(ids);
            }
        };
    };
    // The index ties each id to its event: 0 battler joins, 1 battler leaves, 2 watcher joins, 3
    // watcher leaves. Unsubscribe relies on the same order.
    memberListeners_[0].push_back(room->OnJoin_BroadcasterMemberUserId.Add(onList(true, true)));
    memberListeners_[1].push_back(room->OnLeave_BroadcasterMemberUserId.Add(onList(true, false)));
    memberListeners_[2].push_back(room->OnJoin_AudienceMemberUserId.Add(onList(false, true)));
    memberListeners_[3].push_back(room->OnLeave_AudienceMemberUserId.Add(onList(false, false)));
    messageListener_ = room->OnChannelMessageReceivedHandler.Add(
        [self](const std::string&, const std::string& from, const std::string& body, int type) {
            if (auto* page = self.Get()) page->OnRoomMessage(from, body, type);
        });
    if (auto* rtm = room->RTM())
        rtmJoinListener_ = rtm->OnJoinSuccess.Add([self](const std::string&) {
            auto* page = self.Get();
            auto* r = Room();
            if (!page || !r || !r->RTM() || !page->_selfInfo || !page->_selfInfo->IsRoomOwner()) return;
            r->RTM()->AddOrUpdateChannelAttribute(std::string(AgoraEngineComponent::RoomOwnerUserID),
                                                  std::to_string(page->_selfInfo->uid), nullptr, true);
        });
}

void DZ03_BattleRoom::Unsubscribe() {
    if (!subscribed_) return;
    subscribed_ = false;
    auto* room = Room();
    if (room) {
        for (auto id : memberListeners_[0]) room->OnJoin_BroadcasterMemberUserId.Remove(id);
        for (auto id : memberListeners_[1]) room->OnLeave_BroadcasterMemberUserId.Remove(id);
        for (auto id : memberListeners_[2]) room->OnJoin_AudienceMemberUserId.Remove(id);
        for (auto id : memberListeners_[3]) room->OnLeave_AudienceMemberUserId.Remove(id);
        room->OnChannelMessageReceivedHandler.Remove(messageListener_);
        if (auto* rtm = room->RTM()) rtm->OnJoinSuccess.Remove(rtmJoinListener_);
    }
    // The ids are forgotten even when the room is already gone, so the next Subscribe starts from
    // empty lists.
    for (auto& l : memberListeners_) l.clear();
    messageListener_ = rtmJoinListener_ = 0;
}

bool DZ03_BattleRoom::FromOwner(const std::string& from) const {
    if (!dz04PageData) return false;
    auto owner = GetRoomOwner(dz04PageData->roomData);
    // A sender that is not a plain number parses to nullopt, which never equals a uid, so its
    // command is refused.
    return owner && ParseInt(from) == owner->uid;
}

void DZ03_BattleRoom::OnRoomMessage(const std::string& from, const std::string& body, int type) {
    using battle::ERTM_Message_Type;
    const auto kind = ERTM_Message_Type(type);
    // Other message types leave here, before the owner check, so ordinary traffic from members
    // does not cause the warning below.
    if (kind != ERTM_Message_Type::MuteUser && kind != ERTM_Message_Type::SyncOnlineBattleCountDownTime &&
        kind != ERTM_Message_Type::StartBattleCountDown)
        return;
    // The room's commands count only from its owner; the service sets the sender.
    if (!FromOwner(from)) {
        engine::Log::Warning("room command from a member who is not the owner: " + from);
        return;
    }
    auto* room = Room();
    switch (kind) {
        case ERTM_Message_Type::MuteUser:
            if (auto m = backend::ParseRecord<battle::RTMMessageMuteUser>(body, backend::JsonReader::Full); m && room) {
                // AllMute is looked at first and always mutes, whatever DstUserID and Mute say.
                // Otherwise only the addressed user reacts, and Mute false opens that user's
                // microphone.
                if (m->AllMute) room->MuteLocalAudioStream(true);
                else if (m->DstUserID == OwnUserID()) room->MuteLocalAudioStream(m->Mute);
            }
            break;
        case ERTM_Message_Type::SyncOnlineBattleCountDownTime:
            // The seconds are shown as received; members run no clock of their own, so the text
            // stands still when messages stop. A body that does not parse changes nothing.
            if (auto m = backend::ParseRecord<battle::RTMMessageBattleCountDownTime>(body, backend::JsonReader::Full))
                if (auto* text = CountDownTime.Get()) text->set_text(FormatCountDown(m->Second));
            break;
        case ERTM_Message_Type::StartBattleCountDown:
            if (auto m = backend::ParseRecord<battle::RTMMessageStartBattleCountDown>(body, backend::JsonReader::Full))
                StartBattleCountDown(m->CountDownTime);
            break;
        default: break;
    }
}

// ---- countdowns and the start ----

void DZ03_BattleRoom::StartCountDown() {
    // Ends a running count before the new one starts; two at once would both write the text and
    // send seconds to the room.
    StopCountDown();
    if (auto* host = GlobalCoroutine::Instance()) countDownCoroutine = host->StartCoroutine(CountDown());
}

void DZ03_BattleRoom::StopCountDown() {
    if (auto* host = GlobalCoroutine::Instance(); host && countDownCoroutine.IsRunning())
        host->StopCoroutine(countDownCoroutine);
    countDownCoroutine = {};
}

engine::Routine DZ03_BattleRoom::CountDown() {
    int left = kOwnerCountDownSeconds;
    // The owner alone waits; the text stays as it is meanwhile.
    while (!Room() || Room()->Broadcaster_MemberUserId().size() <= 1) co_await engine::WaitFrame();
    // Each pass shows and sends the figure and then waits, so the last one sent is 1. The number
    // of battlers is checked only before this loop; members leaving later do not pause it.
    while (left > 0) {
        if (auto* text = CountDownTime.Get()) text->set_text(FormatCountDown(left));
        if (auto* room = Room()) room->SendChannelMessage_SyncBattleCountDownTime(left);
        co_await engine::WaitSeconds(1);
        --left;
    }
    // The message starts the other members' pop-ups and the direct call below starts the owner's
    // own. Should the message also come back to the owner, startCounting_ makes it a no-op.
    if (auto* room = Room()) room->SendChannelMessage_StartBattleCountDown(kStartCountDownSeconds);
    StartBattleCountDown(kStartCountDownSeconds);
    if (dz04PageData)
        MorvexaWebAPI::UpdateRoom(
            dz04PageData->roomData.uuid, 2,
            [](const backend::battle::ResponseDataV2<bool>&) { engine::Log::Info("UpdateRoom 2 ok"); },
            Ignore<backend::ResponseData>());
}

void DZ03_BattleRoom::StartBattleCountDown(int countTime) {
    // The start button, the owner's countdown and the room message all end up here. The first one
    // through starts the pop-up, and repeats are dropped while it runs.
    if (startCounting_ || !open_ || !dz04PageData) return;
    // Only the owner writes the start time, so the room shares a single value. It is taken now, as
    // the pop-up starts, not when the count ends.
    if (_selfInfo && _selfInfo->IsRoomOwner())
        if (auto* room = Room(); room && room->RTM())
            room->RTM()->AddOrUpdateChannelAttribute(std::string(AgoraEngineComponent::VideoStartUtcTimeTicks),
                                                     UtcTicksNow(), nullptr, true);
    auto* pop = engine::PopupKit::Create(CountDownPopup);
    auto* count = pop ? pop->gameObject()->GetComponentInChildren<StartOnlineBattleCountDown>(true) : nullptr;
    // Must be set before done can run, because done clears it again, in the branch without a
    // counter even before this method returns.
    startCounting_ = true;
    engine::Weak<DZ03_BattleRoom> self(this);
    engine::Weak<engine::UIPopup> popRef(pop);
    countDownPop_ = popRef;
    // The pop-up is hidden even if the page is gone, while the battle starts only if the page
    // still exists and is open. Both are held weakly, as either may be destroyed during the count.
    auto done = [self, popRef] {
        if (auto* p = popRef.Get()) p->Hide();
        auto* page = self.Get();
        if (!page || !page->open_) return;
        page->startCounting_ = false;
        page->countDownPop_ = {};
        page->StartBattle();
    };
    // A missing pop-up or counter does not block the battle: done runs directly, and the battle
    // starts without a count.
    if (!count) {
        engine::Log::Error("no start countdown pop-up");
        done();
        return;
    }
    pop->Show();
    count->StartCountDown(countTime, done);
}

void DZ03_BattleRoom::StartBattle() {
    // The local copy is what the next page receives, so the hand-over does not depend on this
    // page's member while CloseAndOpen is closing it.
    auto data = dz04PageData;
    if (!data) return;
    MorvexaWebAPI::UpdateRoom(
        data->roomData.uuid, 2, [](const backend::battle::ResponseDataV2<bool>&) { engine::Log::Info("UpdateRoom 2 ok"); },
        Ignore<backend::ResponseData>());
    if (auto* stack = GameEntry::UIStack.Get()) stack->CloseAndOpen(UIFormAssetNames::UIView_DZ04_Battling, data);
}

// ---- buttons ----

void DZ03_BattleRoom::OnButtonClickMessage(const engine::UIButtonMessage& msg) {
    UIViewForm::OnButtonClickMessage(msg);
    if (!msg.isClick() || !dz04PageData) return;
    auto self = GetSelfRoomInfo(dz04PageData->roomData);
    if (msg.ButtonName == "StartBattle") {
        if (!self || !self->IsRoomOwner() || startCounting_) return;
        // Otherwise the waiting countdown would run on to its own end and send a second start
        // message to the room.
        StopCountDown();
        if (auto* room = Room()) room->SendChannelMessage_StartBattleCountDown(kStartCountDownSeconds);
        StartBattleCountDown(kStartCountDownSeconds);
    } else if (msg.ButtonName == "MuteUser") {
        auto* go = msg.buttonObject();
        // Every tile's button sends the same name, so the member meant is found through the tile
        // above the clicked object.
        auto* tile = go ? go->GetComponentInParent<BatPlayerItem>() : nullptr;
        auto* room = Room();
        if (!tile || !room || !self) return;
        const bool ownTile = tile->UserID == OwnUserID();
        // A member with role code 2 can switch only the own microphone. The owner also switches
        // the own one, but a click on another tile sends that member a mute message. Other roles
        // get no reaction.
        if (self->roleCode == 2) {
            if (ownTile) room->SwitchMuteLocalAudioStream();
        } else if (self->roleCode == 1) {
            if (ownTile) room->SwitchMuteLocalAudioStream();
            else room->SendChannelMessage_RTMMessageMuteUser(tile->UserID, true, false);
        }
    } else if (msg.ButtonName == "SaveReplayVideo") {
        SaveReplayVideo();
    }
}

void DZ03_BattleRoom::SaveReplayVideo() {
    auto* node = GameEntry::DataNode.Get();
    auto* clips = node ? node->GetData<VarReplayData>(VarReplayData::VarName) : nullptr;
    if (!clips) {
        engine::Log::Warning("SaveReplayVideo: no replay clips");
        return;
    }
    std::set<std::string> saved;
    for (const auto& clip : clips->Value) {
        if (!clip) continue;
        engine::Log::Info("Video Path:" + clip->RecordVideoPath);
        // Several clips can point to one recording, which is saved once: the paths a, a, b give
        // three log lines and two saves.
        if (!saved.insert(clip->RecordVideoPath).second) continue;
        // The share function may be unset; the paths are then logged and nothing is saved.
        if (!GameEntry::Share.saveVideoToGallery) continue;
        GameEntry::Share.saveVideoToGallery(clip->RecordVideoPath, "MorvexaVideo", "MorvexaVideo", [](bool ok) {
            if (auto* stack = GameEntry::UIStack.Get())
                stack->ShowToastPopWidthLocalText(ok ? "Saved successfully" : "Saved fail");
        });
    }
}

void DZ03_BattleRoom::Shell() {
    if (!dz04PageData || !_selfInfo) return;
    auto* user = GameEntry::UserData.Get();
    auto info = user ? user->GetUserInfo() : std::nullopt;
    // Without user info the name and uuid go out as empty strings; the room code and role are
    // passed in either case.
    GameEntry::SharePkRoom(dz04PageData->roomData.code, info ? info->userInfo.name : "", info ? info->userInfo.uuid : "",
                           std::to_string(_selfInfo->roleCode));
}

// ---- leaving ----

void DZ03_BattleRoom::Back() {
    auto* pop = engine::PopupKit::Create(ExitPopup);
    if (!pop) return;
    // The question and the two button captions need three labels. A pop-up with fewer is destroyed
    // rather than shown with texts missing.
    if (pop->labelCount() < 3) {
        engine::Log::Warning("LabelsIsNull");
        engine::GameObject::Destroy(pop->gameObject());
        return;
    }
    pop->SetTexts({GameEntry::GetLocalText("The battle is about to start, are you sure you want to quit?"),
                   GameEntry::GetLocalText("quit"), GameEntry::GetLocalText("not quit")});
    engine::Weak<DZ03_BattleRoom> self(this);
    engine::Weak<engine::UIPopup> popRef(pop);
    // Button0 quits and Button1 stays, matching the order of the texts above. A button that is not
    // found simply gets no handler.
    if (auto* quit = pop->gameObject()->FindChild("Panel/Button0"))
        if (auto* b = quit->GetComponent<engine::Button>())
            b->onClick.AddListener([self, popRef] {
                if (auto* p = popRef.Get()) p->Hide();
                if (auto* page = self.Get()) page->LeveBack();
                DareBPM::exitStage = "即将开始时退出";
                DareBPM::ExitRemoteplay();
            });
    if (auto* stay = pop->gameObject()->FindChild("Panel/Button1"))
        if (auto* b = stay->GetComponent<engine::Button>())
            b->onClick.AddListener([popRef] {
                if (auto* p = popRef.Get()) p->Hide();
            });
    pop->Show();
}

void DZ03_BattleRoom::LeveBack() {
    if (auto* pose = GameEntry::PoseControl.Get()) pose->CloseCamera();
    if (auto* room = Room()) room->LeaveChannel();
    if (dz04PageData)
        MorvexaWebAPI::LeaveRoom(dz04PageData->roomData.uuid, std::to_string(OwnUserID()), Ignore<backend::ResponseData>(),
                                 Ignore<backend::ResponseData>());
    // The base class is named on purpose: this page's own Back would open the exit question again
    // instead of leaving.
    UIViewForm::Back();
}

// ---- per frame ----

void DZ03_BattleRoom::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
    currentTime += elapseSeconds;
    if (currentTime > timeLenght) {
        // Restarts from 0 and drops the overshoot, so pictures are always more than timeLenght
        // apart and a long frame is not followed by a burst.
        currentTime = 0;
        PushCameraPicture();
    }
    if (auto* rect = gameObject()->GetComponent<engine::RectTransform>()) {
        // With both offsets at 0 the page's edges lie on its anchors. Setting them on every frame
        // undoes any shift made in between.
        rect->set_offsetMin({0, 0});
        rect->set_offsetMax({0, 0});
    }
}

void DZ03_BattleRoom::PushCameraPicture() {
    if (!_selfInfo || RoleOf(*_selfInfo) != RtcClientRole::Broadcaster) return;
    auto* pose = GameEntry::PoseControl.Get();
    // Any other kind of picture source fails the cast and gives null, in which case no picture is
    // sent.
    auto* source = pose ? dynamic_cast<Morvexa::WebCamSource*>(pose->camScreenController()) : nullptr;
    auto* camera = source ? source->webCamTexture() : nullptr;
    if (!source || !source->isPlaying() || !camera || !camera->isPlaying()) return;
    // Frames under 100 pixels on either side are skipped: 16 by 16 is dropped, 640 by 480 goes
    // through.
    if (camera->width() < 100 || camera->height() < 100) return;
    // Created with the first picture and kept for the later ones, so sending allocates no new
    // texture each time. Camera frames of any size are scaled to its fixed dimensions.
    if (!_RTCTextureBuffer320x240)
        _RTCTextureBuffer320x240 = std::make_unique<engine::Texture>(UpdateRTCTextureWidth, UpdateRTCTextureHeight);
    ResizeTool::Resize(*camera, *_RTCTextureBuffer320x240, UpdateRTCTextureWidth, UpdateRTCTextureHeight);
    if (auto* room = Room())
        room->UpdateVideoFrame(&_RTCTextureBuffer320x240->Pixels(), UpdateRTCTextureWidth, UpdateRTCTextureHeight);
}

// ---- small parts ----

void DZ03_ShellRoom::Start() {
    if (auto* button = shellButton.Get()) {
        // The handler holds only a weak reference to the page, so a click after the page is
        // destroyed does nothing.
        engine::Weak<DZ03_BattleRoom> page = battleRoom;
        button->onClick.AddListener([page] {
            if (auto* p = page.Get()) p->Shell();
        });
    }
}

void DZ03_Exit::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    if (auto* b = noExitBtn.Get()) b->onClick.AddListener([] {});
    if (auto* b = closeBtn.Get()) b->onClick.AddListener([] {});
}
