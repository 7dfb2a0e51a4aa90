#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/camera/ImageSource.h"

namespace engine {

// A live capture device read through FFmpeg's device input (a V4L2 camera by
// default: "/dev/video0" with format "video4linux2"). The device is opened
// and read on a capture thread, so Play never blocks the main loop; the
// newest picture, already scaled to the size Play asked for, waits in a
// buffer that Advance/ReadFrame hand over. Pause and Stop close the device
// (the camera light goes off); the last picture stays readable after Pause.
class DeviceImageSource : public ImageSource {
public:
    explicit DeviceImageSource(std::string url, std::string formatName = "video4linux2");
    ~DeviceImageSource() override;
    DeviceImageSource(const DeviceImageSource&) = delete;
    DeviceImageSource& operator=(const DeviceImageSource&) = delete;

    bool Play(const CameraResolution& requested) override;
    void Pause() override;
    void Stop() override;
    bool IsPlaying() const override { return playing_; }
    CameraResolution Resolution() const override;
    std::optional<FrameInfo> Advance(double dt) override;
    bool ReadFrame(std::span<std::uint8_t> rgba) override;

    // Blocks until a picture newer than the last one Advance returned has
    // been captured, the capture failed, or `timeout` passed.
    bool WaitForFrame(std::chrono::milliseconds timeout);
    const std::string& Url() const { return url_; }

private:
    void CaptureLoop(CameraResolution requested);
    void Join();

    std::string url_;
    std::string formatName_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    bool playing_ = false;
    CameraResolution resolution_;

    mutable std::mutex mutex_;
    std::condition_variable captured_;
    std::vector<std::uint8_t> latest_;  // newest picture, RGBA of resolution_
    FrameInfo latestInfo_;
    bool captureEnded_ = false;
    std::vector<std::uint8_t> current_;  // the picture Advance handed out
    FrameInfo currentInfo_;
    std::int64_t handedOut_ = -1;
    std::int64_t capturedCount_ = 0;
};

}  // namespace engine
