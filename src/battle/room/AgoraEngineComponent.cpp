/*
 * Runs the two connections of an online room, one for audio and video and one for messages and
 * member data, and keeps the member sets and the mute table up to date from their callbacks.
 * Start-up makes both clients, hooks up the callbacks, waits half a second and then logs in to
 * messaging with a requested token. JoinChannel and LeaveChannel act on both connections and empty
 * the shared member data. Camera pictures are copied at once but pushed at the end of the frame.
 * Update drives both clients and has to keep running for as long as they live.
 */
#include "battle/room/AgoraEngineComponent.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "backend/api/MorvexaWebAPI.h"
#include "backend/cache/GlobalCoroutine.h"
#include "engine/canvas/Image.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "platform/room/RoomServiceConfig.h"
#include "platform/room/RoomSocket.h"
#include "services/analytics/DareBPM.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"

namespace {

constexpr const char* kLog = "room";
namespace code = platform::room;

// The local clock in milliseconds counted from 0001-01-01, the time stamp
// the encoder expects with every picture.
int64_t LocalMillisecondsSinceYearOne() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // 719162 days of 86400000 ms each lie between the two dates, which gives this number.
    constexpr int64_t kUnixEpochMs = 62135596800000LL;  // 0001-01-01 to 1970-01-01
    // The zone offset comes in seconds, so it is scaled to milliseconds: at UTC+8 it is 28800 and
    // adds 28800000.
    return duration_cast<milliseconds>(now.time_since_epoch()).count() + int64_t(local.tm_gmtoff) * 1000 +
           kUnixEpochMs;
}

const char* ReasonName(int reason) {
    switch (reason) {
        case code::RemoteAudioReason::RemoteMuted: return "REMOTE_AUDIO_REASON_REMOTE_MUTED";
        case code::RemoteAudioReason::RemoteUnmuted: return "REMOTE_AUDIO_REASON_REMOTE_UNMUTED";
        default: return "REMOTE_AUDIO_REASON_OTHER";
    }
}

const char* StateName(int state) {
    switch (state) {
        case code::RemoteAudioState::Stopped: return "REMOTE_AUDIO_STATE_STOPPED";
        case code::RemoteAudioState::Starting: return "REMOTE_AUDIO_STATE_STARTING";
        case code::RemoteAudioState::Decoding: return "REMOTE_AUDIO_STATE_DECODING";
        default: return "REMOTE_AUDIO_STATE_OTHER";
    }
}

std::string JoinIds(const AgoraEngineComponent::Ids& ids) {
    std::string out;
    for (int id : ids) {
        if (!out.empty()) out += "/n";
        out += std::to_string(id);
    }
    return out;
}

// A second look at the channel's attributes, for those written while the
// join was still under way.
engine::Routine AskChannelAttributesLater(engine::Weak<AgoraEngineComponent> self) {
    // The component may be destroyed during these three seconds. It is therefore held weakly and
    // looked up again after the wait.
    co_await engine::WaitSeconds(3);
    if (auto* c = self.Get(); c && c->RTM()) c->RTM()->GetChannelAttributes();
}

engine::Routine PushAtEndOfFrame(engine::Weak<AgoraEngineComponent> self,
                                 std::function<void(AgoraEngineComponent&)> push) {
    // The push runs after the wait with whatever the closure captured; if the component has gone
    // by then, the picture is dropped with a warning.
    co_await engine::WaitEndOfFrame();
    if (auto* c = self.Get())
        push(*c);
    else
        engine::Log::Warning("UpdateVideoFrame IRtcEngine Not exists!!!", kLog);
}

}  // namespace

