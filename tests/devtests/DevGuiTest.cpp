/*
 * Runs a panel whose controls exist because a drawing callback asks for them in each frame, and
 * checks how they are created, reused, replaced and hidden. A test sets the callback, steps once
 * so the controls exist, acts on them through the UI driver by path, and steps again so the next
 * pass can read the input. The callbacks refer to locals of the test body, so no frame may run
 * after it ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "devtests/DevGui.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/GameObject.h"
#include "support/HeadlessApp.h"

namespace {

using devtests::DevGui;

// Runs `pass` as the panel's drawing once per frame.
struct Panel : engine::Component {
    // May be empty, as it is until a test sets it; the frame then has a Begin and an End with no
    // calls between them.
    std::function<void(DevGui&)> pass;
    std::unique_ptr<DevGui> gui = std::make_unique<DevGui>("Panel");
    void Update() override {
        gui->Begin();
        if (pass) pass(*gui);
        gui->End();
    }
};

class DevGuiTest : public ::testing::Test {
protected:
    DevGuiTest() {
        // The app is a member and therefore already running here. The resolution is fixed before
        // the panel exists, because the pixel positions tested below depend on it.
        engine::Screen::SetResolution(1280, 720);
        panel = engine::GameObject::Create("PanelHost")->AddComponent<Panel>();
    }
    testing_support::HeadlessApp h;
    Panel* panel = nullptr;
};

TEST_F(DevGuiTest, OnePressReadsTrueOnceAndTheControlIsReusedWhereItWasAsked) {
    int presses = 0;
    bool showSecond = true;
    panel->pass = [&](DevGui& gui) {
        if (gui.Button({50, 0, 700, 50}, "显示/隐藏")) ++presses;
        if (showSecond) gui.Button({50, 100, 200, 40}, "Second");
    };
    h.Step();
    engine::UiDriver ui;
    // The slash separates the parts of a path, so the object's name has an underscore in its
    // place, while the visible text keeps the slash.
    auto* first = engine::GameObject::Find("Panel/显示_隐藏");
    ASSERT_NE(first, nullptr);
    // Top-left pixels: the centre of (50, 0, 700 x 50) is 400 across and 25
    // down, i.e. 695 up from the bottom of a 720-pixel screen.
    auto centre = ui.ScreenPoint("Panel/显示_隐藏");
    ASSERT_TRUE(centre);
    EXPECT_FLOAT_EQ(centre->x, 400);
    EXPECT_FLOAT_EQ(centre->y, 695);
    EXPECT_EQ(first->FindChild("Text")->GetComponent<engine::Text>()->text(), "显示/隐藏");

    EXPECT_TRUE(ui.Tap("Panel/显示_隐藏"));
    // The first step lets a pass read the press; the second would count it again if it stayed
    // true.
    h.Step();
    h.Step();
    EXPECT_EQ(presses, 1) << "one press, one true";
    EXPECT_EQ(engine::GameObject::Find("Panel/显示_隐藏"), first) << "the same control every pass";

    showSecond = false;
    h.Step();
    EXPECT_EQ(engine::GameObject::Find("Panel/Second"), nullptr) << "a call left out hides its control";
    showSecond = true;
    h.Step();
    EXPECT_NE(engine::GameObject::Find("Panel/Second"), nullptr);
}

TEST_F(DevGuiTest, ACallOfAnotherKindAtTheSamePlaceReplacesTheControl) {
    bool asLabel = false;
    panel->pass = [&](DevGui& gui) {
        if (asLabel) gui.Label({0, 0, 300, 40}, "result\nmore", 30);
        else gui.Button({0, 0, 300, 40}, "Press");
    };
    h.Step();
    engine::UiDriver ui;
    // This press is still unread when the next pass asks for a label at the same place, so the
    // replacement happens with input pending.
    EXPECT_TRUE(ui.Tap("Panel/Press"));
    asLabel = true;
    h.Step();
    h.Step();
    // The object is named after the first line of its text, while the label shows both lines.
    auto* label = engine::GameObject::Find("Panel/result");
    ASSERT_NE(label, nullptr);
    auto* text = label->FindChild("Text")->GetComponent<engine::Text>();
    EXPECT_EQ(text->text(), "result\nmore");
    EXPECT_EQ(text->fontSize(), 30);
    EXPECT_FALSE(ui.Tap("Panel/result")) << "a label takes no press";
}

TEST_F(DevGuiTest, TextFieldKeepsTypedTextWithinItsMaximumLength) {
    std::string value = "ab";
    // The returned text goes back in on the next pass, so the caller's string is what keeps the
    // value between frames.
    panel->pass = [&](DevGui& gui) { value = gui.TextField({0, 0, 300, 40}, value, 5, "Name"); };
    h.Step();
    engine::UiDriver ui;
    EXPECT_TRUE(ui.Type("Panel/Name", "cdefgh"));
    h.Step();
    // "ab" and the six typed characters would make eight; the maximum of 5 leaves "abcde".
    EXPECT_EQ(value, "abcde");
}

}  // namespace
