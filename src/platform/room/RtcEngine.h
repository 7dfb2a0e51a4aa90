#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/room/MediaCodecs.h"
#include "platform/room/RoomSocket.h"
#include "platform/room/RtmClient.h"

namespace platform {

class AudioCapture;

enum class RtcChannelProfile { Communication = 0, LiveBroadcasting = 1 };
enum class RtcClientRole { Broadcaster = 1, Audience = 2 };

struct RtcEngineContext {
    std::string appId;
    RtcChannelProfile channelProfile = RtcChannelProfile::LiveBroadcasting;
    int audioScenario = 0;
    int areaCode = 0;
};

struct VideoEncoderConfiguration {
    int width = 640;
    int height = 480;
    int frameRate = 15;
    int bitrate = 0;  // 0: the engine's standard rate for the size
};

// One pushed camera picture (raw RGBA, as the picture's texture bytes).
struct ExternalVideoFrame {
    const uint8_t* buffer = nullptr;
    size_t bufferBytes = 0;
    int stride = 0;  // pixels a row
    int height = 0;
    int cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;
    int rotation = 0;        // degrees clockwise: 0, 90, 180, 270
    int64_t timestamp = 0;   // the caller's milliseconds
};

// The latest picture of a user, ready to draw.
struct RtcVideoFrame {
    int width = 0;
    int height = 0;
    std::shared_ptr<const std::vector<uint8_t>> rgba;
    uint64_t sequence = 0;       // grows with every new picture of that user
    int64_t captureMicros = 0;   // the sender's capture time (steady clock)
    int64_t decodedMicros = 0;
};

struct AudioVolumeInfo {
    uint32_t uid = 0;  // 0: the local user
    int volume = 0;    // 0..255
};

struct RtcStats {
    double duration = 0;  // seconds in the channel
    uint64_t txBytes = 0, rxBytes = 0;
    int txKBitRate = 0, rxKBitRate = 0;
    int txAudioKBitRate = 0, rxAudioKBitRate = 0;
    int txVideoKBitRate = 0, rxVideoKBitRate = 0;
    int userCount = 0;
};

// Where the engine's voice comes from.
enum class RtcAudioInput {
    Device,    // the default SDL capture device; silence when none opens
    External,  // PushAudioFrame (test peers, benchmarks)
    None,
};

// Costs of the media path, for the benchmark.
struct RtcMediaTimings {
    std::vector<int64_t> encodeMicros;
    std::vector<int64_t> sendMicros;     // capture to the packet handed to the socket
    std::vector<int64_t> decodeMicros;
    std::vector<int64_t> latencyMicros;  // capture to decoded picture, per received frame
};

// The real-time video/voice engine of the room service: live-broadcasting
// channels joined with a video token (the channel, uid and role are the
// token's), the app's own pictures pushed as the external video source and
// sent as H.264, voice from the capture device as Opus while unmuted, remote
// pictures decoded where they arrive (the latest per user kept for the
// views), remote voices decoded to 48 kHz PCM per user. Main thread only,
// apart from what says otherwise; events run on the main thread at a later
// drain, never inside a call. Call Update every frame: it drives the volume
// reports, the statistics and the reconnect after a dropped link (the join
// is restored).
class RtcEngine {
public:
    struct Options {
        std::string address;  // "ws://host:port" of the room service
        RoomSocketFactory sockets;
        std::function<double()> now;  // seconds of the app's clock
        bool rawMedia = false;        // send pictures and voice uncoded (the fake hub)
        RtcAudioInput audioInput = RtcAudioInput::Device;
    };

    explicit RtcEngine(Options options);
    ~RtcEngine();
    RtcEngine(const RtcEngine&) = delete;
    RtcEngine& operator=(const RtcEngine&) = delete;

