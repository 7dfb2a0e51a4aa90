#pragma once

// The video engine's event receiver: each event goes on to the subscriber
// list of the same name on AgoraEngineVideo. Registering hooks the engine's
// callbacks; Unregister takes them off again.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/room/RtcEngine.h"

namespace battle {

class AgoraEngineVideo;

class UserEventHandler {
public:
    explicit UserEventHandler(AgoraEngineVideo& videoSample) : _videoSample(&videoSample) {}

    void Register(platform::RtcEngine& engine);
    void Unregister(platform::RtcEngine& engine);

    // In the engine's slot order.
    void OnJoinChannelSuccess(const std::string& channelName, uint32_t uid, int elapsed);
    void OnRejoinChannelSuccess(const std::string&, uint32_t, int) {}
    void OnError(int err, const std::string& msg);
    void OnAudioVolumeIndication(const std::vector<platform::AudioVolumeInfo>& speakers, int speakerNumber,
                                 int totalVolume);
    void OnLeaveChannel(const platform::RtcStats& stats);
    void OnRtcStats(const platform::RtcStats& stats);
    void OnUplinkNetworkInfoUpdated() {}
    void OnDownlinkNetworkInfoUpdated() {}
    void OnUserJoined(uint32_t uid, int elapsed);
    void OnUserOffline(uint32_t uid, int reason);
    void OnConnectionLost();
    void OnRemoteAudioStateChanged(uint32_t uid, int state, int reason, int elapsed);
    void OnClientRoleChanged() {}

private:
    AgoraEngineVideo* _videoSample;
};

}  // namespace battle
