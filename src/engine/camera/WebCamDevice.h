#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera/ImageSource.h"
#include "engine/camera/SyntheticImageSource.h"

namespace engine {

// One camera the engine offers: its name, which way it faces, the modes it
// can run at, and how to open it.
struct WebCamDevice {
    std::string name;
    bool isFrontFacing = false;
    std::vector<CameraResolution> availableResolutions;
    std::string kind;  // "v4l2", "file" or "synthetic"
    std::function<std::unique_ptr<ImageSource>()> open;
};

// The engine's camera list: the system's capture devices, found on first
// use, followed by the devices added in code (video files that stand in for
// the camera, synthetic cameras of tests). When the environment variable
// MORVEXA_CAMERA_VIDEO names a video file, it is offered as a front camera
// ahead of everything else. Thread-safe.
class WebCamDevices {
public:
    static std::vector<WebCamDevice> devices();
    static std::optional<WebCamDevice> Find(const std::string& name);

    static void Add(WebCamDevice device);
    // Forgets every added device; the system list is read again on next use.
    static void Reset();
    // Whether the system's capture devices are listed (tests turn it off).
    static void SetSystemDevicesEnabled(bool enabled);

    // Desktop systems have no run-time camera permission: access is checked
    // when the device opens, so this grants unless a handler says otherwise.
    static bool RequestPermission();
    static void SetPermissionHandler(std::function<bool()> handler);

    // A video file as a front camera; its one mode is the file's own.
    static WebCamDevice VideoFile(const std::filesystem::path& file, std::string name = {}, bool loop = false);
    static WebCamDevice Synthetic(std::string name, bool frontFacing,
                                  std::vector<CameraResolution> resolutions = {{640, 480, 30}, {1280, 720, 30}},
                                  SyntheticImageSource::Painter painter = {});
    // The V4L2 capture devices under `folder` ("/dev").
    static std::vector<WebCamDevice> ScanV4L2(const std::filesystem::path& folder = "/dev");
};

}  // namespace engine
