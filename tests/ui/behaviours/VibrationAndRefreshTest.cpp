/*
 * Checks when haptics are given and how a pull-to-refresh moves through its states. The vibration
 * tests send pointer events or change values, and count what the recorder got around a gate that
 * closes for a quarter second. The refresh tests set the finger and the content position and then
 * step, because the component works out its state during the step. Both fixtures fill the
 * component's fields before the first step starts it.
 */
#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/Toggle.h"
#include "ui/behaviours/DownRefresh.h"
#include "ui/behaviours/UniversalVibration.h"

using namespace engine;
using ui_test::BehaviourFixture;

namespace {

class VibrationTest : public BehaviourFixture {
protected:
    // Returns a started component: mode and haptic type are set before the step, and the gate is
    // open.
    UniversalVibration* Make(VibrationMode mode) {
        Button* b = ButtonAt("Control");
        auto* v = b->gameObject()->AddComponent<UniversalVibration>();
        v->vibrationModes = mode;
        v->hapticTypes = HapticTypes::LightImpact;
        Step();
        return v;
    }
    PointerEventData data;
};

struct ClickCase {
    float gap;
    size_t haptics;
};

TEST_F(VibrationTest, ClicksAreGatedForAQuarterSecond) {
    // A second click after 0.1 s meets a closed gate and is lost, giving 1; after 0.3 s the 0.25 s
    // are over, giving 2.
    for (ClickCase c : {ClickCase{0.1f, 1}, ClickCase{0.3f, 2}}) {
        // One recorder serves both passes, so the count of the first must not carry over.
        haptics->Clear();
        auto* v = Make(VibrationMode::Click);
        v->OnPointerClick(data);
        RunFor(c.gap, 0.05f);
        v->OnPointerClick(data);
        EXPECT_EQ(haptics->count(HapticTypes::LightImpact), c.haptics) << "gap " << c.gap;
        GameObject::DestroyImmediate(v->gameObject());
    }
}

TEST_F(VibrationTest, DragGivesOneAtTheBeginningAndAtMostOnePerQuarterSecond) {
    auto* v = Make(VibrationMode::OnDrag);
    v->OnBeginDrag(data);  // looks at the gate only
    EXPECT_EQ(haptics->count(), 1u);
    // One second of drag steps, one per frame.
    for (int i = 0; i < 60; ++i) {
        v->OnDrag(data);
        Step();
    }
    // Steps at 0, 0.25, 0.5, 0.75 (plus rounding of the frame grid).
    EXPECT_GE(haptics->count(), 4u);
    // The haptic at the beginning leaves the gate open, so the drag at 0 counts too: 1 + 4 gives 5
    // at most.
    EXPECT_LE(haptics->count(), 5u);
}

TEST_F(VibrationTest, EnterModeVibratesOnEnterOnlyAndAClickClosesTheGateInEveryMode) {
    auto* v = Make(VibrationMode::OnEnter);
    v->OnPointerClick(data);  // closes the gate, no haptic in this mode
    EXPECT_EQ(haptics->count(), 0u);
    v->OnPointerEnter(data);
    // This enter comes in the same frame as the click and finds the gate closed, although the
    // click itself gave nothing.
    EXPECT_EQ(haptics->count(), 0u);
    RunFor(0.3, 0.05f);
    v->OnPointerEnter(data);
    EXPECT_EQ(haptics->count(), 1u);
}

TEST_F(VibrationTest, ValueChangeOfASliderVibratesWhileNoClickClosedTheGate) {
    GameObject* go = Rect("Slider")->gameObject();
    auto* slider = go->AddComponent<Slider>();
    auto* v = go->AddComponent<UniversalVibration>();
    // No selectable is set: a slider on the same object is found without it.
    v->vibrationModes = VibrationMode::OnValChange;
    Step();
    // Value changes look at the gate but do not close it, so three changes within one frame give
    // three haptics.
    slider->set_value(0.2f);
    slider->set_value(0.4f);
    slider->set_value(0.6f);
    EXPECT_EQ(haptics->count(), 3u);
    v->OnPointerClick(data);
    slider->set_value(0.8f);
    EXPECT_EQ(haptics->count(), 3u);
    RunFor(0.3, 0.05f);
    slider->set_value(0.9f);
    EXPECT_EQ(haptics->count(), 4u);
}

TEST_F(VibrationTest, ValueChangeWatchesExactClassesOnly) {
    // No slider and no selectable: nothing watched.
    GameObject* plain = Rect("Plain")->gameObject();
    auto* v = plain->AddComponent<UniversalVibration>();
    v->vibrationModes = VibrationMode::OnValChange;
    Step();
    EXPECT_EQ(haptics->count(), 0u);

    struct DerivedToggle : Toggle {};
    GameObject* go = Rect("Derived")->gameObject();
    auto* derived = go->AddComponent<DerivedToggle>();
    // The lookup goes by exact class, so a subclass of Toggle has no watched event and yields an
    // empty name.
    EXPECT_STREQ(UniversalVibration::WatchedEventOf(derived), "");
    GameObject* go2 = Rect("Toggle")->gameObject();
    auto* toggle = go2->AddComponent<Toggle>();
    auto* w = go2->AddComponent<UniversalVibration>();
    w->vibrationModes = VibrationMode::OnValChange;
    // A toggle is watched through this field, which must be set before the step that starts the
    // component.
    w->selectable = toggle;
    Step();
    toggle->set_isOn(true);
    EXPECT_EQ(haptics->count(), 1u);
}

TEST_F(VibrationTest, GateReopensWhenTheObjectIsEnabledAgainAfterBeingSwitchedOffDuringTheWait) {
    auto* v = Make(VibrationMode::Click);
    v->OnPointerClick(data);
    EXPECT_FALSE(v->isReadyVibration);
    v->gameObject()->SetActive(false);  // the reopening routine dies here
    // Twice the gate time passes, but the stopped routine cannot reopen the gate; unless enabling
    // did so, it would stay closed for good.
    RunFor(0.5, 0.05f);
    v->gameObject()->SetActive(true);
    EXPECT_TRUE(v->isReadyVibration);
    v->OnPointerClick(data);
    EXPECT_EQ(haptics->count(), 2u);
}

TEST_F(VibrationTest, ARowWithHapticsStillScrollsItsList) {
    Image* viewImage = ImageAt("List", nullptr, {}, {300, 400});
    auto* scroll = viewImage->gameObject()->AddComponent<ScrollRect>();
    RectTransform* content = Rect("Content", viewImage->gameObject(), {}, {0, 1400});
    // The content hangs from the top edge and is 1400 high in a view of 400, which leaves 1000 to
    // scroll.
    content->SetAnchors({0, 1}, {1, 1});
    content->set_pivot({0.5f, 1});
    content->set_anchoredPosition({0, 0});
    scroll->set_content(content);
    scroll->horizontal = false;
    Button* row = ButtonAt("Row", content->gameObject(), {0, -50}, {300, 90});
    auto* v = row->gameObject()->AddComponent<UniversalVibration>();
    v->vibrationModes = VibrationMode::OnDrag;
    Step();
    UiDriver ui(app.get());
    // The drag begins on the row, whose component takes drag events itself; if they did not also
    // reach the list, the content would stay where it is.
    ui.DragBy("Canvas/List/Content/Row", {0, 200}, 5);
    EXPECT_GT(content->anchoredPosition().y, 100.0f);
    EXPECT_GE(haptics->count(), 1u);
}

// ---- Pull-to-refresh -------------------------------------------------------

class DownRefreshTest : public BehaviourFixture {
protected:
    DownRefreshTest() {
        // Set before the component starts, because the full pull is a share of the screen height:
        // 2400 * 0.18 = 432.
        Screen::SetResolution(1080, 2400);
        content = Rect("Content", nullptr, {0, 0}, {1080, 2000});
        GameObject* header = Rect("Header")->gameObject();
        arrow = ImageAt("Arrow", header, {}, {40, 40}, Color{0.2f, 0.4f, 0.6f, 1});
        hint = Rect("Hint", header)->gameObject()->AddComponent<Text>();
        refresh = header->AddComponent<DownRefresh>();
        refresh->rectTransform = content;
        refresh->downImage = arrow;
        refresh->text = hint;
        refresh->DropDownEndReleaseStatus.push_back([this] { ++releases; });
        refresh->DropDownEndStatus.push_back([this] { ++ends; });
        Step();
    }
    // Puts finger and content in place before stepping, so the first frame already sees the new
    // pull, and returns the state after the last frame. A downward pull is a negative y.
    DownRefresh::StatusEvent PullTo(float y, bool fingerDown, int frames = 1) {
        Input::SetButton(0, 0, fingerDown);
        content->set_anchoredPosition({0, y});
        for (int i = 0; i < frames; ++i) Step();
        return refresh->statusEvent();
    }

