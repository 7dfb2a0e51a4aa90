// Eight members of one room on loopback, each pushing 320 x 240 pictures of
// the sample course at 15 a second to the seven others through the room
// service: push to decoded picture at every receiver, the service's relay
// time, drops, encode and decode times.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/camera/VideoFileImageSource.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "platform/room/RtcEngine.h"
#include "servers/backend/MediaTokens.h"
#include "servers/rooms/RoomServer.h"

namespace {

constexpr int kMembers = 8;
constexpr int kFps = 15;
constexpr int kWidth = 320, kHeight = 240;
constexpr const char* kSecret = "bench-room-secret";
constexpr const char* kChannel = "bench-room";

// Returns 1 to 90 RGBA pictures of 307,200 bytes each. The result is never empty, which the modulo
// by pictures.size() in the push loop relies on. A course that ends early gives a shorter set, and
// the pattern is used only when nothing was read.
std::vector<std::vector<uint8_t>> CoursePictures() {
    std::vector<std::vector<uint8_t>> out;
    engine::VideoFileImageSource source(std::filesystem::path(MORVEXA_SOURCE_DIR) / "assets/courses/sample/course.mp4");
    if (source.Play({kWidth, kHeight, double(kFps)})) {
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
        while (out.size() < 90 && source.DecodeNext())
            if (source.ReadFrame(rgba)) out.push_back(rgba);
    }
    if (out.empty()) {
        // No decoder for the course: a moving pattern keeps the encoder honest.
        for (int i = 0; i < 90; ++i) {
            std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
            // p / 4 is the pixel index, so the four bytes of a pixel share one value, and each
            // picture shifts the pattern by 7: pixel 1 of picture 1 is (1 + 7) % 251 = 8.
            for (size_t p = 0; p < rgba.size(); ++p) rgba[p] = uint8_t((p / 4 + i * 7) % 251);
            out.push_back(std::move(rgba));
        }
    }
    return out;
}

// Takes microseconds by value, because it sorts its own copy, and returns milliseconds. It picks
// the nearest rank without interpolating: for 1,000 samples and q = 0.99 the index is int(989.51)
// = 989. No samples give 0, so a 0 in the report can also mean that nothing was measured.
double Percentile(std::vector<int64_t> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return double(v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))]) / 1000.0;  // ms
}

