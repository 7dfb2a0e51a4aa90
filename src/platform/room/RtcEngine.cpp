/*
 * Joins a media channel over a WebSocket, sends the user's pictures and voice, and keeps other
 * users' decoded media for the caller to fetch. Pushed pictures wait in a single slot for the
 * encoder thread, which prepares, shows, encodes and sends them. Binary messages are decoded on
 * the socket's worker, while text messages drive the join state in OnText. Media holds what these
 * threads share. Initialize must come before JoinChannel, and Update must be called regularly,
 * since reconnects, reports and the release of old sockets happen there.
 */
#include "platform/room/RtcEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "platform/room/AudioCapture.h"
#include "platform/room/hub/HubJson.h"

namespace platform {

namespace {

constexpr const char* kLog = "rtc";
constexpr size_t kMaxRemoteAudioSamples = kVoiceRate;  // 1 s a user
constexpr size_t kMaxTimings = 100000;
// On the 0 to 255 scale of VolumeOf; a steady amplitude of about 322 out of 32768 reaches it.
constexpr int kSpeakingVolume = 5;

// A steady clock is not moved by changes of the system time, so differences hold; the values mean
// nothing as dates.
int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The root mean square as a share of full scale, doubled and spread over 0 to 255: 3277 is 0.1 and
// gives 51, and half of full scale already gives 255.
int VolumeOf(double sumSquares, uint64_t samples) {
    if (samples == 0) return 0;
    const double rms = std::sqrt(sumSquares / double(samples)) / 32768.0;
    return std::clamp(int(rms * 255.0 * 2.0), 0, 255);
}

// At the limit the oldest value goes, so timings that nobody takes cannot grow without end.
void Keep(std::vector<int64_t>& v, int64_t x) {
    if (v.size() >= kMaxTimings) v.erase(v.begin());
    v.push_back(x);
}

}  // namespace

// What the main thread shares with the encoder thread and the socket's
// worker: each part under its own lock.
struct RtcEngine::Media {
    explicit Media(bool rawMedia) : raw(rawMedia) {
        // OnWorker picks its decoders by the same flag, so all clients of a channel must agree on
        // it.
        encoder = raw ? MakeRawVideoEncoder() : MakeH264Encoder(15);
        voiceEncoder = raw ? MakeRawVoiceEncoder() : MakeOpusEncoder();
    }

    const bool raw;

    // Sending: the socket, and whether this user publishes.
    std::mutex sendMutex;
    // Borrowed from the engine's socket_ and set only while joined. It is cleared under sendMutex
    // before the client is let go, so a Send in progress cannot lose it.
    WebSocketClient* socket = nullptr;
    bool publishVideo = false;
    bool publishAudio = false;
    uint32_t videoSequence = 0, audioSequence = 0;

    // The encoder thread takes the newest pushed picture.
    std::mutex frameMutex;
    std::condition_variable frameCv;
    // One slot, not a queue: a new push replaces a picture not yet taken, so a slow encoder skips
    // pictures instead of falling behind.
    std::optional<std::vector<uint8_t>> pendingBytes;
    ExternalVideoFrame pendingFrame;  // sizes and crop of pendingBytes
    int64_t pendingCapture = 0;
    bool stop = false;
    int fps = 15, maxWidth = 640, maxHeight = 480;
    std::atomic<bool> forceKey{true};
    std::unique_ptr<VideoEncoder> encoder;
    // Capture time of the last picture given to the encoder, 0 before the first.
    int64_t lastEncoded = 0;
    std::thread encoderThread;

    // Pictures for the views; uid 0 is the local one.
    mutable std::mutex viewMutex;
    std::map<uint32_t, RtcVideoFrame> latest;
    // One counter for all views, raised under viewMutex, so a changed number tells a new picture.
    uint64_t sequence = 0;

    // Decoders by sender.
    std::mutex decodeMutex;
    std::map<uint32_t, std::unique_ptr<VideoDecoder>> videoDecoders;
    std::map<uint32_t, std::unique_ptr<VoiceDecoder>> voiceDecoders;

    // Remote voices and their loudness since the last report.
    mutable std::mutex audioMutex;
    std::map<uint32_t, std::deque<int16_t>> remoteAudio;
    // Sum of squared samples and their count for each sender; ReportVolumes reads and zeroes them.
    std::map<uint32_t, std::pair<double, uint64_t>> remoteEnergy;
    bool muteRemote = false;

