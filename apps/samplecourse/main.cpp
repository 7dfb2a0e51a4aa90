// Writes the sample course: a short video of a figure doing a few moves
// (640 x 480 without sound for the camera stand-in; 854 x 480 and
// 1280 x 720 with a sound track for the course player), the course's
// scoring model as the server sends it, and a landmark track of a user
// copying the moves, for the replay detector.
//
//   samplecourse [output folder]     (default: assets/courses/sample)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "CourseModel.h"
#include "FigureRenderer.h"
#include "engine/camera/VideoFileWriter.h"

namespace fs = std::filesystem;
using namespace samplecourse;

namespace {

bool WriteText(const fs::path& file, const std::string& text) {
    const fs::path temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    return !ec;
}

constexpr int kSampleRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// The course's sound: a soft tick on every half second and a bell at the
// start of every move (higher for each move), so a listener can tell
// whether picture and sound are in step.
std::vector<float> SoundTrack(const CoachRoutine& routine) {
    const auto frames = static_cast<std::size_t>(routine.Duration() * kSampleRate);
    std::vector<float> stereo(frames * 2, 0.0f);
    auto tone = [&](double start, double length, double hz, double level) {
        const auto first = static_cast<std::size_t>(start * kSampleRate);
        const auto count = static_cast<std::size_t>(length * kSampleRate);
        for (std::size_t i = 0; i < count && first + i < frames; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double v = level * std::exp(-t * 12.0) * std::sin(2 * kPi * hz * t);
            stereo[(first + i) * 2] += static_cast<float>(v);
            stereo[(first + i) * 2 + 1] += static_cast<float>(v);
        }
    };
    for (double t = 0; t < routine.Duration(); t += 0.5) tone(t, 0.12, 880, 0.2);
    int n = 0;
    for (const auto& m : routine.Moves()) tone(m.start, 0.6, 440.0 * std::pow(1.25, n++), 0.35);
    return stereo;
}

// Reads the figure's picture (drawn at the model's 640 x 480) at a point of
// an `inner` x `height` picture, bilinear.
void Sample(const std::vector<std::uint8_t>& src, double x, double y, std::uint8_t* out) {
    x = std::clamp(x, 0.0, kWidth - 1.0);
    y = std::clamp(y, 0.0, kHeight - 1.0);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, kWidth - 1), y1 = std::min(y0 + 1, kHeight - 1);
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int px, int py, int c) { return src[(static_cast<std::size_t>(py) * kWidth + px) * 4 + c]; };
    for (int c = 0; c < 4; ++c) {
        const double top = at(x0, y0, c) * (1 - fx) + at(x1, y0, c) * fx;
        const double bottom = at(x0, y1, c) * (1 - fx) + at(x1, y1, c) * fx;
        out[c] = static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
    }
}