void BM_RoomOfEight(benchmark::State& state) {
    const auto pictures = CoursePictures();
    servers::RoomServerOptions options;
    options.mediaTokenSecret = kSecret;
    servers::RoomServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Declared before the members, whose sockets are made with it, so on an early return the
    // members are destroyed first.
    engine::MainThreadQueue queue;
    std::vector<std::unique_ptr<platform::RtcEngine>> members;
    int joined = 0;
    for (int i = 0; i < kMembers; ++i) {
        platform::RtcEngine::Options o;
        o.address = server.Url();
        o.sockets = platform::BeastRoomSockets(queue);
        o.audioInput = platform::RtcAudioInput::None;
        auto e = std::make_unique<platform::RtcEngine>(o);
        e->Initialize({server.AppId()});
        e->SetExternalVideoSource(true);
        e->EnableVideo();
        e->SetClientRole(platform::RtcClientRole::Broadcaster);
        e->OnJoinChannelSuccess = [&joined](const std::string&, uint32_t, int) { ++joined; };
        servers::MediaTokenClaims c;
        c.kind = "rtc";
        c.channelName = kChannel;
        // The token and the JoinChannel call below carry the same uid, 100 to 107, and the same
        // channel; the token is signed with the secret the server was given.
        c.uid = 100 + i;
        c.roleCode = 1;
        e->JoinChannel(servers::SignMediaToken(kSecret, c), kChannel, "", uint32_t(100 + i));
        members.push_back(std::move(e));
    }
    // Drains the queue first, then updates every member. All eight share this thread, so each
    // waiting loop has to keep calling it, and a slow update of one member delays the others and
    // shows in their latency.
    auto pump = [&] {
        queue.Drain();
        for (auto& m : members) m->Update();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a failed join into a reported error after 10 seconds instead of an
    // endless wait.
    while (joined < kMembers && std::chrono::steady_clock::now() < deadline) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (joined < kMembers) {
        state.SkipWithError("the members did not all join");
        return;
    }
    // A second to settle (key frames for everybody), then the measured run.
    const double seconds = double(state.range(0));
    std::vector<int64_t> latency, encode, decode, send;
    size_t sent = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool measured = pass == 1;
            // The result is dropped on purpose: samples from joining, and in the second pass from
            // the settling second, must not reach the figures.
            for (auto& m : members) m->TakeMediaTimings();
            const auto start = std::chrono::steady_clock::now();
            const auto end = start + std::chrono::duration<double>(measured ? seconds : 1.0);
            int frame = 0;
            auto next = start;
            while (std::chrono::steady_clock::now() < end) {
                if (std::chrono::steady_clock::now() >= next) {
                    for (int i = 0; i < kMembers; ++i) {
                        // Members start 11 pictures apart, so they do not all send the same one at
                        // once. With 90 pictures, member 7 starts at picture 77 and wraps to 0 at
                        // frame 13.
                        const auto& p = pictures[size_t(frame + i * 11) % pictures.size()];
                        platform::ExternalVideoFrame f;
                        f.buffer = p.data();
                        f.bufferBytes = p.size();
                        // The stride is given in pixels, 320, while bufferBytes counts bytes.
                        f.stride = kWidth;
                        f.height = kHeight;
                        members[size_t(i)]->PushVideoFrame(f);
                    }
                    ++frame;
                    // Advances from the planned time, not from now, so a late round is caught up
                    // and the average rate holds. The step is 66,666 microseconds, about 150
                    // rounds in 10 seconds.
                    next += std::chrono::microseconds(1000000 / kFps);
                }
                pump();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            // Let what is in flight arrive.
            const auto drain = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            // Nothing is pushed here, but pumping goes on; pictures still under way when the
            // timings are collected would count as missing.
            while (std::chrono::steady_clock::now() < drain) {
                pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (!measured) {
                (void)server.RelayStats();
                continue;
            }
            for (auto& m : members) {
                auto t = m->TakeMediaTimings();
                // Counts pictures that were encoded, not calls to PushVideoFrame.
                sent += t.encodeMicros.size();
                latency.insert(latency.end(), t.latencyMicros.begin(), t.latencyMicros.end());
                encode.insert(encode.end(), t.encodeMicros.begin(), t.encodeMicros.end());
                decode.insert(decode.end(), t.decodeMicros.begin(), t.decodeMicros.end());
                send.insert(send.end(), t.sendMicros.begin(), t.sendMicros.end());
            }
        }
    }
    const auto relay = server.RelayStats();
    // Each encoded picture is due at seven receivers: 1,200 sent make 8,400 expected. Decoded
    // pictures are counted by their latency samples.
    const double expected = double(sent) * (kMembers - 1);
    state.counters["frames_sent"] = double(sent);
    state.counters["frames_decoded"] = double(latency.size());
    state.counters["missing"] = std::max(0.0, expected - double(latency.size()));
    state.counters["service_drops"] = double(relay.dropped);
    state.counters["latency_median_ms"] = Percentile(latency, 0.5);
    state.counters["latency_p99_ms"] = Percentile(latency, 0.99);
    state.counters["relay_median_ms"] = Percentile(relay.relayMicros, 0.5);
    state.counters["relay_p99_ms"] = Percentile(relay.relayMicros, 0.99);
    state.counters["encode_median_ms"] = Percentile(encode, 0.5);
    state.counters["encode_p99_ms"] = Percentile(encode, 0.99);
    state.counters["send_median_ms"] = Percentile(send, 0.5);
    state.counters["send_p99_ms"] = Percentile(send, 0.99);
    state.counters["decode_median_ms"] = Percentile(decode, 0.5);
    state.counters["decode_p99_ms"] = Percentile(decode, 0.99);
    // The members go while the server is still running, and only then is it stopped.
    members.clear();
    server.Stop();
}

// The argument is the measured time in seconds. One iteration already lasts about 11.6 seconds: 1
// to settle, 10 measured and two drains of 0.3. Real time is used because the loop sleeps between
// pumps, which CPU time would not show.
BENCHMARK(BM_RoomOfEight)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Set before any benchmark runs, so that messages below warnings do not mix with the report on
    // the console.
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
