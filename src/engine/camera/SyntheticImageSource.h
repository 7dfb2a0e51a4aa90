#pragma once

#include <functional>

#include "engine/camera/ImageSource.h"

namespace engine {

// Generated pictures at a fixed rate, for tests and headless runs. Picture n
// is due at n / frameRate seconds of play time; its time stamp is that time.
class SyntheticImageSource : public ImageSource {
public:
    // Paints picture `info` of `width` x `height` into `rgba` (tightly packed).
    using Painter = std::function<void(const FrameInfo& info, int width, int height, std::span<std::uint8_t> rgba)>;

    // `nativeSize` is used when Play asks for no size; a missing painter
    // gives the default test pattern.
    explicit SyntheticImageSource(CameraResolution nativeSize = {640, 480, 30}, Painter painter = {});

    bool Play(const CameraResolution& requested) override;
    void Pause() override { playing_ = false; }
    void Stop() override;
    bool IsPlaying() const override { return playing_; }
    CameraResolution Resolution() const override { return resolution_; }
    std::optional<FrameInfo> Advance(double dt) override;
    bool ReadFrame(std::span<std::uint8_t> rgba) override;

    // The default pattern: a grey level that encodes the picture index in
    // its top-left 8 x 8 block (index % 256), over a horizontal gradient.
    static void DefaultPattern(const FrameInfo& info, int width, int height, std::span<std::uint8_t> rgba);

private:
    CameraResolution native_;
    CameraResolution resolution_;
    Painter painter_;
    bool playing_ = false;
    double clock_ = 0;
    std::int64_t nextIndex_ = 0;
    FrameInfo current_;
};

}  // namespace engine