// Builds the set of functions through which the component reaches its clients, the token request
// and the user store. Callers test each function before using it, so a set with some of them left
// empty still works with default values.
AgoraEngineComponent::Services AgoraEngineComponent::DefaultServices() {
    Services s;
    s.makeClients = []() -> std::optional<Clients> {
        auto* app = engine::App::Current();
        std::string error;
        auto config = platform::RoomServiceConfig::Load(&error);
        // Without a running app or a readable configuration no clients are made. StartUp then
        // leaves video_ and rtm_ null, which is why the methods below test them.
        if (!app || !config) {
            engine::Log::Warning("no room service: " + error, kLog);
            return std::nullopt;
        }
        // Both clients read the same clock, the app's time since start-up.
        auto now = [app] { return app->time().realtimeSinceStartup; };
        Clients c;
        c.appId = config->appId;
        platform::RtcEngine::Options media;
        media.address = config->address;
        media.sockets = platform::BeastRoomSockets(app->Queue());
        media.now = now;
        media.audioInput = MicrophoneInput ? platform::RtcAudioInput::Device : platform::RtcAudioInput::None;
        c.rtc = std::make_unique<platform::RtcEngine>(std::move(media));
        c.rtm = std::make_unique<platform::RtmClient>(
            platform::RtmClient::Options{config->appId, config->address, platform::BeastRoomSockets(app->Queue()), now});
        return c;
    };
    s.requestRtmToken = [](int userAccount, std::function<void(const backend::battle::RTMToken&)> ok,
                           std::function<void()> fail) {
        MorvexaWebAPI::GetRtmToken(
            userAccount,
            [ok](const backend::battle::ResponseDataV2<backend::battle::RTMToken>& reply) { ok(reply.data); },
            [fail](const backend::ResponseData&) { fail(); });
    };
    // The four user getters look the store up on each call, because it may not exist yet or may
    // change. Without a store they give no record, id 0 or an empty string.
    s.getUserInfo = []() -> std::optional<backend::UserInfoVO> {
        auto* store = GameEntry::UserData.Get();
        return store ? store->GetUserInfo() : std::nullopt;
    };
    s.getUserID = [] {
        auto* store = GameEntry::UserData.Get();
        return store ? store->GetUserID() : 0;
    };
    s.getNickName = [] {
        auto* store = GameEntry::UserData.Get();
        return store ? store->GetNickName() : std::string();
    };
    s.getUserIcon = [] {
        auto* store = GameEntry::UserData.Get();
        return store ? store->GetUserIcon() : std::string();
    };
    return s;
}

AgoraEngineComponent::AgoraEngineComponent() : services(DefaultServices()) {
    // Mirrors the broadcaster count into the analytics whenever the member sets report it.
    sets_.OnBroadcasterCount = [](size_t count) { DareBPM::playNum = static_cast<int32_t>(count); };
}

AgoraEngineComponent::~AgoraEngineComponent() = default;

// ---- start-up -------------------------------------------------------------

void AgoraEngineComponent::Start() { StartCoroutine(StartUp()); }

engine::Routine AgoraEngineComponent::StartUp() {
    auto clients = services.makeClients ? services.makeClients() : std::nullopt;
    // All or nothing: RegisterSDKCallback uses both clients without testing them, so neither is
    // kept unless both were made.
    if (clients && clients->rtc && clients->rtm) {
        _appid = clients->appId;
        video_ = std::make_unique<battle::AgoraEngineVideo>(std::move(clients->rtc));
        rtm_ = std::make_unique<battle::AgoraEngineRTM>(std::move(clients->rtm), [this] {
            return services.getUserID ? services.getUserID() : 0;
        });
        // Init comes before the callbacks are added, and both come before the login, so the login
        // result finds its handlers in place.
        video_->Init(_appid);
        RegisterSDKCallback();
    }
    // The wait and the mute-state routine run even when no clients were made; the routine then
    // finds nobody in the broadcaster set and sends nothing.
    co_await engine::WaitSeconds(0.5);
    if (rtm_) LoginRTM();
    StartCoroutine(SendSelfInfoToChannel());
}

