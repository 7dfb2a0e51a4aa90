/*
 * Feeds pictures from an image source into a texture, one Update at a time. A constructor looks up
 * or takes over the source, Play starts it with the requested mode, and Update asks it for a due
 * frame and reads the pixels. A missing source is kept as an error text that Play logs, so the
 * object stays usable without a camera.
 */
#include "engine/camera/WebCamTexture.h"

#include "engine/core/Log.h"

namespace engine {

WebCamTexture::WebCamTexture(std::string deviceName, int requestedWidth, int requestedHeight, int requestedFPS)
    : deviceName_(std::move(deviceName)),
      requested_{requestedWidth, requestedHeight, static_cast<double>(requestedFPS)},
      texture_(std::make_shared<Texture>(kUnstartedSize, kUnstartedSize, deviceName_)) {
    if (auto device = WebCamDevices::Find(deviceName_); device && device->open)
        source_ = device->open();
    else
        openError_ = "no camera named \"" + deviceName_ + "\"";
}

WebCamTexture::WebCamTexture(std::string deviceName, std::unique_ptr<ImageSource> source, int requestedWidth,
                             int requestedHeight, int requestedFPS)
    : deviceName_(std::move(deviceName)),
      requested_{requestedWidth, requestedHeight, static_cast<double>(requestedFPS)},
      source_(std::move(source)),
      texture_(std::make_shared<Texture>(kUnstartedSize, kUnstartedSize, deviceName_)) {
    if (!source_) openError_ = "no camera source";
}

WebCamTexture::~WebCamTexture() {
    if (source_) source_->Stop();
}

void WebCamTexture::Play() {
    if (!source_) {
        Log::Error("cannot start camera: " + openError_, "camera");
        return;
    }
    if (!source_->Play(requested_)) Log::Error("cannot start camera \"" + deviceName_ + "\": " + source_->Error(), "camera");
}

void WebCamTexture::Pause() {
    if (source_) source_->Pause();
    // Cleared here too, so didUpdateThisFrame does not stay true until the next Update.
    updated_ = false;
}

void WebCamTexture::Stop() {
    if (source_) source_->Stop();
    updated_ = false;
}

bool WebCamTexture::isPlaying() const { return source_ && source_->IsPlaying() && !source_->Failed(); }

std::string WebCamTexture::error() const {
    if (!openError_.empty()) return openError_;
    return source_ ? source_->Error() : std::string{};
}

// The view points into the texture's own pixels and copies nothing, so a later Update may
// overwrite or release them. The stride is in bytes: a width of 640 gives 2560.
FrameView WebCamTexture::CurrentFrame() const {
    if (!hasPicture_) return {};
    FrameView view;
    view.pixels = texture_->Pixels().data();
    view.width = texture_->Width();
    view.height = texture_->Height();
    view.stride = view.width * 4;
    view.info = info_;
    return view;
}

void WebCamTexture::Update(double dt) {
    updated_ = false;
    if (!source_ || !source_->IsPlaying()) return;
    auto due = source_->Advance(dt);
    if (!due) return;
    const CameraResolution size = source_->Resolution();
    if (size.width <= 0 || size.height <= 0) return;
    // A size change makes a new texture, so whoever holds the old pointer keeps the old picture
    // and must fetch texture() again.
    if (texture_->Width() != size.width || texture_->Height() != size.height)
        texture_ = std::make_shared<Texture>(size.width, size.height, deviceName_);
    // The flags are set only after a successful read, so width() and height() keep reporting 16
    // until a picture has really arrived.
    if (!source_->ReadFrame(texture_->MutablePixels())) return;
    info_ = *due;
    hasPicture_ = true;
    updated_ = true;
}

}  // namespace engine
