// morvexa-videoplayer: plays a video file or URL through the course player
// (sound included) with its progress slider and play/pause buttons.
//   morvexa-videoplayer FILE|URL [--loop]
//   morvexa-videoplayer FILE|URL --screenshot PNG [--at SECONDS]   headless

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioOutput.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Window.h"
#include "engine/video/FfmpegVideoPlayer.h"
#include "shell/GameEntry.h"
#include "training/video/VideoManager.h"
#include "training/video/VideoWidgets.h"
#include "ui/behaviours/VideoDisplayGlue.h"
#include "ui/theme/PageKit.h"
#include "ui/theme/Theme.h"

using namespace engine;

namespace {

// `size` is a sizeDelta, so on an axis whose anchors differ it is added to the span between them:
// a width of -200 with anchors 0 to 1 in a 1280-wide parent gives 1080, and zero fills the parent.
RectTransform* Place(GameObject& go, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
    auto* rt = EnsureRectTransform(&go);
    rt->SetAnchors(anchorMin, anchorMax);
    rt->set_pivot(pivot);
    rt->set_anchoredPosition(position);
    rt->set_sizeDelta(size);
    return rt;
}

// Drops the fraction and shows zero or negative times as 00:00. Minutes are not carried into
// hours, so 3725 s reads "62:05". Even the largest int gives 8 minute digits, which fits the 16
// bytes.
std::string Clock(double seconds) {
    const int s = seconds > 0 ? static_cast<int>(seconds) : 0;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
    return text;
}

// "01:02 / 03:04" under the slider.
class TimeLabel : public Component {
public:
    // Polls the shared video entry on each update instead of listening for events, and leaves the
    // text as it was while the manager or the text component is missing.
    void Update() override {
        auto* video = GameEntry::Video.Get();
        auto* text = GetComponent<Text>();
        if (!video || !text) return;
        std::string line = Clock(video->time()) + " / " + Clock(video->length());
        if (video->isBuffering()) line += "   loading...";
        text->set_text(line);
    }
};

// A round play or pause button of the bar: the glyph of the icon font.
void AddControl(GameObject& bar, const char* name, const char* icon, bool playButton) {
    auto* go = GameObject::Create(name, &bar);
    // Play and Pause both get this same rectangle, so they lie on top of each other at the left
    // end of the bar; only `PlayButton` tells their behaviour apart.
    Place(*go, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {24, 0}, {88, 88});
    // The radius is half of the 88 side, which makes the square a circle.
    theme::MakeRounded(*go, theme::color::Primary, 44);
    go->AddComponent<Button>();
    theme::AddIcon(*go, "Icon", icon, 56, theme::color::OnPrimary);
    go->AddComponent<VideoControlButton>()->PlayButton = playButton;
}

// Needs a live App, and both callers also start the audio first. The order inside matters: the
// manager is published before the widgets that look it up, and playback starts last.
void BuildPlayer(const std::string& url, bool loop, bool autoPlay) {
    auto* camera = GameObject::Create("Main Camera");
    camera->AddComponent<Camera>()->backgroundColor = Color::Black();
    camera->AddComponent<AudioListener>();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();

    auto* videoObject = GameObject::Create("Video");
    auto* player = videoObject->AddComponent<FfmpegVideoPlayer>();
    player->loop = loop;
    auto* video = videoObject->AddComponent<VideoManager>();
    GameEntry::Video = video;
    // Reads the entry at each call instead of capturing `video`, so the display widgets follow
    // whatever manager the entry holds at that moment.
    VideoDisplayGlue::Manager = [] { return static_cast<IVideoManager*>(GameEntry::Video.Get()); };
    // Subscribed before `PlayVideo` below, so an error raised while the video is being opened is
    // printed too.
    video->OnVideoError.Subscribe([](const std::string& text) { std::fprintf(stderr, "cannot play: %s\n", text.c_str()); });

    auto* canvasObject = GameObject::Create("Canvas");
    canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<GraphicRaycaster>();
    auto* picture = GameObject::Create("Picture", canvasObject);
    Place(*picture, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    picture->AddComponent<DisplayUGUI>()->set_CurrentMediaPlayer(player);

    auto* bar = GameObject::Create("Bar", canvasObject);
    Place(*bar, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 136});
    bar->AddComponent<Image>()->set_color(Color(0, 0, 0, 0.55f));
    AddControl(*bar, "Play", "play_arrow", true);
    AddControl(*bar, "Pause", "pause", false);

    auto* sliderObject = GameObject::Create("Progress", bar);
    // On a 1280-wide bar this is 1080 wide with its centre at 704, so it runs from 164 to 1244 and
    // clears the buttons, which end at 24 + 88 = 112.
    Place(*sliderObject, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {64, 18}, {-200, 12});
    theme::MakeRounded(*sliderObject, theme::color::SurfaceHigh, 6);
    auto* slider = sliderObject->AddComponent<Slider>();
    auto* fillArea = GameObject::Create("Fill Area", sliderObject);
    Place(*fillArea, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    auto* fill = GameObject::Create("Fill", fillArea);
    auto* fillRect = Place(*fill, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    theme::MakeRounded(*fill, theme::color::Primary, 6);
    slider->fillRect = fillRect;
    slider->set_interactable(false);  // it shows progress; it does not seek
    sliderObject->AddComponent<VideoTimeSlider>();

    auto* label = GameObject::Create("Time", bar);
    Place(*label, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {64, -30}, {-200, 40});
    auto* text = label->AddComponent<Text>();
    theme::ApplyStyle(*text, theme::TextRole::Caption);
    text->set_color(theme::color::TextPrimary);
    text->raycastTarget = false;
    label->AddComponent<TimeLabel>();

    // Comes after all widgets and the error handler exist, so none of them misses the start.
    video->PlayVideo(url, autoPlay);
    if (autoPlay) video->PlayVideo();
}

}  // namespace

int main(int argc, char** argv) {
    std::string url, screenshot;
    bool loop = false;
    double at = 1.0;
    bool bad = false;
    for (int i = 1; i < argc; ++i) {
        // An option that lacks its value fails its own test and, as it begins with '-', ends up as
        // bad; so does a second file name. Both lead to the usage text and exit code 2.
        if (std::strcmp(argv[i], "--loop") == 0) loop = true;
        else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc) at = std::atof(argv[++i]);
        else if (argv[i][0] != '-' && url.empty()) url = argv[i];
        else bad = true;
    }
    if (url.empty() || bad) {
        std::fprintf(stderr, "usage: %s FILE|URL [--loop] [--screenshot PNG [--at SECONDS]]\n", argv[0]);
        return 2;
    }
    // Set before the canvas is built, and shared by both modes, so the layout has the same size in
    // a window and in a screenshot.
    Screen::SetResolution(1280, 720);

    if (!screenshot.empty()) {
        // Headless: play into the null output until `at`, then a picture.
        App app;
        Audio::Start(app, {true, {}});
        BuildPlayer(url, loop, true);
        auto* video = GameEntry::Video.Get();
        bool failed = false;
        // The wait below ends on an error, on reaching `at`, or at the end of the media, whichever
        // comes first. A 3 s clip with `--at 10` therefore still gives a picture, taken at its
        // end.
        video->OnVideoError.Subscribe([&](const std::string&) { failed = true; });
        while (!failed && video->time() < at && !video->GetMediaPlayer()->isFinished()) app.Step();
        // No message here: the handler subscribed in BuildPlayer has printed the reason.
        if (failed) return 1;
        // One more frame lets the label and the slider update after the time that ended the wait
        // was reached.
        app.Step();
        std::string error;
        if (!SaveScreenshot(screenshot, Color::Black(), &error)) {
            std::fprintf(stderr, "screenshot failed: %s\n", error.c_str());
            return 1;
        }
        // Prints the player's real position, which can differ from the requested one because time
        // advances in whole frames.
        std::printf("wrote %s at %.2f s\n", screenshot.c_str(), video->time());
        return 0;
    }

    // A viewer needs playback at real speed, so this mode follows the wall clock; the headless
    // branch keeps the App's default clock.
    App app(App::ClockMode::Wall);
    std::string error;
    auto window = Window::Open("Morvexa video player", &error);
    // Checked before audio and scene are set up, so a machine without a display stops here with a
    // hint at the headless mode.
    if (!window) {
        std::fprintf(stderr, "%s\n(use --screenshot PNG without a display)\n", error.c_str());
        return 1;
    }
    Audio::Start(app);
    BuildPlayer(url, loop, true);
    window->Attach(app);
    app.Run(60);
    return 0;
}
