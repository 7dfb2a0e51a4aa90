/*
 * Builds a triangle mesh from two lists, vertices and indices, where three consecutive indices
 * make one triangle. The add calls append indices unchecked; the check comes on the way out, when
 * GetUIVertexStream flattens the triangles into loose vertices or FillMesh copies them into a
 * Mesh. A mesh effect can take the flat stream, change it and put it back with AddUIVertexStream,
 * after which triangles share no vertices.
 */
#include "engine/canvas/VertexHelper.h"

#include <cmath>

namespace engine {

Color32 Color32::FromColor(const Color& c) {
    auto ch = [](float v) {
        v = Clamp01(v) * 255.0f;
        return static_cast<std::uint8_t>(std::nearbyint(v));  // default rounding: halves to even
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

void VertexHelper::AddVert(Vec3 position, Color32 color, Vec2 uv0) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    vertices_.push_back(v);
}

void VertexHelper::AddTriangle(int i0, int i1, int i2) {
    indices_.push_back(i0);
    indices_.push_back(i1);
    indices_.push_back(i2);
}

void VertexHelper::AddUIVertexQuad(const std::array<UIVertex, 4>& quad) {
    // Taken before the push, so the corners count on from what is there: with 8 vertices present
    // they become 8 to 11, and the triangles are (8,9,10) and (10,11,8).
    int start = currentVertCount();
    for (auto& v : quad) vertices_.push_back(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    // A trailing partial triangle is dropped: 7 vertices give full = 6.
    size_t full = stream.size() - stream.size() % 3;
    for (size_t i = 0; i < full; ++i) {
        // Read before the push, while the count still equals the new vertex's position.
        indices_.push_back(currentVertCount());
        vertices_.push_back(stream[i]);
    }
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& stream) {
    Clear();
    AddUIVertexTriangleStream(stream);
}

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int index) const {
    if (index < 0 || index >= currentVertCount()) {
        vertex = UIVertex{};
        return;
    }
    vertex = vertices_[static_cast<size_t>(index)];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int index) {
    if (index < 0 || index >= currentVertCount()) return;
    vertices_[static_cast<size_t>(index)] = vertex;
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(indices_.size());
    size_t full = indices_.size() - indices_.size() % 3;
    for (size_t i = 0; i < full; i += 3) {
        int a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        int n = currentVertCount();
        // Skips the whole triangle, so the stream length stays a multiple of 3.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        stream.push_back(vertices_[static_cast<size_t>(a)]);
        stream.push_back(vertices_[static_cast<size_t>(b)]);
        stream.push_back(vertices_[static_cast<size_t>(c)]);
    }
}

void VertexHelper::FillMesh(Mesh& mesh) const {
    // Vertices are copied whole, even unreferenced ones, so the indices kept below need no
    // renumbering.
    mesh.vertices = vertices_;
    mesh.indices.clear();
    mesh.indices.reserve(indices_.size());
    int n = currentVertCount();
    size_t full = indices_.size() - indices_.size() % 3;
    for (size_t i = 0; i < full; i += 3) {
        int a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        mesh.indices.push_back(a);
        mesh.indices.push_back(b);
        mesh.indices.push_back(c);
    }
}

}  // namespace engine
