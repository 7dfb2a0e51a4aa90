#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/camera/CameraTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/media/Texture.h"

namespace Morvexa {

enum class RotationAngle { Rotation0 = 0, Rotation90 = 90, Rotation180 = 180, Rotation270 = 270 };

// A capture mode of a camera source.
struct ResolutionStruct {
    int width = 0;
    int height = 0;
    double frameRate = 0;

    bool operator==(const ResolutionStruct&) const = default;
    std::string ToString() const;
};

// A camera or picture source for the pose detector and for the pages that
// show the live picture. The capture's frame loop plays it, copies its
// current picture for each pose request, and pauses, resumes and stops it
// with the camera.
class ImageSource : public engine::Component {
public:
    ResolutionStruct resolution;
    float focalLengthPx = 2.0f;

    virtual int textureWidth() const { return resolution.width; }
    virtual int textureHeight() const { return resolution.height; }
    virtual double frameRate() const { return resolution.frameRate; }
    virtual bool isHorizontallyFlipped() const { return isHorizontallyFlipped_; }
    virtual void set_isHorizontallyFlipped(bool value) { isHorizontallyFlipped_ = value; }
    virtual bool isVerticallyFlipped() const { return isVerticallyFlipped_; }
    virtual bool isFrontFacing() const { return isFrontFacing_; }
    virtual RotationAngle rotation() const { return rotation_; }

    virtual std::optional<std::string> sourceName() const = 0;
    virtual std::vector<std::string> sourceCandidateNames() const = 0;
    virtual std::vector<ResolutionStruct> availableResolutions() const = 0;
    virtual bool isPrepared() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void SelectSource(int sourceId) = 0;
    // Routines: they end when the source plays, or when it failed (the
    // failure is logged and kept in lastError()).
    virtual engine::Routine Play() = 0;
    virtual engine::Routine Resume() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // The live picture, or none before the source has been played.
    virtual engine::TexturePtr GetCurrentTexture() const = 0;

    // What pages show as the live camera picture.
    engine::TexturePtr GetWebCamTexture() const { return GetCurrentTexture(); }

    // The newest picture as raw RGBA with its time stamp (empty before the
    // first); what the frame loop hands the detector.
    virtual engine::FrameView GetCurrentFrame() const = 0;

    // Why the last Play or Resume failed; empty when it did not.
    const std::string& lastError() const { return lastError_; }

protected:
    bool isHorizontallyFlipped_ = false;
    bool isVerticallyFlipped_ = false;
    bool isFrontFacing_ = false;
    RotationAngle rotation_ = RotationAngle::Rotation0;
    std::string lastError_;
};

// The detector plug-in's holder of the current image source (set by the
// bootstrap). Reads null once that source is destroyed.
class ImageSourceProvider {
public:
    static Morvexa::ImageSource* ImageSource();
    static void Initialize(Morvexa::ImageSource* source);

private:
    static engine::Weak<Morvexa::ImageSource>& Current();
};

}  // namespace Morvexa
