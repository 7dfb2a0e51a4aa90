/*
 * Steps one view through its show and hide animations and checks its pose, state, events and
 * effect on clicks. Show and Hide start an animation that later frames carry out, while SetVisible
 * jumps to the end state and fires no events. The fixture uses linear animations of one second, so
 * the share of the second that has passed gives the expected values directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/popup/UIView.h"

using namespace engine;

namespace {

// The app is the first member, so it exists before the constructor body creates objects. The list
// of events is destroyed before the app, in reverse order of declaration.
class UIViewTest : public ::testing::Test {
protected:
    UIViewTest() {
        page = GameObject::Create("Page");
        rt = EnsureRectTransform(page);
        rt->set_anchoredPosition({10, 20});
        view = page->AddComponent<UIView>();
        view->showAnimation.duration = 1;
        view->showAnimation.ease = Ease::Linear;
        // Scale and offset describe where a show starts: half size and 100 units below the resting
        // place at (10, 20). The hide animation keeps its defaults for both.
        view->showAnimation.scale = 0.5f;
        view->showAnimation.offset = {0, -100};
        view->hideAnimation.duration = 1;
        view->hideAnimation.ease = Ease::Linear;
        view->onShowStart.AddListener([this] { events.push_back("show-start"); });
        view->onShowFinished.AddListener([this] { events.push_back("show-finished"); });
        view->onHideStart.AddListener([this] { events.push_back("hide-start"); });
        view->onHideFinished.AddListener([this] { events.push_back("hide-finished"); });
    }
    float alpha() const { return view->canvasGroup()->alpha(); }

    App app;
    GameObject* page = nullptr;
    RectTransform* rt = nullptr;
    UIView* view = nullptr;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(UIViewTest, StartsShownAsBuiltAndSetVisibleChangesAtOnceWithoutEvents) {
    // A view added by hand starts shown, unlike one made through a pop-up template, which waits
    // hidden.
    EXPECT_EQ(view->state(), UIView::State::Shown);
    ASSERT_NE(view->canvasGroup(), nullptr) << "the view brings its canvas group";
    view->SetVisible(false);
    EXPECT_EQ(alpha(), 0);
    EXPECT_FALSE(view->canvasGroup()->blocksRaycasts);
    EXPECT_FALSE(view->canvasGroup()->interactable);
    EXPECT_TRUE(page->activeSelf()) << "hidden, not deactivated";
    view->SetVisible(true);
    EXPECT_EQ(alpha(), 1);
    EXPECT_TRUE(view->canvasGroup()->interactable);
    EXPECT_TRUE(events.empty());
}

TEST_F(UIViewTest, ShowRunsFromTheHiddenPoseToTheShownPose) {
    view->SetVisible(false);
    view->Show();
    app.Step(0.5f);
    EXPECT_NEAR(alpha(), 0.5f, 1e-4);
    // Halfway from 0.5 to 1 is 0.75. The position starts at y = 20 - 100 = -80 and has covered
    // half of the 100 units, which gives -30; x has no offset and stays at 10.
    EXPECT_NEAR(page->transform()->localScale.x, 0.75f, 1e-4);
    EXPECT_NEAR(rt->anchoredPosition().y, -30, 1e-3);
    EXPECT_NEAR(rt->anchoredPosition().x, 10, 1e-3);
    app.Step(0.5f);
    EXPECT_EQ(alpha(), 1);
    // Compared exactly: the end of the animation must restore the resting place without a rounding
    // error, or repeated shows would drift.
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{10, 20}));
    EXPECT_EQ(events, (std::vector<std::string>{"show-start", "show-finished"}));
    view->Show();  // already shown
    app.Step(0.5f);
    // Showing a shown view starts nothing, so the two events from before are still the whole list.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(UIViewTest, ShowDuringHideTurnsRoundWithoutTheHideFinishing) {
    view->Hide();
    app.Step(0.5f);
    EXPECT_NEAR(alpha(), 0.5f, 1e-4);
    view->Show();
    app.Step(0.5f);
    // The new animation takes its full second but starts at alpha 0.5, so after half of it the
    // value is 0.5 + 0.5 * 0.5 = 0.75.
    EXPECT_NEAR(alpha(), 0.75f, 1e-4) << "from where the hide left it";
    app.Step(0.5f);
    EXPECT_EQ(alpha(), 1);
    // There is no "hide-finished": a pop-up that destroys itself after hiding must not go when it
    // is called back in time.
    EXPECT_EQ(events, (std::vector<std::string>{"hide-start", "show-start", "show-finished"}));
    EXPECT_EQ(view->state(), UIView::State::Shown);
}

TEST_F(UIViewTest, AnimationsRunOnUnscaledTimeByDefault) {
    app.SetTimeScale(0);
    view->Hide();
    app.Step(1.0f);
    EXPECT_EQ(view->state(), UIView::State::Hidden);
    // On scaled time with a scale of zero the show begins but makes no progress, so a whole second
    // leaves it in the Showing state.
    view->useUnscaledTime = false;
    view->Show();
    app.Step(1.0f);
    EXPECT_EQ(view->state(), UIView::State::Showing);
}

TEST_F(UIViewTest, DestroyedDuringAnimationEndsQuietly) {
    view->Hide();
    app.Step(0.25f);
    GameObject::Destroy(page);
    app.Step(0.25f);  // still there in this frame; it goes at its end
    app.Step(1.0f);
    // The hide was a quarter done when the destruction was requested, and its finish event must
    // not fire later.
    EXPECT_EQ(events, (std::vector<std::string>{"hide-start"}));
}

TEST_F(UIViewTest, AButtonMadeWhileTheViewWasHiddenLosesItsDisabledLookWhenShown) {
    view->SetVisible(false);
    // Created under the hidden page, so the button's first state already comes from a canvas group
    // that is not interactable.
    auto* child = GameObject::Create("Button", page);
    EnsureRectTransform(child);
    auto* image = child->AddComponent<Image>();
    auto* button = child->AddComponent<Button>();
    button->targetGraphic = image;
    app.Step();
    EXPECT_EQ(image->tintColor(), button->colors.disabledColor) << "hidden: not interactable";
    view->Show();
    // Runs longer than the 1 s animation, so the view has arrived before the tint is checked.
    app.RunFor(1.5);
    EXPECT_EQ(image->tintColor(), button->colors.normalColor);
    view->Hide();
    app.RunFor(1.5);
    EXPECT_EQ(image->tintColor(), button->colors.disabledColor);
}