// Connects both clients' events to the member sets, the mute table and the room message handler.
// Needs video_ and rtm_ to exist. The lambdas hold a plain this, which is valid because the
// component owns both clients and releases them in OnDestroy.
void AgoraEngineComponent::RegisterSDKCallback() {
    auto& v = *video_;
    v.OnJoinChannelSuccess.Add([this](const std::string&, uint32_t uid, int) {
        // The own id joins the broadcaster set just when this device takes part as one; a
        // watcher's own id stays out, and SendSelfInfoToChannel relies on that.
        if (SelfRole == platform::RtcClientRole::Broadcaster) {
            sets_.BroadcasterJoined(static_cast<int>(uid));
            engine::Log::Info("SelfRole: Broadcaster", kLog);
        }
        // Everybody, the owner too, starts a room with the microphone off.
        MuteLocalAudioStream(true);
    });
    v.OnLeaveChannel.Add([this](const platform::RtcStats&) { ClearMembers(); });
    v.OnUserJoined.Add([this](uint32_t uid, int) { sets_.BroadcasterJoined(static_cast<int>(uid)); });
    v.OnUserOffline.Add([this](uint32_t uid, int) { sets_.BroadcasterLeft(static_cast<int>(uid)); });
    v.OnRemoteAudioStateChanged.Add([this](uint32_t uid, int state, int reason, int) {
        // Just these two reasons say something about muting. Any other reason returns early,
        // leaving the table as it was and the log quiet.
        if (reason == code::RemoteAudioReason::RemoteMuted)
            PlayersMuteInfo[static_cast<int>(uid)] = true;
        else if (reason == code::RemoteAudioReason::RemoteUnmuted)
            PlayersMuteInfo[static_cast<int>(uid)] = false;
        else
            return;
        engine::Log::Info("OnRemoteAudioStateChanged uid: " + std::to_string(uid) + ", reason: " + ReasonName(reason) +
                              ", state: " + StateName(state),
                          kLog);
    });
    v.OnRtcStats.Add([this](const platform::RtcStats& stats) { rtcStats = stats; });

    auto& m = *rtm_;
    m.OnLoginSuccess.Add([this] { OnRtmLoginSuccess(); });
    m.OnLoginFailure.Add([](int error) {
        engine::Log::Warning("RTM login Fail:" + code::CodeName(error), kLog);
    });
    m.OnJoinSuccess.Add([this](const std::string& id) { OnRtmJoinSuccess(id); });
    m.OnJoinFailure.Add([](const std::string& id, int) {
        engine::Log::Warning("RTM join RTM Fail：" + id, kLog);
    });
    m.OnLeave.Add([](int) {});
    m.OnMemberJoined.Add([this](const platform::RtmMember& member) {
        // A member id that is no number is nobody this layer can name.
        if (!battle::ParseUserId(member.userId)) return;
        // Asked for on arrival, as the attributes carry the name and icon that each client
        // publishes after its login.
        rtm_->GetUserAttributes(member.userId);
        sets_.MemberJoined(member.userId);
    });
    m.OnMemberLeft.Add([this](const platform::RtmMember& member) { sets_.MemberLeft(member.userId); });
    m.OnGetMembers.Add([this](const std::vector<platform::RtmMember>& members, int error) {
        // A failed query must not be taken for an empty room, so the sets stay as they are.
        if (error != 0) {
            engine::Log::Warning("RTM Get Members Error:" + code::CodeName(error), kLog);
            return;
        }
        for (const auto& member : members)
            if (battle::ParseUserId(member.userId)) rtm_->GetUserAttributes(member.userId);
        // The complete reply goes to the sets in one call, while attributes were requested just
        // for the members with a numeric id.
        sets_.MembersResult(members);
    });
    m.OnChannelMessageReceived.Add([this](const std::string& id, const std::string& userId, const std::string& text) {
        // The mute table is handed in here, before the subscribers are told, and they receive the
        // body and type taken from the raw text.
        auto message = battle::ReceiveRoomMessage(PlayersMuteInfo, userId, text);
        OnChannelMessageReceivedHandler.Raise(id, userId, message.body, message.type);
    });
}

// ---- messaging login --------------------------------------------------------