    // Own voice: 20 ms blocks to the encoder; loudness since the last report.
    std::mutex voiceMutex;
    std::unique_ptr<VoiceEncoder> voiceEncoder;
    std::vector<int16_t> voiceBlock;
    double localEnergy = 0;
    uint64_t localSamples = 0;

    std::atomic<uint64_t> rxBytes{0}, txBytes{0}, rxAudioBytes{0}, txAudioBytes{0};

    std::mutex timingMutex;
    RtcMediaTimings timings;

    // Sends header and payload as one message. The lock covers both numbering and sending, so
    // sequence numbers go out in order; video and audio count separately.
    void Send(room::MediaKind kind, bool key, int width, int height, int64_t capture, const std::string& payload) {
        std::string packet(room::MediaPacketHeader::kSize, '\0');
        room::MediaPacketHeader h;
        h.kind = kind;
        h.flags = key ? room::MediaPacketHeader::kKeyFrame : 0;
        h.captureMicros = static_cast<uint64_t>(capture);
        h.width = static_cast<uint16_t>(width);
        h.height = static_cast<uint16_t>(height);
        std::lock_guard lock(sendMutex);
        if (!socket) return;
        h.sequence = kind == room::MediaKind::Video ? videoSequence++ : audioSequence++;
        room::WriteMediaHeader(h, reinterpret_cast<uint8_t*>(packet.data()));
        packet += payload;
        // Only messages the socket accepts are counted, header included.
        if (socket->SendBytes(std::vector<uint8_t>(packet.begin(), packet.end()))) {
            txBytes += packet.size();
            if (kind == room::MediaKind::Audio) txAudioBytes += packet.size();
        }
    }

    void EncoderLoop() {
        for (;;) {
            std::vector<uint8_t> bytes;
            ExternalVideoFrame f;
            int64_t capture = 0;
            {
                // Held just to empty the slot, so PushVideoFrame does not wait for a picture being
                // encoded.
                std::unique_lock lock(frameMutex);
                frameCv.wait(lock, [&] { return stop || pendingBytes.has_value(); });
                if (stop) return;
                bytes = std::move(*pendingBytes);
                pendingBytes.reset();
                f = pendingFrame;
                capture = pendingCapture;
            }
            auto picture = PreparePicture(bytes.data(), bytes.size(), f.stride, f.height, f.cropLeft, f.cropTop,
                                          f.cropRight, f.cropBottom, f.rotation, maxWidth, maxHeight);
            if (!picture) continue;
            // A copy, because the encoder still reads the picture while views may hold this buffer
            // for as long as they like.
            auto shared = std::make_shared<std::vector<uint8_t>>(picture->pixels);
            {
                // The local view is updated before the publishing test, so it works without a
                // channel too.
                std::lock_guard lock(viewMutex);
                latest[0] = RtcVideoFrame{picture->width, picture->height, shared, ++sequence, capture, capture};
            }
            bool publish = false;
            {
                std::lock_guard lock(sendMutex);
                publish = publishVideo && socket;
            }
            // At most the configured rate: a push that comes too soon only
            // shows locally (a little slack for an uneven caller).
            if (!publish || (lastEncoded != 0 && capture - lastEncoded < int64_t(1e6 / fps * 0.8))) continue;
            // At 15 fps the smallest gap is 53,333 microseconds, so of pushes 33 ms apart every
            // second one is encoded. The first always passes, as lastEncoded is 0.
            lastEncoded = capture;
            const int64_t started = NowMicros();
            // exchange reads and clears the request in one step, so one raised during the encoding
            // stays for the next picture.
            auto encoded = encoder->Encode(*picture, forceKey.exchange(false));
            const int64_t took = NowMicros() - started;
            if (!encoded) continue;
            {
                std::lock_guard lock(timingMutex);
                Keep(timings.encodeMicros, took);
            }
            Send(room::MediaKind::Video, encoded->keyFrame, picture->width, picture->height, capture, encoded->bytes);
            // Measured from the push, so it includes the wait in the slot, the preparation and the
            // encoding.
            std::lock_guard lock(timingMutex);
            Keep(timings.sendMicros, NowMicros() - capture);
        }
    }

