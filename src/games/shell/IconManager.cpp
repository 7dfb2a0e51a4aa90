/*
 * Stores, loads and captures player pictures, and keeps one screenshot in memory. A capture takes
 * the current camera texture and, when landmarks are there, cuts a square around the face before
 * handing it to the SaveIcon overload that writes the PNG. The delayed variants wait in routines
 * on the global host and do nothing when there is no host. IconFile builds the path for both
 * saving and loading, so the two agree on the name.
 */
#include "games/shell/IconManager.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "backend/cache/GlobalCoroutine.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/io/DataFolder.h"
#include "engine/media/ImageCodec.h"
#include "engine/render/Offscreen.h"
#include "pose/pointer/InputHelper.h"
#include "pose/pointer/PoseAccess.h"

namespace {
void Say(const std::string& line) { engine::Log::Info(line, "games"); }
}  // namespace

std::filesystem::path IconManager::IconDir() { return engine::DataFolder::Path() / "playericons"; }

std::string IconManager::SafeName(const std::string& playerName) {
    std::string safe = playerName;
    for (char& c : safe) {
        // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would pass the
        // test for control characters, turning such names into underscores.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            c = '_';
    }
    // Only the leading run of dots is replaced: "..a.b" becomes "__a.b". This keeps "." and ".."
    // from acting as folder names.
    for (char& c : safe) {
        if (c != '.') break;
        c = '_';
    }
    return safe;
}

std::filesystem::path IconManager::IconFile(const std::string& playerName) {
    return IconDir() / (SafeName(playerName) + ".png");
}

engine::TexturePtr IconManager::GetIcon(const std::string& playerName) {
    if (playerName.empty()) {
        Say("玩家名空");
        return nullptr;
    }
    const auto file = IconFile(playerName);
    // With an error code the check does not throw; a path that cannot be examined counts as a
    // missing icon.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        Say("不存在icon:" + file.string());
        return nullptr;
    }
    Say("找到icon:" + file.string());
    std::string error;
    auto picture = engine::LoadImageFile(file, &error);
    if (!picture) engine::Log::Warning("icon unreadable: " + error, "games");
    return picture;
}

void IconManager::SaveIcon(const std::string& playerName, const engine::TexturePtr& picture) {
    if (playerName.empty()) {
        Say("保存icon 失败 玩家名为空");
        return;
    }
    if (!picture) {
        Say("保存icon 失败 头像为空");
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(IconDir(), ec);
    const auto file = IconFile(playerName);
    Say("保存头像:" + file.string());
    std::string error;
    if (!engine::SavePng(*picture, file, &error)) engine::Log::Warning("icon not saved: " + error, "games");
}

bool IconManager::CaptureHead(const std::string& playerName) {
    const engine::TexturePtr camera = PoseAccess::CameraTexture();
    if (!camera) {
        Say("摄像头未启动 无法保存头像");
        return false;
    }
    // Points 0, 7 and 8 are read below, but a list shorter than 33 counts as no pose at all, and
    // the whole picture is saved instead.
    const auto& landmarks = InputHelper::LandmarkList;
    if (!landmarks || landmarks->size() < 33) {
        Say("没有骨骼点 保存整图");
        SaveIcon(playerName, std::make_shared<engine::Texture>(*camera));
        return true;
    }
    const int W = camera->Width(), H = camera->Height();
    const auto& N = (*landmarks)[0];
    const auto& E1 = (*landmarks)[7];
    const auto& E2 = (*landmarks)[8];
    // Landmarks are fractions of the picture, so each difference is scaled by its own dimension to
    // get a distance in pixels. That distance is half the side of the square.
    const double d = std::hypot((E1.x - E2.x) * W, (E1.y - E2.y) * H);
    // Our landmarks are normalised over the camera picture as stored: x
    // along its columns, y down its rows (top row first), so the square
    // centred on the nose needs no mirroring here.
    const int side = static_cast<int>(2 * d);
    // The corner may be negative or the square may run past the far edge; the next lines trim it.
    const int x0 = static_cast<int>(N.x * W - d);
    const int y0 = static_cast<int>(N.y * H - d);
    // Each min adds a negative overhang or zero. With W 640, points 7 and 8 level at x 0 and
    // 0.125, and point 0 at x 0.0625, d is 80, side 160 and x0 -40, so width is 160 - 40 = 120 and
    // left is 0.
    const int width = side + std::min(x0, 0) + std::min(W - side - x0, 0);
    const int height = side + std::min(y0, 0) + std::min(H - side - y0, 0);
    // Nothing is left when the square lies wholly outside the picture or the two side points
    // coincide.
    if (width < 1 || height < 1) return false;
    const int left = std::max(x0, 0), top = std::max(y0, 0);
    auto head = std::make_shared<engine::Texture>(width, height, "icon");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) head->SetPixel(x, y, camera->GetPixel(left + x, top + y));
    SaveIcon(playerName, head);
    Say("提取头像保存成功");
    return true;
}

// The name is taken by value because the routine is still waiting after the caller's string may be
// gone. The camera and landmarks are read after the wait, not when it was requested.
engine::Routine IconManager::SaveIconLater(std::string playerName, float delay) {
    co_await engine::WaitSeconds(delay);
    CaptureHead(playerName);
}

void IconManager::SaveIcon(const std::string& playerName) {
    if (auto* host = GlobalCoroutine::Instance()) host->StartCoroutine(SaveIconLater(playerName, HeadDelay));
}

// Skips the landmarks and saves a copy of the full picture; without a camera texture after the
// wait, nothing is saved or logged.
engine::Routine IconManager::DelaySaveIconRoutine(std::string playerName, float delay) {
    co_await engine::WaitSeconds(delay);
    if (auto camera = PoseAccess::CameraTexture()) SaveIcon(playerName, std::make_shared<engine::Texture>(*camera));
}

void IconManager::DelaySaveIcon(const std::string& playerName, float delay) {
    if (auto* host = GlobalCoroutine::Instance()) host->StartCoroutine(DelaySaveIconRoutine(playerName, delay));
}

// Replaces LastScreen with a new capture, using black as the background colour when there is no
// main camera.
void IconManager::CapScreen() {
    auto* camera = engine::Camera::main();
    LastScreen = engine::CaptureScreen(camera ? camera->backgroundColor : engine::Color::Black());
}

engine::Routine IconManager::CapScreenLater(float delay) {
    co_await engine::WaitSeconds(delay);
    Say("截屏");
    CapScreen();
}

void IconManager::CapScreen(float delay) {
    if (auto* host = GlobalCoroutine::Instance()) host->StartCoroutine(CapScreenLater(delay));
}
