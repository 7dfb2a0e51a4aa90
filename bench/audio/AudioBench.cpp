// The games' audio per frame and at load: one frame's spectrum with its
// eight bands (the wall game reads them every frame), and decoding a whole
// Ogg Vorbis piece of music (98 s, as long as the wall game's) to the
// mixer's format.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "OggWriter.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "games/audio/AudioPeer.h"

namespace {
constexpr engine::AudioFormat kFormat{48000, engine::SpeakerMode::Stereo};

// Music-like stereo: a few tones with a beat and some noise.
std::vector<float> Music(double seconds, int rate) {
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<float> v(frames * 2);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double beat = std::exp(-8 * std::fmod(t, 0.5));
        const double s = 0.25 * std::sin(2 * std::numbers::pi * 220 * t) + 0.15 * std::sin(2 * std::numbers::pi * 330 * t) +
                         0.2 * beat * std::sin(2 * std::numbers::pi * 60 * t);
        v[i * 2] = static_cast<float>(s) + noise(rng);
        v[i * 2 + 1] = static_cast<float>(s * 0.9) + noise(rng);
    }
    return v;
}

void BM_SpectrumAndBands(benchmark::State& state) {
    engine::App app;
    engine::Audio::Start(app, engine::Audio::Options{true, kFormat});
    app.Step(0.01f);
    auto* source = engine::GameObject::Create("Music")->AddComponent<engine::AudioSource>();
    source->SetClip(std::make_shared<engine::AudioClip>("music", kFormat, Music(10, kFormat.sampleRate)));
    source->Play();
    app.RunFor(1, 1.0f / 60);
    std::array<float, AudioPeer::BandCount> bands{};
    for (auto _ : state) {
        auto spectrum = source->GetSpectrumData(AudioPeer::SampleCount, 0, engine::FFTWindow::Blackman);
        AudioPeer::MakeFrequencyBands(spectrum, bands);
        benchmark::DoNotOptimize(bands);
    }
    engine::Audio::Stop();
}
BENCHMARK(BM_SpectrumAndBands)->Unit(benchmark::kMicrosecond);

void BM_DecodeOggPiece(benchmark::State& state) {
    constexpr double kSeconds = 98;
    const auto file = std::filesystem::temp_directory_path() / ("morvexa-bench-" + std::to_string(::getpid()) + ".ogg");
    std::string error;
    if (!WriteOggVorbis(file, Music(kSeconds, 44100), 44100, 2, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        auto clip = engine::AudioClip::Load(file.string(), kFormat, &error);
        if (!clip) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(clip->data().data());
    }
    // How many times faster than the music plays.
    state.counters["x_real_time"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove(file);
}
BENCHMARK(BM_DecodeOggPiece)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
