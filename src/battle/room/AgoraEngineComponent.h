#pragma once

// The app's one owner of the room service's two clients, for the life of
// the main scene: the messaging login at start-up with a token from the
// backend, joining and leaving a room's video and messaging channels
// together, the member sets and their events, the microphone states, the
// video views of the battle tiles, the push of the own camera picture, and
// the room messages and attributes. Everything runs on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/records/BattleRecords.h"
#include "backend/records/UserRecords.h"
#include "battle/room/AgoraEngineRTM.h"
#include "battle/room/AgoraEngineVideo.h"
#include "battle/room/RTMDevicePlatform.h"
#include "battle/room/RTMMessages.h"
#include "battle/room/RoomMemberSets.h"
#include "battle/room/VideoSurface.h"
#include "engine/core/Routine.h"
#include "framework/FrameworkComponent.h"

namespace engine {
class GameObject;
}

class AgoraEngineComponent : public fw::FrameworkComponent {
    // First, so the event references below bind to a constructed object.
    battle::RoomMemberSets sets_;

public:
    using Ids = battle::RoomMemberSets::Ids;

    // User and channel attribute keys.
    static constexpr std::string_view DevicePlatform = "DevicePlatform";
    static constexpr std::string_view RoomOwnerUserID = "RoomOwnerUserID";
    static constexpr std::string_view NickName = "NickName";
    static constexpr std::string_view UserID = "UserID";
    static constexpr std::string_view UserUuid = "UserUuid";
    static constexpr std::string_view UserIcon = "UserIcon";
    static constexpr std::string_view VideoStartUtcTimeTicks = "VideoStartUtcTimeTicks";

    // The messaging token is asked for again after a failure, waiting 1 s,
    // then twice as long each time, at most 60 s.
    static constexpr double kTokenRetryFirst = 1;
    static constexpr double kTokenRetryMax = 60;
    // Pixels the encoder crops off each edge of a pushed picture.
    static constexpr int kPushCrop = 10;

    // The room service's clients with the project's App ID.
    struct Clients {
        std::string appId;
        std::unique_ptr<platform::RtcEngine> rtc;
        std::unique_ptr<platform::RtmClient> rtm;
    };
    // What the layer needs from around it; the defaults are the app's (the
    // room service of assets/config/room_service.json or
    // $MORVEXA_ROOM_SERVICE_FILE, the backend, the user data store). Tests
    // replace them before the component starts.
    struct Services {
        std::function<std::optional<Clients>()> makeClients;
        std::function<void(int userAccount, std::function<void(const backend::battle::RTMToken&)> ok,
                           std::function<void()> fail)>
            requestRtmToken;
        std::function<std::optional<backend::UserInfoVO>()> getUserInfo;
        std::function<int()> getUserID;
        std::function<std::string()> getNickName;
        std::function<std::string()> getUserIcon;
    };
    static Services DefaultServices();
    // Whether the app's own voice comes from the desktop's microphone; the
    // windowed app turns it on, headless runs stay silent.
    static inline bool MicrophoneInput = false;

    AgoraEngineComponent();
    ~AgoraEngineComponent() override;

    Services services;

    // ---- rooms ----
    // `channelName` is the room's uuid; token and uid come from the
    // backend's video token.
    void JoinChannel(const std::string& channelName, const std::string& rtcToken, platform::RtcClientRole role,
                     uint32_t uid);
    void LeaveChannel();

    void MuteLocalAudioStream(bool mute);
    void SwitchMuteLocalAudioStream() { MuteLocalAudioStream(!IsMuteLocalAudioStream); }
    void MuteAllRemoteAudioStreams(bool mute);
    void SwitchMuteAllRemoteAudioStreams() { MuteAllRemoteAudioStreams(!IsMuteAllRemoteAudioStreams); }

    // Binds a video view on `go` (a tile's picture object) to a user: 0 or
    // the own id is the local camera. None without an object.
    VideoSurface* AddVideoSurface(engine::GameObject* go, int uid);
    void RemoveVideoSurface(engine::GameObject* go);

