#pragma once

#include "engine/canvas/Graphic.h"
#include "engine/canvas/Layout.h"
#include "engine/core/Math.h"

// A filled rectangle whose four corners have their own radii, drawn as a
// triangle fan from the centre, optionally textured. Radii are fractions of
// the shorter side (0 to 0.5) when normalised, else canvas units; no corner
// ever draws larger than half the shorter side.
class RoundedRectangle : public engine::Graphic, public engine::ILayoutElement {
public:
    struct Vec4Radii {
        float upperLeft = 0;
        float upperRight = 0;
        float lowerLeft = 0;
        float lowerRight = 0;
        bool operator==(const Vec4Radii&) const = default;
    };

    engine::TexturePtr texture;
    int segments = 16;
    bool normalized = true;
    float upperLeftCornerRadius = 0;
    float upperRightCornerRadius = 0;
    float lowerLeftCornerRadius = 0;
    float lowerRightCornerRadius = 0;

    const engine::TexturePtr& Texture() const { return texture; }
    void SetTexture(engine::TexturePtr value);
    int Segments() const { return segments; }
    void SetSegments(int value);
    float UpperLeftCornerRadius() const { return upperLeftCornerRadius; }
    void SetUpperLeftCornerRadius(float value);
    float UpperRightCornerRadius() const { return upperRightCornerRadius; }
    void SetUpperRightCornerRadius(float value);
    float LowerLeftCornerRadius() const { return lowerLeftCornerRadius; }
    void SetLowerLeftCornerRadius(float value);
    float LowerRightCornerRadius() const { return lowerRightCornerRadius; }
    void SetLowerRightCornerRadius(float value);
    // Upper left, upper right, lower left, lower right.
    Vec4Radii CornerRadii() const;
    void SetCornerRadii(Vec4Radii radii);
    bool Normalized() const { return normalized; }
    // Converts the stored radii between fractions and canvas units.
    void SetNormalized(bool value);

    engine::TexturePtr mainTexture() const override;
    // Centres the anchors on the parent and takes the texture's size.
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

    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    float ShorterSide() const;
    // The radius drawn for one stored radius (clamped and written back).
    float CornerRadius(float& stored, float shorter) const;
};
