/*
 * Checks VideoManager as the layer between the pages and the media player: which URL a resolution
 * label leads to, how player events become callbacks, when a pause has to wait, and how the
 * screen's sleep timeout changes. The fixture puts a fake player and the manager on one object,
 * publishes them with a UIStack through GameEntry, and records the manager's callbacks in one list
 * of short names, so tests can compare both which events came and in what order. The fake player's
 * openFrames, durations and failing entries decide how long a video loads, how long it lasts and
 * whether it opens. Callbacks tied to opening or reaching the end need frames to pass, so tests
 * step or run the app before reading the list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Dropdown.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/popup/PopupKit.h"
#include "engine/video/FakeVideoPlayer.h"
#include "shell/GameEntry.h"
#include "shell/UIStack.h"
#include "support/HeadlessApp.h"
#include "training/video/VideoManager.h"
#include "training/video/VideoWidgets.h"

using engine::SleepTimeout;

namespace {

// Arguments go from the largest width to the smallest, and an empty string means that size is not
// available. url640 is filled every time, so a case with four empty strings also proves that this
// size is not put in the dropdown.
backend::VideoUrls Urls(std::string u3840, std::string u1920, std::string u1280, std::string u854) {
    backend::VideoUrls urls;
    urls.url3840 = std::move(u3840);
    urls.url1920 = std::move(u1920);
    urls.url1280 = std::move(u1280);
    urls.url854 = std::move(u854);
    urls.url640 = "never-offered.mp4";
    return urls;
}

class VideoManagerTest : public ::testing::Test {
protected:
    // The popup templates are registered before any test asks the UIStack for a loading popup. The
    // step lets the new components start before they are published, and the subscriptions come
    // last, so the list begins empty for the test.
    VideoManagerTest() {
        engine::Screen::Reset();
        UIStack::RegisterPopupTemplates();
        h.BootFramework();
        auto* go = engine::GameObject::Create("Video");
        player = go->AddComponent<engine::FakeVideoPlayer>();
        video = go->AddComponent<VideoManager>();
        stack = engine::GameObject::Create("UIStack")->AddComponent<UIStack>();
        h.Step();
        GameEntry::PublishAll();
        GameEntry::Video = video;
        GameEntry::UIStack = stack;
        // One loop serves the four events that carry no arguments; the error event passes a text
        // and is subscribed separately below.
        for (auto* list : {&video->OnPlayEvent, &video->OnPauseEvent, &video->OnPlayCompleteEvent,
                           &video->OnFirstFrameReady}) {
            // The name is found by comparing addresses. It points to a string literal, so the
            // handler can keep a copy of the pointer after the loop has ended.
            const char* name = list == &video->OnPlayEvent      ? "play"
                               : list == &video->OnPauseEvent   ? "pause"
                               : list == &video->OnPlayCompleteEvent ? "complete"
                                                                      : "first";
            list->Subscribe([this, name] { events.push_back(name); });
        }
        video->OnVideoError.Subscribe([this](const std::string& text) { events.push_back("error:" + text); });
    }
    // Clears the static state that the constructor and the tests filled, so the next test starts
    // from the default screen and without popups.
    ~VideoManagerTest() override {
        GameEntry::ClearAll();
        GameEntry::Video = nullptr;
        engine::PopupKit::Clear();
        engine::Screen::Reset();
    }

    testing_support::HeadlessApp h;
    engine::FakeVideoPlayer* player = nullptr;
    VideoManager* video = nullptr;
    UIStack* stack = nullptr;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(VideoManagerTest, LabelsResolveToOfferedUrlsAndTheDropdownFollows) {
    // stored is the label kept in the settings, and asked is the one passed to SwitchDropdown. An
    // unset value and an empty string for asked both mean that no label was requested. resolved is
    // empty when there is nothing to choose from.
    struct Case {
        const char* what;
        backend::VideoUrls urls;
        std::optional<std::string> stored;
        std::optional<std::string> asked;
        std::vector<std::string> options;
        std::optional<std::string> resolved;
    };
    // The order of choice is the asked label, then the stored one, then 720p. If the result is not
    // offered, an offered one is taken: with 720p stored and just 480p available, the answer is
    // 480p.
    const std::vector<Case> cases{
        {"only 480p with 720p stored", Urls("", "", "", "a854"), "720p", std::nullopt, {"480p"}, "480p"},
        {"no URL at all", Urls("", "", "", ""), std::nullopt, std::nullopt, {}, std::nullopt},
        {"the stored label is offered", Urls("a", "b", "c", "d"), "1080p", std::nullopt, {"4K", "1080p", "720p", "480p"}, "1080p"},
        {"nothing stored: 720p", Urls("a", "b", "c", "d"), std::nullopt, std::string(), {"4K", "1080p", "720p", "480p"}, "720p"},
        {"an unknown label falls back", Urls("", "", "c", "d"), std::nullopt, "8K", {"720p", "480p"}, "720p"},
        {"an asked label wins over the stored one", Urls("", "", "c", "d"), "720p", "480p", {"720p", "480p"}, "480p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* setting = GameEntry::Setting.Get();
        // The setting lasts from one case to the next, so it is removed when the case has none.
        if (c.stored) setting->SetString(VideoManager::DefaultVideoResolutionKey, *c.stored);
        else setting->RemoveSetting(VideoManager::DefaultVideoResolutionKey);
        auto* dropdown = engine::GameObject::Create("Dropdown")->AddComponent<engine::Dropdown>();
        // An option from earlier use. It must be gone after SetVideoDropdownUI, which replaces the
        // list and does not append to it.
        dropdown->AddOptions(std::vector<std::string>{"stale"});
        std::vector<int> told;
        dropdown->onValueChanged.AddListener([&](int v) { told.push_back(v); });

        video->SetVideoDropdownUI(*dropdown, c.urls);
        std::vector<std::string> texts;
        for (const auto& o : dropdown->options) texts.push_back(o.text);
        EXPECT_EQ(texts, c.options);
        EXPECT_EQ(video->SwitchDropdown(*dropdown, c.urls, c.asked), c.resolved);
        if (c.resolved) {
            EXPECT_EQ(dropdown->options[static_cast<std::size_t>(dropdown->value())].text, *c.resolved);
            // A new dropdown stands at index 0, so choosing index 0 changes nothing and tells no
            // listener. For 720p among four options the index is 2, and the listener hears of it
            // once.
            EXPECT_EQ(told.size(), dropdown->value() == 0 ? 0u : 1u) << "through the ordinary value change";
        }
        // The fallback applies to this video alone. With 720p stored and 480p chosen, the stored
        // label is still 720p.
        EXPECT_EQ(video->GetDefaultVideoResolution(), c.stored.value_or("720p")) << "falling back stores nothing";
        engine::GameObject::DestroyImmediate(dropdown->gameObject());
    }
    const auto all = Urls("a", "b", "c", "d");
    EXPECT_EQ(VideoManager::GetVideoURL(all, "4K"), "a");
    EXPECT_EQ(VideoManager::GetVideoURL(all, "480p"), "d");
    // A label outside the known ones gives no URL, and neither does a known label whose URL is
    // empty.
    EXPECT_EQ(VideoManager::GetVideoURL(all, "360p"), std::nullopt);
    EXPECT_EQ(VideoManager::GetVideoURL(Urls("", "", "", ""), "720p"), std::nullopt);
    // The key is written out here on purpose of the check: changing its text would lose the choice
    // users have already saved.
    video->SetDefaultVideoResolution("1080p");
    EXPECT_EQ(GameEntry::Setting->GetString("DefaultVideoResolution"), "1080p");
}

// A missing URL and an empty one are treated alike, and the player is not called at all. Length
// and timeline then read zero, so callers can ask for them before any video is open.
TEST_F(VideoManagerTest, NoUrlOpensNothing) {
    video->PlayVideo(std::nullopt, true);
    video->PlayVideo(std::string(), true);
    video->SwitchVideoResolution(std::nullopt);
    EXPECT_TRUE(player->calls().empty());
    EXPECT_EQ(video->length(), 0);
    EXPECT_EQ(video->GetTimelineRange(), (std::pair<double, double>{0, 0}));
}

TEST_F(VideoManagerTest, PlayerEventsBecomeCallbacksAndFirstFramesHideTheLoadingPopUp) {
    // A static flag, so it may still be true from an earlier test. It is cleared here to show that
    // the first frames set it.
    VideoManager::isStartPlay = false;
    stack->ShowCourseLoading("Loading");
    player->durations["a.mp4"] = 2;
    video->PlayVideo("a.mp4", true);
    h.RunFor(0.05);
    EXPECT_EQ(events, (std::vector<std::string>{"play", "first"}));
    EXPECT_TRUE(VideoManager::isStartPlay);
    // The popup does not have to vanish with the first frame; it gets this half second to close.
    h.RunFor(0.5);
    EXPECT_FALSE(engine::UIPopup::IsAlive(stack->loadingPop));
    EXPECT_EQ(video->GetTimelineRange(), (std::pair<double, double>{0, 2}));
    ASSERT_NE(video->GetVideoTexture(), nullptr);
    events.clear();
    // About 0.55 of the video's 2 seconds have been played, so this run passes its end. Reaching
    // the end raises the pause event first and the complete event after it.
    h.RunFor(2.0);
    EXPECT_EQ(events, (std::vector<std::string>{"pause", "complete"}));
}

TEST_F(VideoManagerTest, AVideoThatCannotOpenHidesTheLoadingPopUpAndRaisesTheError) {
    std::vector<std::string> lines;
    // The sink collects log lines during the open and is removed before the checks, because it
    // refers to a local vector.
    int sink = engine::Log::AddSink([&](const engine::LogLine& line) { lines.emplace_back(line.text); });
    player->failing["http://x/v.mp4?sign=secret"] = "cannot open \"http://x/v.mp4\": Server returned 404 Not Found";
    stack->ShowCourseLoading("Loading");
    video->PlayVideo("http://x/v.mp4?sign=secret", true);
    h.RunFor(1.0);
    engine::Log::RemoveSink(sink);
    ASSERT_EQ(events.size(), 1u);
    // rfind from position 0 tests for the prefix alone.
    EXPECT_EQ(events[0].rfind("error:", 0), 0u);
    EXPECT_FALSE(engine::UIPopup::IsAlive(stack->loadingPop));
    bool logged = false;
    // The address has to appear in the log so that a failure can be traced, but without its query
    // part, which the next loop looks for in every line.
    for (const auto& l : lines) logged = logged || l.find("http://x/v.mp4") != std::string::npos;
    EXPECT_TRUE(logged);
    for (const auto& l : lines) EXPECT_EQ(l.find("secret"), std::string::npos) << l;
}

TEST_F(VideoManagerTest, APauseDuringLoadingLandsWhenTheLoadingEnds) {
    // Five opening frames leave the video still loading after the two steps below, so no event may
    // have come yet. Since autoplay is off, the list then holds the first frame and the pause,
    // with no play event between them.
    player->openFrames = 5;
    video->PlayVideo("a.mp4", false);
    video->PauseVideo();
    EXPECT_TRUE(video->pauseWaiting());
    h.Step();
    h.Step();
    EXPECT_TRUE(events.empty());
    h.RunFor(0.2);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "pause"}));
    EXPECT_FALSE(video->pauseWaiting());
    EXPECT_EQ(player->calls().back(), "pause");

    // Opened and idle: the pause lands at once.
    events.clear();
    video->PauseVideo();
    EXPECT_EQ(events, (std::vector<std::string>{"pause"}));
}

TEST_F(VideoManagerTest, ALaterPlayOpenOrStopCancelsTheWaitingPause) {
    struct Case {
        // Each case starts from a pause that is waiting on a loading video, then runs one action
        // that must drop it.
        const char* what;
        std::function<void(VideoManager&)> after;
        bool playing;
        int pauses;  // OnPauseEvent raised
    };
    const std::vector<Case> cases{
        {"play", [](VideoManager& v) { v.PlayVideo(); }, true, 0},
        {"open the next video", [](VideoManager& v) { v.PlayVideo("b.mp4", true); }, true, 0},
        {"stop", [](VideoManager& v) { v.Stop(); }, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player->openFrames = 5;
        video->PlayVideo("a.mp4", false);
        video->PauseVideo();
        // Cleared before the action, so a pause counted below was raised by the action or later.
        // For Stop the expected count is one, even though the waiting pause itself is cancelled.
        events.clear();
        c.after(*video);
        EXPECT_FALSE(video->pauseWaiting());
        h.RunFor(0.5);
        EXPECT_EQ(player->isPlaying(), c.playing);
        EXPECT_EQ(std::count(events.begin(), events.end(), "pause"), c.pauses);
    }
    // One waits at a time: a second pause replaces the first.
    video->PlayVideo("a.mp4", false);
    video->PauseVideo();
    // Both pauses were asked for while loading, yet a single event is raised when the loading
    // ends.
    video->PauseVideoX();
    events.clear();
    h.RunFor(0.5);
    EXPECT_EQ(std::count(events.begin(), events.end(), "pause"), 1);
}

TEST_F(VideoManagerTest, SwitchingTheResolutionKeepsThePositionAndWaits) {
    // Three opening frames use up a little of the two seconds, which is why the position is only
    // required to be beyond 1.5.
    player->openFrames = 3;
    video->PlayVideo("a720.mp4", true);
    h.RunFor(2.0);
    ASSERT_TRUE(video->isPlaying());
    const double at = video->time();
    EXPECT_GT(at, 1.5);
    // The switch opens the other URL at the old position and does not resume by itself. A caller
    // that wants playback to go on has to call PlayVideo() afterwards.
    video->SwitchVideoResolution("a480.mp4");
    EXPECT_TRUE(video->isBuffering());
    h.RunFor(0.5);
    EXPECT_EQ(player->url(), "a480.mp4");
    EXPECT_FALSE(video->isPlaying());
    EXPECT_NEAR(video->time(), at, 1e-9);
    // Setting the time works on the paused video as well and is read back without playing.
    video->set_time(4.0);
    EXPECT_NEAR(video->time(), 4.0, 1e-9);
}

TEST_F(VideoManagerTest, SleepTimeoutFollowsTheOperations) {
    struct Step {
        const char* what;
        std::function<void(VideoManager&)> run;
        int timeout;
    };
    // Opened without autoplay and stepped once, so the first row starts from a video that is not
    // playing.
    video->PlayVideo("a.mp4", false);
    h.Step();
    // The rows run in order on the same manager, and a row marked as leaving the timeout expects
    // the value of the row before it. The two pauses differ: PauseVideo keeps the screen awake,
    // while PauseVideoX hands it back to the system setting.
    const std::vector<Step> steps{
        {"PlayVideo()", [](VideoManager& v) { v.PlayVideo(); }, SleepTimeout::NeverSleep},
        {"PauseVideoX()", [](VideoManager& v) { v.PauseVideoX(); }, SleepTimeout::SystemSetting},
        {"PauseVideo()", [](VideoManager& v) { v.PauseVideo(); }, SleepTimeout::NeverSleep},
        {"PlayVideo(url) leaves it", [](VideoManager& v) { v.PlayVideo("b.mp4", true); }, SleepTimeout::NeverSleep},
        {"PauseVideoX() again", [](VideoManager& v) { v.PauseVideoX(); }, SleepTimeout::SystemSetting},
        {"Stop() leaves it", [](VideoManager& v) { v.Stop(); }, SleepTimeout::SystemSetting},
        {"SwitchVideoResolution leaves it", [](VideoManager& v) { v.SwitchVideoResolution("c.mp4"); },
         SleepTimeout::SystemSetting},
    };
    // No frame passes between an operation and its check, so the timeout must change within the
    // call.
    for (const auto& s : steps) {
        s.run(*video);
        EXPECT_EQ(engine::Screen::sleepTimeout(), s.timeout) << s.what;
    }
}

TEST_F(VideoManagerTest, TheSliderShowsProgressAndTheButtonsPlayAndPause) {
    auto* canvasObject = engine::GameObject::Create("Canvas");
    canvasObject->AddComponent<engine::Canvas>();
    canvasObject->AddComponent<engine::GraphicRaycaster>();
    engine::EnsureRectTransform(canvasObject);
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    // Makes a 120 x 120 image on the canvas, moved sideways by x from its anchor. The image gives
    // the raycaster something to hit and is what the play and pause buttons switch on and off.
    auto widget = [&](const char* name, float x) {
        auto* go = engine::GameObject::Create(name, canvasObject);
        auto* rt = engine::EnsureRectTransform(go);
        rt->set_sizeDelta({120, 120});
        rt->set_anchoredPosition({x, 0});
        go->AddComponent<engine::Image>();
        return go;
    };
    auto* sliderObject = widget("Progress", -300);
    auto* slider = sliderObject->AddComponent<engine::Slider>();
    sliderObject->AddComponent<VideoTimeSlider>();
    auto* playObject = widget("Play", 0);
    playObject->AddComponent<engine::Button>();
    playObject->AddComponent<VideoControlButton>()->PlayButton = true;
    auto* pauseObject = widget("Pause", 0);  // the same place: one shows at a time
    pauseObject->AddComponent<engine::Button>();
    pauseObject->AddComponent<VideoControlButton>()->PlayButton = false;
    // The slider must cope with a manager that has no video yet; it shows 0 and does not divide by
    // a zero length.
    h.Step();
    EXPECT_EQ(slider->value(), 0) << "no media: 0";

    player->durations["a.mp4"] = 10;
    video->PlayVideo("a.mp4", false);
    h.RunFor(0.1);
    // Loaded but not playing: the play image is on and the pause image is off. As both lie in the
    // same place, this decides which button a tap reaches.
    EXPECT_TRUE(playObject->GetComponent<engine::Image>()->enabled());
    EXPECT_FALSE(pauseObject->GetComponent<engine::Image>()->enabled());

    engine::UiDriver ui(&h.app());
    ASSERT_TRUE(ui.Tap("Canvas/Play"));
    h.RunFor(2.5);
    EXPECT_TRUE(video->isPlaying());
    // The slider is the time divided by the length of 10 seconds, so 2.5 seconds of play put it
    // near 0.25, above the 0.2 required next.
    EXPECT_NEAR(slider->value(), video->time() / 10, 1e-6);
    EXPECT_GT(slider->value(), 0.2f);
    EXPECT_FALSE(playObject->GetComponent<engine::Image>()->enabled());
    EXPECT_TRUE(pauseObject->GetComponent<engine::Image>()->enabled());

    // The tap goes through the canvas to the button and on to the manager, so the pause event is
    // recorded and the images change places again.
    ASSERT_TRUE(ui.Tap("Canvas/Pause"));
    h.Step();
    EXPECT_FALSE(video->isPlaying());
    EXPECT_EQ(events.back(), "pause");
    EXPECT_TRUE(playObject->GetComponent<engine::Image>()->enabled());
}