    // Pushes one RGBA picture as the own video at the end of this frame. The
    // bytes are copied now, so the caller may reuse its buffer at once.
    void UpdateVideoFrame(const std::vector<uint8_t>* buffer, int width, int height);
    void UpdateVideoFrame(const uint8_t* buffer, size_t length, int width, int height);

    // ---- room messages ----
    template <backend::JsonRecord T>
    void SendChannelMessage(battle::ERTM_Message_Type msgType, const T& msgObject) {
        SendChannelMessage(battle::MakeRTMMessage(msgType, msgObject));
    }
    void SendChannelMessage(const std::string& msg);
    void SendChannelMessage_Score(int score);
    void SendChannelMessage_StartBattle(bool start);
    void SendChannelMessage_StartBattleCountDown(int start);
    void SendChannelMessage_SyncBattleCountDownTime(int second);
    void SendChannelMessage_RTMMessageMuteUser(int dstUid, bool mute, bool allMute);
    void SendChannelMessage_SelfMuteInfo();
    battle::AgoraEngineRTM::MemberInfo GetMemberInfo(int uid) const;

    // (channel id, sender's user id, body or the whole text for type 0, type)
    battle::RoomSubscribers<const std::string&, const std::string&, const std::string&, int>
        OnChannelMessageReceivedHandler;

    // ---- state ----
    battle::AgoraEngineVideo* Video() const { return video_.get(); }
    battle::AgoraEngineRTM* RTM() const { return rtm_.get(); }
    bool IsMuteLocalAudioStream = false;
    bool IsMuteAllRemoteAudioStreams = false;
    bool IsRTMLogin = false;
    RTMDevicePlatform CurrentDevicePlatform = RTMDevicePlatform::None;
    platform::RtcStats rtcStats;
    platform::RtcClientRole SelfRole = platform::RtcClientRole::Audience;
    std::string _lastChannelName;
    std::string _appid;
    std::string _rtmToken;
    std::string _rtcToken;
    int _userID = 0;
    // Other members' microphones: true = muted. Missing reads as muted.
    std::map<int, bool> PlayersMuteInfo;

    const Ids& All_MemberUserId() const { return sets_.All_MemberUserId(); }
    const Ids& Broadcaster_MemberUserId() const { return sets_.Broadcaster_MemberUserId(); }
    const Ids& Audience_MemberUserId() const { return sets_.Audience_MemberUserId(); }
    battle::RoomSubscribers<const Ids&>& OnJoin_AllMemberUserId = sets_.OnJoin_AllMemberUserId;
    battle::RoomSubscribers<const Ids&>& OnLeave_AllMemberUserId = sets_.OnLeave_AllMemberUserId;
    battle::RoomSubscribers<const Ids&>& OnJoin_BroadcasterMemberUserId = sets_.OnJoin_BroadcasterMemberUserId;
    battle::RoomSubscribers<const Ids&>& OnLeave_BroadcasterMemberUserId = sets_.OnLeave_BroadcasterMemberUserId;
    battle::RoomSubscribers<const Ids&>& OnJoin_AudienceMemberUserId = sets_.OnJoin_AudienceMemberUserId;
    battle::RoomSubscribers<const Ids&>& OnLeave_AudienceMemberUserId = sets_.OnLeave_AudienceMemberUserId;

    // The wait before the next token request after a failure.
    double TokenRetryDelay() const { return tokenRetryDelay_; }

    // The three sets' sizes and members, written in a frame in which Return
    // went down. The key comes from whoever reads the keyboard (the shell
    // wires the engine's key-downs); unset, there is no dump.
    void LogMemberSets() const;
    static inline std::function<bool()> ReturnKeyDown;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine StartUp();
    void RegisterSDKCallback();
    void LoginRTM();
    void TokenRequestFailed();
    engine::Routine RetryLoginRTM(double delay);
    engine::Routine SendSelfInfoToChannel();
    void OnRtmLoginSuccess();
    void OnRtmJoinSuccess(const std::string& channelId);
    void ClearMembers();
    void PushVideoFrame(std::shared_ptr<std::vector<uint8_t>> bytes, bool valid, int width, int height);

    std::unique_ptr<battle::AgoraEngineVideo> video_;
    std::unique_ptr<battle::AgoraEngineRTM> rtm_;
    double tokenRetryDelay_ = kTokenRetryFirst;
};
