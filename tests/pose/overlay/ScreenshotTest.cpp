// The user skeleton over a camera picture: a frame of the sample course
// with the coach's keypoints of the same instant drawn on it, saved as a
// PNG for a look and checked at a few pixels.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" {
#include <libavutil/frame.h>
}

#include "OverlayFixture.h"
#include "engine/camera/FfmpegDecoder.h"
#include "engine/render/Offscreen.h"
#include "pose/core/DetectRedis.h"

namespace fs = std::filesystem;
using namespace Morvexa;

namespace {

fs::path CourseFolder() {
    const char* assets = std::getenv("MORVEXA_ASSETS");
    return fs::path(assets && *assets ? assets : MORVEXA_SOURCE_DIR "/assets") / "courses/sample";
}

engine::TexturePtr FrameAt(double seconds, std::string* error) {
    engine::FfmpegDecoder decoder;
    if (!decoder.Open((CourseFolder() / "course.mp4").string(), {}, error)) return nullptr;
    auto frame = engine::MakeAvFrame();
    engine::RgbaScaler scaler;
    while (decoder.Next(*frame) == 0) {
        if (decoder.FrameTime(*frame) + 1e-3 < seconds) continue;
        auto tex = std::make_shared<engine::Texture>(640, 480);
        if (!scaler.Scale(*frame, 640, 480, tex->MutablePixels().data(), 640 * 4)) return nullptr;
        return tex;
    }
    if (error) *error = "no picture at that time";
    return nullptr;
}

std::vector<KeyPoint> CoachAt(const std::string& key) {
    std::ifstream in(CourseFolder() / "detect_redis.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto model = DetectRedis::Parse(text.str());
    std::vector<KeyPoint> points;
    if (!model) return points;
    for (const auto& block : model->detectBlockRediss)
        for (const auto& unit : block.replays)
            if (auto it = unit.ssiModel.find(key); it != unit.ssiModel.end())
                for (const auto& p : it->second.keypoints) points.emplace_back(Vector3(p[0] / 640, p[1] / 480, 0), p[2]);
    return points;
}

class OverlayScreenshot : public overlay_test::Overlay {};

TEST_F(OverlayScreenshot, SkeletonLiesOnTheFigureOfTheSampleCourse) {
    std::string error;
    auto picture = FrameAt(3.0, &error);
    ASSERT_TRUE(picture) << error;
    auto coach = CoachAt("00:00:03:000");
    ASSERT_EQ(coach.size(), 20u);

    auto* cameraImage = engine::GameObject::Create("CameraImage", canvas);
    overlay_test::Box(*cameraImage, 640, 480);
    cameraImage->AddComponent<engine::RawImage>()->set_texture(picture);
    auto* drawer = MakeUGUI(640, 480, canvas, 6);
    ASSERT_TRUE(drawer);
    // Keypoints are top-down; the canvas is bottom-up: mirror y only.
    drawer->Draw(&coach, false, true);
    AnglesScore scores(10);
    for (size_t i = 0; i < 10; ++i) scores.scores[i].Score = i < 4 ? 0.95f : i < 7 ? 0.7f : 0.1f;
    drawer->SetBoneScoreColor(scores);

    engine::Canvas::ForceUpdateCanvases();
    engine::OffscreenRenderer r(640, 480);
    ASSERT_TRUE(r.ok()) << r.error();
    r.Render(engine::Color::Black());
    auto shot = r.ReadPixels();
    ASSERT_TRUE(shot);
    fs::path out = fs::temp_directory_path() / "morvexa_overlay_screenshot.png";
    EXPECT_TRUE(r.SavePng(out));
    std::cout << "screenshot: " << out << "\n";

    // Mid-point of the body bone (mid-shoulder to mid-hip), in picture rows
    // top-down: a green line (bone 1 scored 0.95).
    auto mid = [&](int a, int b) { return Vector3((coach[a].Position.x + coach[b].Position.x) / 2 * 640,
                                                  (coach[a].Position.y + coach[b].Position.y) / 2 * 480); };
    Vector3 hip = mid(8, 11);
    Vector3 body((coach[1].Position.x * 640 + hip.x) / 2, (coach[1].Position.y * 480 + hip.y) / 2);
    auto px = shot->GetPixel(static_cast<int>(body.x), static_cast<int>(body.y));
    EXPECT_LT(px.r, 60);
    EXPECT_GT(px.g, 200);
    EXPECT_LT(px.b, 60);
    // The lower right leg (bone 9, 0.1): red.
    Vector3 knee(coach[9].Position.x * 640, coach[9].Position.y * 480);
    Vector3 ankle(coach[10].Position.x * 640, coach[10].Position.y * 480);
    auto leg = shot->GetPixel(static_cast<int>((knee.x + ankle.x) / 2), static_cast<int>((knee.y + ankle.y) / 2));
    EXPECT_GT(leg.r, 200);
    EXPECT_LT(leg.g, 60);
    // Away from the figure the camera picture shows.
    auto corner = shot->GetPixel(5, 5);
    auto source = picture->GetPixel(5, 5);
    EXPECT_NEAR(corner.r, source.r, 8);
    EXPECT_NEAR(corner.g, source.g, 8);
}

}  // namespace
