/*
 * Composes and inverts 2-D affine maps and resamples an RGBA picture into a float RGB tensor
 * through such a map. A caller builds the tensor-to-picture map, with After and Inverse where
 * needed, and WarpToTensor evaluates it at each tensor pixel, so each output is written once and
 * no holes can appear. Nothing is kept between calls.
 */
#include "platform/pose_detector/model/PictureWarp.h"

#include <cmath>

namespace platform::posemodel {

// Multiplies the two maps as 3x3 matrices whose last row is 0 0 1; `first` is applied to the point
// before this map, so the order matters.
Affine Affine::After(const Affine& first) const {
    Affine r;
    r.a = a * first.a + b * first.d;
    r.b = a * first.b + b * first.e;
    r.c = a * first.c + b * first.f + c;
    r.d = d * first.a + e * first.d;
    r.e = d * first.b + e * first.e;
    r.f = d * first.c + e * first.f + f;
    return r;
}

Affine Affine::Inverse() const {
    const float det = a * e - b * d;
    // A map that cannot be inverted yields the all-zero map, which sends each point to (0, 0);
    // callers get no other signal.
    if (det == 0 || !std::isfinite(det)) return {0, 0, 0, 0, 0, 0};
    Affine r;
    r.a = e / det;
    r.b = -b / det;
    r.d = -d / det;
    r.e = a / det;
    // The translation uses the inverted linear part, so r.a, r.b, r.d and r.e must be set before
    // these two lines.
    r.c = -(r.a * c + r.b * f);
    r.f = -(r.d * c + r.e * f);
    return r;
}

void WarpToTensor(const PictureView& picture, const Affine& m, int width, int height, float scale, float offset, float outside,
                  std::span<float> tensor) {
    const int w = picture.width, h = picture.height;
    float* out = tensor.data();
    for (int j = 0; j < height; ++j) {
        const float ty = static_cast<float>(j) + 0.5f;
        for (int i = 0; i < width; ++i, out += 3) {
            const float tx = static_cast<float>(i) + 0.5f;
            // Sample position in pixel-index space (centres at integers).
            const float sx = m.X(tx, ty) - 0.5f, sy = m.Y(tx, ty) - 0.5f;
            // Written as a negated conjunction so that NaN positions also land here, before the
            // casts to int below.
            if (!(sx > -1.0f && sy > -1.0f && sx < static_cast<float>(w) && sy < static_cast<float>(h))) {
                out[0] = out[1] = out[2] = outside;
                continue;
            }
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
            float acc[3] = {0, 0, 0};
            // Sums the weight of neighbours inside the picture: at sx = -0.25 with both rows
            // inside, x0 is -1 and fx 0.75, so weightIn is 0.75 and `outside` gets the remaining
            // 0.25.
            float weightIn = 0;
            for (int dy = 0; dy < 2; ++dy) {
                const int y = y0 + dy;
                if (y < 0 || y >= h) continue;
                const float wy = dy ? fy : 1 - fy;
                const std::uint8_t* row = picture.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.stride);
                for (int dx = 0; dx < 2; ++dx) {
                    const int x = x0 + dx;
                    if (x < 0 || x >= w) continue;
                    const float wgt = wy * (dx ? fx : 1 - fx);
                    const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
                    acc[0] += wgt * p[0];
                    acc[1] += wgt * p[1];
                    acc[2] += wgt * p[2];
                    weightIn += wgt;
                }
            }
            // Across the picture's edge the missing neighbours count as the
            // outside value.
            const float rest = (1 - weightIn) * outside;
            for (int c = 0; c < 3; ++c) out[c] = acc[c] * scale + offset * weightIn + rest;
        }
    }
}

}  // namespace platform::posemodel
