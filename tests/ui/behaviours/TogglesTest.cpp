/*
 * Drives toggles, button groups and input fields by changing values, pressing and typing, then
 * reads back colours, enabled flags and listener counts. Components usually get their public
 * fields filled first and are started by the step that follows, so the wiring has to be in place
 * before it. The listener counts show whether a group adds and removes exactly its own listeners.
 * The last test clones a wired row and checks that its references move to the copy.
 */
#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Toggle.h"
#include "ui/behaviours/Toggles.h"

using namespace engine;
using ui_test::BehaviourFixture;

namespace {

class TogglesTest : public BehaviourFixture {
protected:
    Toggle* MakeToggle(const std::string& name) { return Rect(name)->gameObject()->AddComponent<Toggle>(); }
};

// Compares by channel with a small tolerance, since colours made from bytes or reached by a tween
// need not match to the last bit.
void ExpectColor(Color a, Color b) {
    EXPECT_NEAR(a.r, b.r, 1e-4);
    EXPECT_NEAR(a.g, b.g, 1e-4);
    EXPECT_NEAR(a.b, b.b, 1e-4);
    EXPECT_NEAR(a.a, b.a, 1e-4);
}

TEST_F(TogglesTest, SwitchStartingOnShowsTheEnabledLookAtOnceThenAnimatesOff) {
    Toggle* toggle = MakeToggle("Switch");
    // Set before the switch exists and without an event, so the look after the first step must
    // come from the switch's own start.
    toggle->SetIsOnWithoutNotify(true);
    Image* bg = ImageAt("Bg", toggle->gameObject());
    Image* knob = ImageAt("Knob", toggle->gameObject());
    auto* sw = toggle->gameObject()->AddComponent<ToggleSwitch>();
    sw->toggle = toggle;
    sw->bg = bg;
    sw->checkMark = knob;
    Step();
    ExpectColor(bg->color(), Color::FromBytes(237, 81, 65));
    EXPECT_EQ(knob->transform()->localPosition.x, 25.0f);
    // A tween running here would mean that the starting look was being animated instead of set
    // directly.
    EXPECT_EQ(Tweens::ActiveCount(), 0);

    toggle->set_isOn(false);
    // The animation is still under way after 0.2 s and has reached its end values after 0.45 s in
    // all.
    RunFor(0.2, 0.05f);
    EXPECT_TRUE(Tweens::IsTweening(static_cast<const Object*>(bg)));
    RunFor(0.25, 0.05f);
    ExpectColor(bg->color(), Color::FromBytes(87, 91, 103));
    ExpectColor(knob->color(), Color::FromBytes(119, 123, 132));
    EXPECT_NEAR(knob->transform()->localPosition.x, -25.0f, 1e-3);
}

TEST_F(TogglesTest, TextColourAndTabFollowTheToggle) {
    Toggle* toggle = MakeToggle("Tab");
    Text* label = Rect("Label", toggle->gameObject())->gameObject()->AddComponent<Text>();
    auto* colour = toggle->gameObject()->AddComponent<ChangeToggleTextColor>();
    colour->_toggleText = label;
    Step();
    ExpectColor(label->color(), {0.92f, 0.31f, 0.25f, 1});
    // No step follows, so the colour has to change within the value-changed call itself.
    toggle->set_isOn(true);
    ExpectColor(label->color(), {1, 1, 1, 1});

    Toggle* tab = MakeToggle("Tab2");
    Text* tabLabel = Rect("Label", tab->gameObject())->gameObject()->AddComponent<Text>();
    auto* bt = tab->gameObject()->AddComponent<ButtonToggle>();
    bt->ToggleLabel = tabLabel;
    bt->SelectColor = {0, 1, 0, 1};
    bt->NotSelectColor = {0.5f, 0.5f, 0.5f, 1};
    Step();
    EXPECT_TRUE(tab->interactable());
    tab->SetIsOnWithoutNotify(true);  // the per-frame check catches this
    Step();
    // The selected tab is not interactable, so a further tap does not switch it off.
    EXPECT_FALSE(tab->interactable());
    ExpectColor(tabLabel->color(), {0, 1, 0, 1});
}

TEST_F(TogglesTest, RadioGroupOfThree) {
    Toggle* t[3] = {MakeToggle("A"), MakeToggle("B"), MakeToggle("C")};
    // The third starts on, so adding it must switch it off in favour of the first.
    t[2]->SetIsOnWithoutNotify(true);
    int firstHeard = 0;
    int firstOffHeard = 0;
    // This listener belongs to the test and stands for outside code; it tells apart on and off
    // events.
    t[0]->onValueChanged.AddListener([&](bool v) { v ? ++firstHeard : ++firstOffHeard; });
    // Held by pointer so that the group can be destroyed while its toggles live on.
    auto group = std::make_unique<ToggleSelected>();
    EXPECT_EQ(group->GetFirstOnToggle(), nullptr);
    for (Toggle* x : t) group->Add(x);
    EXPECT_EQ(firstHeard, 1);  // the first added is switched on with notification
    EXPECT_TRUE(t[0]->isOn());
    EXPECT_FALSE(t[2]->isOn());
    EXPECT_EQ(group->GetFirstOnToggle(), t[0]);

    t[1]->set_isOn(true);  // the click on the second
    EXPECT_FALSE(t[0]->isOn());
    // The group switches the first off without notification, so outside listeners do not hear of
    // it.
    EXPECT_EQ(firstOffHeard, 0);
    // The group puts the value back, which keeps one toggle on however often the chosen one is
    // clicked.
    t[1]->set_isOn(false);  // clicking it again
    EXPECT_TRUE(t[1]->isOn());
    EXPECT_EQ(group->GetFirstOnToggle(), t[1]);

    // Forgotten toggles no longer obey the group.
    group->Clear();
    // The one left is the test's own listener; clearing takes away just what the group added.
    EXPECT_EQ(t[0]->onValueChanged.listenerCount(), 1u);
    EXPECT_EQ(t[1]->onValueChanged.listenerCount(), 0u);
    // With the group cleared, two toggles may be on together, and the second can be switched off
    // again.
    t[0]->set_isOn(true);
    EXPECT_TRUE(t[1]->isOn());
    t[1]->set_isOn(false);
    EXPECT_FALSE(t[1]->isOn());

    // A group that goes away takes its listeners with it.
    group->Add(t[2]);
    group.reset();
    EXPECT_EQ(t[2]->onValueChanged.listenerCount(), 0u);
    // Had the listener stayed, this change would call into the destroyed group.
    t[2]->set_isOn(!t[2]->isOn());
}

class ButtonChangeColorTest : public TogglesTest {
protected:
    // The highlight is the image of a child named "Rect", handed back through the out parameter.
    Button* MakeButton(const std::string& name, Image** rect) {
        Button* b = ButtonAt(name);
        *rect = ImageAt("Rect", b->gameObject());
        return b;
    }
};

TEST_F(ButtonChangeColorTest, OnlyTheFirstShowsAtStartAndAClickMovesTheHighlight) {
    // Start picks the first button for the highlight, so a list with no buttons has to be tried as
    // well.
    auto* empty = Rect("Empty")->gameObject()->AddComponent<ButtonChangeColor>();
    Step();
    EXPECT_TRUE(empty->buttons.empty());

    Image* rects[3];
    Button* b[3];
    for (int i = 0; i < 3; ++i) b[i] = MakeButton("B" + std::to_string(i), &rects[i]);
    auto* bcc = Rect("Group")->gameObject()->AddComponent<ButtonChangeColor>();
    for (Button* x : b) bcc->buttons.emplace_back(x);
    Step();
    EXPECT_TRUE(rects[0]->enabled());
    EXPECT_FALSE(rects[1]->enabled());
    EXPECT_FALSE(rects[2]->enabled());
    b[2]->Press();
    EXPECT_FALSE(rects[0]->enabled());
    EXPECT_TRUE(rects[2]->enabled());

    // A rebuilt list: the call again adds one listener to the new button
    // and none more to the old ones.
    Image* rect4 = nullptr;
    Button* b4 = MakeButton("B3", &rect4);
    bcc->buttons.emplace_back(b4);
    // Called twice in a row, because a listener added on each call would show up as a count of 2.
    bcc->UpdateButtonAction();
    bcc->UpdateButtonAction();
    for (Button* x : b) EXPECT_EQ(x->onClick.listenerCount(), 1u);
    EXPECT_EQ(b4->onClick.listenerCount(), 1u);
    // The call also returns the highlight to the first button, although the third was pressed
    // last.
    EXPECT_TRUE(rects[0]->enabled());
    b4->Press();
    EXPECT_TRUE(rect4->enabled());
    EXPECT_FALSE(rects[0]->enabled());
}

TEST_F(TogglesTest, BringToFrontAndClickReceiver) {
    GameObject* a = Rect("A")->gameObject();
    // Gives A a sibling after it, so that A at index 0 is not already in front.
    Rect("B");
    Button* b = ButtonAt("Btn", a);
    auto* lower = Rect("Lower")->gameObject()->AddComponent<CleckDownLower>();
    lower->datas.push_back({b, nullptr, a->transform()});
    Step();
    EXPECT_EQ(a->GetSiblingIndex(), 0);
    b->Press();
    // Later siblings are drawn over earlier ones, so the front is the last index, childCount - 1.
    EXPECT_EQ(a->GetSiblingIndex(), static_cast<int>(canvasObject->childCount()) - 1);

    Image* img = ImageAt("Clickable");
    auto* click = img->gameObject()->AddComponent<OnClickUI>();
    int clicks = 0;
    click->OnClick.AddListener([&] { ++clicks; });
    Step();
    UiDriver ui(app.get());
    // Taps by path instead of invoking OnClick, so the event must reach an image that has no
    // Button.
    EXPECT_TRUE(ui.Tap("Canvas/Clickable"));
    EXPECT_EQ(clicks, 1);
}

TEST_F(TogglesTest, EnterSubmitsWithAListenerAndTypesALineWithout) {
    for (bool withListener : {true, false}) {
        GameObject* go = Rect("Field")->gameObject();
        auto* field = go->AddComponent<InputField>();
        auto* submit = go->AddComponent<InputFieldSubmit>();
        // The field is multi-line as soon as the submit component is added, so Enter can arrive as
        // a newline character.
        EXPECT_EQ(field->lineType(), InputField::LineType::MultiLineNewline);
        std::vector<std::string> submitted;
        if (withListener) submit->onSubmit.AddListener([&](const std::string& t) { submitted.push_back(t); });
        Step();
        field->ActivateInputField();
        for (char32_t c : std::u32string(U"hi")) field->Append(c);
        field->Append(U'\n');
        if (withListener) {
            EXPECT_EQ(submitted, std::vector<std::string>{"hi"});
            // The newline is used up by the submit: it enters neither the field's text nor the
            // submitted string.
            EXPECT_EQ(field->text(), "hi");
        } else {
            EXPECT_TRUE(submitted.empty());
            EXPECT_EQ(field->text(), "hi\n");
        }
        // Disabled: the hook is gone.
        submit->set_enabled(false);
        EXPECT_FALSE(static_cast<bool>(field->onValidateInput));
        GameObject::DestroyImmediate(go);
    }
}

}  // namespace

