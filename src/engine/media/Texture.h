#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    bool operator==(const Rgba8&) const = default;
};

// A picture held on the CPU as tightly packed RGBA8 rows, top row first.
// The renderer uploads it when it is drawn and re-uploads whenever
// Revision() has moved on, so every change to the pixels goes through a
// call that bumps it. Shared by std::shared_ptr (see TexturePtr).
class Texture {
public:
    Texture() = default;
    // A transparent black picture of the given size (negative sizes give 0).
    Texture(int width, int height, std::string name = {});
    // Takes `rgba` as is when it holds exactly width * height * 4 bytes;
    // otherwise the picture is transparent black of the given size.
    Texture(int width, int height, std::vector<std::uint8_t> rgba, std::string name = {});

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // For bulk writes; counts as a change.
    std::vector<std::uint8_t>& MutablePixels();

    // Out-of-range coordinates read as transparent black and write nothing.
    Rgba8 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Rgba8 colour);

    // Grows by one on every change of the pixels.
    std::uint64_t Revision() const { return revision_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::string name_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t revision_ = 0;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
