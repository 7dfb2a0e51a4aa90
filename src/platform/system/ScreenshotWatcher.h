#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace engine {
class MainThreadQueue;
}

namespace platform {

// The screenshot folder of the desktop: $MORVEXA_SCREENSHOTS, else the
// XDG pictures folder's "Screenshots", else ~/Pictures/Screenshots.
std::filesystem::path DefaultScreenshotFolder();

// Notices screenshots: a file finished in the folder (closed after
// writing) or moved into it raises `onShot` with its path on the main
// thread. The folder is created when missing. Files already there at start
// say nothing.
class ScreenshotWatcher {
public:
    using OnShot = std::function<void(const std::filesystem::path& file)>;

    ScreenshotWatcher(std::filesystem::path folder, engine::MainThreadQueue& queue, OnShot onShot);
    ~ScreenshotWatcher();  // stops and joins the watching thread
    ScreenshotWatcher(const ScreenshotWatcher&) = delete;
    ScreenshotWatcher& operator=(const ScreenshotWatcher&) = delete;

    // False (with `error`) when the folder cannot be watched.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    void Main();

    std::filesystem::path folder_;
    engine::MainThreadQueue& queue_;
    // Shared with the posted calls, which may run after the watcher went.
    std::shared_ptr<OnShot> onShot_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::string error_;
    int inotifyFd_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
};

}  // namespace platform
