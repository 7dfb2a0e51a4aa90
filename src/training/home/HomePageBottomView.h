#pragma once

#include <array>
#include <string>

#include "engine/canvas/Button.h"
#include "engine/canvas/Toggle.h"
#include "engine/core/Routine.h"
#include "shell/UIViewForm.h"

// The five tabs of the main scene and the pages they open in group "UI".
struct MainTabs {
    static const std::array<std::string, 5>& Assets();  // home, fitness, games, my, battle
    // The tab index of a page, or -1 when the page is not a tab page.
    static int IndexOf(const std::string& asset);
};

// The bottom tab bar of the base page "View_BasePage". A toggle turned on
// opens its tab's page under the bar; turned off, it closes that page when
// it is open. The bar stays visible while a tab page lies above it in the
// group (it is drawn above the tab page) and hides under any other page.
//
// It also serves UIStack::OpenTab (the deep-link tab switches): pages above
// the tab pages are closed, then the tab's toggle is turned on, so the bar
// itself is never closed by a tab switch.
class HomePageBottomView : public UIViewForm {
public:
    static constexpr const char* kPermissions[] = {
        "android.permission.CAMERA", "android.permission.ACCESS_FINE_LOCATION",
        "android.permission.ACCESS_COARSE_LOCATION", "android.permission.READ_EXTERNAL_STORAGE",
        "android.permission.WRITE_EXTERNAL_STORAGE"};

    engine::Weak<engine::Toggle> HomeToggle, FitnessToggle, GameToggle, MyToggle, Battle;

    void Start() override;
    void OnDestroy() override;
    void OnCover() override;
    void OnDepthChanged(int uiGroupDepth, int depthInUIGroup) override;
    void Back() override {}

    // The tab switch behind UIStack::OpenTab; false when `asset` is no tab.
    bool SwitchTo(const std::string& asset);
    engine::Toggle* ToggleOf(int index) const;

private:
    engine::Routine StartRoutine();
    void OnToggle(int index, bool on);
    void FollowTop();
    bool started_ = false;
};

// The button variant of the bar: each button switches tabs through
// UIStack::OpenTab. No screen carries it at present; it is kept for layouts
// that prefer buttons.
class TapBase : public engine::Component {
public:
    engine::Weak<engine::Button> HomeButton, FitnessButton, GmmeButton, MyButton, BattleButton;
    void Start() override;
};

// A titled page standing in for a tab or page that comes later.
class TabStandInPage : public UIViewForm {
public:
    void Back() override;
    bool isTab = true;
};

// Registers "View_BasePage" with the bar and the stand-ins of the games,
// my and battle tabs and of the newcomer set-up.
void RegisterMainTabTemplates();
