#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "engine/camera/CameraTypes.h"

namespace engine {

// A producer of RGBA pictures behind a camera device: synthetic frames, a
// video file, or a live capture device. Driven from the main thread: Play,
// then once a frame Advance (which moves the source's clock and tells
// whether a newer picture is due) and ReadFrame (which writes that picture).
// A source always delivers at the size it was played at, scaling when the
// device or file gives another, so what the caller asked for is what it gets.
class ImageSource {
public:
    virtual ~ImageSource() = default;

    // Starts (or continues after Pause) at `requested`; a zero size means the
    // device's own size. Returns false when the source cannot start at all;
    // a source that opens in the background reports a later failure through
    // Failed()/Error().
    virtual bool Play(const CameraResolution& requested) = 0;
    // Stops delivering; the last picture stays readable and Play continues.
    virtual void Pause() = 0;
    // Releases the device or file; the next Play starts from the beginning.
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;

    // The size and rate pictures are delivered at (zero before Play).
    virtual CameraResolution Resolution() const = 0;

    // Moves the clock on by `dt` seconds (ignored while not playing). Returns
    // the time stamp of the newest picture that became due, or none.
    virtual std::optional<FrameInfo> Advance(double dt) = 0;
    // Writes the picture last returned by Advance as tightly packed RGBA8 of
    // Resolution() into `rgba`; false when there is none or the size differs.
    virtual bool ReadFrame(std::span<std::uint8_t> rgba) = 0;

    // Why the source failed; empty while it has not. Safe from any thread
    // (a live source fails on its capture thread).
    std::string Error() const {
        std::lock_guard lock(errorMutex_);
        return error_;
    }
    bool Failed() const { return !Error().empty(); }

protected:
    void SetError(std::string error) {
        std::lock_guard lock(errorMutex_);
        error_ = std::move(error);
    }
    void ClearError() { SetError({}); }

private:
    mutable std::mutex errorMutex_;
    std::string error_;
};

}  // namespace engine