// One course video: the figure as the model sees it (640 x 480), scaled to
// the picture's height and centred on a wider backdrop; the routine from
// `from` to `to` seconds (a negative `to`: to its end).
bool WriteVideo(const fs::path& file, int width, int height, bool sound, const CoachRoutine& routine,
                std::string* codec, std::string* error, double from = 0, double to = -1, bool keyed = false) {
    if (to < 0) to = routine.Duration();
    engine::VideoFileWriter writer;
    engine::VideoFileWriter::Options options;
    options.width = width;
    options.height = height;
    options.frameRate = kFrameRate;
    options.quality = 30;
    if (sound) options.audioChannels = 2;
    options.audioSampleRate = kSampleRate;
    if (!writer.Open(file, options, error)) return false;
    const int inner = height * kWidth / kHeight;
    const int inset = (width - inner) / 2;
    const double scale = static_cast<double>(kHeight) / height;
    FigureRenderer renderer(kWidth, kHeight, keyed ? &kKeyColour : nullptr);
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * height * 4);
    const int firstFrame = static_cast<int>(from * kFrameRate);
    const int frames = static_cast<int>(to * kFrameRate) - firstFrame;
    const auto sounds = sound ? SoundTrack(routine) : std::vector<float>();
    const auto soundStart = static_cast<std::size_t>(firstFrame) * kSampleRate / kFrameRate * 2;
    std::size_t soundAt = soundStart;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(firstFrame + i) / kFrameRate;
        renderer.Draw(BuildSkeleton(routine.At(t)), t / routine.Duration());
        const auto& drawn = renderer.Pixels();
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = &picture[static_cast<std::size_t>(y) * width * 4];
            for (int x = 0; x < width; ++x) {
                // The backdrop's edge columns fill the sides.
                const int ix = std::clamp(x - inset, 0, inner - 1);
                Sample(drawn, (ix + 0.5) * scale - 0.5, (y + 0.5) * scale - 0.5, row + x * 4);
            }
        }
        if (!writer.Write(picture, error)) return false;
        if (sound) {
            const auto until = std::min(
                sounds.size(), soundStart + static_cast<std::size_t>((i + 1) * kSampleRate / kFrameRate) * 2);
            if (!writer.WriteAudio(std::span<const float>(sounds.data() + soundAt, until - soundAt), error)) return false;
            soundAt = until;
        }
    }
    *codec = writer.CodecName();
    return writer.Close(error);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(MORVEXA_SOURCE_DIR) / "assets/courses/sample";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const CoachRoutine routine;

    // The videos: the camera's at the model's size, the player's at two
    // sizes with sound.
    struct Size {
        const char* file;
        int width;
        int height;
        bool sound;
    };
    const Size sizes[] = {{"course.mp4", kWidth, kHeight, false},
                          {"course_854.mp4", 854, 480, true},
                          {"course_1280.mp4", 1280, 720, true}};
    std::string codec;
    for (const auto& size : sizes) {
        std::string error;
        if (!WriteVideo(folder / size.file, size.width, size.height, size.sound, routine, &codec, &error)) {
            std::fprintf(stderr, "samplecourse: %s: %s\n", size.file, error.c_str());
            return 1;
        }
    }
    // The AR rendition: the same coach on the key colour, at the player's sizes.
    const Size keyedSizes[] = {{"course_key_854.mp4", 854, 480, true}, {"course_key_1280.mp4", 1280, 720, true}};
    for (const auto& size : keyedSizes) {
        std::string error, keyedCodec;
        if (!WriteVideo(folder / size.file, size.width, size.height, size.sound, routine, &keyedCodec, &error, 0, -1,
                        true)) {
            std::fprintf(stderr, "samplecourse: %s: %s\n", size.file, error.c_str());
            return 1;
        }
    }
    const int frames = static_cast<int>(routine.Duration() * kFrameRate);

    // The teaching segments: the first two moves as short clips with sound.
    const char* teachFiles[] = {"teach_arms.mp4", "teach_reach.mp4"};
    for (std::size_t i = 0; i < 2 && i < routine.Moves().size(); ++i) {
        const auto& move = routine.Moves()[i];
        std::string error, teachCodec;
        if (!WriteVideo(folder / teachFiles[i], 854, 480, true, routine, &teachCodec, &error, move.start, move.end)) {
            std::fprintf(stderr, "samplecourse: %s: %s\n", teachFiles[i], error.c_str());
            return 1;
        }
    }

    // The scoring model and the user's track.
    const auto model = BuildScoringModel(routine);
    const auto track = BuildUserTrack(routine);
    if (!WriteText(folder / "detect_redis.json", model.ToJsonString()) ||
        !WriteText(folder / "user_landmarks.json", track.Serialize(4))) {
        std::fprintf(stderr, "samplecourse: cannot write into %s\n", folder.string().c_str());
        return 1;
    }

    nlohmann::ordered_json info;
    info["name"] = "Sample course";
    info["video"] = "course.mp4";
    info["videoCodec"] = codec;
    info["model"] = "detect_redis.json";
    info["userTrack"] = "user_landmarks.json";
    info["width"] = kWidth;
    info["height"] = kHeight;
    info["frameRate"] = kFrameRate;
    info["duration"] = routine.Duration();
    // The player's files, one per width, with their sound.
    nlohmann::ordered_json videos = nlohmann::ordered_json::array();
    for (const auto& size : sizes)
        if (size.sound)
            videos.push_back({{"file", size.file}, {"width", size.width}, {"height", size.height}});
    info["videos"] = std::move(videos);
    nlohmann::ordered_json keyedVideos = nlohmann::ordered_json::array();
    for (const auto& size : keyedSizes)
        keyedVideos.push_back({{"file", size.file}, {"width", size.width}, {"height", size.height}});
    info["keyedVideos"] = std::move(keyedVideos);
    info["keyColor"] = {std::lround(kKeyColour.r * 255), std::lround(kKeyColour.g * 255), std::lround(kKeyColour.b * 255)};
    info["audio"] = {{"codec", "aac"}, {"sampleRate", kSampleRate}, {"channels", 2}};
    nlohmann::ordered_json moves = nlohmann::ordered_json::array();
    for (const auto& m : routine.Moves()) moves.push_back({{"name", m.name}, {"start", m.start}, {"end", m.end}});
    info["moves"] = std::move(moves);
    if (!WriteText(folder / "course.json", info.dump(2) + "\n")) return 1;

    std::printf("sample course written to %s (%d frames, %s)\n", folder.string().c_str(), frames, codec.c_str());
    return 0;
}
