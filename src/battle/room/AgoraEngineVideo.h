#pragma once

// The room layer's wrapper of the video/voice engine: its set-up, the join
// and leave of a room's video channel, and the subscriber lists its event
// receiver feeds (pages subscribe to them directly). Remote voices are
// played through the engine's mixer. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/room/AgoraEngineRTM.h"
#include "battle/room/RemoteVoices.h"
#include "battle/room/UserEventHandler.h"
#include "platform/room/RtcEngine.h"

namespace battle {

class AgoraEngineVideo {
public:
    // The engine's audio profile and scenario values the room asks for.
    static constexpr int kAudioProfileMusicHighQuality = 4;
    static constexpr int kAudioScenarioGameStreaming = 3;
    static constexpr int kAreaMainlandChina = 1;
    static constexpr int kVolumeIntervalMs = 400;
    static constexpr int kVolumeSmooth = 3;

    explicit AgoraEngineVideo(std::unique_ptr<platform::RtcEngine> engine);
    ~AgoraEngineVideo();
    AgoraEngineVideo(const AgoraEngineVideo&) = delete;
    AgoraEngineVideo& operator=(const AgoraEngineVideo&) = delete;

    // Initialises the engine with the room's settings and registers the
    // event receiver.
    void Init(const std::string& appId);
    // Leaves any channel, sets the media up and joins; the engine's answer
    // is only logged.
    void JoinChannel(const std::string& token, const std::string& channelName, platform::RtcClientRole role,
                     uint32_t uid);
    void LeaveChannel();
    int ChangeRole(platform::RtcClientRole role);
    // Removes the event receiver, leaves and releases the engine.
    void Destroy();
    // Every frame: the engine's timers and events, the remote voices.
    void Update();

    platform::RtcEngine* GetRTC() const { return mRtcEngine.get(); }
    platform::RtcEngine* RTC() const { return mRtcEngine.get(); }
    RemoteVoices& Voices() { return voices_; }

    // Reused for pushed pictures while no earlier push still holds it.
    std::shared_ptr<std::vector<uint8_t>> _videoFrameBuffer;

    RoomSubscribers<const std::string& /*channel*/, uint32_t /*uid*/, int /*elapsed*/> OnJoinChannelSuccess;
    RoomSubscribers<const platform::RtcStats&> OnLeaveChannel;
    RoomSubscribers<uint32_t /*uid*/, int /*elapsed*/> OnUserJoined;
    RoomSubscribers<uint32_t /*uid*/, int /*reason*/> OnUserOffline;
    RoomSubscribers<> OnConnectionLost;
    RoomSubscribers<uint32_t /*uid*/, int /*state*/, int /*reason*/, int /*elapsed*/> OnRemoteAudioStateChanged;
    RoomSubscribers<const platform::RtcStats&> OnRtcStats;
    RoomSubscribers<const std::vector<platform::AudioVolumeInfo>&, int /*speakerNumber*/, int /*totalVolume*/>
        OnAudioVolumeIndication;

private:
    std::unique_ptr<platform::RtcEngine> mRtcEngine;
    UserEventHandler handler_{*this};
    RemoteVoices voices_;
};

}  // namespace battle
