/*
 * Tests green-screen keying on textures one pixel high. One test keys single pixels through a
 * table and compares the resulting alpha; the other runs a VideoImage in a headless app and counts
 * how often it keys its source. Each change of source or pixels is followed by h.Step() before the
 * result is read.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "support/HeadlessApp.h"
#include "ui/graphics/VideoImage.h"

namespace {

engine::TexturePtr Picture(std::initializer_list<engine::Rgba8> pixels) {
    auto t = std::make_shared<engine::Texture>(static_cast<int>(pixels.size()), 1);
    int x = 0;
    for (auto p : pixels) t->SetPixel(x++, 0, p);
    return t;
}

// Green key, fully out within 90 of it, fully kept beyond 150, linear between.
TEST(ChromaKey, AlphaFollowsTheDistanceToTheKeyColourWithASoftEdge) {
    const ChromaKey key;
    // Worked example for the third row: green 135 is 120 away from the key's 255, and (120 - 90) /
    // (150 - 90) = 0.5, so alpha is about 127.5. The tolerance of 1 below accepts either rounding.
    struct Case {
        engine::Rgba8 in;
        int alpha;
        const char* what;
    } cases[] = {
        {{0, 255, 0, 255}, 0, "the key colour"},
        {{20, 235, 30, 255}, 0, "encoder noise on the backdrop"},
        {{0, 135, 0, 255}, 128, "half way through the soft edge (distance 120)"},
        {{0, 105, 0, 255}, 255, "at the outer edge"},
        {{26, 158, 163, 255}, 255, "the coach's teal limbs"},
        {{237, 194, 158, 255}, 255, "skin"},
        {{237, 194, 158, 100}, 100, "a picture's own alpha is kept"},
    };
    for (const auto& c : cases) {
        auto source = Picture({c.in});
        engine::Texture target;
        KeyPicture(*source, MakeKeyTable(key), key, target);
        const auto out = target.GetPixel(0, 0);
        EXPECT_NEAR(out.a, c.alpha, 1) << c.what;
        EXPECT_EQ(out.r, c.in.r) << c.what;
        EXPECT_EQ(out.g, c.in.g) << c.what;
    }
}

TEST(VideoImage, KeysAgainOnlyWhenThePlayerPresentsANewPicture) {
    testing_support::HeadlessApp h;
    auto* image = engine::GameObject::Create("Coach")->AddComponent<VideoImage>();
    auto frame = Picture({{0, 255, 0, 255}, {200, 50, 50, 255}});
    image->set_source(frame);
    h.Step();
    ASSERT_EQ(image->keyedFrames(), 1u);
    ASSERT_TRUE(image->texture());
    EXPECT_NE(image->texture(), frame) << "draws its own keyed copy";
    EXPECT_EQ(image->texture()->GetPixel(0, 0).a, 0);
    EXPECT_EQ(image->texture()->GetPixel(1, 0).a, 255);
    for (int i = 0; i < 5; ++i) {
        image->set_source(frame);  // the page hands it over every frame
        h.Step();
    }
    EXPECT_EQ(image->keyedFrames(), 1u) << "the same picture is not keyed again";
    // The texture object stays the same and only its content changes, so comparing pointers would
    // miss this picture.
    frame->SetPixel(0, 0, {200, 50, 50, 255});  // the player's next picture
    h.Step();
    EXPECT_EQ(image->keyedFrames(), 2u);
    EXPECT_EQ(image->texture()->GetPixel(0, 0).a, 255);
    image->set_source(Picture({{0, 255, 0, 255}}));  // another video
    h.Step();
    EXPECT_EQ(image->keyedFrames(), 3u);
    // The keyed copy follows the size of its source: the first frame was two pixels wide, this one
    // is one.
    EXPECT_EQ(image->texture()->Width(), 1);
    image->set_source(nullptr);
    h.Step();
    EXPECT_EQ(image->texture(), nullptr);
}

}  // namespace
