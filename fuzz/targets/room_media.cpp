// The video/voice half of the room service as the app reads it: an
// RtcEngine joined to a channel over a scripted connection, reading what the
// service sends: text events on the main thread and binary media packets on
// the socket worker (header, then the codec's bytes), decoded and handed to
// the views and the mixer. The first byte picks the raw codecs (odd) or
// H.264 and Opus (even); the rest is frames, each led by a byte that says
// how it arrives: even as a text event (up to a NUL byte), odd as a media
// packet (a two-byte length, then the packet).

#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "QuietSocket.h"
#include "platform/room/RtcEngine.h"

static const bool quiet = fuzz::QuietLogs();

namespace {

constexpr const char* kJoined =
    R"({"ev":"joined","code":0,"channel":"room-1","uid":7,"role":1,"users":[{"uid":8,"muted":false}]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    const bool raw = (in.Byte() & 1) != 0;
    double clock = 0;
    fuzz::QuietSocket* socket = nullptr;
    std::function<bool(const platform::WebSocketMessage&)> worker;
    size_t seen = 0;  // what the callbacks were handed, so nothing is optimised away
    {
        platform::RtcEngine::Options options;
        options.address = "ws://127.0.0.1:1";
        options.rawMedia = raw;
        options.audioInput = platform::RtcAudioInput::None;
        options.now = [&clock] { return clock; };
        options.sockets = [&](const platform::RoomSocketRequest& request) {
            auto s = std::make_unique<fuzz::QuietSocket>();
            socket = s.get();
            worker = request.onWorkerMessage;
            return s;
        };
        platform::RtcEngine engine(options);
        engine.OnUserJoined = [&](uint32_t uid, int) { seen += uid; };
        engine.OnUserOffline = [&](uint32_t uid, int) { seen += uid; };
        engine.OnRemoteAudioStateChanged = [&](uint32_t uid, int, int, int) { seen += uid; };
        engine.OnAudioVolumeIndication = [&](const std::vector<platform::AudioVolumeInfo>& s, int, int) {
            seen += s.size();
        };
        engine.OnError = [&](int code, const std::string&) { seen += static_cast<size_t>(code != 0); };
        engine.Initialize({"app"});
        engine.EnableAudioVolumeIndication(200, 3, false);
        engine.SetExternalVideoSource(true);
        engine.EnableVideo();
        engine.SetClientRole(platform::RtcClientRole::Broadcaster);
        engine.JoinChannel("token", "room-1", "", 0);
        if (socket && socket->OnOpen) socket->OnOpen();
        if (socket && socket->OnMessage) socket->OnMessage({false, kJoined});
        while (!in.Empty()) {
            if ((in.Byte() & 1) != 0) {
                std::string packet = in.Sized();
                if (worker) worker({true, packet});
            } else if (socket && socket->OnMessage) {
                socket->OnMessage({false, in.Piece()});
            }
        }
        clock += 1;
        engine.Update();
        for (uint32_t uid : {0u, 7u, 8u, 9u})
            if (auto picture = engine.LatestVideoFrame(uid)) seen += picture->rgba ? picture->rgba->size() : 0;
        std::vector<int16_t> pcm(platform::kVoiceFrame);
        for (uint32_t uid : engine.RemoteAudioUsers()) seen += engine.ReadRemoteAudio(uid, pcm.data(), pcm.size());
        engine.LeaveChannel();
        engine.Update();
    }
    return seen == 1 ? 0 : 0;
}
