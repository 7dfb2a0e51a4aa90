#pragma once

#include "engine/canvas/Graphic.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/Sprite.h"

namespace engine {

// Draws a sprite (or plain colour without one) in its rectangle:
// Simple stretches it (optionally keeping its aspect), Sliced keeps the
// sprite's borders at their size and stretches the middle, Tiled repeats it,
// Filled draws only fillAmount of it, cut horizontally, vertically or as a
// sweep about a corner, an edge's middle or the centre (Radial90/180/360),
// starting at fillOrigin and running clockwise or not. Radial angles are
// measured in the rectangle's normalised space, so a half-way Radial90 cut
// runs along the diagonal.
class Image : public Graphic, public ILayoutElement, public ICanvasRaycastFilter {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    enum class OriginHorizontal { Left, Right };
    enum class OriginVertical { Bottom, Top };
    enum class Origin90 { BottomLeft, TopLeft, TopRight, BottomRight };
    enum class Origin180 { Bottom, Left, Top, Right };
    enum class Origin360 { Bottom, Right, Top, Left };

    const SpritePtr& sprite() const { return sprite_; }
    void set_sprite(SpritePtr sprite);
    // Drawn in place of sprite() while set.
    const SpritePtr& overrideSprite() const { return overrideSprite_; }
    void set_overrideSprite(SpritePtr sprite);
    const SpritePtr& activeSprite() const { return overrideSprite_ ? overrideSprite_ : sprite_; }

    Type type() const { return type_; }
    void set_type(Type type);
    bool preserveAspect() const { return preserveAspect_; }
    void set_preserveAspect(bool value);
    bool fillCenter() const { return fillCenter_; }
    void set_fillCenter(bool value);
    FillMethod fillMethod() const { return fillMethod_; }
    void set_fillMethod(FillMethod method);
    // 0..1 (clamped).
    float fillAmount() const { return fillAmount_; }
    void set_fillAmount(float amount);
    bool fillClockwise() const { return fillClockwise_; }
    void set_fillClockwise(bool value);
    // One of the Origin enums of the fill method, as an int.
    int fillOrigin() const { return fillOrigin_; }
    void set_fillOrigin(int origin);
    float pixelsPerUnitMultiplier() const { return pixelsPerUnitMultiplier_; }
    void set_pixelsPerUnitMultiplier(float value);
    // Pointer hits on pixels with alpha below this are ignored (0: the
    // whole rectangle hits).
    float alphaHitTestMinimumThreshold = 0;

    bool hasBorder() const;
    // Sprite pixels per canvas unit.
    float pixelsPerUnit() const;

    TexturePtr mainTexture() const override;
    // Sizes the rectangle to the sprite's pixel size.
    void SetNativeSize() override;

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }

    bool IsRaycastLocationValid(Vec2 screenPoint) const override;

    std::unique_ptr<Component> Clone() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    void CopyImageTo(Image& other) const;

private:
    void GenerateSimple(VertexHelper& vh, bool preserveAspect);
    void GenerateSliced(VertexHelper& vh);
    void GenerateTiled(VertexHelper& vh);
    void GenerateFilled(VertexHelper& vh);
    Rect DrawingRect(bool preserveAspect) const;

    SpritePtr sprite_;
    SpritePtr overrideSprite_;
    Type type_ = Type::Simple;
    bool preserveAspect_ = false;
    bool fillCenter_ = true;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1;
    bool fillClockwise_ = true;
    int fillOrigin_ = 0;
    float pixelsPerUnitMultiplier_ = 1;
};

// Draws a texture (or a region of it, uvRect in 0..1 texture space, v up)
// stretched over its rectangle; camera pictures and video frames use it.
class RawImage : public Graphic {
public:
    const TexturePtr& texture() const { return texture_; }
    void set_texture(TexturePtr texture);
    Rect uvRect() const { return uvRect_; }
    void set_uvRect(Rect rect);

    TexturePtr mainTexture() const override { return texture_; }
    void SetNativeSize() override;
    std::unique_ptr<Component> Clone() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    TexturePtr texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
