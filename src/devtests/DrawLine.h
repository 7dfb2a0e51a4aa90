#pragma once

// A software rasteriser of lines and filled circles into a 640 x 480
// picture shown on the object's raw image. The buffer holds rows from the
// bottom row up; it is flipped into the texture (top row first) on upload.
// Pixels of a shape that fall outside the buffer are skipped.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/media/Texture.h"

namespace devtests {

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color32&) const = default;
};

class DrawLine : public engine::Component {
public:
    engine::TexturePtr t2d;
    std::vector<Color32> color32s;
    int width = 640;
    int height = 480;
    int a = 1;
    int b = 2;

    void Start() override;
    void Update() override;

    // Bresenham from (x1, y1) toward (x2, y2), the end point excluded, into
    // `img` of rows `width` long.
    void draw_line(std::vector<Color32>& img, int x1, int y1, int x2, int y2, Color32 c) const;
    static void draw_circle(std::vector<Color32>& img, int imgW, int imgH, int xc, int yc, int r, Color32 c);

    static int GetPix1Index(int width, int x, int y) { return x + width * y; }
    static std::pair<int, int> GetPix2Index(int width, int index) { return {index / width, index % width}; }
    static void swap_int(int& x, int& y) { std::swap(x, y); }

    // The buffer into the texture.
    void Upload();
};

}  // namespace devtests
