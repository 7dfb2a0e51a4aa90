/*
 * Creates pop-ups from registered templates and follows them from creation through show and hide
 * to destruction. The fixture registers its templates anew for each test; Create builds an
 * instance under the overlay canvas, and stepping the app drives the animations, the auto-hide
 * timer and the destruction. View events and the destruction probe write into one list, so their
 * relative order can be compared. The template registry and the reference resolution are static,
 * so they are reset before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/CanvasScaler.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "engine/popup/UIView.h"

using namespace engine;

namespace {

// Points at the running test's event list, and is null outside a test. The probe is made by
// AddComponent inside a builder that captures nothing, so it reaches the list through this global.
std::vector<std::string>* g_log = nullptr;

// Reports its object's destruction, to see when a pop-up really goes.
struct DestroyProbe : Component {
    void OnDestroy() override {
        if (g_log) g_log->push_back("destroyed");
    }
};

// The object gets its RectTransform before the caller adds a label or an image to it.
GameObject* AddChild(GameObject& parent, const std::string& name) {
    GameObject* go = GameObject::Create(name, &parent);
    EnsureRectTransform(go);
    return go;
}

// With a linear ease the progress equals the elapsed share of the time, so tests can predict the
// alpha in the middle: 0.1 s of 0.2 s gives 0.5.
ViewAnimation Linear(float duration) {
    ViewAnimation a;
    a.duration = duration;
    a.ease = Ease::Linear;
    return a;
}

// Offers three templates. TestLoading animates 0.2 s each way and leaves its labels and images to
// be found. TestToast takes 0.5 s each way, hides itself after 2 s and lists its own label.
// TestSticky has no builder and no animation time, and stays after hiding.
class PopupKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = &events;
        // Drops templates left in the static registry, so a test sees just the ones registered
        // here and by itself.
        PopupKit::Clear();
        PopupKit::referenceResolution = nullptr;
        // Background image first, then a title and a content label, then
        // an icon: labels and images are found in tree order.
        PopupTemplate loading;
        loading.showAnimation = Linear(0.2f);
        loading.hideAnimation = Linear(0.2f);
        loading.build = [](GameObject& root, UIPopup&) {
            root.AddComponent<Image>();
            root.AddComponent<DestroyProbe>();
            AddChild(root, "Title")->AddComponent<Text>();
            GameObject* content = AddChild(root, "Content");
            content->AddComponent<Text>();
            // Nested one level deeper, so the search has to go below the direct children to find
            // it.
            AddChild(*content, "Icon")->AddComponent<Image>();
        };
        PopupKit::Register("TestLoading", loading);

        PopupTemplate toast;
        toast.autoHideSeconds = 2;
        toast.showAnimation = Linear(0.5f);
        toast.hideAnimation = Linear(0.5f);
        toast.build = [](GameObject& root, UIPopup& popup) {
            root.AddComponent<DestroyProbe>();
            // Filling the list here replaces the search through the tree, so the instance has
            // exactly one label.
            popup.labels.emplace_back(AddChild(root, "Msg")->AddComponent<Text>());
        };
        PopupKit::Register("TestToast", toast);

        PopupTemplate sticky;
        // Turns off the destruction after a hide, so the instance can be looked at while hidden.
        sticky.destroyAfterHide = false;
        sticky.showAnimation = Linear(0);
        sticky.hideAnimation = Linear(0);
        PopupKit::Register("TestSticky", sticky);
    }
    void TearDown() override {
        // Cleared first: the event list is declared after the app and so is destroyed before it,
        // and objects that go with the app would otherwise report into a dead vector.
        g_log = nullptr;
        PopupKit::Clear();
        PopupKit::referenceResolution = nullptr;
    }

    // The listeners capture the fixture and append to the same list as the destruction probe,
    // which makes "hide-finished" before "destroyed" a checkable order.
    void Watch(UIView* view) {
        view->onShowStart.AddListener([this] { events.push_back("show-start"); });
        view->onShowFinished.AddListener([this] { events.push_back("show-finished"); });
        view->onHideStart.AddListener([this] { events.push_back("hide-start"); });
        view->onHideFinished.AddListener([this] { events.push_back("hide-finished"); });
    }

    App app;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(PopupKitTest, ShowHideDestroyOrderAndAliveCheck) {
    UIPopup* popup = PopupKit::Create("TestLoading");
    ASSERT_NE(popup, nullptr);
    // The plain pointer dangles once the pop-up is destroyed; the weak handle can still be asked
    // afterwards.
    Weak<UIPopup> kept(popup);
    UIView* view = popup->view();
    ASSERT_NE(view, nullptr);
    Watch(view);
    EXPECT_EQ(view->state(), UIView::State::Hidden) << "a new instance waits to be shown";
    EXPECT_EQ(view->canvasGroup()->alpha(), 0);
    EXPECT_FALSE(view->canvasGroup()->blocksRaycasts);

    popup->Show();
    // The start event fires inside Show, before any frame has run.
    EXPECT_EQ(events, (std::vector<std::string>{"show-start"}));
    app.Step(0.1f);
    EXPECT_NEAR(view->canvasGroup()->alpha(), 0.5f, 1e-4);
    app.Step(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"show-start", "show-finished"}));
    EXPECT_EQ(view->state(), UIView::State::Shown);
    // Clicks are blocked from passing through again now that the pop-up is fully shown; while
    // hidden it let them through.
    EXPECT_TRUE(view->canvasGroup()->blocksRaycasts);

    popup->Hide();
    EXPECT_FALSE(view->canvasGroup()->interactable) << "no clicks while it goes";
    app.Step(0.1f);
    EXPECT_TRUE(UIPopup::IsAlive(kept)) << "alive during the hide animation";
    // The second 0.1 s completes the 0.2 s hide. The finish event and the destruction both happen
    // within this step, in that order.
    app.Step(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"show-start", "show-finished", "hide-start", "hide-finished",
                                                "destroyed"}));
    EXPECT_FALSE(UIPopup::IsAlive(kept));
    EXPECT_EQ(kept.Get(), nullptr);
    // Hiding a gone pop-up through a stale handle is not possible: the
    // handle reads null, so callers find it gone.
}

TEST_F(PopupKitTest, AliveCheckTurnsFalseAsSoonAsTheDestroyIsUnderWay) {
    UIPopup* popup = PopupKit::Create("TestLoading");
    Weak<UIPopup> kept(popup);
    // No step follows, so the deferred destruction has been requested but the frame has not ended.
    // The check must already say no, or a caller could use a pop-up that is about to go.
    GameObject::Destroy(popup->gameObject());
    EXPECT_FALSE(UIPopup::IsAlive(kept));
    // An empty handle counts as not alive.
    EXPECT_FALSE(UIPopup::IsAlive(Weak<UIPopup>{}));
}

TEST_F(PopupKitTest, EveryCreateMakesANewInstanceOnTopOfTheOverlayCanvas) {
    // A function and not a value: it is asked again when a pop-up is created, which the change of
    // orientation below relies on.
    PopupKit::referenceResolution = [] { return Vec2{1080, 1920}; };
    UIPopup* first = PopupKit::Create("TestLoading");
    UIPopup* second = PopupKit::Create("TestLoading");
    ASSERT_NE(first, second);
    EXPECT_EQ(first->popupName(), "TestLoading");
    EXPECT_EQ(second->gameObject()->name(), "TestLoading");
    Canvas* overlay = PopupKit::OverlayCanvas();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->renderMode(), RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(overlay->sortingOrder(), 10000);
    auto* scaler = overlay->GetComponent<CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->uiScaleMode(), CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->referenceResolution(), (Vec2{1080, 1920}));
    EXPECT_EQ(first->gameObject()->parent(), overlay->gameObject());
    // Siblings are drawn in order, so the higher index puts the newer pop-up on top.
    EXPECT_GT(second->gameObject()->GetSiblingIndex(), first->gameObject()->GetSiblingIndex());

    // The app switches orientation: the next pop-up brings the scaler along.
    PopupKit::referenceResolution = [] { return Vec2{1920, 1080}; };
    PopupKit::Create("TestToast");
    // The scaler pointer was fetched before the switch, so this also shows that the canvas is kept
    // and updated, not replaced.
    EXPECT_EQ(scaler->referenceResolution(), (Vec2{1920, 1080}));
}

TEST_F(PopupKitTest, UnknownTemplateGivesNullAndAnError) {
    LogCapture log;
    EXPECT_EQ(PopupKit::Create("Nope"), nullptr);
    // The error has to contain the requested name, so a misspelt template can be found from the
    // log.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Nope"));
}

TEST_F(PopupKitTest, LabelsAndImagesByIndex) {
    UIPopup* popup = PopupKit::Create("TestLoading");
    // "Title" and "Content" carry the labels; the root and "Icon" carry the images.
    ASSERT_EQ(popup->labelCount(), 2u);
    ASSERT_EQ(popup->imageCount(), 2u);
    EXPECT_EQ(popup->Label(0)->gameObject()->name(), "Title");
    EXPECT_EQ(popup->Label(1)->gameObject()->name(), "Content");
    EXPECT_EQ(popup->GetImage(0)->gameObject(), popup->gameObject()) << "the background comes first";

    popup->SetTexts({"Loading...", "Content"});
    EXPECT_EQ(popup->Label(0)->text(), "Loading...");
    EXPECT_EQ(popup->Label(1)->text(), "Content");
    EXPECT_TRUE(popup->SetLabelVisible(1, false));
    // Hiding a label deactivates its whole object, so children such as "Icon" disappear with it.
    EXPECT_FALSE(popup->Label(1)->gameObject()->activeSelf());
    EXPECT_TRUE(popup->SetImageColor(0, Color{0, 0, 0, 1}));
    EXPECT_EQ(popup->GetImage(0)->color(), (Color{0, 0, 0, 1}));

    // Starts capturing here, so the count below covers just the three calls with a bad index.
    LogCapture log;
    EXPECT_FALSE(popup->SetText(2, "x"));
    EXPECT_FALSE(popup->SetImageColor(5, Color{}));
    EXPECT_EQ(popup->Label(9), nullptr);
    // The two setters warn and return false. Label(9) gives null without a warning, which is why
    // this is two and not three.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);

    // A template that names its labels keeps exactly those.
    UIPopup* toast = PopupKit::Create("TestToast");
    ASSERT_EQ(toast->labelCount(), 1u);
    // One label and two texts: the surplus text is dropped.
    toast->SetTexts({"Saved", "ignored"});
    EXPECT_EQ(toast->Label(0)->text(), "Saved");
}

TEST_F(PopupKitTest, ToastHidesItselfAfterItsTimeAndGoes) {
    UIPopup* toast = PopupKit::Create("TestToast");
    Watch(toast->view());
    Weak<UIPopup> kept(toast);
    toast->Show();
    app.RunFor(0.5, 0.1f);  // show animation
    EXPECT_EQ(events.back(), "show-finished");
    // The 2 s count from the end of the show animation, so after 1.9 s the toast is still up.
    app.RunFor(1.9, 0.1f);
    EXPECT_EQ(events.back(), "show-finished");
    app.Step(0.1f);  // 2 s after the show ended
    EXPECT_EQ(events.back(), "hide-start");
    // The hide animation takes 0.5 s, after which the pop-up is destroyed as with a manual hide.
    app.RunFor(0.5, 0.1f);
    EXPECT_FALSE(UIPopup::IsAlive(kept));
    EXPECT_EQ(events, (std::vector<std::string>{"show-start", "show-finished", "hide-start", "hide-finished",
                                                "destroyed"}));
}

TEST_F(PopupKitTest, AutoHideRunsOnRealTime) {
    UIPopup* toast = PopupKit::Create("TestToast");
    Weak<UIPopup> kept(toast);
    // Game time stands still from here on, so a timer or an animation on scaled time would never
    // finish.
    app.SetTimeScale(0);
    toast->Show();
    // Show 0.5 s, wait 2 s and hide 0.5 s make 3.0 s; one more step of 0.1 s gives a margin.
    app.RunFor(3.1, 0.1f);
    EXPECT_FALSE(UIPopup::IsAlive(kept));
}

TEST_F(PopupKitTest, WithoutDestroyAfterHideTheInstanceStaysHidden) {
    UIPopup* popup = PopupKit::Create("TestSticky");
    Weak<UIPopup> kept(popup);
    popup->Show();
    app.Step();
    EXPECT_TRUE(popup->isVisible());
    popup->Hide();
    // Two steps, so a destruction put off to a later frame would have happened before the check.
    app.Step();
    app.Step();
    EXPECT_TRUE(UIPopup::IsAlive(kept));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->view()->canvasGroup()->alpha(), 0);
}

TEST_F(PopupKitTest, ASingleSceneLoadTakesThePopupsAndANewCanvasComes) {
    UIPopup* popup = PopupKit::Create("TestLoading");
    Weak<UIPopup> kept(popup);
    Weak<Canvas> overlay(PopupKit::OverlayCanvas());
    // An empty scene is enough: loading it on its own is what removes the objects of the current
    // one.
    app.Scenes().Register("Next", [](Scene&) {});
    app.Scenes().LoadScene("Next");
    // The load is carried out during the step, not inside LoadScene.
    app.Step();
    EXPECT_FALSE(UIPopup::IsAlive(kept));
    EXPECT_EQ(overlay.Get(), nullptr);
    // The earlier overlay canvas is gone, so Create has to notice that and make another instead of
    // using a stale one.
    UIPopup* again = PopupKit::Create("TestLoading");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(PopupKit::OverlayCanvas(), nullptr);
}

TEST_F(PopupKitTest, ThrowingBuilderStillGivesAnInstance) {
    PopupTemplate broken;
    // Throws before adding anything, so the instance that comes back has no labels.
    broken.build = [](GameObject&, UIPopup&) { throw std::runtime_error("bad template"); };
    PopupKit::Register("Broken", broken);
    LogCapture log;
    UIPopup* popup = PopupKit::Create("Broken");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "bad template"));
    EXPECT_EQ(popup->labelCount(), 0u);
    // A builder that throws must not leave activation suspended for the rest of the app.
    EXPECT_FALSE(App::Current()->ActivationSuspended());
}
