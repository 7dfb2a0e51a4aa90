/*
 * Drives the video and voice engine through its life: Init configures it and registers the event
 * receiver, JoinChannel and LeaveChannel move between rooms, and Update runs each frame. The
 * remote voices are cleared whenever a channel is joined or left. Destroy ends the engine for
 * good, after which the other methods skip it.
 */
#include "battle/room/AgoraEngineVideo.h"

#include "engine/core/Log.h"

namespace battle {

namespace {
constexpr const char* kLog = "room";
}

AgoraEngineVideo::AgoraEngineVideo(std::unique_ptr<platform::RtcEngine> engine) : mRtcEngine(std::move(engine)) {}

AgoraEngineVideo::~AgoraEngineVideo() { Destroy(); }

void AgoraEngineVideo::Init(const std::string& appId) {
    if (!mRtcEngine) return;
    auto& e = *mRtcEngine;
    platform::RtcEngineContext context;
    context.appId = appId;
    context.channelProfile = platform::RtcChannelProfile::LiveBroadcasting;
    context.audioScenario = 0;
    context.areaCode = kAreaMainlandChina;
    // The order the engine expects: context, volume reports, initialise,
    // receiver, then the media settings.
    e.EnableAudioVolumeIndication(kVolumeIntervalMs, kVolumeSmooth, false);
    // A failed initialisation is only logged; the receiver and media settings below are still
    // applied.
    if (const int ret = e.Initialize(context); ret != 0)
        engine::Log::Warning("RTC Initialize ret: " + std::to_string(ret), kLog);
    handler_.Register(e);
    e.SetExternalVideoSource(true, false);
    e.SetAudioProfile(kAudioProfileMusicHighQuality);
    e.SetAudioScenario(kAudioScenarioGameStreaming);
}

void AgoraEngineVideo::JoinChannel(const std::string& token, const std::string& channelName,
                                   platform::RtcClientRole role, uint32_t uid) {
    engine::Log::Info("加入频道 RTC" + channelName, kLog);
    if (!mRtcEngine) return;
    auto& e = *mRtcEngine;
    // Leaving first lets a caller switch rooms with a single call; the old room's voices are
    // dropped with it.
    e.LeaveChannel();
    voices_.Clear();
    e.EnableAudio();
    e.EnableVideo();
    e.SetVideoEncoderConfiguration({640, 480, 15, 0});
    e.SetChannelProfile(platform::RtcChannelProfile::LiveBroadcasting);
    // The role is set before the join, so the channel is entered with it.
    e.SetClientRole(role);
    const int ret = e.JoinChannel(token, channelName, "", uid);
    const std::string line = "RTC JoinChannel ret: $" + std::to_string(ret);
    if (ret != 0)
        engine::Log::Error(line, kLog);
    else
        engine::Log::Info(line, kLog);
}

void AgoraEngineVideo::LeaveChannel() {
    engine::Log::Info("离开频道 RTC", kLog);
    if (mRtcEngine) mRtcEngine->LeaveChannel();
    voices_.Clear();
}

int AgoraEngineVideo::ChangeRole(platform::RtcClientRole role) {
    // Gives -1 when there is no engine, otherwise the engine's own answer.
    return mRtcEngine ? mRtcEngine->SetClientRole(role) : -1;
}

// May run twice, for instance by hand and then from the destructor: the second call finds no
// engine and returns. The receiver is taken out first, while the engine still exists, so it does
// not hear this last leave.
void AgoraEngineVideo::Destroy() {
    voices_.Clear();
    if (!mRtcEngine) return;
    handler_.Unregister(*mRtcEngine);
    mRtcEngine->LeaveChannel();
    mRtcEngine.reset();
}

void AgoraEngineVideo::Update() {
    if (!mRtcEngine) return;
    mRtcEngine->Update();
    // Tested again because subscribers run during the engine's Update, and Destroy empties this
    // pointer.
    if (mRtcEngine) voices_.Pump(*mRtcEngine);
}

}  // namespace battle
