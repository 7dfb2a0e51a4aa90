/*
 * Connects the video engine's callback slots to the subscriber lists of AgoraEngineVideo. An
 * engine callback runs the lambda set in Register, which calls the method here, which in most
 * cases logs and then raises the matching list. Two events stop short of the subscribers: errors
 * end in the log and a rejoin does nothing. The handler keeps no state beyond its pointer to the
 * AgoraEngineVideo, which must outlive it.
 */
#include "battle/room/UserEventHandler.h"

#include "battle/room/AgoraEngineVideo.h"
#include "engine/core/Log.h"

namespace battle {

namespace {
constexpr const char* kLog = "room";
}

// The lambdas hold a bare `this`, so the handler must neither move nor be destroyed while
// registered. Call Unregister on the same engine first.
void UserEventHandler::Register(platform::RtcEngine& e) {
    e.OnJoinChannelSuccess = [this](const std::string& c, uint32_t uid, int ms) { OnJoinChannelSuccess(c, uid, ms); };
    // The handler's body is empty, so a rejoin neither repeats the volume setup nor reaches join
    // subscribers.
    e.OnRejoinChannelSuccess = [this](const std::string& c, uint32_t uid, int ms) {
        OnRejoinChannelSuccess(c, uid, ms);
    };
    e.OnError = [this](int code, const std::string& msg) { OnError(code, msg); };
    e.OnAudioVolumeIndication = [this](const std::vector<platform::AudioVolumeInfo>& speakers, int n, int total) {
        OnAudioVolumeIndication(speakers, n, total);
    };
    e.OnLeaveChannel = [this](const platform::RtcStats& s) { OnLeaveChannel(s); };
    e.OnRtcStats = [this](const platform::RtcStats& s) { OnRtcStats(s); };
    e.OnUserJoined = [this](uint32_t uid, int ms) { OnUserJoined(uid, ms); };
    e.OnUserOffline = [this](uint32_t uid, int reason) { OnUserOffline(uid, reason); };
    e.OnConnectionLost = [this] { OnConnectionLost(); };
    e.OnRemoteAudioStateChanged = [this](uint32_t uid, int state, int reason, int ms) {
        OnRemoteAudioStateChanged(uid, state, reason, ms);
    };
}

// Clears the same ten slots that Register fills. A slot added there must be added here too, or the
// engine would keep a callback into a handler that may be gone.
void UserEventHandler::Unregister(platform::RtcEngine& e) {
    e.OnJoinChannelSuccess = nullptr;
    e.OnRejoinChannelSuccess = nullptr;
    e.OnError = nullptr;
    e.OnAudioVolumeIndication = nullptr;
    e.OnLeaveChannel = nullptr;
    e.OnRtcStats = nullptr;
    e.OnUserJoined = nullptr;
    e.OnUserOffline = nullptr;
    e.OnConnectionLost = nullptr;
    e.OnRemoteAudioStateChanged = nullptr;
}

void UserEventHandler::OnJoinChannelSuccess(const std::string& channelName, uint32_t uid, int elapsed) {
    // Volume reports are requested on each successful join, before subscribers hear of it. Without
    // an engine the request is skipped, but the join is still logged and raised.
    if (auto* rtc = _videoSample->GetRTC())
        rtc->EnableAudioVolumeIndication(AgoraEngineVideo::kVolumeIntervalMs, AgoraEngineVideo::kVolumeSmooth, false);
    engine::Log::Info("onJoinChannelSuccess channelName: " + channelName + ", uid: " + std::to_string(uid) +
                          ", elapsed: " + std::to_string(elapsed),
                      kLog);
    _videoSample->OnJoinChannelSuccess.Raise(channelName, uid, elapsed);
}

void UserEventHandler::OnError(int err, const std::string& msg) {
    engine::Log::Warning("OnSDKError error: " + std::to_string(err) + ", msg: " + msg, kLog);
}

// Passed on without logging: reports repeat at the interval requested on joining, and a line for
// each would flood the log.
void UserEventHandler::OnAudioVolumeIndication(const std::vector<platform::AudioVolumeInfo>& speakers,
                                               int speakerNumber, int totalVolume) {
    _videoSample->OnAudioVolumeIndication.Raise(speakers, speakerNumber, totalVolume);
}

// The log notes only the leaving; the figures in `stats` go to subscribers alone.
void UserEventHandler::OnLeaveChannel(const platform::RtcStats& stats) {
    engine::Log::Info("OnLeaveChannel", kLog);
    _videoSample->OnLeaveChannel.Raise(stats);
}

void UserEventHandler::OnRtcStats(const platform::RtcStats& stats) { _videoSample->OnRtcStats.Raise(stats); }

void UserEventHandler::OnUserJoined(uint32_t uid, int elapsed) {
    engine::Log::Info("onUserJoined uid: " + std::to_string(uid) + ", elapsed: " + std::to_string(elapsed), kLog);
    _videoSample->OnUserJoined.Raise(uid, elapsed);
}

// `reason` stays the engine's raw number, in the log and for subscribers alike.
void UserEventHandler::OnUserOffline(uint32_t uid, int reason) {
    engine::Log::Info("onUserOffline uid: " + std::to_string(uid) + ", reason: " + std::to_string(reason), kLog);
    _videoSample->OnUserOffline.Raise(uid, reason);
}

// Changes no state here; any reaction to the loss is up to the subscribers.
void UserEventHandler::OnConnectionLost() {
    engine::Log::Info("OnConnectionLost ", kLog);
    _videoSample->OnConnectionLost.Raise();
}

void UserEventHandler::OnRemoteAudioStateChanged(uint32_t uid, int state, int reason, int elapsed) {
    _videoSample->OnRemoteAudioStateChanged.Raise(uid, state, reason, elapsed);
}

}  // namespace battle
