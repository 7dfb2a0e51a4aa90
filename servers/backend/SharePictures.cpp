/*
 * Paints a fixed-size card straight into a texture's pixels and returns it encoded as PNG.
 * DrawShareCard lays down the background, a lighter panel, the bars and then the progress band, so
 * later rectangles cover earlier ones. Every shape goes through FillRect, which overwrites pixels
 * without blending.
 */
#include "servers/backend/SharePictures.h"

#include <algorithm>
#include <cmath>

#include "engine/media/ImageCodec.h"
#include "engine/media/Texture.h"

namespace servers::records {
namespace {

engine::Rgba8 Colour(uint32_t rgb) {
    // Each cast keeps the low 8 bits: 0x1E2A38 splits into 0x1E, 0x2A and 0x38, with full alpha.
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
}

// x1 and y1 are exclusive. Corners are clamped to the texture, so a rectangle partly outside is
// cut and an inverted one draws nothing.
void FillRect(engine::Texture& t, int x0, int y0, int x1, int y1, engine::Rgba8 c) {
    x0 = std::clamp(x0, 0, t.Width());
    x1 = std::clamp(x1, 0, t.Width());
    y0 = std::clamp(y0, 0, t.Height());
    y1 = std::clamp(y1, 0, t.Height());
    auto& px = t.MutablePixels();
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(t.Width()) + static_cast<size_t>(x)) * 4;
            px[i] = c.r;
            px[i + 1] = c.g;
            px[i + 2] = c.b;
            px[i + 3] = c.a;
        }
}

engine::Rgba8 Mix(engine::Rgba8 a, engine::Rgba8 b, double t) {
    // With t = 0.08, a channel of 30 mixed with 255 becomes 30 + 225 * 0.08 = 48.
    auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

}  // namespace

std::vector<uint8_t> DrawShareCard(const ShareCard& card) {
    engine::Texture t(kShareWidth, kShareHeight, "share");
    const auto bg = Colour(card.background);
    FillRect(t, 0, 0, kShareWidth, kShareHeight, bg);
    // A lighter panel holds the chart.
    const auto panel = Mix(bg, {255, 255, 255, 255}, 0.08);
    constexpr int kLeft = 24, kRight = kShareWidth - 24, kTop = 120, kBottom = 480;
    FillRect(t, kLeft, kTop, kRight, kBottom, panel);

    const size_t n = card.bars.size();
    if (n > 0) {
        // Stays 0 when no bar is positive and finite, which the division below checks for.
        double top = 0;
        for (double v : card.bars)
            if (std::isfinite(v)) top = std::max(top, v);
        const double slot = static_cast<double>(kRight - kLeft - 16) / static_cast<double>(n);
        for (size_t i = 0; i < n; ++i) {
            double v = std::isfinite(card.bars[i]) ? std::max(0.0, card.bars[i]) : 0.0;
            const double share = top > 0 ? v / top : 0.0;
            // The largest bar is 480 - 120 - 24 = 336 pixels high; the minimum of 2 keeps a zero
            // bar visible.
            const int height = std::max(2, static_cast<int>(share * (kBottom - kTop - 24)));
            // Each bar leaves 15% of its slot free on both sides. With 4 bars a slot is 296 / 4 =
            // 74 wide, and the first bar runs from 32 + 11 = 43 to 32 + 62 = 94.
            const int x0 = kLeft + 8 + static_cast<int>(slot * static_cast<double>(i) + slot * 0.15);
            const int x1 = kLeft + 8 + static_cast<int>(slot * static_cast<double>(i + 1) - slot * 0.15);
            const auto colour =
                static_cast<int>(i) == card.highlighted ? Colour(card.highlight) : Colour(card.bar);
            // With very many bars x1 can fall to x0 or below; the bar then still gets one pixel.
            FillRect(t, x0, kBottom - 12 - height, std::max(x0 + 1, x1), kBottom - 12, colour);
        }
    }
    // NaN fails this comparison too, so it draws no band.
    if (card.progress >= 0) {
        const double p = std::clamp(card.progress, 0.0, 1.0);
        FillRect(t, kLeft, 520, kRight, 540, panel);
        FillRect(t, kLeft, 520, kLeft + static_cast<int>(p * (kRight - kLeft)), 540, Colour(card.highlight));
    }
    return engine::EncodePng(t);
}

}  // namespace servers::records
