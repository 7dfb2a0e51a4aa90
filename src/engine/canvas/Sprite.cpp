/*
 * Builds sprites as validated regions of a texture and converts those regions to UV rectangles.
 * Create is where the rules are enforced: the stored rect lies inside the texture and the borders
 * fit inside the rect. outerUV and innerUV rely on this and only divide by the texture size.
 */
#include "engine/canvas/Sprite.h"

#include <algorithm>

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(TexturePtr texture, Rect rect, Vec2 pivot, float pixelsPerUnit,
                                       SpriteBorder border) {
    if (!texture || texture->Empty()) return nullptr;
    float tw = static_cast<float>(texture->Width());
    float th = static_cast<float>(texture->Height());
    if (rect.width <= 0 || rect.height <= 0) rect = Rect(0, 0, tw, th);
    float x0 = std::clamp(rect.x, 0.0f, tw), y0 = std::clamp(rect.y, 0.0f, th);
    float x1 = std::clamp(rect.xMax(), 0.0f, tw), y1 = std::clamp(rect.yMax(), 0.0f, th);
    // Nothing is left after clipping when the rect lies wholly outside the texture. A partial
    // overlap is kept: a 100 wide rect at x = 50 of a 128 wide texture becomes 78 wide.
    if (x1 <= x0 || y1 <= y0) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->texture_ = std::move(texture);
    s->rect_ = Rect(x0, y0, x1 - x0, y1 - y0);
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    // Borders cannot be negative or cross each other.
    border.left = std::max(0.0f, border.left);
    border.right = std::max(0.0f, border.right);
    border.bottom = std::max(0.0f, border.bottom);
    border.top = std::max(0.0f, border.top);
    // Checked against the clipped rect, and a pair that does not fit is dropped as a whole: 40 +
    // 40 on a width of 64 gives 0 and 0.
    if (border.left + border.right > s->rect_.width) border.left = border.right = 0;
    if (border.bottom + border.top > s->rect_.height) border.bottom = border.top = 0;
    s->border_ = border;
    // Read through the member because the parameter has been moved from.
    s->name_ = s->texture_->Name();
    return s;
}

Rect Sprite::outerUV() const {
    if (!texture_ || texture_->Empty()) return {0, 0, 1, 1};
    float tw = static_cast<float>(texture_->Width()), th = static_cast<float>(texture_->Height());
    return {rect_.x / tw, rect_.y / th, rect_.width / tw, rect_.height / th};
}

Rect Sprite::innerUV() const {
    if (!texture_ || texture_->Empty()) return {0, 0, 1, 1};
    float tw = static_cast<float>(texture_->Width()), th = static_cast<float>(texture_->Height());
    // For a 64 wide rect at x = 0 in a 128 wide texture with side borders of 16, the inner part
    // runs from 16 to 48, giving u = 0.125 and width 0.25.
    float x0 = rect_.x + border_.left, y0 = rect_.y + border_.bottom;
    float x1 = rect_.xMax() - border_.right, y1 = rect_.yMax() - border_.top;
    return {x0 / tw, y0 / th, (x1 - x0) / tw, (y1 - y0) / th};
}

}  // namespace engine
