#include "pose/capture/NoCameraSource.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace Morvexa {
namespace {

// 5 x 7 dot glyphs of the letters the picture needs, one row per byte (the
// low five bits, leftmost dot highest).
struct Glyph {
    char letter;
    std::array<std::uint8_t, 7> rows;
};
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
};
// A character without an entry in kGlyphs is drawn as a gap, so new wording may need new glyphs.
constexpr std::string_view kText = "NO CAMERA CONNECTED";

const Glyph* Find(char c) {
    for (const auto& g : kGlyphs)
        if (g.letter == c) return &g;
    return nullptr;
}

}  // namespace

void PaintNoCameraPicture(int width, int height, std::span<std::uint8_t> rgba) {
    // A buffer too small for width x height RGBA pixels is left untouched; the pixel writes below
    // rely on this check.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 40;
        rgba[i + 3] = 255;
    }
    // Each letter is 6 cells wide (one blank column); the text spans 80 % of
    // the width at most.
    const int cells = static_cast<int>(kText.size()) * 6 - 1;
    // At 640 x 480 the 19 characters make 113 cells, so dot is min(512 / 113, 480 / 20) = 4 and
    // left is (640 - 452) / 2 = 94. The floor of 1 keeps the text visible on tiny pictures.
    const int dot = std::max(1, std::min(width * 8 / 10 / cells, height / 20));
    const int left = (width - cells * dot) / 2;
    const int top = (height - 7 * dot) / 2;
    for (size_t n = 0; n < kText.size(); ++n) {
        const Glyph* glyph = Find(kText[n]);
        // The spaces end here; n still advances, which leaves the gap between words.
        if (!glyph) continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                // Column 0 tests bit 0x10 and column 4 tests 0x01.
                if (!(glyph->rows[row] & (0x10 >> col))) continue;
                const int x0 = left + (static_cast<int>(n) * 6 + col) * dot;
                const int y0 = top + row * dot;
                // Clipping is needed because left and top go negative when the text is larger than
                // the picture.
                for (int y = std::max(0, y0); y < std::min(height, y0 + dot); ++y)
                    for (int x = std::max(0, x0); x < std::min(width, x0 + dot); ++x) {
                        const size_t p = (static_cast<size_t>(y) * width + x) * 4;
                        rgba[p] = rgba[p + 1] = rgba[p + 2] = 230;
                    }
            }
    }
}

engine::WebCamDevice NoCameraDevice() {
    return engine::WebCamDevices::Synthetic(NoCameraDeviceName, true, {{640, 480, 30}, {1280, 720, 30}},
                                            [](const engine::FrameInfo&, int width, int height,
                                               std::span<std::uint8_t> rgba) { PaintNoCameraPicture(width, height, rgba); });
}

bool OfferSyntheticCameraWhenNone() {
    if (!engine::WebCamDevices::devices().empty()) return false;
    engine::WebCamDevices::Add(NoCameraDevice());
    return true;
}

}  // namespace Morvexa
