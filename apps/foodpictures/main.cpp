// Draws the three food pictures shown beside the calories of a workout.
// They are simple flat shapes on a transparent ground, supersampled so the
// edges are smooth; run once and commit the PNGs.
//   foodpictures [output folder]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/media/ImageCodec.h"
#include "engine/media/Texture.h"

namespace {

// The shapes work in 0..1 coordinates, so this sets the side of the pictures in pixels without
// changing their proportions.
constexpr int kSize = 128;
// 4 x 4 gives 16 samples per pixel, so an edge pixel's alpha moves in steps of 1/16. Draw calls
// the shapes for each sample, so the cost grows with the square of this number.
constexpr int kSamples = 4;  // per axis

// Channels run from 0 to 1. Draw counts a covered sample as opaque, so partial alpha in the output
// comes from edge coverage alone.
struct Rgba {
    float r, g, b, a;
};

// A shape answers whether a point (0..1 both ways, y down) is inside it.
using Shape = std::function<bool(float x, float y)>;

struct Layer {
    Shape inside;
    Rgba colour;
};

// Scales the offset from the centre by each radius and tests it against the unit circle; the rim
// counts as inside. Both radii must be non-zero.
bool Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// Clamps the point to the box shrunk by r and asks whether it lies within r of the result. The
// corner (0.10, 0.57) of a box with r 0.06 clamps to (0.16, 0.63), about 0.085 away, so it is
// outside. r may be at most half the shorter side, or std::clamp gets its bounds reversed.
bool RoundedBox(float x, float y, float x0, float y0, float x1, float y1, float r) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Reads 0xRRGGBB: 0xB5533C gives 181, 83 and 60, each divided by 255.
Rgba Hex(unsigned v) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1.0f};
}

// Layers later in the list paint over earlier ones.
engine::Texture Draw(const std::vector<Layer>& layers, const std::string& name) {
    engine::Texture tex(kSize, kSize, name);
    for (int py = 0; py < kSize; ++py) {
        for (int px = 0; px < kSize; ++px) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // The half step puts samples at the middle of their cells: 0.125, 0.375, 0.625
                    // and 0.875 of a pixel.
                    const float x = (px + (sx + 0.5f) / kSamples) / kSize;
                    const float y = (py + (sy + 0.5f) / kSamples) / kSize;
                    // Searching from the top layer down lets the first hit decide the sample. A
                    // sample that no layer covers adds nothing, not even to the coverage count.
                    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
                        if (!it->inside(x, y)) continue;
                        sum.r += it->colour.r;
                        sum.g += it->colour.g;
                        sum.b += it->colour.b;
                        sum.a += 1;
                        break;
                    }
                }
            }
            const float n = kSamples * kSamples;
            auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            // Straight (not premultiplied) alpha: colour is the mean of the covered samples.
            const float covered = sum.a > 0 ? sum.a : 1;
            // Colour is divided by the covered samples but alpha by all 16. With 4 samples covered
            // by one colour, the pixel keeps that colour in full and gets alpha 64, so no dark
            // fringe appears.
            tex.SetPixel(px, py,
                         {byte(sum.r / covered), byte(sum.g / covered), byte(sum.b / covered), byte(sum.a / n)});
        }
    }
    return tex;
}

engine::Texture Ham() {
    return Draw({{[](float x, float y) { return Ellipse(x, y, 0.5f, 0.55f, 0.42f, 0.32f); }, Hex(0xB5533C)},
                 {[](float x, float y) { return Ellipse(x, y, 0.5f, 0.53f, 0.36f, 0.26f); }, Hex(0xF08A7E)},
                 {[](float x, float y) { return Ellipse(x, y, 0.32f, 0.48f, 0.09f, 0.07f); }, Hex(0xFBE3DA)},
                 {[](float x, float y) { return Ellipse(x, y, 0.62f, 0.62f, 0.07f, 0.05f); }, Hex(0xFBE3DA)},
                 {[](float x, float y) { return Ellipse(x, y, 0.55f, 0.42f, 0.05f, 0.04f); }, Hex(0xFBE3DA)}},
                "ham");
}

engine::Texture Egg() {
    return Draw({{[](float x, float y) {
                      // An egg: a little narrower above its middle.
                      const float ry = 0.40f, rx = y < 0.56f ? 0.28f : 0.32f;
                      return Ellipse(x, y, 0.5f, 0.56f, rx, ry);
                  },
                  Hex(0xD9C7A8)},
                 {[](float x, float y) {
                      // Same centre and split line as the shape below, with each radius 0.03
                      // smaller, so the darker colour shows as an even rim. Change both together.
                      const float ry = 0.37f, rx = y < 0.56f ? 0.25f : 0.29f;
                      return Ellipse(x, y, 0.5f, 0.56f, rx, ry);
                  },
                  Hex(0xFFF4DE)},
                 {[](float x, float y) { return Ellipse(x, y, 0.40f, 0.38f, 0.05f, 0.09f); }, Hex(0xFFFFFF)}},
                "egg");
}

engine::Texture Burger() {
    return Draw({{[](float x, float y) { return y <= 0.50f && Ellipse(x, y, 0.5f, 0.50f, 0.42f, 0.32f); }, Hex(0xE0A040)},
                 {[](float x, float y) { return Ellipse(x, y, 0.35f, 0.30f, 0.025f, 0.015f); }, Hex(0xFFF3D0)},
                 {[](float x, float y) { return Ellipse(x, y, 0.52f, 0.24f, 0.025f, 0.015f); }, Hex(0xFFF3D0)},
                 {[](float x, float y) { return Ellipse(x, y, 0.66f, 0.33f, 0.025f, 0.015f); }, Hex(0xFFF3D0)},
                 {[](float x, float y) {
                      // Lettuce: a wavy strip under the bun.
                      const float edge = 0.56f + 0.03f * std::sin(x * 40.0f);
                      // The edge swings between y 0.53 and 0.59. The yellow slab painted later
                      // starts at 0.56 and hides the lower crests.
                      return x > 0.06f && x < 0.94f && y > 0.50f && y < edge;
                  },
                  Hex(0x6DBE45)},
                 {[](float x, float y) { return RoundedBox(x, y, 0.10f, 0.57f, 0.90f, 0.70f, 0.06f); }, Hex(0x7A4A2A)},
                 {[](float x, float y) { return RoundedBox(x, y, 0.06f, 0.56f, 0.94f, 0.61f, 0.02f); }, Hex(0xF6C343)},
                 {[](float x, float y) { return RoundedBox(x, y, 0.08f, 0.71f, 0.92f, 0.84f, 0.06f); }, Hex(0xE0A040)}},
                "burger");
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path(MORVEXA_SOURCE_DIR) / "assets/_Brakmoor/_UI/ABTexture/Food";
    std::filesystem::create_directories(folder);
    int failures = 0;
    // The list draws all three pictures before the first is saved. A failed save is reported and
    // counted, and the others are still tried; the exit code tells whether any failed.
    for (auto [name, tex] : {std::pair{"ham", Ham()}, std::pair{"egg", Egg()}, std::pair{"burger", Burger()}}) {
        std::string error;
        if (!engine::SavePng(tex, folder / (std::string(name) + ".png"), &error)) {
            std::fprintf(stderr, "%s: %s\n", name, error.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