void AgoraEngineComponent::LoginRTM() {
    // Requests a token for the id in the user record and logs in with the reply. A missing or
    // unreadable id, a failed request and a reply without a numeric account all end in
    // TokenRequestFailed, which schedules another call of this method.
    Brakmoor::Tool::Log("登录RTM", engine::Color(0, 1, 0));
    auto info = services.getUserInfo ? services.getUserInfo() : std::nullopt;
    auto account = info ? battle::ParseUserId(info->userInfo.userID) : std::nullopt;
    if (!account || !services.requestRtmToken) {
        // Nobody to ask a token for yet: the user record comes with the
        // main scene's first procedure.
        TokenRequestFailed();
        return;
    }
    // The reply can arrive after the component is gone, so the callbacks hold it weakly. rtm_ is
    // tested as well, because OnDestroy releases it.
    engine::Weak<AgoraEngineComponent> self(this);
    services.requestRtmToken(
        *account,
        [self](const backend::battle::RTMToken& token) {
            auto* c = self.Get();
            if (!c || !c->rtm_) return;
            auto uid = battle::ParseUserId(token.userAccount);
            if (!uid) {
                c->TokenRequestFailed();
                return;
            }
            // A usable token ends the series of failures, so the next failure starts again from
            // the shortest wait.
            c->tokenRetryDelay_ = kTokenRetryFirst;
            c->_rtmToken = token.rtmToken;
            // The login uses the account named in the reply, and this id later serves as the
            // sender in mute messages.
            c->_userID = *uid;
            if (const int ret = c->rtm_->Login(c->_rtmToken, std::to_string(c->_userID)); ret != 0)
                engine::Log::Warning("RTM login Fail:" + code::CodeName(ret), kLog);
        },
        [self] {
            if (auto* c = self.Get()) c->TokenRequestFailed();
        });
}

void AgoraEngineComponent::TokenRequestFailed() {
    engine::Log::Warning("Request AgoraEngine token fail!", kLog);
    // Asked again after a growing wait: at once would keep the server busy
    // for as long as it cannot answer.
    const double delay = tokenRetryDelay_;
    // The current wait was taken before doubling, so the first retry waits kTokenRetryFirst, the
    // next twice that, then four times, until kTokenRetryMax caps it.
    tokenRetryDelay_ = std::min(tokenRetryDelay_ * 2, kTokenRetryMax);
    StartCoroutine(RetryLoginRTM(delay));
}

// Each failure starts one such routine and each routine makes one login attempt, so the retries
// follow one another.
engine::Routine AgoraEngineComponent::RetryLoginRTM(double delay) {
    co_await engine::WaitSecondsRealtime(delay);
    LoginRTM();
}

// Publishes the own profile as attributes that other members can query by user id. It runs after
// the login, since the attributes belong to the logged-in user.
void AgoraEngineComponent::OnRtmLoginSuccess() {
    IsRTMLogin = true;
    rtm_->AddOrUpdateLocalUserAttribute(std::string(DevicePlatform),
                                        std::to_string(static_cast<int>(CurrentDevicePlatform)));
    auto info = services.getUserInfo ? services.getUserInfo() : std::nullopt;
    const int own = services.getUserID ? services.getUserID() : 0;
    // Attributes are text, so the id is converted. Without a user store the id is "0" and the
    // name, uuid and icon are empty.
    rtm_->AddOrUpdateLocalUserAttributes({
        {std::string(NickName), services.getNickName ? services.getNickName() : std::string()},
        {std::string(UserID), std::to_string(own)},
        {std::string(UserUuid), info ? info->userInfo.uuid : std::string()},
        {std::string(UserIcon), services.getUserIcon ? services.getUserIcon() : std::string()},
    });
}

// ---- rooms ------------------------------------------------------------------

void AgoraEngineComponent::JoinChannel(const std::string& channelName, const std::string& rtcToken,
                                       platform::RtcClientRole role, uint32_t uid) {
    // Name and role are stored before the join starts: the join callback reads SelfRole to decide
    // whether the own id counts as a broadcaster, and AddVideoSurface reads the channel name.
    _lastChannelName = channelName;
    _rtcToken = rtcToken;
    SelfRole = role;
    // Emptied before either join, so members and mute states of the previous room cannot mix with
    // those reported for the new one.
    ClearMembers();
    if (video_) video_->JoinChannel(rtcToken, channelName, role, uid);
    if (rtm_) rtm_->JoinChannel(channelName);
}

