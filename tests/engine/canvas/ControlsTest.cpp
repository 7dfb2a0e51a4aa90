/*
 * Drives toggles, sliders, input fields, dropdowns and cloned controls the way a user would, and
 * checks both their state and what their listeners hear. Small builders assemble a control from
 * its parts, since a control finds its graphic, handle or text through references the test sets.
 * UiDriver then taps, drags or types by object path, and listeners write into local lists that are
 * compared in order. Most lists are cleared between steps, so each check sees just the events of
 * its own step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CanvasFixture.h"
#include "engine/canvas/Dropdown.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/Toggle.h"
#include "engine/canvas/UiClone.h"

using namespace engine;

namespace {

class ControlsTest : public canvas_test::CanvasFixture {
protected:
    Toggle* ToggleAt(const std::string& name, Vec2 position, ToggleGroup* group = nullptr) {
        Image* background = ImageAt(name, nullptr, position, {60, 60});
        auto* toggle = background->gameObject()->AddComponent<Toggle>();
        Image* mark = ImageAt("Checkmark", background->gameObject(), {}, {20, 20});
        // Keeps the mark out of raycasts, so that a tap hits the toggle's own background.
        mark->raycastTarget = false;
        toggle->graphic = mark;
        // With no transition the mark's alpha changes at once, which lets tests compare it with
        // exactly 1 or 0 without stepping the app.
        toggle->toggleTransition = Toggle::ToggleTransition::None;
        if (group) toggle->set_group(group);
        return toggle;
    }
    InputField* FieldAt(const std::string& name) {
        Image* background = ImageAt(name, nullptr, {}, {300, 60});
        auto* field = background->gameObject()->AddComponent<InputField>();
        // The field shows its text through this component, which may differ from text(), as with a
        // masked pin.
        field->textComponent = Rect("Text", background->gameObject(), {}, {280, 50})->gameObject()->AddComponent<Text>();
        field->textComponent->raycastTarget = false;
        return field;
    }
};

TEST_F(ControlsTest, ToggleGroupKeepsOneOnAndTellsOnlyNotifiedListeners) {
    auto* group = Rect("Group")->gameObject()->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> heard;
    for (int i = 0; i < 3; ++i) {
        // Centres at -200, 0 and 200 with a width of 60 keep the toggles apart, so each tap
        // reaches the one it names.
        Toggle* t = ToggleAt("T" + std::to_string(i), {-200.0f + 200.0f * static_cast<float>(i), 0}, group);
        // The index is captured by value because the loop variable is gone when the listener runs.
        // An entry such as "1+" means toggle 1 was told it is on.
        t->onValueChanged.AddListener([&heard, i](bool on) { heard.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(t);
    }
    app->Step();  // the group turns its first toggle on when it starts
    EXPECT_TRUE(toggles[0]->isOn());
    EXPECT_EQ(heard, std::vector<std::string>{"0+"});
    heard.clear();

    UiDriver ui;
    EXPECT_TRUE(ui.Tap("Canvas/T1"));
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[1]->isOn());
    // The order matters: the old toggle reports off before the new one reports on.
    EXPECT_EQ(heard, (std::vector<std::string>{"0-", "1+"}));
    heard.clear();

    // The one that is on cannot be clicked off; as in the engine, its
    // listeners hear it stay on.
    ui.Tap("Canvas/T1");
    EXPECT_TRUE(toggles[1]->isOn());
    EXPECT_EQ(heard, std::vector<std::string>{"1+"});
    heard.clear();

    // Without notify: the switch happens, nobody hears it.
    toggles[2]->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(toggles[2]->isOn());
    EXPECT_FALSE(toggles[1]->isOn());
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(group->GetFirstActiveToggle(), toggles[2]);
    // The check mark follows the state.
    EXPECT_EQ(toggles[2]->graphic->tintColor().a, 1.0f);
    EXPECT_EQ(toggles[1]->graphic->tintColor().a, 0.0f);

    // With this set, a tap on the toggle that is on turns it off and the group may be left with
    // none.
    group->allowSwitchOff = true;
    ui.Tap("Canvas/T2");
    EXPECT_FALSE(group->AnyTogglesOn());
}

// Both toggles are on before they join. A joins alone and stays on; B then joins while on and
// takes over, so the latest joiner that is on wins.
TEST_F(ControlsTest, JoiningAGroupTurnsOtherTogglesOff) {
    Toggle* a = ToggleAt("A", {-100, 0});
    Toggle* b = ToggleAt("B", {100, 0});
    a->set_isOn(true);
    b->set_isOn(true);
    auto* group = Rect("Group")->gameObject()->AddComponent<ToggleGroup>();
    a->set_group(group);
    b->set_group(group);
    EXPECT_FALSE(a->isOn());
    EXPECT_TRUE(b->isOn());
    // Leaving the group lets it be switched off freely again.
    b->set_group(nullptr);
    b->set_isOn(false);
    EXPECT_FALSE(b->isOn());
}

TEST_F(ControlsTest, SliderFollowsThePointerAndSnapsToWholeNumbers) {
    Image* background = ImageAt("Slider", nullptr, {}, {400, 40});
    auto* slider = background->gameObject()->AddComponent<Slider>();
    RectTransform* area = Rect("Handle Slide Area", background->gameObject(), {}, {400, 40});
    area->Stretch();
    RectTransform* handle = Rect("Handle", area->gameObject(), {}, {20, 40});
    handle->gameObject()->AddComponent<Image>();
    RectTransform* fill = Rect("Fill", background->gameObject());
    slider->handleRect = handle;
    slider->fillRect = fill;
    slider->set_minValue(0);
    slider->set_maxValue(10);
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });

    UiDriver ui;
    // Press at a quarter of the track.
    ui.TapAt({640 - 100, 360});
    // On a 1280 wide screen the 400 px track runs from 440 to 840. A press at 540 is 100 / 400 =
    // 0.25 along it, which is 2.5 in the range 0 to 10.
    EXPECT_NEAR(slider->value(), 2.5f, 1e-4f);
    // The handle and fill are placed through anchors, which hold the value as a fraction of the
    // range.
    EXPECT_NEAR(handle->anchorMin().x, 0.25f, 1e-5f);
    EXPECT_NEAR(fill->anchorMax().x, 0.25f, 1e-5f);

    // Grab the handle and drag it by 80 px: the grab offset is kept.
    slider->set_wholeNumbers(true);
    // Cleared after the switch to whole numbers, since the 2.5 recorded by the first press would
    // fail the rounding check below.
    values.clear();
    // Read here and not earlier, because the handle has moved since it was built and the drag must
    // start on it.
    float handleX = RectTransformUtility::ScreenCenter(*handle).x;
    // Starts 5 px beside the handle's centre. Moving 80 px on a 400 px track is a fifth of the
    // range, or 2 units.
    ui.Drag("Canvas/Slider", {handleX + 5, 360}, {handleX + 85, 360}, 4);
    EXPECT_EQ(slider->value(), 5.0f);
    for (float v : values) EXPECT_EQ(v, std::round(v)) << "after whole numbers were on";

    // Setting without notify moves the handle but tells no listener.
    values.clear();
    slider->SetValueWithoutNotify(10);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(handle->anchorMin().x, 1.0f);
    slider->set_value(42);
    EXPECT_EQ(slider->value(), 10.0f);  // clamped, and unchanged: no event
    EXPECT_TRUE(values.empty());
}

TEST_F(ControlsTest, InputFieldAppliesLimitAndValidationHook) {
    InputField* field = FieldAt("Name");
    field->set_characterLimit(5);
    std::vector<std::string> changes;
    field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    // Rejects the at sign and the full stop, upper-cases the rest.
    field->onValidateInput = [](const std::string&, int, char32_t c) -> char32_t {
        // Returning 0 drops the character.
        if (c == U'@' || c == U'.') return 0;
        return c >= U'a' && c <= U'z' ? c - 32 : c;
    };
    UiDriver ui;
    // The two rejected characters use up none of the limit: A, B, C and the two Chinese characters
    // fill the five places, and "xyz" no longer fits. The limit counts characters, as this text is
    // 9 bytes long in UTF-8.
    EXPECT_TRUE(ui.Type("Canvas/Name", "a@b.c中文xyz"));
    EXPECT_EQ(field->text(), "ABC中文");
    EXPECT_EQ(field->textComponent->text(), "ABC中文");
    EXPECT_EQ(changes.back(), "ABC中文");
    // One event per accepted character; rejected ones raise none.
    EXPECT_EQ(changes.size(), 5u);
    // Full: nothing more goes in.
    EXPECT_FALSE(ui.Type("Canvas/Name", "z"));
    ui.Key(KeyCode::Backspace);
    // Backspace takes away a whole character, here three bytes of UTF-8, and not a single byte.
    EXPECT_EQ(field->text(), "ABC中");

    // Setting the text goes through the same rules.
    field->set_text("hello world");
    EXPECT_EQ(field->text(), "HELLO");
}

TEST_F(ControlsTest, EnterSubmitsSingleLineFieldsAndPassesThroughValidationInMultiLine) {
    InputField* field = FieldAt("Field");
    std::vector<std::string> submitted, ended;
    field->onSubmit.AddListener([&](const std::string& t) { submitted.push_back(t); });
    field->onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
    UiDriver ui;
    ui.Type("Canvas/Field", "hi");
    ui.Key(KeyCode::Return);
    EXPECT_EQ(submitted, std::vector<std::string>{"hi"});
    EXPECT_EQ(ended, std::vector<std::string>{"hi"});
    // Enter ends the edit as well as submitting, so the field loses focus and the typing below
    // begins a new edit.
    EXPECT_FALSE(field->isFocused());

    // Multi-line with new lines: Enter is a character the hook may take.
    field->set_lineType(InputField::LineType::MultiLineNewline);
    std::vector<std::string> hookSubmit;
    field->onValidateInput = [&](const std::string& text, int, char32_t c) -> char32_t {
        if (c != U'\n') return c;
        // The hook is given the text as it stands before the new character, so on Enter it sees
        // the complete message.
        hookSubmit.push_back(text);
        return 0;
    };
    // Typing focuses the field again and appends to "hi". This is the start of the edit that
    // Escape later undoes.
    EXPECT_TRUE(ui.Type("Canvas/Field", " there"));
    ui.Key(KeyCode::Return);
    EXPECT_EQ(hookSubmit, std::vector<std::string>{"hi there"});
    // The hook returned 0 for the new line, so the text is unchanged and the edit goes on.
    EXPECT_EQ(field->text(), "hi there");
    EXPECT_TRUE(field->isFocused());
    field->onValidateInput = nullptr;
    ui.Key(KeyCode::Return);
    EXPECT_EQ(field->text(), "hi there\n");

    // Escape puts back the text this edit started with.
    ui.Key(KeyCode::Escape);
    // The edit began at "hi", so " there" and the new line both go.
    EXPECT_EQ(field->text(), "hi");
    EXPECT_FALSE(field->isFocused());
}

TEST_F(ControlsTest, ContentTypesValidateTyping) {
    InputField* field = FieldAt("Code");
    field->set_contentType(InputField::ContentType::IntegerNumber);
    UiDriver ui;
    ui.Type("Canvas/Code", "-12a-3");
    // The letter is refused, and so is the second minus, because a sign is accepted just at the
    // front.
    EXPECT_EQ(field->text(), "-123");
    field->set_text("");
    field->set_contentType(InputField::ContentType::Pin);
    ui.Type("Canvas/Code", "12x34");
    EXPECT_EQ(field->text(), "1234");
    // text() keeps the real digits while the visible component shows one asterisk for each.
    EXPECT_EQ(field->textComponent->text(), "****");
}

TEST_F(ControlsTest, DropdownListsOptionsAndSelectsOneByTap) {
    Image* box = ImageAt("Resolution", nullptr, {0, 200}, {200, 40});
    auto* dropdown = box->gameObject()->AddComponent<Dropdown>();
    auto* caption = Rect("Label", box->gameObject(), {}, {180, 40})->gameObject()->AddComponent<Text>();
    dropdown->captionText = caption;
    dropdown->AddOptions(std::vector<std::string>{"1080p", "720p", "480p"});
    // Adding options to an empty dropdown shows the first one in the caption, without a selection
    // being made.
    EXPECT_EQ(caption->text(), "1080p");
    std::vector<int> changes;
    dropdown->onValueChanged.AddListener([&](int v) { changes.push_back(v); });

    UiDriver ui;
    ASSERT_TRUE(ui.Tap("Canvas/Resolution"));
    ASSERT_TRUE(dropdown->IsExpanded());
    // The open list is a child of the dropdown, and its items are named by index and label, which
    // is how a test can tap one by path.
    EXPECT_NE(GameObject::Find("Canvas/Resolution/Dropdown List/Item 2: 480p"), nullptr);
    EXPECT_TRUE(ui.Tap("Canvas/Resolution/Dropdown List/Item 2: 480p"));
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text(), "480p");
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_FALSE(dropdown->IsExpanded());
    // The dropdown counts as closed right after the tap, but its list object is looked for after a
    // step, which gives its removal time to take effect.
    app->Step();
    EXPECT_EQ(GameObject::Find("Canvas/Resolution/Dropdown List"), nullptr);

    // A tap beside an open list closes it without a change.
    ui.Tap("Canvas/Resolution");
    // The box spans x from 540 to 740, so x = 100 is well beside it.
    EXPECT_TRUE(ui.TapAt({100, 100}));
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(changes.size(), 1u);

    dropdown->ClearOptions();
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_EQ(caption->text(), "");
}

// A clone must point at its own parts. If its references still led to the original, toggling the
// copy would change the original's check mark.
TEST_F(ControlsTest, ClonedControlsReferToTheirOwnParts) {
    Toggle* original = ToggleAt("Row", {0, 0});
    GameObject* copy = InstantiateUi(*original->gameObject(), canvasObject);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Row(Clone)");
    auto* toggle = copy->GetComponent<Toggle>();
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(toggle->graphic.Get(), nullptr);
    EXPECT_EQ(toggle->graphic->gameObject()->parent(), copy);
    // The builder doesn't set targetGraphic; the toggle is expected to use the image on its own
    // object, in the clone too.
    EXPECT_EQ(toggle->targetGraphic->gameObject(), copy);
    auto* rt = dynamic_cast<RectTransform*>(copy->transform());
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->sizeDelta(), Vec2(60, 60));
}

}  // namespace
