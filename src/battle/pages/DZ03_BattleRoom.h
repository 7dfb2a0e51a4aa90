#pragma once

// The room page of an online battle: the waiting room before a battle and
// the results room after it. It joins the room's channels, shows the
// battlers' tiles and the watchers, runs the owner's countdown and starts
// the battle for every member with a shared 5 s countdown.

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/BattleRecords.h"
#include "backend/records/CourseRecords.h"
#include "battle/pages/MemberLists.h"
#include "battle/pages/RTCRank.h"
#include "battle/room/DZ04PageData.h"
#include "engine/canvas/Button.h"
#include "engine/core/Routine.h"
#include "engine/media/Texture.h"
#include "engine/popup/UIPopup.h"
#include "platform/room/RtcEngine.h"
#include "shell/UIViewForm.h"

class DZ03_BattleRoom : public UIViewForm {
public:
    static constexpr int UpdateRTCTextureWidth = 320;
    static constexpr int UpdateRTCTextureHeight = 240;
    static constexpr int kOwnerCountDownSeconds = 180;
    static constexpr int kStartCountDownSeconds = 5;
    static constexpr const char* CountDownPopup = "OnlineBattleCountDown";
    static constexpr const char* ExitPopup = "Exit";

    // The own role code and user uuid of the room last opened (the rank
    // list reads them).
    static inline int roleCode = 0;
    static inline std::string userUuid;

    engine::Weak<RTCMemberList> rtcMemberList;
    engine::Weak<RTMMemberList> rtmMemberList;
    DZ04PageDataPtr dz04PageData;
    std::optional<backend::battle::MemberListItem> _selfInfo;
    backend::CourseDetailsInfo courseDetailsInfo;
    int currentVideoIndex = -1;
    engine::Weak<RTCRank> RoomRank;
    engine::Weak<engine::Text> RoomCode;
    engine::Weak<engine::Text> CountDownTime;
    engine::Weak<engine::Button> SaveReplayVideoButton;
    engine::Weak<engine::GameObject> MuteAllRemoteUserBtn;
    // Seconds between pushed camera pictures.
    float timeLenght = 1.0f / 15.0f;
    float currentTime = 0;

    static std::optional<backend::battle::MemberListItem> GetSelfRoomInfo(const backend::battle::RoomDataItem& room);
    static std::optional<backend::battle::MemberListItem> GetRoomOwner(const backend::battle::RoomDataItem& room);
    // Two digits each for minutes and seconds: "03:00".
    static std::string FormatCountDown(int seconds);

    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void InternalSetVisible(bool visible) override;
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override;
    void Back() override;

    void StartCountDown();
    void StopCountDown();
    bool OwnerCountDownRunning() const { return countDownCoroutine.IsRunning(); }
    // At most one at a time: a start while one counts is ignored.
    void StartBattleCountDown(int countTime);
    bool StartCountDownRunning() const { return startCounting_; }
    void SaveReplayVideo();
    void Shell();
    void LeveBack();

private:
    engine::Routine StartDZ03();
    engine::Routine CountDown();
    engine::Routine RefreshListsLater();
    void JoinChannel(const std::string& channelName, platform::RtcClientRole role);
    void Subscribe();
    void Unsubscribe();
    void OnRoomMessage(const std::string& from, const std::string& body, int type);
    bool FromOwner(const std::string& from) const;
    void ResetLists(bool onlyInitialised);
    void StartBattle();
    void PushCameraPicture();
    void StopRoutines();
    void CloseForMissingData();

    engine::RoutineHandle countDownCoroutine;
    engine::RoutineHandle setUp_;
    engine::RoutineHandle listRefresh_;
    std::unique_ptr<engine::Texture> _RTCTextureBuffer320x240;
    std::vector<uint64_t> memberListeners_[4];
    uint64_t messageListener_ = 0;
    uint64_t rtmJoinListener_ = 0;
    bool subscribed_ = false;
    bool startCounting_ = false;
    bool open_ = false;
    engine::Weak<engine::UIPopup> countDownPop_;
};

// The share button's behaviour.
class DZ03_ShellRoom : public engine::Component {
public:
    engine::Weak<DZ03_BattleRoom> battleRoom;
    engine::Weak<engine::Button> shellButton;
    void Start() override;
};

// A page form that nothing opens; its buttons do nothing.
class DZ03_Exit : public UIViewForm {
public:
    engine::Weak<engine::Button> noExitBtn, closeBtn;
    engine::Weak<engine::GameObject> text1, text2, text3, exit, other;
    void OnInit(const std::any& userData) override;
    void SetContent(int) {}
    void NoExitBtn() {}
};