#include "engine/canvas/UiClone.h"
#include "ui/behaviours/UniversalVibration.h"

namespace {

TEST_F(TogglesTest, CopiedRowsKeepTheirBehavioursPointingInsideTheCopy) {
    Toggle* toggle = MakeToggle("Row");
    Image* bg = ImageAt("Bg", toggle->gameObject());
    Image* knob = ImageAt("Knob", toggle->gameObject());
    auto* sw = toggle->gameObject()->AddComponent<ToggleSwitch>();
    sw->toggle = toggle;
    sw->bg = bg;
    sw->checkMark = knob;
    sw->Duration = 0.2f;
    auto* vib = toggle->gameObject()->AddComponent<UniversalVibration>();
    vib->vibrationModes = VibrationMode::OnValChange;
    vib->selectable = toggle;
    Step();

    // Copied after the step, so the original's behaviours have already started. References within
    // the tree must be turned to the copy's own children; otherwise switching the copy would
    // animate the original row.
    GameObject* copy = InstantiateUi(*toggle->gameObject(), canvasObject);
    auto* sw2 = copy->GetComponent<ToggleSwitch>();
    auto* vib2 = copy->GetComponent<UniversalVibration>();
    ASSERT_NE(sw2, nullptr);
    ASSERT_NE(vib2, nullptr);
    EXPECT_EQ(sw2->toggle.Get(), copy->GetComponent<Toggle>());
    EXPECT_EQ(sw2->bg.Get(), copy->FindChild("Bg")->GetComponent<Image>());
    EXPECT_EQ(sw2->Duration, 0.2f);
    EXPECT_EQ(vib2->selectable.Get(), copy->GetComponent<Toggle>());
    EXPECT_EQ(vib2->vibrationModes, VibrationMode::OnValChange);
}

}  // namespace
