/*
 * Checks the tween shortcuts for canvas components by running them on a hand-stepped App and
 * reading the component back. A test starts tweens, calls Step with a chosen time, then compares
 * the result with the easing worked out by hand, so no real time passes. Tweens are also looked up
 * and killed by the component they drive, and must end when its object is destroyed.
 */
#include <gtest/gtest.h>

#include "engine/anim/ui/UiTweens.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {

class UiTweensTest : public ::testing::Test {
protected:
    // The App member is built before this body runs, so it already exists when the object is
    // created. Both pointers are borrowed; tests add further components to go.
    UiTweensTest() {
        go = GameObject::Create("Item");
        rt = EnsureRectTransform(go);
    }
    App app;
    GameObject* go = nullptr;
    RectTransform* rt = nullptr;
};

}  // namespace

TEST_F(UiTweensTest, AnchoredMoveAndSize) {
    rt->set_anchoredPosition({0, 50});
    // Linear: 0.5 s of 1.25 s is 0.4 of the way, so x = -400 * 0.4 = -160.
    DOAnchorPosX(rt, -400, 1.25f)->SetEase(Ease::Linear);
    // OutQuart halfway gives 1 - 0.5^4 = 0.9375. The width starts at 100 and gains 200, hence
    // 287.5.
    DOSizeDelta(rt, {300, 200}, 1)->SetEase(Ease::OutQuart);
    app.Step(0.5f);
    EXPECT_NEAR(rt->anchoredPosition().x, -160, 1e-3);
    EXPECT_NEAR(rt->anchoredPosition().y, 50, 1e-4) << "the other axis is left alone";
    EXPECT_NEAR(rt->sizeDelta().x, 100 + 200 * 0.9375f, 1e-3);
    app.Step(0.75f);
    EXPECT_NEAR(rt->anchoredPosition().x, -400, 1e-3);
    EXPECT_NEAR(rt->sizeDelta().y, 200, 1e-3);
}

TEST_F(UiTweensTest, FadeOfAGroupAndOfAGraphic) {
    auto* group = go->AddComponent<CanvasGroup>();
    group->set_alpha(0);
    DOFade(group, 1, 0.7f)->SetEase(Ease::OutQuart);
    GameObject* child = GameObject::Create("Label", go);
    EnsureRectTransform(child);
    auto* text = child->AddComponent<Text>();
    text->set_color({1, 0, 0, 1});
    // The text passes as a Graphic, and just its alpha may change: after 0.35 s of 1 s it is 0.65.
    DOFade(text, 0, 1)->SetEase(Ease::Linear);
    app.Step(0.35f);
    EXPECT_NEAR(group->alpha(), 0.9375f, 1e-4);
    EXPECT_NEAR(text->color().a, 0.65f, 1e-4);
    EXPECT_EQ(text->color().r, 1) << "a fade keeps the colour";
    app.Step(0.65f);
    EXPECT_NEAR(group->alpha(), 1, 1e-5);
    EXPECT_NEAR(text->color().a, 0, 1e-5);
}

TEST_F(UiTweensTest, ColourAndFillOfAnImage) {
    auto* image = go->AddComponent<Image>();
    image->set_type(Image::Type::Filled);
    image->set_fillAmount(0);
    image->set_color(Color::FromBytes(87, 91, 103));
    DOColor(image, Color::FromBytes(237, 81, 65), 0.4f)->SetEase(Ease::Linear);
    DOFillAmount(image, 1, 3)->SetEase(Ease::Linear);
    app.Step(0.2f);
    EXPECT_NEAR(image->color().r, (87 + 237) / 2.0f / 255, 1e-4);
    EXPECT_NEAR(image->fillAmount(), 0.2f / 3, 1e-4);
    app.Step(0.2f);
    // Compared exactly: the last step must write the end colour itself, not a rounded blend.
    EXPECT_EQ(image->color(), Color::FromBytes(237, 81, 65));
}

TEST_F(UiTweensTest, ZeroDurationFlashTweensJumpToTheirValues) {
    // The on/off switch at start: duration 0 shows the end state at once.
    GameObject* knob = GameObject::Create("CheckMark", go);
    RectTransform* knobRt = EnsureRectTransform(knob);
    auto* mark = knob->AddComponent<Image>();
    knobRt->set_anchoredPosition({-25, 0});
    DOColor(mark, Color::White(), 0)->SetEase(Ease::Flash);
    DOAnchorPos3D(knobRt, {25, 0, 0}, 0)->SetEase(Ease::Flash);
    app.Step();
    EXPECT_EQ(knobRt->anchoredPosition().x, 25);
    EXPECT_EQ(mark->color(), Color::White());
}

TEST_F(UiTweensTest, KillByTheComponentWhateverItsPointerType) {
    auto* image = go->AddComponent<Image>();
    DOFillAmount(image, 0, 1);
    DOFade(static_cast<Graphic*>(image), 0, 1);
    DOAnchorPosY(rt, 10, 1);
    EXPECT_TRUE(Tweens::IsTweening(image));
    // Two tweens drive the image, the fill and the fade; the move belongs to rt and must survive.
    EXPECT_EQ(Tweens::Kill(image), 2);
    EXPECT_FALSE(Tweens::IsTweening(static_cast<Graphic*>(image)));
    EXPECT_TRUE(Tweens::IsTweening(rt));
}

TEST_F(UiTweensTest, DestroyingTheObjectEndsItsUiTweens) {
    auto* group = go->AddComponent<CanvasGroup>();
    // Endless, so it could not finish by itself. The other two last 1 s and only 0.2 s passes, so
    // a count of zero can come only from destroying the object.
    DOFade(group, 0, 1)->SetLoops(-1, LoopType::Yoyo);
    DOShakeAnchorPos(rt, 1);
    DOJumpAnchorPos(rt, {100, 0}, 30, 1, 1);
    app.Step(0.1f);
    EXPECT_EQ(Tweens::ActiveCount(), 3);
    GameObject::Destroy(go);
    app.Step(0.1f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(UiTweensTest, NullComponentsGiveInactiveTweens) {
    // The cast picks the CanvasGroup overload. The shortcuts still return a tween for a null
    // component, so chained calls work.
    EXPECT_FALSE(DOFade(static_cast<CanvasGroup*>(nullptr), 1, 1)->IsActive());
    EXPECT_FALSE(DOAnchorPos(nullptr, {}, 1)->IsActive());
    EXPECT_FALSE(DOFillAmount(nullptr, 1, 1)->IsActive());
}
