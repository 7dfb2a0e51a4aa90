#include <gtest/gtest.h>

#include <cmath>

#include "CanvasFixture.h"
#include "engine/canvas/Font.h"

using namespace engine;

namespace {

class GraphicsTest : public canvas_test::CanvasFixture {};

// Adds half the absolute cross product of each index triple, so winding does not matter.
// Overlapping triangles count twice, which means an area match also rules out overlaps.
float MeshArea(const Mesh& m) {
    float area = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        Vec3 a = m.vertices[static_cast<size_t>(m.indices[i])].position;
        Vec3 b = m.vertices[static_cast<size_t>(m.indices[i + 1])].position;
        Vec3 c = m.vertices[static_cast<size_t>(m.indices[i + 2])].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

// Grows the box from inverted limits. An empty mesh leaves them inverted and yields a width of
// -2e9, so it cannot match an expected box by accident.
engine::Rect Bounds(const Mesh& m) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto& v : m.vertices) {
        x0 = std::fmin(x0, v.position.x);
        x1 = std::fmax(x1, v.position.x);
        y0 = std::fmin(y0, v.position.y);
        y1 = std::fmax(y1, v.position.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

struct FillCase {
    const char* name;
    Image::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    engine::Rect bounds;  // of the filled part, in a 200 x 100 rect centred on its pivot
};

TEST_F(GraphicsTest, FilledImageCoversTheFilledShare) {
    // Each box is the fill amount applied to the 200 x 100 rect. Horizontal 0.3 is 60 wide and
    // starts at -100 from the left, or at 100 - 60 = 40 from the right. A quarter of Radial360 is
    // one 100 x 50 quadrant, and the direction decides which one. Three quarters already touches
    // all four sides, so there only the area tells it from a full image.
    const FillCase cases[] = {
        {"horizontal from left", Image::FillMethod::Horizontal, 0, true, 0.3f, {-100, -50, 60, 100}},
        {"horizontal from right", Image::FillMethod::Horizontal, 1, true, 0.3f, {40, -50, 60, 100}},
        {"vertical from top", Image::FillMethod::Vertical, 1, true, 0.25f, {-100, 25, 200, 25}},
        {"radial 360 quarter from top clockwise", Image::FillMethod::Radial360, 2, true, 0.25f, {0, 0, 100, 50}},
        {"radial 360 quarter from top anticlockwise", Image::FillMethod::Radial360, 2, false, 0.25f, {-100, 0, 100, 50}},
        {"radial 360 from bottom, three quarters", Image::FillMethod::Radial360, 0, true, 0.75f, {-100, -50, 200, 100}},
        {"radial 180 from bottom, half", Image::FillMethod::Radial180, 0, true, 0.5f, {-100, -50, 100, 100}},
        {"radial 90 from lower left, full", Image::FillMethod::Radial90, 0, true, 1, {-100, -50, 200, 100}},
    };
    // One image serves all the cases, so every setter has to invalidate the cached mesh. A stale
    // mesh would show up as the previous case's area or box.
    Image* image = ImageAt("Ring", nullptr, {}, {200, 100});
    image->set_type(Image::Type::Filled);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        image->set_fillMethod(c.method);
        image->set_fillOrigin(c.origin);
        image->set_fillClockwise(c.clockwise);
        image->set_fillAmount(c.amount);
        const Mesh& mesh = image->GetMesh();
        // The share of the area: radial sweeps are angles in the rect's
        // normalised square, so areas follow the amount here too.
        EXPECT_NEAR(MeshArea(mesh), 200 * 100 * c.amount, 0.5f);
        engine::Rect b = Bounds(mesh);
        EXPECT_NEAR(b.x, c.bounds.x, 1e-2f);
        EXPECT_NEAR(b.y, c.bounds.y, 1e-2f);
        EXPECT_NEAR(b.width, c.bounds.width, 1e-2f);
        EXPECT_NEAR(b.height, c.bounds.height, 1e-2f);
    }
}

TEST_F(GraphicsTest, RadialNinetyCutsAlongTheDiagonalAtHalf) {
    Image* image = ImageAt("Wedge", nullptr, {}, {200, 100});
    image->set_type(Image::Type::Filled);
    image->set_fillMethod(Image::FillMethod::Radial90);
    image->set_fillOrigin(static_cast<int>(Image::Origin90::BottomLeft));
    image->set_fillClockwise(true);
    image->set_fillAmount(0.5f);
    const Mesh& mesh = image->GetMesh();
    // Half of 200 x 100. The diagonal has a slope of 100 / 200, hence the division by 2 in the
    // vertex check that follows.
    EXPECT_NEAR(MeshArea(mesh), 10000, 0.5f);
    // Clockwise from the left edge: the part above the diagonal.
    for (auto& v : mesh.vertices) EXPECT_GE(v.position.y - (-50), (v.position.x - (-100)) / 2 - 1e-3f);
    // Nothing drawn below a tiny amount, and amounts are clamped.
    image->set_fillAmount(0.0005f);
    EXPECT_TRUE(image->GetMesh().empty());
    image->set_fillAmount(7);
    EXPECT_EQ(image->fillAmount(), 1.0f);
}

TEST_F(GraphicsTest, SlicedImageKeepsItsBorders) {
    auto texture = std::make_shared<Texture>(30, 30);
    // The 10 px borders cut the 30 px texture into thirds on both axes, so the inner edge of a
    // corner has the uv 10 / 30.
    SpritePtr sprite = Sprite::Create(texture, {}, {0.5f, 0.5f}, 100, {10, 10, 10, 10});
    ASSERT_NE(sprite, nullptr);
    Image* image = ImageAt("Panel", nullptr, {}, {200, 100});
    image->set_sprite(sprite);
    image->set_type(Image::Type::Sliced);
    const Mesh& mesh = image->GetMesh();
    // Nine cells with four vertices each and none shared, so a cell can be dropped without
    // touching its neighbours. Without the centre, 32 vertices remain.
    EXPECT_EQ(mesh.vertices.size(), 9u * 4u);
    // The corner quad keeps 10 x 10 whatever the size; its uvs are the
    // sprite's corner third.
    const UIVertex& v0 = mesh.vertices[0];
    // Vertices 0 and 2 are opposite corners of the first quad, so their difference is the size of
    // the corner cell.
    const UIVertex& v2 = mesh.vertices[2];
    EXPECT_NEAR(v0.position.x, -100, 1e-4f);
    EXPECT_NEAR(v2.position.x - v0.position.x, 10, 1e-4f);
    EXPECT_NEAR(v2.position.y - v0.position.y, 10, 1e-4f);
    EXPECT_NEAR(v2.uv0.x, 1.0f / 3, 1e-5f);
    image->set_fillCenter(false);
    EXPECT_EQ(image->GetMesh().vertices.size(), 8u * 4u);
    // Borders wider than the rect shrink together.
    image->rectTransform()->set_sizeDelta({10, 100});
    // Left and right borders need 10 + 10 = 20 but the rect is only 10 wide. The mesh must stay
    // within the rect, while the preferred width still reports the full 20.
    const Mesh& small = image->GetMesh();
    EXPECT_NEAR(Bounds(small).width, 10, 1e-4f);
    EXPECT_EQ(image->preferredWidth(), 20);
}

TEST_F(GraphicsTest, PreserveAspectFitsTheSpriteInsideTheRect) {
    auto texture = std::make_shared<Texture>(40, 20);
    Image* image = ImageAt("Photo", nullptr, {}, {100, 100});
    image->set_sprite(Sprite::Create(texture));
    image->set_preserveAspect(true);
    // The sprite is 2:1, so width is the limit: 100 wide gives 50 high, centred from -25 to 25.
    // The type is written engine::Rect because plain Rect inside a fixture test is the helper that
    // creates rect transforms.
    engine::Rect b = Bounds(image->GetMesh());
    EXPECT_NEAR(b.width, 100, 1e-4f);
    EXPECT_NEAR(b.height, 50, 1e-4f);
    EXPECT_NEAR(b.y, -25, 1e-4f);
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform()->sizeDelta(), Vec2(40, 20));
}

// A triangle graphic and an effect that moves its mesh.
class Triangle : public Graphic {
protected:
    // Starts from an empty helper, so that a rebuild replaces the triangle instead of adding
    // another. Vertex 1, at x = 10, is the one the test follows.
    void OnPopulateMesh(VertexHelper& vh) override {
        vh.Clear();
        Color32 c = Color32::FromColor(color());
        vh.AddVert(Vec3(0, 0), c, {0, 0});
        vh.AddVert(Vec3(10, 0), c, {1, 0});
        vh.AddVert(Vec3(0, 10), c, {0, 1});
        vh.AddTriangle(0, 1, 2);
        ++builds;
    }

public:
    // Number of OnPopulateMesh runs. A GetMesh call answered from the cache leaves it unchanged.
    int builds = 0;
};

// Unpacks the mesh into a flat list with three vertices per triangle, shifts them, and writes the
// list back. The Clear in between is needed, or the unshifted triangle would remain beside the
// moved one.
class Nudge : public BaseMeshEffect {
public:
    float dx = 5;
    void ModifyMesh(VertexHelper& vh) override {
        std::vector<UIVertex> stream;
        vh.GetUIVertexStream(stream);
        for (auto& v : stream) v.position.x += dx;
        vh.Clear();
        vh.AddUIVertexTriangleStream(stream);
    }
};

TEST_F(GraphicsTest, MeshIsBuiltByTheGraphicThenChangedByEffects) {
    auto* tri = Rect("Tri")->gameObject()->AddComponent<Triangle>();
    const Mesh& first = tri->GetMesh();
    ASSERT_EQ(first.vertices.size(), 3u);
    EXPECT_EQ(first.vertices[1].position.x, 10);
    tri->GetMesh();
    EXPECT_EQ(tri->builds, 1);  // nothing changed, nothing rebuilt

    // Adding an effect must dirty the mesh by itself. The result is 10 + 5 = 15, and the shift
    // does not pile up over later rebuilds because each starts from the graphic's own vertices.
    auto* nudge = tri->gameObject()->AddComponent<Nudge>();
    EXPECT_EQ(tri->GetMesh().vertices[1].position.x, 15);
    tri->set_color(Color(1, 0, 0, 1));
    const Mesh& red = tri->GetMesh();
    EXPECT_EQ(red.vertices[0].color, Color32(255, 0, 0, 255));
    // Builds so far: the first mesh, the added effect, the new colour.
    EXPECT_EQ(tri->builds, 3);
    // Disabling the effect forces the fourth build, which leaves it out and brings x back to 10.
    nudge->set_enabled(false);
    EXPECT_EQ(tri->GetMesh().vertices[1].position.x, 10);
    // A size change rebuilds too.
    tri->rectTransform()->set_sizeDelta({50, 50});
    tri->GetMesh();
    EXPECT_EQ(tri->builds, 5);
}

TEST_F(GraphicsTest, Color32RoundsHalvesToEven) {
    // 0.5 gives 127.5, which goes to the even 128, while 254.5 goes down to 254. Rounding halves
    // up would give 255 there, and 129 for the 128.5 below. Inputs outside 0 to 1 are clamped.
    EXPECT_EQ(Color32::FromColor(Color(0.5f, 1.5f, -1, 254.5f / 255)), Color32(128, 255, 0, 254));
    EXPECT_EQ(Color32::FromColor(Color(128.5f / 255, 0, 0, 1)).r, 128);
}

}  // namespace
