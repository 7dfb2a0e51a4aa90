/*
 * Delivers computed pictures on a clock that only Advance moves. Play settles size and rate,
 * Advance adds the elapsed time and picks the newest picture due, and ReadFrame paints that
 * picture on demand, so pictures passed over cost no painting. Pause leaves clock and counter
 * alone, while Stop sets both to zero.
 */
#include "engine/camera/SyntheticImageSource.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace engine {

std::string CameraResolution::ToString() const {
    std::ostringstream out;
    out << width << "x" << height << " @" << frameRate << "Hz";
    return out.str();
}

SyntheticImageSource::SyntheticImageSource(CameraResolution nativeSize, Painter painter)
    : native_(nativeSize), painter_(std::move(painter)) {
    if (native_.frameRate <= 0) native_.frameRate = 30;
    if (!painter_) painter_ = &SyntheticImageSource::DefaultPattern;
}

bool SyntheticImageSource::Play(const CameraResolution& requested) {
    // Both dimensions must be positive to count as a request; with {0, 0, 15} the whole native
    // setting applies, its rate included.
    CameraResolution next = requested.width > 0 && requested.height > 0 ? requested : native_;
    if (next.frameRate <= 0) next.frameRate = native_.frameRate;
    if (next.width <= 0 || next.height <= 0) {
        SetError("synthetic source has no picture size");
        return false;
    }
    if (!next.SameSize(resolution_)) current_ = {};
    resolution_ = next;
    ClearError();
    playing_ = true;
    return true;
}

void SyntheticImageSource::Stop() {
    playing_ = false;
    clock_ = 0;
    nextIndex_ = 0;
    current_ = {};
}

std::optional<FrameInfo> SyntheticImageSource::Advance(double dt) {
    if (!playing_) return std::nullopt;
    if (dt > 0 && std::isfinite(dt)) clock_ += dt;
    // Every picture whose time has come is due; only the newest is kept, as a
    // camera that is read late shows its latest picture.
    const double period = 1.0 / resolution_.frameRate;
    if (nextIndex_ * period > clock_ + 1e-9) return std::nullopt;
    // At 30 Hz, a step of 0.1 s after picture 0 gives floor(3 + 1e-9) = 3: pictures 1 and 2 are
    // skipped. The small term keeps a quotient of 2.9999999999 from landing on 2.
    const auto due = static_cast<std::int64_t>(std::floor(clock_ / period + 1e-9));
    // The check above allows 1e-9 seconds and the division 1e-9 periods, so the floor can come out
    // one short; the maximum keeps an index from being given twice.
    current_.index = std::max(due, nextIndex_);
    current_.timestamp = static_cast<double>(current_.index) * period;
    nextIndex_ = current_.index + 1;
    return current_;
}

bool SyntheticImageSource::ReadFrame(std::span<std::uint8_t> rgba) {
    if (current_.index < 0) return false;
    const size_t need = static_cast<size_t>(resolution_.width) * static_cast<size_t>(resolution_.height) * 4;
    if (rgba.size() != need) return false;
    painter_(current_, resolution_.width, resolution_.height, rgba);
    return true;
}

void SyntheticImageSource::DefaultPattern(const FrameInfo& info, int width, int height, std::span<std::uint8_t> rgba) {
    const auto mark = static_cast<std::uint8_t>(info.index % 256);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            const bool block = x < 8 && y < 8;
            // Integer ramp from 0 at the left edge to 255 at the right; a width of one pixel would
            // divide by zero.
            const auto shade = static_cast<std::uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
            row[x * 4 + 0] = block ? mark : shade;
            row[x * 4 + 1] = block ? mark : static_cast<std::uint8_t>(255 - shade);
            row[x * 4 + 2] = block ? mark : 96;
            row[x * 4 + 3] = 255;
        }
    }
}

}  // namespace engine
