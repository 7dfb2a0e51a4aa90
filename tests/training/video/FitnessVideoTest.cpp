/*
 * Drives the workout overlay with a fake player whose videos last 200 seconds, so positions and
 * fractions are easy to work out. The fixture builds the player, the VideoManager and the overlay
 * on a 1920 x 1080 canvas, publishes them through GameEntry and starts a video. The tests then
 * move the player or send pointer events, step frames, and read the slider, the time text and the
 * overlay's fields. Most of these values are refreshed by a frame, which is why a Step usually
 * stands between an action and its check.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/GameObject.h"
#include "engine/popup/PopupKit.h"
#include "engine/video/FakeVideoPlayer.h"
#include "shell/GameEntry.h"
#include "support/HeadlessApp.h"
#include "training/video/FitnessVideo.h"
#include "training/video/VideoManager.h"

namespace {

// The overlay as the pages build it, over a canvas, reading the fake player
// through the video component.
class FitnessVideoTest : public ::testing::Test {
protected:
    // The resolution is set before the canvas exists, so the layout and the tap at (960, 540), the
    // screen centre, use the same size. GameEntry::Video is assigned before PlayVideo, and the two
    // steps at the end let the video open and the overlay read it once.
    FitnessVideoTest() {
        engine::Screen::SetResolution(1920, 1080);
        h.BootFramework();
        auto* go = engine::GameObject::Create("Video");
        player = go->AddComponent<engine::FakeVideoPlayer>();
        player->defaultDuration = 200;
        video = go->AddComponent<VideoManager>();
        auto* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        canvas->ReplaceTransform<engine::RectTransform>();
        overlay = AddFitnessVideo(*canvas);
        h.Step();
        GameEntry::PublishAll();
        GameEntry::Video = video;
        video->PlayVideo("course.mp4", true);
        h.Step();
        h.Step();
    }
    // GameEntry, the popups and the screen are static state that would leak into the next test.
    // The body runs before the members are destroyed, so the app is still alive here.
    ~FitnessVideoTest() override {
        GameEntry::ClearAll();
        GameEntry::Video = nullptr;
        engine::PopupKit::Clear();
        engine::Screen::Reset();
    }
    engine::Slider* slider() { return overlay->Process->slider.Get(); }
    std::string time() { return overlay->VideoTime->text(); }

    // Declared first, so it is built before the other members and destroyed after them.
    testing_support::HeadlessApp h;
    engine::FakeVideoPlayer* player = nullptr;
    VideoManager* video = nullptr;
    FitnessVideo* overlay = nullptr;
    engine::UiDriver ui;
};

TEST_F(FitnessVideoTest, FollowsThePlayerAndReadsZeroWhilePaused) {
    ASSERT_TRUE(player->isPlaying());
    // 200 - 138.5 = 61.5 seconds remain, shown as 01:01 because the fraction is dropped. The bar
    // stands at 138.5 / 200 = 0.6925, which is the 69.25 expected of the progress text.
    player->Seek(138.5);  // 61.5 s left
    h.Step();
    EXPECT_EQ(time(), "01:01");
    EXPECT_NEAR(slider()->value(), 138.5f / 200, 0.01f);
    EXPECT_FALSE(overlay->ifFinish);
    EXPECT_NEAR(overlay->trainTime, 138.5f, 0.1f);
    EXPECT_EQ(overlay->trainProgress.back(), '%');
    // std::stof stops at the percent sign, so the text can be compared as a number.
    EXPECT_NEAR(std::stof(overlay->trainProgress), 69.25f, 0.5f);

    // While paused the bar and the time text drop to zero, but trainTime keeps the last playing
    // position. Code that needs the position during a pause must read trainTime, not the slider.
    video->PauseVideo();
    h.Step();
    h.Step();
    EXPECT_EQ(slider()->value(), 0.0f);
    EXPECT_EQ(time(), "0");
    EXPECT_NEAR(overlay->trainTime, 138.5f, 0.1f) << "the last position seen while playing";
    video->PlayVideo();
    h.Step();
    EXPECT_NEAR(slider()->value(), 138.5f / 200, 0.01f) << "the bar jumps back on resume";

    // 0.4 seconds remain. That already counts as finished, and the progress reads 100% although
    // 199.6 / 200 is 99.8%.
    player->Seek(199.6);  // the last half second
    h.Step();
    EXPECT_EQ(time(), "00:00");
    EXPECT_TRUE(overlay->ifFinish);
    EXPECT_EQ(overlay->trainProgress, "100%");
}

TEST_F(FitnessVideoTest, DraggingSeeksOnlyWhenTheFingerIsLifted) {
    const std::string bar = "Canvas/FitnessVideo/Menu/Bar/Process";
    auto* rect = ui.Find(bar)->GetComponent<engine::RectTransform>();
    ASSERT_TRUE(rect);
    const auto centre = ui.ScreenPoint(bar);
    ASSERT_TRUE(centre);
    // The slide area is the track less the handle's half at each end.
    std::array<engine::Vec3, 4> corners;
    rect->GetWorldCorners(corners);
    // World corner 0 is the bottom left and corner 2 the top right. The inset of 20 at each end
    // makes a fraction of this span equal to the slider value.
    const float left = corners[0].x + 20, right = corners[2].x - 20;
    const engine::Vec2 from{left + 0.6f * (right - left), centre->y};
    const engine::Vec2 to{left + 0.25f * (right - left), centre->y};

    auto& events = ui.events();
    events.ProcessPointerMove(from);
    events.ProcessPointerDown(from);
    // The pointer moves in five equal parts, through 0.53, 0.46, 0.39 and 0.32 to 0.25. The frame
    // after each move gives the overlay a chance to write the video's position over the bar, which
    // it must not do during a drag.
    for (int i = 1; i <= 5; ++i) {
        events.ProcessPointerMove(from + (to - from) * (static_cast<float>(i) / 5));
        h.Step();
    }
    EXPECT_TRUE(overlay->Process->isDrop);
    EXPECT_NEAR(slider()->value(), 0.25f, 0.02f) << "the bar stays under the finger, not on the video";
    EXPECT_LT(player->time(), 1.0) << "no seek while dragging";
    events.ProcessPointerUp(to);
    EXPECT_FALSE(overlay->Process->isDrop);
    h.Step();
    // The tolerance of 4 seconds is the slider's own 0.02 on a 200 second video.
    EXPECT_NEAR(player->time(), 50.0, 4.0) << "0.25 of a 200 s video";
}

TEST_F(FitnessVideoTest, FadesAfterFiveSecondsOfPlayAndATapTogglesIt) {
    overlay->isPlay = true;
    // The two runs stop at 4.5 and 5.5 seconds, either side of the five second limit. Raycasts are
    // blocked no longer as soon as hiding starts, while alpha needs the further half second to
    // reach zero.
    h.RunFor(4.5, 0.1f);
    EXPECT_TRUE(overlay->shown());
    h.RunFor(1.0, 0.1f);
    EXPECT_FALSE(overlay->shown());
    EXPECT_FALSE(overlay->Group->blocksRaycasts);
    h.RunFor(0.5, 0.1f);
    EXPECT_EQ(overlay->Group->alpha(), 0.0f);

    // The fading group lets the tap through; the catch area takes it.
    ASSERT_TRUE(ui.TapAt({960, 540}));
    h.Step();
    EXPECT_TRUE(overlay->shown()) << "a tap brings the hidden overlay back";
    h.RunFor(0.5, 0.1f);
    EXPECT_EQ(overlay->Group->alpha(), 1.0f);
    ASSERT_TRUE(ui.TapAt({960, 540}));
    EXPECT_TRUE(overlay->shown());
    h.Step();
    EXPECT_FALSE(overlay->shown()) << "a tap on the shown overlay hides it on the next frame";

    // Paused workouts keep the overlay up.
    overlay->isPlay = false;
    // ShowMenu brings back the overlay that the last tap hid. With isPlay false, six seconds pass
    // without hiding it.
    overlay->ShowMenu();
    h.RunFor(6, 0.1f);
    EXPECT_TRUE(overlay->shown());
}

TEST_F(FitnessVideoTest, StallSignFollowsTheBuffering) {
    ASSERT_TRUE(overlay->Stalled);
    EXPECT_FALSE(overlay->Stalled->activeSelf());
    // Opening takes four frames. One step leaves the player still opening, so the sign shows, and
    // the next 0.2 seconds bring the opening to its end.
    player->openFrames = 4;
    video->PlayVideo("other.mp4", true);
    h.Step();
    EXPECT_TRUE(overlay->Stalled->activeSelf());
    h.RunFor(0.2, 0.05f);
    EXPECT_FALSE(overlay->Stalled->activeSelf());
}

// Fractions are cut off, negative times read as zero, and minutes do not roll over into hours:
// 3725 = 62 * 60 + 5 gives 62:05.
TEST(FitnessVideo, MinutesSecondsOfTheRemainingTime) {
    EXPECT_EQ(FitnessVideo::MinutesSeconds(61.5), "01:01");
    EXPECT_EQ(FitnessVideo::MinutesSeconds(0.4), "00:00");
    EXPECT_EQ(FitnessVideo::MinutesSeconds(-3), "00:00");
    EXPECT_EQ(FitnessVideo::MinutesSeconds(3725), "62:05");
}

}  // namespace