    int Initialize(const RtcEngineContext& context);
    int EnableAudioVolumeIndication(int intervalMs, int smooth, bool reportVad);
    int SetExternalVideoSource(bool enable, bool useTexture = false);
    int SetAudioProfile(int profile);
    int SetAudioScenario(int scenario);
    int EnableAudio();
    int DisableAudio();
    int EnableVideo();
    int SetVideoEncoderConfiguration(const VideoEncoderConfiguration& config);
    int SetChannelProfile(RtcChannelProfile profile);
    int SetClientRole(RtcClientRole role);
    // 0 when the join is under way; OnJoinChannelSuccess or OnError follow.
    // `uid` 0 takes the token's; another uid than the token's is an error.
    int JoinChannel(const std::string& token, const std::string& channelId, const std::string& info, uint32_t uid);
    int LeaveChannel();
    int MuteLocalAudioStream(bool mute);
    int MuteAllRemoteAudioStreams(bool mute);
    // Any thread. 0 when taken; the picture is cropped, turned, fitted into
    // the encoder size and sent at most at the configured frame rate.
    int PushVideoFrame(const ExternalVideoFrame& frame, int trackId = 0);
    // Any thread: 20 ms of 48 kHz mono voice (kVoiceFrame samples) from an
    // external source.
    int PushAudioFrame(const int16_t* samples, size_t count);
    void Update();

    bool InChannel() const { return joined_; }
    uint32_t LocalUid() const { return localUid_; }
    const std::string& ChannelId() const { return channel_; }
    RtcClientRole Role() const { return role_; }

    // Any thread. uid 0 (or the local uid) gives the local picture.
    std::optional<RtcVideoFrame> LatestVideoFrame(uint32_t uid) const;
    // Any thread (the mixer's): takes up to `count` samples of a remote
    // user's voice; fewer when less has arrived.
    size_t ReadRemoteAudio(uint32_t uid, int16_t* out, size_t count);
    std::vector<uint32_t> RemoteAudioUsers() const;
    RtcMediaTimings TakeMediaTimings();

    std::function<void(const std::string& channel, uint32_t uid, int elapsedMs)> OnJoinChannelSuccess;
    std::function<void(const std::string& channel, uint32_t uid, int elapsedMs)> OnRejoinChannelSuccess;
    std::function<void(const RtcStats&)> OnLeaveChannel;
    std::function<void(uint32_t uid, int elapsedMs)> OnUserJoined;
    std::function<void(uint32_t uid, int reason)> OnUserOffline;
    std::function<void()> OnConnectionLost;
    std::function<void(uint32_t uid, int state, int reason, int elapsedMs)> OnRemoteAudioStateChanged;
    std::function<void(const RtcStats&)> OnRtcStats;
    std::function<void(const std::vector<AudioVolumeInfo>& speakers, int speakerNumber, int totalVolume)>
        OnAudioVolumeIndication;
    std::function<void(int code, const std::string& message)> OnError;

    struct Media;

private:
    void Connect();
    void OnText(const std::string& text);
    void OnClosed(uint16_t code);
    void Reset(bool keepChannel);
    void UpdatePublishing();
    void ReportVolumes();
    void ReportStats(double now);
    double Now() const;

    Options options_;
    std::shared_ptr<Media> media_;  // shared with the socket worker and the encoder thread
    std::unique_ptr<WebSocketClient> socket_;
    std::unique_ptr<AudioCapture> capture_;
    bool initialized_ = false;
    std::string appId_;
    std::atomic<bool> sendingVoice_{false};  // read on the capture thread
    std::vector<std::function<void()>> deferred_;  // events and clean-ups run at the next Update
    bool audioEnabled_ = true;
    bool videoEnabled_ = false;
    bool externalSource_ = false;
    RtcClientRole requestedRole_ = RtcClientRole::Audience;
    RtcClientRole role_ = RtcClientRole::Audience;
    std::string token_, channel_;
    uint32_t wantedUid_ = 0;
    uint32_t localUid_ = 0;
    bool joined_ = false;
    bool rejoining_ = false;
    double joinStartedAt_ = 0;
    double joinedAt_ = 0;
    bool muteLocal_ = false;
    std::set<uint32_t> remoteUsers_;
    RoomBackoff backoff_;
    double reconnectAt_ = -1;
    int volumeIntervalMs_ = 0;
    double nextVolumeAt_ = 0;
    bool remoteSpokeLastTime_ = false;
    double nextStatsAt_ = 0;
    uint64_t lastRx_ = 0, lastTx_ = 0, lastRxAudio_ = 0, lastTxAudio_ = 0;
};

}  // namespace platform
