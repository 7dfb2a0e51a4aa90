#pragma once

#include <memory>
#include <vector>

#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "shell/PopUpdataVer.h"
#include "shell/UIViewForm.h"

// The start screen: shows the start image for 3 s, then shuts the framework
// down and loads "Login". The 3 s also run when the image cannot be loaded,
// so the app never hangs on its first screen.
class UIView_StartScreen : public UIViewForm {
public:
    static constexpr float ShowImageTime = 3.0f;
    static constexpr const char* StartScreenImage = "Assets/_Brakmoor/_UI/Texture/StartScreen/StartScreen3.jpg";

    engine::Weak<engine::Image> img;
    std::shared_ptr<engine::Sprite> spr;

    void OnInit(const std::any& userData) override;
    void LoadVideo() {}
    void PlayVideo(std::function<void()>) {}

    // Real time the image went up (for tests), negative until then.
    double shownAt = -1;

private:
    engine::Routine ShowThenLeave(bool withImage);
    bool started_ = false;
};

// Shows the loading pop-up as soon as its scene starts.
class MainLoading : public engine::Component {
public:
    void Start() override;
};

// Shows or hides parts of a page while the system configuration's review
// mode is on.
class PlatformStatus : public engine::Component {
public:
    std::vector<engine::Weak<engine::GameObject>> hideObjects;
    std::vector<engine::Weak<engine::GameObject>> showObjects;
    bool AndroidPlatformEffective = true;
    bool IosPlatformEffective = true;
    void Start() override;
};

// The four-button bar form.
class LowerColumn : public UIViewForm {
public:
    engine::Weak<engine::Button> homepage, fitness, game, my;
    void Start() override;
};

// Stand-in pages until their own issues: a titled page.
class PlaceholderPage : public UIViewForm {
public:
    std::string title;
    void OnOpen(const std::any& userData) override;
};

// Registers the shell's page and pop-up templates.
void RegisterShellTemplates();
