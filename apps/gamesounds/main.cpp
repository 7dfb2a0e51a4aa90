// Writes the games' effect sounds, synthesised here, as Ogg Vorbis through
// FFmpeg's libvorbis encoder: `gamesounds [OUTPUT_DIR]` (default the
// source tree's assets/resources/Sounds).

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "OggWriter.h"

namespace {

// Used both to synthesise and as the rate given to WriteOggVorbis, so pitch and length stay right
// when it changes.
constexpr int kRate = 44100;
constexpr double kPi = std::numbers::pi;

using Samples = std::vector<float>;

// A tone from `start` for `length` seconds gliding from f0 to f1 Hz, with a
// short attack and an exponential decay; mixed into `out`.
void Tone(Samples& out, double start, double length, double f0, double f1, float gain, double decay = 6,
          bool square = false) {
    const auto first = static_cast<size_t>(start * kRate);
    const auto n = static_cast<size_t>(length * kRate);
    // Grows the buffer but does not shrink it, so tones and noise can be layered in any order.
    // Gaps between them are silence.
    if (out.size() < first + n) out.resize(first + n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = f0 + (f1 - f0) * t / length;
        // Summing the phase step by step keeps the wave continuous while the pitch glides. From
        // 900 to 400 Hz over 0.18 s, the pitch at 0.09 s is 650 Hz.
        phase += 2 * kPi * f / kRate;
        double v = std::sin(phase);
        if (square) v = v > 0 ? 0.6 : -0.6;
        // A 5 ms ramp up here and a 10 ms ramp down at the end keep the wave from starting or
        // stopping with a jump, which would be heard as a click.
        const double attack = std::min(1.0, t / 0.005);
        const double release = std::min(1.0, (length - t) / 0.01);
        // Adds to what is already there. Overlapping layers may pass 1.0, and WriteOggVorbis
        // clamps them.
        out[first + i] += static_cast<float>(gain * v * attack * release * std::exp(-decay * t));
    }
}

// Filtered noise, for whooshes and hits.
void Noise(Samples& out, double start, double length, float gain, double decay, double smooth) {
    // The fixed seed gives each call the same random sequence, so a sound does not change from run
    // to run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    const auto first = static_cast<size_t>(start * kRate);
    const auto n = static_cast<size_t>(length * kRate);
    if (out.size() < first + n) out.resize(first + n);
    float y = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // A one-pole low-pass: y moves the fraction `smooth` towards each new random value. From
        // 0, a value of 0.8 with smooth 0.5 gives 0.4. A smaller fraction sounds duller, and 1
        // would leave the noise unfiltered.
        y += static_cast<float>(smooth) * (u(rng) - y);
        const double env = std::min(1.0, t / 0.02) * std::exp(-decay * t) * std::min(1.0, (length - t) / 0.02);
        out[first + i] += static_cast<float>(gain * y * env);
    }
}

// One output file and the function that mixes its sound into an empty buffer. A slash in the name
// puts the file in a subfolder.
struct Sound {
    const char* name;  // under Sounds/, without extension
    std::function<void(Samples&)> make;
};

// The list is built on the first call and kept, so the returned reference stays valid until the
// program exits.
const std::vector<Sound>& Sounds() {
    static const std::vector<Sound> sounds{
        {"321倒计时",
         [](Samples& s) {
             // The loop index is the start time in seconds: beeps at 0, 1 and 2, then the higher,
             // longer one at 3, ending at 3.6 s.
             for (int i = 0; i < 3; ++i) Tone(s, i, 0.25, 660, 660, 0.5f, 8);
             Tone(s, 3, 0.6, 990, 990, 0.6f, 4);
         }},
        {"打地鼠/击中", [](Samples& s) { Tone(s, 0, 0.18, 900, 400, 0.6f, 18); Noise(s, 0, 0.08, 0.4f, 40, 0.5); }},
        {"打地鼠/受伤", [](Samples& s) { Tone(s, 0, 0.45, 180, 90, 0.55f, 5, true); }},
        {"打地鼠/棕地鼠出来", [](Samples& s) { Tone(s, 0, 0.22, 300, 700, 0.45f, 6); }},
        {"打地鼠/红地鼠出来预警",
         [](Samples& s) {
             for (int i = 0; i < 3; ++i) {
                 // Each round takes 0.3 s, a high beep and then a low one with 10 ms between them.
                 // The third round ends at 0.6 + 0.15 + 0.14 = 0.89 s.
                 Tone(s, i * 0.3, 0.14, 880, 880, 0.4f, 2, true);
                 Tone(s, i * 0.3 + 0.15, 0.14, 660, 660, 0.4f, 2, true);
             }
         }},
        {"打地鼠/开始",
         [](Samples& s) {
             const double notes[] = {523.25, 659.25, 783.99, 1046.5};
             // Notes start every 0.12 s but last 0.3 s, so they ring into each other; the last one
             // ends at 0.66 s.
             for (int i = 0; i < 4; ++i) Tone(s, i * 0.12, 0.3, notes[i], notes[i], 0.45f, 5);
         }},
        {"打地鼠/加血",
         [](Samples& s) {
             Tone(s, 0, 0.2, 784, 784, 0.4f, 6);
             Tone(s, 0.1, 0.35, 1175, 1175, 0.4f, 5);
         }},
        {"ReactionFlow/成功命中", [](Samples& s) { Tone(s, 0, 0.4, 1318.5, 1318.5, 0.45f, 7); Tone(s, 0, 0.4, 1975.5, 1975.5, 0.2f, 9); }},
        {"ReactionFlow/错误命中", [](Samples& s) { Tone(s, 0, 0.35, 240, 160, 0.5f, 6, true); }},
        {"ReactionFlow/倒计时", [](Samples& s) { Tone(s, 0, 0.08, 1500, 1500, 0.5f, 30); }},
        {"点燃火炬", [](Samples& s) { Noise(s, 0, 0.7, 0.6f, 3, 0.15); Tone(s, 0.05, 0.5, 200, 600, 0.25f, 3); }},
        {"错过火炬", [](Samples& s) { Tone(s, 0, 0.5, 500, 200, 0.45f, 4); }},
        {"upgrade",
         [](Samples& s) {
             const double notes[] = {392, 523.25, 659.25, 783.99, 1046.5};
             for (int i = 0; i < 5; ++i) Tone(s, i * 0.09, 0.35, notes[i], notes[i], 0.4f, 5);
         }},
    };
    return sounds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path(MORVEXA_SOURCE_DIR) / "assets/resources/Sounds";
    for (const Sound& sound : Sounds()) {
        Samples samples;
        sound.make(samples);
        const auto file = out / (std::string(sound.name) + ".ogg");
        // Needed for names with a subfolder, and for an output folder that does not exist yet.
        std::filesystem::create_directories(file.parent_path());
        std::string error;
        // The writer pads its own copy, so the length printed below leaves out the added silence.
        // The first failure ends the run, and files written before it stay.
        if (!WriteOggVorbis(file, samples, kRate, 1, error)) {
            std::fprintf(stderr, "gamesounds: %s: %s\n", file.c_str(), error.c_str());
            return 1;
        }
        std::printf("%s (%.2f s)\n", file.c_str(), static_cast<double>(samples.size()) / kRate);
    }
    return 0;
}