    // The socket worker's handler: media is decoded here, off the main thread.
    bool OnWorker(const WebSocketMessage& m) {
        // Text is declined here; OnMessage passes it to OnText.
        if (!m.binary) return false;
        rxBytes += m.data.size();
        auto header = room::ReadMediaHeader(m.data);
        // An unreadable binary message still counts as handled and is dropped here.
        if (!header) return true;
        const std::string payload = m.data.substr(room::MediaPacketHeader::kSize);
        if (header->kind == room::MediaKind::Audio) {
            rxAudioBytes += m.data.size();
            std::vector<int16_t> pcm;
            {
                // Held through the decoding, so that Forget cannot delete a decoder in use.
                std::lock_guard lock(decodeMutex);
                auto& d = voiceDecoders[header->uid];
                if (!d) d = raw ? MakeRawVoiceDecoder() : MakeOpusDecoder();
                pcm = d->Decode(payload);
            }
            std::lock_guard lock(audioMutex);
            // Tested only after decoding, so the decoder's state follows the stream through a
            // mute.
            if (muteRemote) return true;
            auto& buffer = remoteAudio[header->uid];
            auto& energy = remoteEnergy[header->uid];
            for (int16_t s : pcm) {
                buffer.push_back(s);
                energy.first += double(s) * s;
            }
            // Counts all decoded samples, even those the limit below pushes out. With a full
            // buffer of 48,000, a new block of 960 drops the oldest 960.
            energy.second += pcm.size();
            while (buffer.size() > kMaxRemoteAudioSamples) buffer.pop_front();
            return true;
        }
        const int64_t started = NowMicros();
        std::optional<RgbaPicture> picture;
        {
            std::lock_guard lock(decodeMutex);
            auto& d = videoDecoders[header->uid];
            // A decoder starts at a key frame; what comes before one is useless.
            if (!d && !header->IsKeyFrame()) return true;
            if (!d) d = raw ? MakeRawVideoDecoder() : MakeH264Decoder();
            picture = d->Decode(payload, header->width, header->height);
        }
        if (!picture) return true;
        const int64_t done = NowMicros();
        {
            std::lock_guard lock(timingMutex);
            Keep(timings.decodeMicros, done - started);
            // The sender's clock is only a claim: a capture time after the
            // arrival (or beyond the range) says nothing about latency.
            if (header->captureMicros <= uint64_t(done))
                Keep(timings.latencyMicros, done - int64_t(header->captureMicros));
        }
        auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(picture->pixels));
        std::lock_guard lock(viewMutex);
        latest[header->uid] =
            RtcVideoFrame{picture->width, picture->height, shared, ++sequence, int64_t(header->captureMicros), done};
        return true;
    }

    // Gathers samples of any count into blocks of kVoiceFrame. voiceMutex stays held across Send,
    // which takes sendMutex, so code that holds sendMutex must not take voiceMutex.
    void OnVoice(const int16_t* samples, size_t count, bool sendIt) {
        std::lock_guard lock(voiceMutex);
        for (size_t i = 0; i < count; ++i) {
            if (sendIt) localEnergy += double(samples[i]) * samples[i];
            voiceBlock.push_back(samples[i]);
            // Two calls of 480 samples make one block; a call of 1000 fills one and leaves 40
            // waiting.
            if (voiceBlock.size() < size_t(kVoiceFrame)) continue;
            if (sendIt)
                if (auto encoded = voiceEncoder->Encode(voiceBlock.data()))
                    Send(room::MediaKind::Audio, false, kVoiceRate / 10, 1, NowMicros(), *encoded);
            voiceBlock.clear();
        }
        if (sendIt) localSamples += count;
    }

    // Takes the locks one after another, never two together, so it adds no lock order to keep.
    void Forget(uint32_t uid) {
        {
            std::lock_guard lock(viewMutex);
            latest.erase(uid);
        }
        {
            std::lock_guard lock(audioMutex);
            remoteAudio.erase(uid);
            remoteEnergy.erase(uid);
        }
        std::lock_guard lock(decodeMutex);
        videoDecoders.erase(uid);
        voiceDecoders.erase(uid);
    }
};

