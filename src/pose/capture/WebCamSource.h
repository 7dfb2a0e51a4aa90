#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "engine/camera/WebCamDevice.h"
#include "engine/camera/WebCamTexture.h"
#include "pose/capture/ImageSource.h"

namespace Morvexa {

// The camera implementation of ImageSource: it asks for the camera
// permission, chooses the front camera, and runs the engine's camera texture
// at the chosen mode. Its Update drives the texture once a frame.
class WebCamSource : public ImageSource {
public:
    // The mode a device falls back to is the one whose width lies nearest.
    int preferableDefaultWidth = 1280;

    // Camera permission, shared by all instances; only ever goes from not
    // permitted to permitted in a process.
    static std::mutex PermissionLock;
    static bool IsPermitted();
    // Forgets the permission (a fresh process, for tests).
    static void ResetPermission();

    WebCamSource() { focalLengthPx = 2.0f; }
    ~WebCamSource() override;

    engine::WebCamTexture* webCamTexture() const { return webCamTexture_.get(); }
    // Replacing the texture stops the old one.
    void set_webCamTexture(std::unique_ptr<engine::WebCamTexture> texture);
    const std::optional<engine::WebCamDevice>& webCamDevice() const { return webCamDevice_; }
    // A different device (by name, or when one of them is none) resets the
    // mode: to the one the capture asked for, else the device's default.
    void set_webCamDevice(std::optional<engine::WebCamDevice> device);
    // The engine's camera list, read on first use.
    const std::vector<engine::WebCamDevice>& availableSources() const;
    bool isInitialized() const { return isInitialized_; }

    // The mode the capture wants; it wins over the device default, also when
    // the device is chosen later, and a Resume at another mode restarts the
    // camera at this one.
    void RequestResolution(ResolutionStruct requested);
    const std::optional<ResolutionStruct>& requestedResolution() const { return requested_; }

    // The first front-facing device; else the first; none for an empty list.
    static std::optional<engine::WebCamDevice> GetFrontCameraIndex(const std::vector<engine::WebCamDevice>& devices);
    ResolutionStruct GetDefaultResolution() const;

    // ImageSource.
    int textureWidth() const override;
    int textureHeight() const override;
    bool isVerticallyFlipped() const override;
    bool isFrontFacing() const override;
    RotationAngle rotation() const override;
    std::optional<std::string> sourceName() const override;
    std::vector<std::string> sourceCandidateNames() const override;
    std::vector<ResolutionStruct> availableResolutions() const override;
    bool isPrepared() const override;
    bool isPlaying() const override;
    void SelectSource(int sourceId) override;
    engine::Routine Play() override;
    engine::Routine Resume() override;
    void Pause() override;
    void Stop() override;
    engine::TexturePtr GetCurrentTexture() const override;
    engine::FrameView GetCurrentFrame() const override;

    // Engine hooks: the start routine, and the texture's per-frame update.
    void Start() override;
    void Update() override;

    // Checks per frame while waiting for the camera's first picture.
    static constexpr int kMaxTextureChecks = 2000;

private:
    engine::Routine StartRoutine();
    engine::Routine RequestPermissionRoutine();
    bool InitializeWebCamTexture();
    engine::Routine WaitForWebCamTexture();
    void Fail(std::string message);

    std::unique_ptr<engine::WebCamTexture> webCamTexture_;
    std::optional<engine::WebCamDevice> webCamDevice_;
    mutable std::optional<std::vector<engine::WebCamDevice>> availableSources_;
    std::optional<ResolutionStruct> requested_;
    bool isInitialized_ = false;
};

}  // namespace Morvexa
