#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/media/Texture.h"

namespace engine {

// Left, bottom, right, top, in pixels of the sprite (slicing borders).
struct SpriteBorder {
    float left = 0;
    float bottom = 0;
    float right = 0;
    float top = 0;
    bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
    bool operator==(const SpriteBorder&) const = default;
};

// A region of a texture drawn by images: `rect` in texture pixels with the
// origin at the bottom left of the texture, `pivot` as a fraction of the
// rect, `border` for nine-slicing, `pixelsPerUnit` pixels per canvas unit at
// the canvas's reference of 100.
class Sprite {
public:
    // Null when the texture is missing or empty. A zero-sized rect means the
    // whole texture; the rect is clipped to the texture.
    static std::shared_ptr<Sprite> Create(TexturePtr texture, Rect rect = {}, Vec2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = 100, SpriteBorder border = {});

    const TexturePtr& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    Vec2 pivot() const { return pivot_; }
    SpriteBorder border() const { return border_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

    // UVs of the rect (x, y = min; width, height) with v up from the bottom.
    Rect outerUV() const;
    // UVs of the inner (centre) part of the slicing.
    Rect innerUV() const;

private:
    TexturePtr texture_;
    Rect rect_;
    Vec2 pivot_{0.5f, 0.5f};
    SpriteBorder border_;
    float pixelsPerUnit_ = 100;
    std::string name_;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace engine