RtcEngine::RtcEngine(Options options) : options_(std::move(options)), media_(std::make_shared<Media>(options_.rawMedia)) {
    // The thread uses a plain pointer, which holds because the destructor joins it before media_
    // goes.
    Media* m = media_.get();
    media_->encoderThread = std::thread([m] { m->EncoderLoop(); });
}

RtcEngine::~RtcEngine() {
    // Goes first because its callback reads sendingVoice_ through this.
    capture_.reset();
    {
        std::lock_guard lock(media_->sendMutex);
        media_->socket = nullptr;
    }
    if (socket_) {
        socket_->DetachCallbacks();
        socket_.reset();
    }
    {
        // stop is set under the lock, so the encoder thread cannot miss it between testing its
        // condition and falling asleep.
        std::lock_guard lock(media_->frameMutex);
        media_->stop = true;
    }
    media_->frameCv.notify_all();
    media_->encoderThread.join();
}

double RtcEngine::Now() const {
    if (options_.now) return options_.now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// May be called again: an open capture is kept. A microphone that does not open is no error; the
// engine runs on without voice.
int RtcEngine::Initialize(const RtcEngineContext& context) {
    if (context.appId.empty()) return room::Code::InvalidArgument;
    appId_ = context.appId;
    initialized_ = true;
    if (options_.audioInput == RtcAudioInput::Device && !capture_) {
        std::weak_ptr<Media> w = media_;
        std::string why;
        capture_ = AudioCapture::Open(
            [w, this](const int16_t* samples, size_t count) {
                if (auto m = w.lock()) m->OnVoice(samples, count, sendingVoice_.load());
            },
            &why);
        if (!capture_) engine::Log::Info("voice stays silent: " + why, kLog);
    }
    return room::Code::Ok;
}

int RtcEngine::EnableAudioVolumeIndication(int intervalMs, int, bool) {
    // Zero or less turns the reports off; 1 to 9 ms is raised to 10.
    volumeIntervalMs_ = intervalMs > 0 ? std::max(intervalMs, 10) : 0;
    nextVolumeAt_ = Now() + volumeIntervalMs_ / 1000.0;
    return room::Code::Ok;
}

int RtcEngine::SetExternalVideoSource(bool enable, bool) {
    externalSource_ = enable;
    return room::Code::Ok;
}

int RtcEngine::SetAudioProfile(int) {
    return room::Code::Ok;
}

int RtcEngine::SetAudioScenario(int) {
    return room::Code::Ok;
}

int RtcEngine::EnableAudio() {
    audioEnabled_ = true;
    UpdatePublishing();
    return room::Code::Ok;
}

int RtcEngine::DisableAudio() {
    audioEnabled_ = false;
    UpdatePublishing();
    return room::Code::Ok;
}

int RtcEngine::EnableVideo() {
    videoEnabled_ = true;
    UpdatePublishing();
    return room::Code::Ok;
}

int RtcEngine::SetVideoEncoderConfiguration(const VideoEncoderConfiguration& config) {
    if (config.width <= 0 || config.height <= 0 || config.frameRate <= 0) return room::Code::InvalidArgument;
    std::lock_guard lock(media_->frameMutex);
    // Never above what the service is sized for.
    media_->maxWidth = std::min(config.width, 640);
    media_->maxHeight = std::min(config.height, 480);
    // A request for 1280x720 at 30 becomes 640x480 at 15. The sizes are bounds for PreparePicture,
    // which keeps the picture's shape, so 1280x720 comes out as 640x360.
    media_->fps = std::min(config.frameRate, 15);
    return room::Code::Ok;
}

int RtcEngine::SetChannelProfile(RtcChannelProfile) {
    return room::Code::Ok;
}

// Does not start publishing: UpdatePublishing goes by role_, which the join answer sets.
int RtcEngine::SetClientRole(RtcClientRole role) {
    requestedRole_ = role;
    return room::Code::Ok;
}

// Ok means only that the attempt has begun; the outcome comes through OnJoinChannelSuccess or
// OnError. A socket left from an earlier join must first go through LeaveChannel.
int RtcEngine::JoinChannel(const std::string& token, const std::string& channelId, const std::string&, uint32_t uid) {
    if (!initialized_) return room::Code::NotReady;
    if (token.empty() || !room::IsValidId(channelId)) return room::Code::InvalidArgument;
    if (socket_) return room::Code::AlreadyLoggedIn;
    token_ = token;
    channel_ = channelId;
    wantedUid_ = uid;
    rejoining_ = false;
    backoff_.Reset();
    joinStartedAt_ = Now();
    Connect();
    return room::Code::Ok;
}

void RtcEngine::Connect() {
    // The worker's handler holds Media weakly and not the engine, so a late message finds either
    // live media or nothing.
    std::weak_ptr<Media> w = media_;
    socket_ = options_.sockets({options_.address + room::kMediaPath, [w](const WebSocketMessage& m) {
                                    auto media = w.lock();
                                    return media && media->OnWorker(m);
                                }});
    // Runs at every opening, so a reconnect joins again with the same token, uid and channel.
    socket_->OnOpen = [this] {
        socket_->Send(nlohmann::json{{"op", "join"}, {"appId", appId_}, {"token", token_}, {"uid", wantedUid_},
                                     {"channel", channel_}}
                          .dump());
    };
    socket_->OnMessage = [this](const WebSocketMessage& m) {
        if (!m.binary) OnText(m.data);
    };
    socket_->OnClosed = [this](uint16_t code, const std::string&) { OnClosed(code); };
    socket_->OnError = [](const std::string& error) { engine::Log::Info("media link: " + error, kLog); };
    socket_->Connect();
}

// The one place that derives what may be sent. Call it after any change of the join state, role,
// mute or enabled media, or the other threads keep working with the old answer.
void RtcEngine::UpdatePublishing() {
    const bool broadcaster = joined_ && role_ == RtcClientRole::Broadcaster;
    sendingVoice_ = broadcaster && audioEnabled_ && !muteLocal_;
    std::lock_guard lock(media_->sendMutex);
    media_->socket = joined_ ? socket_.get() : nullptr;
    media_->publishVideo = broadcaster && videoEnabled_ && externalSource_;
    media_->publishAudio = sendingVoice_;
}

void RtcEngine::OnText(const std::string& text) {
    using Json = nlohmann::json;
    // Without exceptions, malformed text becomes a discarded value and is ignored.
    auto j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return;
    const std::string ev = room::hubjson::Text(j, "ev");
    const int elapsed = int((Now() - joinedAt_) * 1000);
    // Gives 0 when the uid is missing or not an unsigned number.
    auto uidOf = [&](const Json& o) { return o.contains("uid") && o["uid"].is_number_unsigned() ? o["uid"].get<uint32_t>() : 0u; };
    if (ev == "joined") {
        const int code = room::hubjson::Number(j, "code", room::Code::Failure);
        if (code != room::Code::Ok) {
            engine::Log::Warning("video join refused: " + room::CodeName(code), kLog);
            // Reset comes before the callback, so a handler can call JoinChannel again at once.
            // The callback is copied first, so a handler may also replace it while it runs.
            Reset(false);
            if (auto cb = OnError) cb(code, room::CodeName(code));
            return;
        }
        const uint32_t uid = uidOf(j);
        // A wanted uid of 0 accepts whichever the service assigns; any other must come back
        // unchanged.
        if (wantedUid_ != 0 && uid != wantedUid_) {
            Reset(false);
            if (auto cb = OnError) cb(room::Code::InvalidToken, "the uid is not the token's");
            return;
        }
        const bool rejoin = rejoining_;
        joined_ = true;
        rejoining_ = false;
        backoff_.Reset();
        localUid_ = uid;
        role_ = room::hubjson::Number(j, "role", 2) == 1 ? RtcClientRole::Broadcaster : RtcClientRole::Audience;
        // Kept over a rejoin, so durations span the whole call, outages included.
        if (!rejoin) joinedAt_ = Now();
        UpdatePublishing();
        // The others may have no decoder for this user yet, and theirs starts only at a key frame.
        media_->forceKey = true;
        // A mute chosen before the join, or while the link was down, has not been sent on this
        // connection.
        if (muteLocal_) socket_->Send(Json{{"op", "muteAudio"}, {"mute", true}}.dump());
        std::set<uint32_t> present;
        std::vector<std::pair<uint32_t, bool>> users;
        if (auto it = j.find("users"); it != j.end() && it->is_array())
            for (const auto& u : *it)
                if (u.is_object()) {
                    present.insert(uidOf(u));
                    users.emplace_back(uidOf(u), room::hubjson::Flag(u, "muted"));
                }
        const int ms = int((Now() - joinStartedAt_) * 1000);
        if (rejoin) {
            if (auto cb = OnRejoinChannelSuccess) cb(channel_, uid, ms);
        } else if (auto cb = OnJoinChannelSuccess) {
            cb(channel_, uid, ms);
        }
        // Brings the known users in line with the answer. If 2 and 3 were known and 3 and 4 are
        // listed, 2 is reported offline and 4 joined, while 3 passes without either. The loop
        // walks a copy because it erases from the set.
        for (uint32_t gone : std::set<uint32_t>(remoteUsers_))
            if (!present.count(gone)) {
                remoteUsers_.erase(gone);
                media_->Forget(gone);
                if (auto cb = OnUserOffline) cb(gone, room::UserOfflineReason::Dropped);
            }
        for (auto [u, muted] : users) {
            if (remoteUsers_.insert(u).second)
                if (auto cb = OnUserJoined) cb(u, 0);
            if (muted)
                if (auto cb = OnRemoteAudioStateChanged)
                    cb(u, room::RemoteAudioState::Stopped, room::RemoteAudioReason::RemoteMuted, 0);
        }
        return;
    }
    if (ev == "userJoined") {
        const uint32_t uid = uidOf(j);
        remoteUsers_.insert(uid);
        if (auto cb = OnUserJoined) cb(uid, elapsed);
    } else if (ev == "userOffline") {
        const uint32_t uid = uidOf(j);
        remoteUsers_.erase(uid);
        media_->Forget(uid);
        if (auto cb = OnUserOffline) cb(uid, room::hubjson::Number(j, "reason", 0));
    } else if (ev == "remoteAudioState") {
        if (auto cb = OnRemoteAudioStateChanged) cb(uidOf(j), room::hubjson::Number(j, "state", 0), room::hubjson::Number(j, "reason", 0), elapsed);
    } else if (ev == "keyFrameRequest") {
        media_->forceKey = true;
    } else if (ev == "error") {
        const int code = room::hubjson::Number(j, "code", room::Code::Failure);
        if (auto cb = OnError) cb(code, room::CodeName(code));
    }
}

// Only a link that had been joined is retried. A first attempt that fails ends in TimedOut, and a
// login elsewhere ends the session, since retrying would only compete with it.
void RtcEngine::OnClosed(uint16_t code) {
    const bool wasJoined = joined_ || rejoining_;
    {
        std::lock_guard lock(media_->sendMutex);
        media_->socket = nullptr;
    }
    joined_ = false;
    UpdatePublishing();
    if (code == room::kCloseRefused || token_.empty()) return;  // reported with the join answer
    if (code == room::kCloseLoggedInElsewhere) {
        Reset(false);
        if (auto cb = OnError) cb(room::Code::AlreadyLoggedIn, "joined elsewhere");
        return;
    }
    if (!wasJoined) {
        Reset(false);
        if (auto cb = OnError) cb(room::Code::TimedOut, "the video channel could not be reached");
        return;
    }
    // Reported once for an outage; failed attempts after it only set the next time.
    if (!rejoining_)
        if (auto cb = OnConnectionLost) cb();
    rejoining_ = true;
    reconnectAt_ = Now() + backoff_.Next();
}

void RtcEngine::Reset(bool keepChannel) {
    joined_ = false;
    rejoining_ = false;
    reconnectAt_ = -1;
    // An empty token marks the session as over: OnClosed stops early and Update does not
    // reconnect.
    token_.clear();
    if (!keepChannel) {
        for (uint32_t uid : remoteUsers_) media_->Forget(uid);
        remoteUsers_.clear();
    }
    // Clears the pointer shared with the sending threads, so it must run before socket_ is given
    // up below.
    UpdatePublishing();
    if (socket_) {
        // Dropped at the next Update: this may run inside its own callback.
        auto old = std::shared_ptr<WebSocketClient>(std::move(socket_));
        old->DetachCallbacks();
        old->Close();
        // std::function needs a capture it can copy, hence the shared_ptr. The empty function only
        // holds the last reference until Update lets it go.
        deferred_.push_back([old] {});
    }
}

int RtcEngine::LeaveChannel() {
    const bool wasJoined = joined_ || rejoining_;
    if (socket_ && joined_) socket_->Send(nlohmann::json{{"op", "leave"}}.dump());
    // Taken before Reset clears the join state. The byte counts run since the engine was made, not
    // since the join.
    RtcStats stats;
    stats.duration = wasJoined ? Now() - joinedAt_ : 0;
    stats.rxBytes = media_->rxBytes;
    stats.txBytes = media_->txBytes;
    Reset(false);
    channel_.clear();
    localUid_ = 0;
    // Put off to the next Update, so OnLeaveChannel does not run inside this call; it is left out
    // if there was no channel to leave.
    if (wasJoined)
        deferred_.push_back([this, stats] {
            if (auto cb = OnLeaveChannel) cb(stats);
        });
    return room::Code::Ok;
}

int RtcEngine::MuteLocalAudioStream(bool mute) {
    muteLocal_ = mute;
    UpdatePublishing();
    if (socket_ && joined_) socket_->Send(nlohmann::json{{"op", "muteAudio"}, {"mute", mute}}.dump());
    return room::Code::Ok;
}

int RtcEngine::MuteAllRemoteAudioStreams(bool mute) {
    std::lock_guard lock(media_->audioMutex);
    media_->muteRemote = mute;
    // Voices already buffered are dropped too, so the mute is heard at once and old speech does
    // not return after it.
    if (mute) {
        media_->remoteAudio.clear();
        media_->remoteEnergy.clear();
    }
    return room::Code::Ok;
}

// Copies the pixels, so the caller may reuse its buffer on return. stride is in pixels, and the
// full stride x height must be present even if edges are cropped.
int RtcEngine::PushVideoFrame(const ExternalVideoFrame& frame, int) {
    if (!frame.buffer || frame.stride <= 0 || frame.height <= 0 ||
        frame.bufferBytes < size_t(frame.stride) * size_t(frame.height) * 4)
        return room::Code::InvalidArgument;
    std::vector<uint8_t> bytes(frame.buffer, frame.buffer + size_t(frame.stride) * frame.height * 4);
    {
        std::lock_guard lock(media_->frameMutex);
        media_->pendingBytes = std::move(bytes);
        media_->pendingFrame = frame;
        // The caller's pointer may not outlive this call; pendingBytes holds the pixels from here
        // on.
        media_->pendingFrame.buffer = nullptr;
        media_->pendingCapture = NowMicros();
    }
    media_->frameCv.notify_one();
    return room::Code::Ok;
}

int RtcEngine::PushAudioFrame(const int16_t* samples, size_t count) {
    if (!samples || count == 0) return room::Code::InvalidArgument;
    // With a capture device the samples come from there; a second source would mix into the same
    // voice block.
    if (options_.audioInput != RtcAudioInput::External) return room::Code::NotReady;
    media_->OnVoice(samples, count, sendingVoice_.load());
    return room::Code::Ok;
}

std::optional<RtcVideoFrame> RtcEngine::LatestVideoFrame(uint32_t uid) const {
    // The user's own picture is stored under 0, so asking by the joined uid finds it too.
    if (uid == localUid_) uid = 0;
    std::lock_guard lock(media_->viewMutex);
    auto it = media_->latest.find(uid);
    if (it == media_->latest.end()) return std::nullopt;
    return it->second;
}

// Moves up to count samples out of the buffer and returns how many; the rest of out is left
// untouched. 0 means an unknown user or nothing waiting.
size_t RtcEngine::ReadRemoteAudio(uint32_t uid, int16_t* out, size_t count) {
    std::lock_guard lock(media_->audioMutex);
    auto it = media_->remoteAudio.find(uid);
    if (it == media_->remoteAudio.end()) return 0;
    const size_t n = std::min(count, it->second.size());
    std::copy_n(it->second.begin(), n, out);
    it->second.erase(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

std::vector<uint32_t> RtcEngine::RemoteAudioUsers() const {
    std::lock_guard lock(media_->audioMutex);
    std::vector<uint32_t> out;
    // A user stays listed with an empty buffer, until Forget or a mute of all removes the entry.
    for (const auto& [uid, buffer] : media_->remoteAudio) out.push_back(uid);
    return out;
}

RtcMediaTimings RtcEngine::TakeMediaTimings() {
    std::lock_guard lock(media_->timingMutex);
    // Hands over the timings and leaves empty ones, so each value is reported once.
    return std::exchange(media_->timings, {});
}

void RtcEngine::Update() {
    // Moved out first, because a function run here may add to deferred_; what it adds waits for
    // the next Update.
    auto deferred = std::move(deferred_);
    deferred_.clear();
    for (auto& fn : deferred) fn();
    const double now = Now();
    if (reconnectAt_ >= 0 && now >= reconnectAt_ && !token_.empty()) {
        // -1 means that no attempt is due; OnClosed sets a new time if this one fails.
        reconnectAt_ = -1;
        if (socket_) {
            socket_->DetachCallbacks();
            auto old = std::shared_ptr<WebSocketClient>(std::move(socket_));
            // Connect replaces socket_, so the old client, already detached, is kept until the
            // next Update.
            deferred_.push_back([old] {});
        }
        Connect();
    }
    if (!joined_) return;
    if (volumeIntervalMs_ > 0 && now >= nextVolumeAt_) {
        // Counted from now and not from the missed time, so a late Update brings one report, not a
        // burst.
        nextVolumeAt_ = now + volumeIntervalMs_ / 1000.0;
        ReportVolumes();
    }
    if (now >= nextStatsAt_) {
        // Without a start time the first pass only begins the period. The 2.0 below must match the
        // division by 2 in ReportStats.
        if (nextStatsAt_ > 0) ReportStats(now);
        nextStatsAt_ = now + 2.0;
    }
}

// Takes and zeroes the sums under the locks, then calls back with none held, so a handler may call
// the engine.
void RtcEngine::ReportVolumes() {
    int local = 0;
    {
        std::lock_guard lock(media_->voiceMutex);
        local = VolumeOf(media_->localEnergy, media_->localSamples);
        media_->localEnergy = 0;
        media_->localSamples = 0;
    }
    std::vector<AudioVolumeInfo> remote;
    int total = 0;
    {
        std::lock_guard lock(media_->audioMutex);
        for (auto& [uid, energy] : media_->remoteEnergy) {
            const int v = VolumeOf(energy.first, energy.second);
            if (v >= kSpeakingVolume) {
                remote.push_back({uid, v});
                // The loudest voice, not the sum: 40 and 60 give 60.
                total = std::max(total, v);
            }
            energy = {0, 0};
        }
    }
    if (auto cb = OnAudioVolumeIndication) {
        cb({AudioVolumeInfo{0, muteLocal_ ? 0 : local}}, 1, muteLocal_ ? 0 : local);
        // Remote voices while someone speaks, and once after.
        if (!remote.empty() || remoteSpokeLastTime_) cb(remote, int(remote.size()), total);
    }
    remoteSpokeLastTime_ = !remote.empty();
}

void RtcEngine::ReportStats(double now) {
    const uint64_t rx = media_->rxBytes, tx = media_->txBytes, rxA = media_->rxAudioBytes, txA = media_->txAudioBytes;
    // Bytes in a 2 s period to kilobits a second: 100,000 bytes give 400.
    auto kbps = [](uint64_t bytes) { return int(bytes * 8 / 1000 / 2); };
    RtcStats s;
    s.duration = now - joinedAt_;
    s.rxBytes = rx;
    s.txBytes = tx;
    s.rxKBitRate = kbps(rx - lastRx_);
    s.txKBitRate = kbps(tx - lastTx_);
    s.rxAudioKBitRate = kbps(rxA - lastRxAudio_);
    s.txAudioKBitRate = kbps(txA - lastTxAudio_);
    s.rxVideoKBitRate = s.rxKBitRate - s.rxAudioKBitRate;
    s.txVideoKBitRate = s.txKBitRate - s.txAudioKBitRate;
    // The remote users plus this one.
    s.userCount = int(remoteUsers_.size()) + 1;
    lastRx_ = rx;
    lastTx_ = tx;
    lastRxAudio_ = rxA;
    lastTxAudio_ = txA;
    if (auto cb = OnRtcStats) cb(s);
}

}  // namespace platform
