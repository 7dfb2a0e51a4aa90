#pragma once

#include <memory>
#include <string>

#include "engine/camera/ImageSource.h"
#include "engine/camera/WebCamDevice.h"
#include "engine/media/Texture.h"

namespace engine {

// The engine's camera texture: a picture that a camera device keeps filling.
// Made for a device name and a wanted mode; Play opens the device, and
// Update (once a frame, on the main thread) takes the newest picture into
// the texture. Like the phone engines it stands in for, it reports a width
// and height of 16 until the first picture has arrived.
class WebCamTexture {
public:
    static constexpr int kUnstartedSize = 16;

    WebCamTexture(std::string deviceName, int requestedWidth, int requestedHeight, int requestedFPS);
    // Uses `source` in place of looking the device up (tests, tools).
    WebCamTexture(std::string deviceName, std::unique_ptr<ImageSource> source, int requestedWidth,
                  int requestedHeight, int requestedFPS);
    ~WebCamTexture();
    WebCamTexture(const WebCamTexture&) = delete;
    WebCamTexture& operator=(const WebCamTexture&) = delete;

    void Play();
    // Stops delivering; the last picture stays.
    void Pause();
    // Closes the device; the last picture stays in the texture.
    void Stop();
    bool isPlaying() const;

    const std::string& deviceName() const { return deviceName_; }
    int requestedWidth() const { return requested_.width; }
    int requestedHeight() const { return requested_.height; }
    double requestedFPS() const { return requested_.frameRate; }

    int width() const { return hasPicture_ ? texture_->Width() : kUnstartedSize; }
    int height() const { return hasPicture_ ? texture_->Height() : kUnstartedSize; }
    bool didUpdateThisFrame() const { return updated_; }
    // Desktop capture delivers upright, unmirrored pictures.
    bool videoVerticallyMirrored() const { return false; }
    int videoRotationAngle() const { return 0; }

    // The picture (never null; 16 x 16 and transparent before the first one).
    // Its object is replaced when the picture size changes.
    TexturePtr texture() const { return texture_; }
    // The newest picture as raw RGBA with its time stamp; empty before the first.
    FrameView CurrentFrame() const;

    // Moves the device on by `dt` seconds and takes a newer picture when one
    // is due. Main thread.
    void Update(double dt);

    // True once the device failed to open or to deliver; error() says why.
    bool failed() const { return (source_ && source_->Failed()) || !openError_.empty(); }
    std::string error() const;

private:
    std::string deviceName_;
    CameraResolution requested_;
    std::unique_ptr<ImageSource> source_;
    std::string openError_;
    TexturePtr texture_;
    FrameInfo info_;
    bool hasPicture_ = false;
    bool updated_ = false;
};

}  // namespace engine
