#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/canvas/VertexHelper.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/media/Texture.h"

namespace engine {

class Canvas;
class RectTransform;

// A component that can veto a raycast at a screen point: masks (outside
// their rectangle), images (transparent pixels below a threshold).
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vec2 screenPoint) const = 0;
};

// Named float settings of how a graphic is drawn. The painter knows
// "_Emission": the drawn colour is brightened by (1 + emission).
class Material {
public:
    void SetFloat(const std::string& name, float value) { floats_[name] = value; }
    float GetFloat(const std::string& name) const {
        auto it = floats_.find(name);
        return it == floats_.end() ? 0.0f : it->second;
    }
    bool HasProperty(const std::string& name) const { return floats_.count(name) != 0; }

private:
    std::map<std::string, float> floats_;
};

// Base of everything a canvas draws. A graphic builds a mesh in its own
// space (OnPopulateMesh), then every enabled mesh effect on its object
// changes it (BaseMeshEffect::ModifyMesh); the mesh is rebuilt lazily,
// whenever it is asked for after a change (colour, size, sprite, text...).
// Custom graphics derive from this and override OnPopulateMesh.
class Graphic : public Component {
public:
    Graphic();
    ~Graphic() override;

    Color color() const { return color_; }
    void set_color(Color color);
    // Pointer events hit this graphic (and go to its object) when true.
    bool raycastTarget = true;
    // Clipped by masks above it.
    bool maskable = true;

    RectTransform* rectTransform() const;
    // The nearest canvas above (null outside a canvas).
    Canvas* canvas() const;

    // The texture the mesh's uvs refer to; null draws plain colour.
    virtual TexturePtr mainTexture() const { return nullptr; }

    // Colour multiplied into the drawn colour on top of color(), driven by
    // cross-fades (selectable transitions, toggle marks).
    Color tintColor() const { return tint_; }
    void SetTintColor(Color tint) { tint_ = tint; }
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    // This graphic's own material (copied with the graphic).
    Material& material() { return material_; }
    const Material& material() const { return material_; }

    void SetAllDirty();
    virtual void SetVerticesDirty();
    virtual void SetLayoutDirty();
    virtual void SetMaterialDirty() {}

    // The mesh to draw, rebuilt first when something changed.
    const Mesh& GetMesh();
    // Grows each time the mesh is rebuilt.
    std::uint64_t meshRevision() const { return meshRevision_; }

    // The rectangle rounded to whole pixels when the canvas is pixel
    // perfect; otherwise the rect transform's rect.
    Rect GetPixelAdjustedRect() const;

    // Whether a pointer at `screenPoint` hits this graphic, asking every
    // raycast filter on this object and above (stopping at a canvas group
    // that ignores parent groups) to agree. Containment in the rectangle is
    // checked by the caller.
    virtual bool Raycast(Vec2 screenPoint) const;

    virtual void SetNativeSize() {}

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Default: the rectangle as one quad in color().
    virtual void OnPopulateMesh(VertexHelper& vh);
    // True when the mesh is out of date for a reason the graphic tracks
    // itself (a text whose glyph atlas was rebuilt).
    virtual bool MeshOutdated() const { return false; }
    // Copies the base fields into a clone.
    void CopyGraphicTo(Graphic& other) const;

private:
    void Rebuild();

    Color color_{1, 1, 1, 1};
    Color tint_{1, 1, 1, 1};
    Material material_;
    Mesh mesh_;
    bool verticesDirty_ = true;
    Rect builtRect_{};
    Vec2 builtPivot_{};
    std::uint64_t meshRevision_ = 0;
    std::uint64_t fadeSerial_ = 0;
};

// A component that changes the mesh of the graphic on its object (shadows,
// outlines, letter spacing). Enabling or disabling it rebuilds the mesh.
class BaseMeshEffect : public Component {
public:
    virtual void ModifyMesh(VertexHelper& vh) = 0;
    Graphic* graphic() const;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
