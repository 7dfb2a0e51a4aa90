/*
 * Gets camera permission, picks a device, opens it at the wanted mode and reports its pictures and
 * state. Start launches StartRoutine, which chooses the device and sets isInitialized_, the flag
 * Play waits on. Play and Resume both finish in WaitForWebCamTexture, and failures are recorded
 * through Fail. A texture is replaced or dropped through set_webCamTexture, which stops the old
 * one first. Permission is shared by the whole process, while device, mode and texture belong to
 * the instance.
 */
#include "pose/capture/WebCamSource.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "engine/core/App.h"
#include "engine/core/Log.h"

namespace Morvexa {
namespace {

// Atomic, so IsPermitted can read it without taking PermissionLock.
std::atomic<bool>& Permitted() {
    static std::atomic<bool> permitted{false};
    return permitted;
}

ResolutionStruct FromEngine(const engine::CameraResolution& r) { return {r.width, r.height, r.frameRate}; }

// Rates are compared as whole numbers because the texture is opened with the rate cut to an int. A
// mode at 29.97 is requested as 29, and an exact comparison would make Resume restart the camera
// each time.
bool SameMode(const ResolutionStruct& a, const engine::WebCamTexture& texture) {
    return a.width == texture.requestedWidth() && a.height == texture.requestedHeight() &&
           static_cast<int>(a.frameRate) == static_cast<int>(texture.requestedFPS());
}

}  // namespace

std::mutex WebCamSource::PermissionLock;

bool WebCamSource::IsPermitted() { return Permitted(); }

void WebCamSource::ResetPermission() {
    std::lock_guard lock(PermissionLock);
    Permitted() = false;
}

WebCamSource::~WebCamSource() = default;

void WebCamSource::Fail(std::string message) {
    lastError_ = std::move(message);
    engine::Log::Error(lastError_, "camera");
}

void WebCamSource::set_webCamTexture(std::unique_ptr<engine::WebCamTexture> texture) {
    if (webCamTexture_) webCamTexture_->Stop();
    webCamTexture_ = std::move(texture);
}

void WebCamSource::set_webCamDevice(std::optional<engine::WebCamDevice> device) {
    const bool differs = !device || !webCamDevice_ || device->name != webCamDevice_->name;
    if (!differs) return;
    webCamDevice_ = std::move(device);
    // The device must be stored first, since GetDefaultResolution reads its modes from
    // webCamDevice_. Choosing a device of the same name again returns earlier and leaves the mode
    // alone.
    resolution = requested_ ? *requested_ : GetDefaultResolution();
}

// A running texture keeps its old mode until Play or Resume opens a new one.
void WebCamSource::RequestResolution(ResolutionStruct requested) {
    requested_ = requested;
    resolution = requested;
}

const std::vector<engine::WebCamDevice>& WebCamSource::availableSources() const {
    // The list is read once and kept, even when empty, so a camera plugged in later does not
    // appear in it.
    if (!availableSources_) availableSources_ = engine::WebCamDevices::devices();
    return *availableSources_;
}

// Returns a copy of the device itself, not an index.
std::optional<engine::WebCamDevice> WebCamSource::GetFrontCameraIndex(const std::vector<engine::WebCamDevice>& devices) {
    if (devices.empty()) return std::nullopt;
    for (const auto& device : devices)
        if (device.isFrontFacing) return device;
    return devices.front();
}

std::vector<ResolutionStruct> WebCamSource::availableResolutions() const {
    std::vector<ResolutionStruct> out;
    if (!webCamDevice_) return out;
    for (const auto& r : webCamDevice_->availableResolutions) out.push_back(FromEngine(r));
    return out;
}

// With 1280 preferred and modes 640x480, 1280x720 at 60, 1280x720 at 30 and 1920x1080, the width
// distances are 640, 0, 0 and 640, and the lower rate settles the tie: 1280x720 at 30. Without a
// device or modes the result is a default-constructed mode.
ResolutionStruct WebCamSource::GetDefaultResolution() const {
    auto modes = availableResolutions();
    if (modes.empty()) return {};
    // Nearest width first, then the smaller height, then the lower rate; the
    // device's own order among equals.
    std::stable_sort(modes.begin(), modes.end(), [this](const ResolutionStruct& a, const ResolutionStruct& b) {
        const int da = std::abs(a.width - preferableDefaultWidth);
        const int db = std::abs(b.width - preferableDefaultWidth);
        if (da != db) return da < db;
        if (a.height != b.height) return a.height < b.height;
        return a.frameRate < b.frameRate;
    });
    return modes.front();
}

int WebCamSource::textureWidth() const { return isPrepared() ? webCamTexture_->width() : 0; }
int WebCamSource::textureHeight() const { return isPrepared() ? webCamTexture_->height() : 0; }
bool WebCamSource::isVerticallyFlipped() const { return isPrepared() && webCamTexture_->videoVerticallyMirrored(); }
bool WebCamSource::isFrontFacing() const { return isPrepared() && webCamDevice_ && webCamDevice_->isFrontFacing; }

RotationAngle WebCamSource::rotation() const {
    if (!isPrepared()) return RotationAngle::Rotation0;
    switch (webCamTexture_->videoRotationAngle()) {
        case 90: return RotationAngle::Rotation90;
        case 180: return RotationAngle::Rotation180;
        case 270: return RotationAngle::Rotation270;
        // Any angle other than the three above counts as unrotated.
        default: return RotationAngle::Rotation0;
    }
}

std::optional<std::string> WebCamSource::sourceName() const {
    if (!webCamDevice_) return std::nullopt;
    return webCamDevice_->name;
}

std::vector<std::string> WebCamSource::sourceCandidateNames() const {
    std::vector<std::string> names;
    for (const auto& device : availableSources()) names.push_back(device.name);
    return names;
}

// A texture that failed to open counts as not prepared, so the frame loop
// ends instead of waiting on a camera that will never deliver.
bool WebCamSource::isPrepared() const { return webCamTexture_ != nullptr && !webCamTexture_->failed(); }
bool WebCamSource::isPlaying() const { return isPrepared() && webCamTexture_->isPlaying(); }

void WebCamSource::SelectSource(int sourceId) {
    const auto& list = availableSources();
    // The sign is tested before the cast, which would turn a negative id into a huge index. A bad
    // id leaves the chosen device as it was.
    if (sourceId < 0 || static_cast<size_t>(sourceId) >= list.size()) {
        Fail("Invalid source ID: " + std::to_string(sourceId));
        return;
    }
    set_webCamDevice(list[static_cast<size_t>(sourceId)]);
}

engine::TexturePtr WebCamSource::GetCurrentTexture() const {
    return webCamTexture_ ? webCamTexture_->texture() : nullptr;
}

engine::FrameView WebCamSource::GetCurrentFrame() const {
    return webCamTexture_ ? webCamTexture_->CurrentFrame() : engine::FrameView{};
}

void WebCamSource::Start() { StartCoroutine(StartRoutine()); }

void WebCamSource::Update() {
    if (!webCamTexture_) return;
    auto* app = engine::App::Current();
    webCamTexture_->Update(app ? app->time().unscaledDeltaTime : 0.0);
}

engine::Routine WebCamSource::StartRoutine() {
    co_await RequestPermissionRoutine();
    if (IsPermitted()) {
        const auto& devices = availableSources();
        if (!devices.empty()) set_webCamDevice(GetFrontCameraIndex(devices));
    }
    // Set even when permission was refused or no camera was found. Play would otherwise wait
    // forever instead of reporting the failure.
    isInitialized_ = true;
}

engine::Routine WebCamSource::RequestPermissionRoutine() {
    {
        // The lock is confined to this block so that it is never held across a co_await, where the
        // routine may stay suspended for frames.
        std::lock_guard lock(PermissionLock);
        if (Permitted()) co_return;
    }
    // The desktop grants access when the device opens; a refusing handler
    // (a sandbox) gets a tenth of a second to change its mind, no more.
    bool granted = engine::WebCamDevices::RequestPermission();
    if (!granted) {
        co_await engine::WaitSeconds(0.1);
        granted = engine::WebCamDevices::RequestPermission();
    }
    // After a second refusal the flag stays false, and Play reports the missing permission.
    if (!granted) co_return;
    {
        std::lock_guard lock(PermissionLock);
        Permitted() = true;
    }
    co_await engine::WaitEndOfFrame();
}

// False means that no device is chosen. A camera that fails to open still gives true here;
// WaitForWebCamTexture finds that out later.
bool WebCamSource::InitializeWebCamTexture() {
    // Stops and releases the old texture before the new one opens, so the two do not hold the
    // camera at once.
    set_webCamTexture(nullptr);
    if (!webCamDevice_) {
        Fail("Cannot initialize WebCamTexture because WebCamDevice is not selected");
        return false;
    }
    auto texture = std::make_unique<engine::WebCamTexture>(webCamDevice_->name, resolution.width, resolution.height,
                                                           static_cast<int>(resolution.frameRate));
    texture->Play();
    set_webCamTexture(std::move(texture));
    return true;
}

engine::Routine WebCamSource::WaitForWebCamTexture() {
    for (int checks = 0; checks < kMaxTextureChecks; ++checks) {
        // A width above kUnstartedSize shows that the camera has started. The wait also ends on a
        // failure, when Stop removes the texture midway, or after 2000 checks, about 33 seconds at
        // 60 frames a second.
        if (!webCamTexture_ || webCamTexture_->width() > engine::WebCamTexture::kUnstartedSize || webCamTexture_->failed()) break;
        co_await engine::WaitFrame();
    }
    if (!webCamTexture_ || webCamTexture_->width() <= engine::WebCamTexture::kUnstartedSize) {
        std::string why = webCamTexture_ ? webCamTexture_->error() : std::string{};
        Fail(why.empty() ? "Failed to start WebCam" : "Failed to start WebCam: " + why);
    }
}

engine::Routine WebCamSource::Play() {
    // Cleared first, so that an error from an earlier run is not taken for one from this run.
    lastError_.clear();
    // Start must have run, because nothing but StartRoutine sets this flag.
    co_await engine::WaitUntil([this] { return isInitialized_; });
    if (!IsPermitted()) {
        Fail("Not permitted to access cameras");
        co_return;
    }
    if (!InitializeWebCamTexture()) co_return;
    co_await WaitForWebCamTexture();
}

engine::Routine WebCamSource::Resume() {
    lastError_.clear();
    if (!webCamTexture_) {
        Fail("WebCamTexture is not prepared yet");
        co_return;
    }
    // A texture opened at 640x480 while resolution now says 1280x720 is replaced; one at the right
    // mode is played again if it was paused, or left running.
    if (!SameMode(resolution, *webCamTexture_)) {
        // The capture asked for another mode since the camera started (normal
        // and AR training differ): restart it at that mode.
        if (!InitializeWebCamTexture()) co_return;
    } else if (!webCamTexture_->isPlaying()) {
        webCamTexture_->Play();
    }
    co_await WaitForWebCamTexture();
}

void WebCamSource::Pause() {
    // The texture is kept, so Resume can carry on with it.
    if (webCamTexture_ && webCamTexture_->isPlaying()) webCamTexture_->Pause();
}

// Destroys the texture, so a later Resume fails and Play is needed to open the camera again.
void WebCamSource::Stop() { set_webCamTexture(nullptr); }

}  // namespace Morvexa
