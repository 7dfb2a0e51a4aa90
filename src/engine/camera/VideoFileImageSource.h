#pragma once

#include <filesystem>
#include <memory>

#include "engine/camera/FfmpegDecoder.h"
#include "engine/camera/ImageSource.h"

namespace engine {

// A video file played as if it were a camera, so a recorded workout can
// stand in for the user. Decoding happens on the caller's thread inside
// Advance, paced by the play clock: every picture whose time has come is
// decoded and the newest one is kept. Pictures are scaled to the size Play
// asked for. At the end the file starts over when `loop` is set; otherwise
// the last picture stays and Finished() turns true.
class VideoFileImageSource : public ImageSource {
public:
    explicit VideoFileImageSource(std::filesystem::path file, bool loop = false);
    ~VideoFileImageSource() override;

    bool Play(const CameraResolution& requested) override;
    void Pause() override { playing_ = false; }
    void Stop() override;
    bool IsPlaying() const override { return playing_; }
    CameraResolution Resolution() const override { return resolution_; }
    std::optional<FrameInfo> Advance(double dt) override;
    bool ReadFrame(std::span<std::uint8_t> rgba) override;

    // Decodes the very next picture whatever the clock says (for tools and
    // measurements); none at the end or on an error.
    std::optional<FrameInfo> DecodeNext();

    bool Finished() const { return finished_; }
    const std::filesystem::path& File() const { return file_; }
    // The file's own picture size and rate, and its length (after Play).
    CameraResolution NativeResolution() const;
    double Duration() const { return decoder_.Duration(); }

    // Opens `file` only to read its size, rate and length.
    static std::optional<CameraResolution> Probe(const std::filesystem::path& file, std::string* error = nullptr);

private:
    bool OpenFile();
    // Decodes the next picture into pending_; false at the end or on error.
    bool DecodePending();

    std::filesystem::path file_;
    bool loop_ = false;
    FfmpegDecoder decoder_;
    RgbaScaler scaler_;
    AvFramePtr current_;  // the picture last returned by Advance
    AvFramePtr pending_;  // decoded, not yet due
    bool hasPending_ = false;
    bool hasCurrent_ = false;
    bool playing_ = false;
    bool finished_ = false;
    CameraResolution requested_;
    CameraResolution resolution_;
    double clock_ = 0;       // play time
    double loopOffset_ = 0;  // play time at which the current pass of the file began
    double lastTime_ = 0;    // file time of the newest decoded picture
    double pendingTime_ = 0;
    FrameInfo info_;
    std::int64_t delivered_ = 0;   // pictures handed out
    std::int64_t passFrames_ = 0;  // pictures decoded since the file last started over
};

}  // namespace engine