void AgoraEngineComponent::OnRtmJoinSuccess(const std::string& channelId) {
    engine::Log::Info("RTM join RTM success：" + channelId, kLog);
    // The member list is requested once the join has succeeded; the reply arrives in the
    // OnGetMembers handler.
    rtm_->GetMembers();
    // Runs on the global host rather than on this component. Without a host there is no second
    // query.
    if (auto* host = GlobalCoroutine::Instance()) host->StartCoroutine(AskChannelAttributesLater(this));
}

void AgoraEngineComponent::LeaveChannel() {
    engine::Log::Info("总离开频道", kLog);
    if (rtm_) rtm_->LeaveChannel();
    if (video_) video_->LeaveChannel();
    // Cleared here at once, without waiting for the video client's leave event, which clears again
    // when it arrives.
    ClearMembers();
}

void AgoraEngineComponent::ClearMembers() {
    // The sets and the mute table describe the same room, so they are emptied together.
    sets_.Clear();
    PlayersMuteInfo.clear();
}

void AgoraEngineComponent::MuteLocalAudioStream(bool mute) {
    // The flag is stored even without a video client, because SendChannelMessage_SelfMuteInfo
    // reports it to the room.
    IsMuteLocalAudioStream = mute;
    if (auto* rtc = video_ ? video_->GetRTC() : nullptr) rtc->MuteLocalAudioStream(mute);
}

void AgoraEngineComponent::MuteAllRemoteAudioStreams(bool mute) {
    IsMuteAllRemoteAudioStreams = mute;
    if (auto* rtc = video_ ? video_->GetRTC() : nullptr) rtc->MuteAllRemoteAudioStreams(mute);
    // Muting also empties the stored voices, while unmuting leaves them alone.
    if (mute && video_) video_->Voices().Clear();
}

// Repeats the own mute state about every two seconds for as long as the routine runs, so a member
// who joined after the last change still learns it.
engine::Routine AgoraEngineComponent::SendSelfInfoToChannel() {
    co_await engine::WaitSeconds(2);
    while (true) {
        const int own = services.getUserID ? services.getUserID() : 0;
        const auto& broadcasters = sets_.Broadcaster_MemberUserId();
        // Membership is checked anew in each round, so sending starts and stops as the own id
        // enters and leaves the broadcaster set. Watchers send nothing.
        if (std::find(broadcasters.begin(), broadcasters.end(), own) != broadcasters.end())
            SendChannelMessage_SelfMuteInfo();
        co_await engine::WaitSeconds(2);
    }
}

// ---- video views and the own picture ------------------------------------------

VideoSurface* AgoraEngineComponent::AddVideoSurface(engine::GameObject* go, int uid) {
    if (!go) return nullptr;
    // A reused tile may still show another user, so its old view and picture go first.
    RemoveVideoSurface(go);
    auto* view = go->GetComponent<VideoSurface>();
    if (!view) view = go->AddComponent<VideoSurface>();
    if (!view) return nullptr;
    const int own = services.getUserID ? services.getUserID() : 0;
    // Both 0 and the own id stand for this device, whose picture comes from the local camera and
    // not from the channel.
    const auto source = (uid == 0 || uid == own) ? VideoSurfaceSource::LocalPrimaryCamera : VideoSurfaceSource::Remote;
    // Owner, user and source are set before the view is enabled, so it does not start with the
    // values of nobody.
    view->owner_ = this;
    view->SetForUser(static_cast<uint32_t>(uid), _lastChannelName, source);
    view->SetEnable(true);
    return view;
}

