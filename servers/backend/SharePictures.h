#pragma once

// The share pictures the stand-in backend draws: a card with a bar chart, as
// PNG bytes. No text is drawn (the stand-in has no fonts); what a picture
// shows is told by its bars and colours.

#include <cstdint>
#include <string>
#include <vector>

namespace servers::records {

struct ShareCard {
    // Background and bar colours as 0xRRGGBB.
    uint32_t background = 0x1E2A38;
    uint32_t bar = 0x3FB6A8;
    uint32_t highlight = 0xF2B134;
    // Bar heights relative to the largest (negative values draw as 0).
    std::vector<double> bars;
    // Index of the bar drawn in the highlight colour; -1 for none.
    int highlighted = -1;
    // A progress band under the chart, 0..1 (clamped); negative = none.
    double progress = -1;
};

inline constexpr int kShareWidth = 360;
inline constexpr int kShareHeight = 640;

// The card as PNG bytes; empty when it could not be encoded.
std::vector<uint8_t> DrawShareCard(const ShareCard& card);

}  // namespace servers::records
