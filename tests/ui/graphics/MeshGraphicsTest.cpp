/*
 * Checks the geometry of the two rounded graphics on the CPU, without a renderer. Probe subclasses
 * hand out the raw mesh, and the tests compare vertex and index counts, outline positions and uvs
 * with values worked out from size, radius and segment count. Further tests cover how radii
 * convert between fractions and lengths, how a texture affects mesh revision and size, and whether
 * copied objects keep their settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Sprite.h"
#include "engine/canvas/UiClone.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/media/Texture.h"
#include "ui/graphics/RoundRectangleImage.h"
#include "ui/graphics/RoundedRectangle.h"
#include "ui/graphics/TextSpacing.h"
#include "ui/graphics/UnicodeInlineText.h"

namespace {

// Builds the raw mesh, before the triangles that name missing vertices are
// dropped, so index faults show.
class RoundImageProbe : public RoundRectangleImage {
public:
    // Fills a fresh helper and returns it by value, so an earlier result doesn't follow later
    // property changes: call it again after each change.
    engine::VertexHelper Build() {
        engine::VertexHelper vh;
        OnPopulateMesh(vh);
        return vh;
    }
};
class RoundedProbe : public RoundedRectangle {
public:
    engine::VertexHelper Build() {
        engine::VertexHelper vh;
        OnPopulateMesh(vh);
        return vh;
    }
};

// An index must lie in 0 to vertex count - 1. An empty mesh passes, so callers check the counts
// separately.
bool IndicesValid(const engine::VertexHelper& vh) {
    for (int i : vh.indices())
        if (i < 0 || i >= vh.currentVertCount()) return false;
    return true;
}
// Catches NaN and infinity, which a division by a zero width or height would leave in positions or
// uvs.
bool AllFinite(const engine::VertexHelper& vh) {
    for (const auto& v : vh.vertices())
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.uv0.x) ||
            !std::isfinite(v.uv0.y))
            return false;
    return true;
}

class MeshGraphicsTest : public ::testing::Test {
protected:
    MeshGraphicsTest() {
        canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::Canvas>();
        engine::EnsureRectTransform(canvasObject);
    }
    // The mesh is centred on the origin: a size of 100 by 60 spans -50 to 50 in x and -30 to 30 in
    // y. The position checks below rely on that.
    template <typename T>
    T* Make(engine::Vec2 size) {
        engine::GameObject* go = engine::GameObject::Create("Shape", canvasObject);
        engine::EnsureRectTransform(go)->set_sizeDelta(size);
        return go->AddComponent<T>();
    }

    // A member, so it is constructed before the constructor body creates the first object.
    engine::App app;
    engine::GameObject* canvasObject = nullptr;
};

TEST_F(MeshGraphicsTest, RoundRectangleImageFanCountsFollowTheFill) {
    struct Case {
        int segments;
        float fill;
        int vertices;
        int triangles;
        bool closed;
    };
    // Vertices are the centre plus segments + 1 points for each corner: 1 + 4 * 11 = 45. The fill
    // picks N of the 44 outline points, rounded down, and N points span N - 1 triangles. For
    // 0.999, 43.96 becomes 43 points and 42 triangles. A full fan has 43 triangles plus one that
    // closes it, 44. The vertex count stays the same whatever the fill.
    const std::vector<Case> cases = {
        {10, 1, 45, 44, true},     // the defaults
        {10, 0.5f, 45, 21, false},  // N = 22: the upper half
        {10, 0.999f, 45, 42, false},
        {10, 0, 45, 0, false},
        {10, 2.5f, 45, 44, true},   // clamped to a full fan
        {10, -1, 45, 0, false},
        {-3, 1, 9, 8, true},        // at least one step per corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.segments << " " << c.fill);
        auto* image = Make<RoundImageProbe>({100, 60});
        image->segements = c.segments;
        image->fillPercent = c.fill;
        engine::VertexHelper vh = image->Build();
        EXPECT_EQ(vh.currentVertCount(), c.vertices);
        EXPECT_EQ(vh.currentIndexCount(), c.triangles * 3);
        EXPECT_TRUE(IndicesValid(vh));
        // The closing triangle joins the last outline vertex, the centre (vertex 0) and the first
        // outline vertex. A partial fan must not have it.
        if (c.closed) {
            const auto& idx = vh.indices();
            int n = c.vertices - 1;
            EXPECT_EQ((std::vector<int>(idx.end() - 3, idx.end())), (std::vector<int>{n, 0, 1}));
        }
    }
}

TEST_F(MeshGraphicsTest, RoundRectangleImageOutlineAndUvs) {
    auto* image = Make<RoundImageProbe>({100, 60});
    // With radius 10 the right side ends at y = 30 - 10 = 20, and the arc runs to x = 50 - 10 = 40
    // on the top side. Eleven points make a corner, so vertices 1 to 11 are the upper right one
    // and vertex 12 starts the upper left.
    image->roundRectangleRadius = 10;
    engine::VertexHelper vh = image->Build();
    const auto& v = vh.vertices();
    // Upper end of the right side first, then anticlockwise; the first
    // point of the upper left corner is the left end of the top side.
    EXPECT_FLOAT_EQ(v[1].position.x, 50);
    EXPECT_FLOAT_EQ(v[1].position.y, 20);
    EXPECT_NEAR(v[11].position.x, 40, 1e-4);
    EXPECT_NEAR(v[11].position.y, 30, 1e-4);
    EXPECT_NEAR(v[12].position.x, -40, 1e-4);
    EXPECT_NEAR(v[12].position.y, 30, 1e-4);
    for (const auto& vert : v) EXPECT_EQ(vert.uv0, engine::Vec2(0, 0));  // no sprite

    auto texture = std::make_shared<engine::Texture>(64, 32);
    image->set_sprite(engine::Sprite::Create(texture));
    vh = image->Build();
    // A uv is 0.5 plus the position divided by the rectangle's size. Vertex 1 at (50, 20) gives
    // 0.5 + 50/100 = 1 and 0.5 + 20/60. The texture's own 64 by 32 plays no part.
    EXPECT_FLOAT_EQ(vh.vertices()[0].uv0.x, 0.5f);
    EXPECT_FLOAT_EQ(vh.vertices()[1].uv0.x, 1.0f);
    EXPECT_FLOAT_EQ(vh.vertices()[1].uv0.y, 0.5f + 20.0f / 60.0f);

    // A rectangle without size keeps every uv a number.
    engine::EnsureRectTransform(image->gameObject())->set_sizeDelta({0, 0});
    vh = image->Build();
    EXPECT_TRUE(AllFinite(vh));
}

TEST_F(MeshGraphicsTest, RoundedRectangleCounts) {
    auto* shape = Make<RoundedProbe>({100, 60});
    engine::VertexHelper vh = shape->Build();
    EXPECT_EQ(vh.currentVertCount(), 4);  // all radii 0: the plain rectangle
    EXPECT_EQ(vh.currentIndexCount(), 6);

    // One radius above 0 switches from the plain rectangle to a fan with points at all four
    // corners, square ones included: 1 + 4 * 17 = 69 vertices and 68 triangles.
    shape->SetUpperRightCornerRadius(0.1f);
    vh = shape->Build();
    EXPECT_EQ(vh.currentVertCount(), 69);
    EXPECT_EQ(vh.currentIndexCount(), 68 * 3);
    EXPECT_EQ((std::vector<int>(vh.indices().end() - 3, vh.indices().end())), (std::vector<int>{0, 1, 68}));

    // Segment counts below 1 act as one step, which leaves two points per corner: 1 + 4 * 2 = 9.
    for (int segments : {0, -5}) {
        shape->SetSegments(segments);
        vh = shape->Build();
        EXPECT_EQ(vh.currentVertCount(), 9);
        EXPECT_TRUE(AllFinite(vh));
        EXPECT_TRUE(IndicesValid(vh));
    }
}

// Radius drawn at the upper right corner: vertex 1 sits on the right edge at
// the height where the arc begins.
float DrawnUpperRight(RoundedProbe* shape) {
    engine::VertexHelper vh = shape->Build();
    // 30 is half the height, so this helper holds for shapes 60 high: an arc that begins at y = 15
    // means a radius of 15.
    return 30 - vh.vertices()[1].position.y;
}

TEST_F(MeshGraphicsTest, RoundedRectangleRadiiAreNormalisedToHalfTheShorterSide) {
    auto* shape = Make<RoundedProbe>({100, 60});
    // A normalised radius is a fraction of the shorter side, capped at one half. 0.7 becomes 0.5
    // and draws as 0.5 * 60 = 30, and the getter returns the capped value.
    shape->SetUpperRightCornerRadius(0.7f);
    EXPECT_NEAR(DrawnUpperRight(shape), 30, 1e-4);
    EXPECT_EQ(shape->UpperRightCornerRadius(), 0.5f);

    // Switching the mode converts the stored radii, so the shape keeps its look: 0.5 * 60 = 30.
    shape->SetNormalized(false);
    EXPECT_FLOAT_EQ(shape->UpperRightCornerRadius(), 30);
    // Here the cap applies to the drawing alone: 80 draws as 30, yet the getter still returns 80.
    shape->SetUpperRightCornerRadius(80);
    EXPECT_NEAR(DrawnUpperRight(shape), 30, 1e-4);
    EXPECT_EQ(shape->UpperRightCornerRadius(), 80);
    // A negative radius reads back as 0 after the build. The lower left radius keeps the shape on
    // the fan path instead of the plain rectangle.
    shape->SetUpperRightCornerRadius(-4);
    shape->SetLowerLeftCornerRadius(5);
    shape->Build();
    EXPECT_EQ(shape->UpperRightCornerRadius(), 0);

    // Round trip: 0.25 * 60 = 15, and 15 / 60 gives 0.25 again.
    shape->SetNormalized(true);
    shape->SetCornerRadii({0.25f, 0.25f, 0.25f, 0.25f});
    shape->SetNormalized(false);
    EXPECT_FLOAT_EQ(shape->UpperLeftCornerRadius(), 15);
    shape->SetNormalized(true);
    EXPECT_FLOAT_EQ(shape->UpperLeftCornerRadius(), 0.25f);
    EXPECT_FLOAT_EQ(DrawnUpperRight(shape), 15);
}

// The height is 0, so the shorter side is 0 too. The fixed radii still select the fan with its 69
// vertices, which must hold finite numbers, and converting to fractions must not divide by that
// side.
TEST_F(MeshGraphicsTest, RoundedRectangleWithAZeroSideDrawsNoNaN) {
    auto* shape = Make<RoundedProbe>({100, 0});
    shape->SetNormalized(false);
    shape->SetCornerRadii({10, 10, 10, 10});
    engine::VertexHelper vh = shape->Build();
    EXPECT_EQ(vh.currentVertCount(), 69);
    EXPECT_TRUE(AllFinite(vh));
    shape->SetNormalized(true);  // no shorter side: the radii become 0
    EXPECT_EQ(shape->UpperLeftCornerRadius(), 0);
}

TEST_F(MeshGraphicsTest, RoundedRectangleTextureAndNativeSize) {
    auto* shape = Make<RoundedRectangle>({10, 10});
    EXPECT_EQ(shape->mainTexture(), nullptr);
    auto texture = std::make_shared<engine::Texture>(40, 24);
    auto before = shape->meshRevision();
    // Builds the mesh once so that the revision settles. Without this, the increase checked below
    // could come from the first build and not from SetTexture.
    shape->GetMesh();
    before = shape->meshRevision();
    shape->SetTexture(texture);
    shape->GetMesh();
    EXPECT_GT(shape->meshRevision(), before);
    EXPECT_EQ(shape->mainTexture(), texture);
    EXPECT_EQ(shape->preferredWidth(), 40);
    EXPECT_EQ(shape->flexibleHeight(), -1);
    shape->SetNativeSize();
    EXPECT_EQ(shape->rectTransform()->sizeDelta(), engine::Vec2(40, 24));
}

}  // namespace

namespace {

TEST_F(MeshGraphicsTest, CopiedObjectsKeepTheirShapeSettings) {
    auto* shape = Make<RoundedRectangle>({100, 60});
    shape->SetCornerRadii({0.1f, 0.2f, 0.3f, 0.4f});
    shape->SetSegments(5);
    auto* image = Make<RoundRectangleImage>({50, 50});
    image->roundRectangleRadius = 7;
    image->fillPercent = 0.25f;
    auto* label = Make<UnicodeInlineText>({50, 50});
    // The doubled backslash stores the six characters of the escape, not the character it names.
    // The copy must carry that raw text.
    label->set_text("\\u4E2D");
    label->gameObject()->AddComponent<TextSpacing>()->_textSpacing = 3;

    // The whole object is cloned, so the component has to be looked up on the copy. A null result
    // means the component was not carried over, and the assertion stops before it is used.
    auto* shapeCopy = engine::InstantiateUi(*shape->gameObject(), canvasObject)->GetComponent<RoundedRectangle>();
    ASSERT_NE(shapeCopy, nullptr);
    EXPECT_EQ(shapeCopy->CornerRadii(), shape->CornerRadii());
    EXPECT_EQ(shapeCopy->Segments(), 5);
    auto* imageCopy = engine::InstantiateUi(*image->gameObject(), canvasObject)->GetComponent<RoundRectangleImage>();
    ASSERT_NE(imageCopy, nullptr);
    EXPECT_EQ(imageCopy->roundRectangleRadius, 7);
    EXPECT_EQ(imageCopy->fillPercent, 0.25f);
    engine::GameObject* labelCopy = engine::InstantiateUi(*label->gameObject(), canvasObject);
    ASSERT_NE(labelCopy->GetComponent<UnicodeInlineText>(), nullptr);
    EXPECT_EQ(labelCopy->GetComponent<UnicodeInlineText>()->text(), "\\u4E2D");
    ASSERT_NE(labelCopy->GetComponent<TextSpacing>(), nullptr);
    EXPECT_EQ(labelCopy->GetComponent<TextSpacing>()->_textSpacing, 3);
}

}  // namespace
