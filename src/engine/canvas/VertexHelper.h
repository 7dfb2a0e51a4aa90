#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Vec4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    constexpr bool operator==(const Vec4&) const = default;
};

struct Color32 {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
        : r(r_), g(g_), b(b_), a(a_) {}
    // Channels clamped to 0..1, times 255, rounded to nearest (halves to even).
    static Color32 FromColor(const Color& c);
    Color ToColor() const { return Color::FromBytes(r, g, b, a); }
    constexpr bool operator==(const Color32&) const = default;
};

// One vertex of a canvas mesh. position is in the graphic's own space
// (relative to its pivot); uv0 is in texture space with v up from the
// bottom of the texture.
struct UIVertex {
    Vec3 position{};
    Vec3 normal{0, 0, -1};
    Vec4 tangent{1, 0, 0, -1};
    Color32 color{};
    Vec2 uv0{};
    Vec2 uv1{};

    static UIVertex Simple() { return {}; }
};

// The built geometry of a graphic: vertices and a triangle index list.
struct Mesh {
    std::vector<UIVertex> vertices;
    std::vector<int> indices;

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    bool empty() const { return indices.empty(); }
};

// Collects the vertices and triangles of a graphic while it builds its mesh
// (OnPopulateMesh) and while mesh effects change it (ModifyMesh).
class VertexHelper {
public:
    VertexHelper() = default;
    explicit VertexHelper(const Mesh& mesh) : vertices_(mesh.vertices), indices_(mesh.indices) {}

    void Clear() {
        vertices_.clear();
        indices_.clear();
    }
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddVert(Vec3 position, Color32 color, Vec2 uv0);
    // Indices outside the vertex list are ignored when the mesh is filled.
    void AddTriangle(int i0, int i1, int i2);
    // Four corners in order; adds the triangles (0,1,2) and (2,3,0).
    void AddUIVertexQuad(const std::array<UIVertex, 4>& quad);
    // A triangle list (3 vertices per triangle), each vertex added anew.
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);
    // Replaces the content by a stream of quads given as 6 vertices each
    // (corners A, B, C, C, D, A), the layout GetUIVertexStream produces.
    void AddUIVertexStream(const std::vector<UIVertex>& stream);

    // Out-of-range indices read a default vertex / write nothing.
    void PopulateUIVertex(UIVertex& vertex, int index) const;
    void SetUIVertex(const UIVertex& vertex, int index);

    // The triangles as a flat list of vertices, 3 per triangle.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;

    // Copies into a mesh, dropping triangles that name missing vertices.
    void FillMesh(Mesh& mesh) const;

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

private:
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