void AgoraEngineComponent::RemoveVideoSurface(engine::GameObject* go) {
    if (!go) return;
    if (auto* image = go->GetComponent<engine::RawImage>()) image->set_texture(nullptr);
    // Removed immediately and not at the end of the frame: AddVideoSurface looks for a view right
    // after this call and would otherwise pick up the one about to vanish.
    if (auto* view = go->GetComponent<VideoSurface>()) engine::GameObject::DestroyImmediate(view);
}

void AgoraEngineComponent::UpdateVideoFrame(const std::vector<uint8_t>* buffer, int width, int height) {
    // A null vector becomes a null pointer with length 0, which the other overload treats as an
    // invalid picture.
    UpdateVideoFrame(buffer ? buffer->data() : nullptr, buffer ? buffer->size() : 0, width, height);
}

void AgoraEngineComponent::UpdateVideoFrame(const uint8_t* buffer, size_t length, int width, int height) {
    // Besides an empty buffer and negative sizes, a buffer shorter than the
    // picture (the encoder would read past it) and a picture the crops
    // leave nothing of are refused.
    const bool valid = buffer && length > 0 && width >= 0 && height >= 0 &&
                       length / 4 / size_t(std::max(width, 1)) >= size_t(height) && width > 2 * kPushCrop &&
                       height > 2 * kPushCrop;
    // The check above divides instead of multiplying, so large sizes cannot overflow, and
    // max(width, 1) avoids dividing by zero. For 320 x 240 it needs 307200 bytes: 307200 / 4 / 320
    // is 240 and passes, while 307199 bytes give 239 and are refused.
    std::shared_ptr<std::vector<uint8_t>> bytes;
    if (valid && video_) {
        // The push waits for the end of the frame: copy now. The buffer is
        // reused unless a push still waiting holds it.
        auto& reuse = video_->_videoFrameBuffer;
        // A count above one means a waiting push shares these bytes. Overwriting them would change
        // a picture not yet sent, so a new buffer takes their place.
        if (!reuse || reuse.use_count() > 1) reuse = std::make_shared<std::vector<uint8_t>>();
        // Copies four bytes per pixel for exactly this picture; extra bytes at the end of the
        // caller's buffer are left out.
        reuse->assign(buffer, buffer + size_t(width) * size_t(height) * 4);
        bytes = reuse;
    }
    auto* host = GlobalCoroutine::Instance();
    if (!host) return;
    // A refused picture is queued too, with null bytes, so that PushVideoFrame reports it in the
    // log.
    host->StartCoroutine(PushAtEndOfFrame(this, [bytes, valid, width, height](AgoraEngineComponent& c) {
        c.PushVideoFrame(bytes, valid, width, height);
    }));
}

void AgoraEngineComponent::PushVideoFrame(std::shared_ptr<std::vector<uint8_t>> bytes, bool valid, int width,
                                          int height) {
    auto* rtc = video_ ? video_->GetRTC() : nullptr;
    // Tested at the end of the frame and not when the picture came in, since the client may have
    // been released in between.
    if (!rtc) {
        engine::Log::Warning("UpdateVideoFrame IRtcEngine Not exists!!!", kLog);
        return;
    }
    if (!valid || !bytes) {
        engine::Log::Warning("UpdateVideoFrame buffer Fail!!!", kLog);
        return;
    }
    platform::ExternalVideoFrame frame;
    // The frame points into the shared buffer without owning it; the bytes parameter keeps the
    // memory alive during the push.
    frame.buffer = bytes->data();
    frame.bufferBytes = bytes->size();
    // The stride counts pixels, not bytes: a picture 320 wide has stride 320 although each row
    // takes 1280 bytes.
    frame.stride = width;
    frame.height = height;
    // The same margin is cut from all four sides, which is why UpdateVideoFrame demands more than
    // twice kPushCrop in both directions.
    frame.cropLeft = frame.cropTop = frame.cropRight = frame.cropBottom = kPushCrop;
    frame.rotation = 180;
    frame.timestamp = LocalMillisecondsSinceYearOne();
    if (const int ret = rtc->PushVideoFrame(frame, 0); ret != 0)
        engine::Log::Warning("UpdateVideoFrame Fail ret = " + std::to_string(ret), kLog);
}

