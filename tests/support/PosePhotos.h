#pragma once

// The pose models ./dev places for the tests, and the photo of a person the
// detector tests use (tests/fixtures/pose).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/media/ImageCodec.h"

namespace testing_support {

inline std::filesystem::path PoseModelFolder() {
    if (const char* folder = std::getenv("MORVEXA_POSE_MODELS"); folder && *folder) return folder;
    return std::filesystem::path(MORVEXA_SOURCE_DIR) / "build/pose_models";
}

inline bool HavePoseModels() {
    for (const char* name : {"pose_detection.bytes", "pose_landmark_lite.bytes", "pose_landmark_full.bytes", "pose_landmark_heavy.bytes"})
        if (!std::filesystem::exists(PoseModelFolder() / name)) return false;
    return true;
}

// An RGBA picture, rows top first, tightly packed.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    std::uint8_t* At(int x, int y) { return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4; }
};

// A part of a fixture picture; empty when the file cannot be read.
inline Picture FixtureCrop(const std::string& file, int x0, int y0, int width, int height) {
    Picture out;
    auto texture = engine::LoadImageFile(std::filesystem::path(MORVEXA_SOURCE_DIR) / "tests/fixtures/pose" / file);
    if (!texture || x0 + width > texture->Width() || y0 + height > texture->Height()) return out;
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                out.At(x, y)[c] = texture->Pixels()[(static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(texture->Width()) + static_cast<std::size_t>(x0 + x)) * 4 + static_cast<std::size_t>(c)];
    return out;
}

// A man standing whole, facing the camera (320 x 480).
inline Picture StandingPersonPhoto() { return FixtureCrop("basketball1.png", 0, 0, 320, 480); }
// The plain wall beside him.
inline Picture PlainWallPhoto() { return FixtureCrop("basketball1.png", 230, 0, 200, 400); }

}  // namespace testing_support
