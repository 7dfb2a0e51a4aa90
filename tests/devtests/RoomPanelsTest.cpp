/*
 * Builds developer panels by name with AddDevPanels and drives them with taps and key presses
 * against the room fixture's logged-in component. The RTC and RTM tests first call Room(), which
 * publishes that component in GameEntry, then add a panel and step a frame before any input.
 * Results are read from the panel's fields, its label or the captured log.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/room/RoomFixture.h"
#include "devtests/DevScenes.h"
#include "devtests/RoomPanels.h"
#include "engine/canvas/Input.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiDriver.h"
#include "shell/GameEntry.h"

namespace {

using devtests::RTCTest;

class RoomPanelsTest : public room_test::RoomFixture {
protected:
    // Tall enough for the result label, whose tap point lies 1450 pixels below the top.
    RoomPanelsTest() { engine::Screen::SetResolution(1280, 2000); }
    // GameEntry outlives the test. This destructor runs before the base fixture's, so the pointer
    // is cleared before that fixture is torn down.
    ~RoomPanelsTest() override { GameEntry::AgoraEngineComponent = nullptr; }
    AgoraEngineComponent* Room() {
        auto* c = MakeLoggedIn();
        GameEntry::AgoraEngineComponent = c;
        return c;
    }
};

TEST_F(RoomPanelsTest, RtcPanelPlacesItsButtonsAndShowsTheLastAnswerAndBothChoices) {
    Room();
    ASSERT_TRUE(devtests::AddDevPanels("RTCTest"));
    h.Step();
    engine::UiDriver ui;
    EXPECT_EQ(engine::GameObject::Find("RTCTest/Default"), nullptr) << "hidden until toggled";
    ASSERT_TRUE(ui.Tap("RTCTest/显示_隐藏"));
    h.Step();

    // Profile i at y = 100 + i * 100; scenario j at y = 6 * 100 + 200 + j * 100;
    // screen points count from the bottom of the 2000-pixel screen.
    struct Case {
        const char* path;
        float top;
    };
    // Default is profile 0: top 100, so its tap point is 2000 - 150 = 1850. Scenario_GameStreaming
    // is j = 3: top 600 + 200 + 300 = 1100, so 850.
    for (Case c : {Case{"RTCTest/Default", 100}, Case{"RTCTest/MusicHighQuality", 500},
                   Case{"RTCTest/Scenario_Default", 800}, Case{"RTCTest/Scenario_GameStreaming", 1100}}) {
        auto point = ui.ScreenPoint(c.path);
        ASSERT_TRUE(point) << c.path;
        EXPECT_FLOAT_EQ(point->x, 400) << c.path;
        EXPECT_FLOAT_EQ(point->y, 2000 - (c.top + 50)) << c.path;
    }

    // Only the profile pressed: the scenario shows its value 0's name.
    ASSERT_TRUE(ui.Tap("RTCTest/MusicHighQuality"));
    h.Step();
    auto* panel = engine::GameObject::Find("DevPanels")->GetComponent<RTCTest>();
    EXPECT_EQ(panel->t1, devtests::AudioProfile::MusicHighQuality);
    EXPECT_EQ(panel->msg, "0\nMusicHighQuality\nDefault");
    auto* label = engine::GameObject::Find("RTCTest/0");
    ASSERT_NE(label, nullptr);
    auto* text = label->FindChild("Text")->GetComponent<engine::Text>();
    EXPECT_EQ(text->text(), "0\nMusicHighQuality\nDefault");
    EXPECT_EQ(text->fontSize(), 30);
    auto point = ui.ScreenPoint("RTCTest/0");
    ASSERT_TRUE(point);
    EXPECT_FLOAT_EQ(point->y, 2000 - (1400 + 50)) << "below the six scenario buttons";

    // The same button hides the panel again, and a hidden button is not found by its path.
    ASSERT_TRUE(ui.Tap("RTCTest/显示_隐藏"));
    h.Step();
    EXPECT_EQ(engine::GameObject::Find("RTCTest/MusicHighQuality"), nullptr);
}

TEST_F(RoomPanelsTest, RtmKeysLogTheRoomLayersCodesToTheErrorLog) {
    Room();
    ASSERT_TRUE(devtests::AddDevPanels("RTMTest"));
    h.Step();
    engine::LogCapture log;
    engine::UiDriver ui;
    // Before any room was joined the channel writes have no channel.
    ui.Key(engine::KeyCode::A);
    h.Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "開始設置頻道屬性-7"));
    ui.Key(engine::KeyCode::D);
    h.Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "開始獲取頻道屬性-7"));
    // User attributes need no channel, so these calls give 0 where the channel calls gave -7; both
    // results are expected at Error level.
    ui.Key(engine::KeyCode::S);
    h.Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "開始設置用戶屬性0"));
    ui.Key(engine::KeyCode::F);
    h.Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "開始獲取用戶屬性0"));
}

TEST_F(RoomPanelsTest, UnknownPanelNamesMakeNothing) {
    std::string unknown;
    // One unknown name rejects the whole list: RTMTest is valid, yet not even the parent object is
    // made.
    EXPECT_FALSE(devtests::AddDevPanels("RTMTest,Nope", &unknown));
    EXPECT_EQ(unknown, "Nope");
    EXPECT_EQ(engine::GameObject::Find("DevPanels"), nullptr);
}

}  // namespace