// ---- room messages ------------------------------------------------------------

void AgoraEngineComponent::SendChannelMessage(const std::string& msg) {
    // Without a messaging client the text is dropped with a log line; nothing is kept for later.
    if (rtm_)
        rtm_->SendMessageToChannel(msg);
    else
        engine::Log::Info("RTM Channel is Null!!!", kLog);
}

// This and the following senders each pair a message type with the body built for it. Receivers
// get the type along with the body, so the two have to be changed together.
void AgoraEngineComponent::SendChannelMessage_Score(int score) {
    SendChannelMessage(battle::ERTM_Message_Type::Socre, RTMMessageScore(score));
}
void AgoraEngineComponent::SendChannelMessage_StartBattle(bool start) {
    SendChannelMessage(battle::ERTM_Message_Type::StartBattle, battle::RTMMessageStartBattle(start));
}
void AgoraEngineComponent::SendChannelMessage_StartBattleCountDown(int start) {
    SendChannelMessage(battle::ERTM_Message_Type::StartBattleCountDown, battle::RTMMessageStartBattleCountDown(start));
}
void AgoraEngineComponent::SendChannelMessage_SyncBattleCountDownTime(int second) {
    SendChannelMessage(battle::ERTM_Message_Type::SyncOnlineBattleCountDownTime,
                       battle::RTMMessageBattleCountDownTime(second));
}
void AgoraEngineComponent::SendChannelMessage_RTMMessageMuteUser(int dstUid, bool mute, bool allMute) {
    // The sender is _userID, which is set from the token reply, so this message needs a token to
    // have arrived first.
    SendChannelMessage(battle::ERTM_Message_Type::MuteUser, battle::RTMMessageMuteUser(_userID, dstUid, mute, allMute));
}
void AgoraEngineComponent::SendChannelMessage_SelfMuteInfo() {
    // Reads the flag at the moment of sending, so the periodic message carries the latest state.
    SendChannelMessage(battle::ERTM_Message_Type::UserMuteInfo, battle::RTMMessageUserMuteInfo(IsMuteLocalAudioStream));
}

battle::AgoraEngineRTM::MemberInfo AgoraEngineComponent::GetMemberInfo(int uid) const {
    // Without a messaging client the caller gets a default record and not an error.
    return rtm_ ? rtm_->GetMemberInfo(uid) : battle::AgoraEngineRTM::MemberInfo{};
}

// ---- every frame ----------------------------------------------------------------

void AgoraEngineComponent::LogMemberSets() const {
    // Writes the sizes of the three sets first, in the order everybody, broadcasters, audience,
    // and then their ids in the same order.
    engine::Log::Info("所有人数:" + std::to_string(All_MemberUserId().size()), kLog);
    engine::Log::Info("主播人数:" + std::to_string(Broadcaster_MemberUserId().size()), kLog);
    engine::Log::Info("观众人数:" + std::to_string(Audience_MemberUserId().size()), kLog);
    engine::Log::Info("所有成员列表" + JoinIds(All_MemberUserId()), kLog);
    engine::Log::Info("主播成员列表" + JoinIds(Broadcaster_MemberUserId()), kLog);
    engine::Log::Info("观众成员列表" + JoinIds(Audience_MemberUserId()), kLog);
}

void AgoraEngineComponent::Update() {
    // Messaging is driven before video in each frame; either client may be absent after a failed
    // start-up.
    if (rtm_) rtm_->Client().Update();
    if (video_) video_->Update();
    // ReturnKeyDown is optional; when it is set and reports true, the member sets are logged in
    // that frame.
    if (ReturnKeyDown && ReturnKeyDown()) LogMemberSets();
}

void AgoraEngineComponent::OnDestroy() {
    // The video side is shut down explicitly before its object is released. Both clients go before
    // the base class is told, because their callbacks point to this component; a late token reply
    // then finds rtm_ null and stops.
    if (video_) video_->Destroy();
    video_.reset();
    rtm_.reset();
    fw::FrameworkComponent::OnDestroy();
}
