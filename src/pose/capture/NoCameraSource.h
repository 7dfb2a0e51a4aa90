#pragma once

#include <cstdint>
#include <span>

#include "engine/camera/WebCamDevice.h"

namespace Morvexa {

// The front camera a machine without a capture device is offered, so the
// camera, pose and scoring pipeline still runs (the replay detector answers
// it). Its picture says that no camera is connected.
inline constexpr const char* NoCameraDeviceName = "No camera connected";

engine::WebCamDevice NoCameraDevice();
// Adds NoCameraDevice when the engine lists no camera at all; true when it did.
bool OfferSyntheticCameraWhenNone();
// Paints the picture: dark grey with "NO CAMERA CONNECTED" across its middle.
void PaintNoCameraPicture(int width, int height, std::span<std::uint8_t> rgba);

}  // namespace Morvexa
