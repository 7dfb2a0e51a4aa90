#pragma once

#include <cstdint>
#include <span>

namespace platform::posemodel {

// A 2-D affine map: (x, y) -> (a x + b y + c, d x + e y + f).
struct Affine {
    float a = 1, b = 0, c = 0;
    float d = 0, e = 1, f = 0;

    float X(float x, float y) const { return a * x + b * y + c; }
    float Y(float x, float y) const { return d * x + e * y + f; }
    // this after `first`
    Affine After(const Affine& first) const;
    Affine Inverse() const;
};

// An RGBA8 picture, rows top first.
struct PictureView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Fills an RGB float tensor (height x width x 3, row-major) by sampling the
// picture bilinearly at `tensorToPicture` of each tensor pixel's centre
// (continuous coordinates, a pixel's centre at +0.5). Channel values v in
// 0..255 become v * scale + offset; places outside the picture get `outside`.
void WarpToTensor(const PictureView& picture, const Affine& tensorToPicture, int width, int height, float scale, float offset,
                  float outside, std::span<float> tensor);

}  // namespace platform::posemodel