    RectTransform* content = nullptr;
    Image* arrow = nullptr;
    Text* hint = nullptr;
    DownRefresh* refresh = nullptr;
    int releases = 0;
    int ends = 0;
};

TEST_F(DownRefreshTest, FullPullIsExactlyAShareOfTheScreen) {
    EXPECT_EQ(refresh->PullInEnd, 432.0f);
    EXPECT_EQ(DownRefresh::FullPullDistance(2400), 432.0f);
    EXPECT_EQ(DownRefresh::FullPullDistance(1920), 345.6f);
}

TEST_F(DownRefreshTest, StatesOfAPullHeldDown) {
    using S = DownRefresh::StatusEvent;
    struct Case {
        float y;
        S expected;
    };
    // A tenth of the full pull, 43.2, still counts as no pull, and 44 is past it. At the other end
    // the limit is included: exactly 432 is already a full pull.
    for (Case c : {Case{-43.2f, S::Null}, Case{-44, S::DropDowning}, Case{-420, S::DropDowning},
                   Case{-432, S::DropDownEnd}, Case{-500, S::DropDownEnd}}) {
        EXPECT_EQ(PullTo(c.y, true), c.expected) << "y " << c.y;
        // Goes back to 0 so that each case starts from Null and not from the state before it.
        PullTo(0, true);
    }
}

TEST_F(DownRefreshTest, FullPullGivesOneHapticHoweverLongItIsHeld) {
    PullTo(-200, true);
    // 120 frames are 2 s; the callback and the haptic belong to entering the state, not to each
    // frame spent in it.
    PullTo(-432, true, 120);
    EXPECT_EQ(refresh->statusEvent(), DownRefresh::StatusEvent::DropDownEnd);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(haptics->count(HapticTypes::Success), 1u);
    EXPECT_EQ(hint->text(), "Loosen Refresh");
}

TEST_F(DownRefreshTest, ReleaseRefreshesOnlyFromADeepPull) {
    struct Case {
        float y;
        int releases;
    };
    // A release refreshes somewhat short of the full 432: 420 is deep enough, 400 is not.
    for (Case c : {Case{-420, 1}, Case{-400, 0}}) {
        releases = 0;
        PullTo(0, true);
        PullTo(-200, true);
        PullTo(c.y, true);
        // Ten frames with the finger up at the same place must still give a single release.
        PullTo(c.y, false, 10);  // the finger lifts there
        EXPECT_EQ(releases, c.releases) << "y " << c.y;
        PullTo(0, false);
        EXPECT_EQ(refresh->statusEvent(), DownRefresh::StatusEvent::Null);
    }
}

TEST_F(DownRefreshTest, ArrowAndHintFollowThePull) {
    PullTo(0, true);
    EXPECT_EQ(arrow->color().a, 0.0f);
    EXPECT_EQ(hint->color().a, 0.0f);
    EXPECT_EQ(arrow->transform()->localScale.y, 0.0f);
    EXPECT_EQ(hint->text(), "DropDown");

    PullTo(-216, true);
    // 216 is half of 432, so alpha and arrow height are both 0.5.
    EXPECT_FLOAT_EQ(arrow->color().a, 0.5f);
    EXPECT_FLOAT_EQ(arrow->transform()->localScale.y, 0.5f);
    // The hint takes its colour from the arrow, whose red is 0.2.
    EXPECT_FLOAT_EQ(hint->color().r, 0.2f);
    EXPECT_FLOAT_EQ(hint->color().a, 0.5f);

    // Full pull: the arrow turns over in 0.3 s.
    PullTo(-432, true);
    RunFor(0.35);
    EXPECT_NEAR(arrow->transform()->localEulerAngles.z, 180.0f, 0.01f);
    // Falling back below the full pull turns the arrow upright again, in the same time.
    PullTo(-200, true);
    RunFor(0.35);
    EXPECT_NEAR(arrow->transform()->localEulerAngles.z, 0.0f, 0.01f);
}

}  // namespace
