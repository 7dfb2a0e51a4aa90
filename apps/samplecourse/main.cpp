// Writes the sample course: a short video of a figure doing a few moves,
// the course's scoring model as the server sends it, and a landmark track
// of a user copying the moves, for the replay detector.
//
//   samplecourse [output folder]     (default: assets/courses/sample)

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

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(MORVEXA_SOURCE_DIR) / "assets/courses/sample";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const CoachRoutine routine;

    // The video.
    engine::VideoFileWriter writer;
    engine::VideoFileWriter::Options options;
    options.width = kWidth;
    options.height = kHeight;
    options.frameRate = kFrameRate;
    options.quality = 30;
    std::string error;
    const fs::path video = folder / "course.mp4";
    if (!writer.Open(video, options, &error)) {
        std::fprintf(stderr, "samplecourse: %s\n", error.c_str());
        return 1;
    }
    FigureRenderer renderer(kWidth, kHeight);
    const int frames = static_cast<int>(routine.Duration() * kFrameRate);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kFrameRate;
        renderer.Draw(BuildSkeleton(routine.At(t)), t / routine.Duration());
        if (!writer.Write(renderer.Pixels(), &error)) {
            std::fprintf(stderr, "samplecourse: %s\n", error.c_str());
            return 1;
        }
    }
    if (!writer.Close(&error)) {
        std::fprintf(stderr, "samplecourse: %s\n", error.c_str());
        return 1;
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
    info["videoCodec"] = writer.CodecName();
    info["model"] = "detect_redis.json";
    info["userTrack"] = "user_landmarks.json";
    info["width"] = kWidth;
    info["height"] = kHeight;
    info["frameRate"] = kFrameRate;
    info["duration"] = routine.Duration();
    nlohmann::ordered_json moves = nlohmann::ordered_json::array();
    for (const auto& m : routine.Moves()) moves.push_back({{"name", m.name}, {"start", m.start}, {"end", m.end}});
    info["moves"] = std::move(moves);
    if (!WriteText(folder / "course.json", info.dump(2) + "\n")) return 1;

    std::printf("sample course written to %s (%d frames, %s)\n", folder.string().c_str(), frames, writer.CodecName().c_str());
    return 0;
}
