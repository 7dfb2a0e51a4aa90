/*
 * Maps five bar toggles to five tab pages and keeps the bar shown over whichever one is open. A
 * toggle change reaches OnToggle, which opens or closes the page with the same index in
 * MainTabs::Assets(). Requests from elsewhere arrive through the stack's tabSwitcher hook in
 * SwitchTo, which clears the group down to the tab level and then works through the toggle.
 * FollowTop decides visibility from the forms above the bar. The index is the only link between
 * assets, toggles and buttons, so their orders must be changed together.
 */
#include "training/home/HomePageBottomView.h"

#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "platform/system/DeviceServices.h"
#include "services/mobile/MobileServices.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/UiBuild.h"
#include "ui/theme/PageKit.h"

// Built on the first call and kept until the program ends, so callers may hold references to the
// array and its strings.
const std::array<std::string, 5>& MainTabs::Assets() {
    static const std::array<std::string, 5> assets = {
        UIFormAssetNames::View_HomePage, UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_FitnessHome),
        UIFormAssetNames::UIView_G01_HomePage, UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F01_Data),
        UIFormAssetNames::UIView_DZ05_OnllineBattleMainPage};
    return assets;
}

// The comparison is exact, so a page must be named as it stands in Assets(), with the bundle name
// functions already applied where the list applies them.
int MainTabs::IndexOf(const std::string& asset) {
    const auto& assets = Assets();
    for (size_t i = 0; i < assets.size(); ++i)
        if (assets[i] == asset) return static_cast<int>(i);
    return -1;
}

// Null both for an index outside 0 to 4 and for a toggle that no longer exists; callers test the
// result once for both cases.
engine::Toggle* HomePageBottomView::ToggleOf(int index) const {
    switch (index) {
        case 0: return HomeToggle.Get();
        case 1: return FitnessToggle.Get();
        case 2: return GameToggle.Get();
        case 3: return MyToggle.Get();
        case 4: return Battle.Get();
        default: return nullptr;
    }
}

void HomePageBottomView::Start() {
    // A second Start would add every toggle listener again, and each tap would then open its page
    // twice.
    if (started_) return;
    started_ = true;
    StartCoroutine(StartRoutine());
}

engine::Routine HomePageBottomView::StartRoutine() {
    // The index is captured by value, so each listener keeps its own number after the loop has
    // moved on.
    for (int i = 0; i < 5; ++i)
        if (auto* toggle = ToggleOf(i)) toggle->onValueChanged.AddListener([this, i](bool on) { OnToggle(i, on); });
    if (auto* stack = GameEntry::UIStack.Get()) {
        // The stack may still hold the hook when the bar is gone; the weak reference then makes
        // the hook answer false.
        engine::Weak<HomePageBottomView> self(this);
        stack->tabSwitcher = [self](const std::string& asset) {
            auto* bar = self.Get();
            return bar && bar->SwitchTo(asset);
        };
    }
    // The home toggle is on from the layout; its page opens as if it had
    // just been turned on.
    OnToggle(0, true);
    // Asked one after the other without waiting; a refusal is not asked again.
    auto& permissions = MobileServices::Permissions();
    // Permissions already granted are skipped, and the empty callback means that nothing here
    // waits for an answer.
    for (const char* permission : kPermissions)
        if (!permissions.HasUserAuthorizedPermission(permission))
            permissions.RequestUserPermission(permission, [](bool) {});
    // The co_await is what makes this function a coroutine; no work follows the awaited frame.
    co_await engine::WaitFrame();
}

void HomePageBottomView::OnDestroy() {
    if (auto* stack = GameEntry::UIStack.Get()) stack->tabSwitcher = nullptr;
    UIViewForm::OnDestroy();
}

// The index must be 0 to 4, because it goes into the asset array unchecked. Besides the listeners,
// StartRoutine and SwitchTo call this directly when a page must open although its toggle is
// already on.
void HomePageBottomView::OnToggle(int index, bool on) {
    auto* ui = GameEntry::UI.Get();
    if (!ui) return;
    const std::string& asset = MainTabs::Assets()[static_cast<size_t>(index)];
    auto* group = ui->GetUIGroup(MorvexaConfig::UIGroupName);
    if (on) {
        // Drawn above the page it opens (a new page instance is added after
        // every other, so the bar moves again once it is there).
        gameObject()->SetAsLastSibling();
        ui->OpenUIForm(asset, MorvexaConfig::UIGroupName);
        gameObject()->SetAsLastSibling();
    } else if (group && group->HasUIForm(asset)) {
        // Reached only when the group holds the page, so turning off a toggle whose page SwitchTo
        // has just closed does nothing.
        if (auto* form = ui->GetUIForm(asset)) ui->CloseUIForm(form, true);
    }
}

// The call names fw::UIFormLogic directly, so any OnCover of UIViewForm is passed over.
void HomePageBottomView::OnCover() {
    // Covered by the tab page it carries, the bar stays up: FollowTop decides.
    fw::UIFormLogic::OnCover();
    FollowTop();
}

void HomePageBottomView::OnDepthChanged(int uiGroupDepth, int depthInUIGroup) {
    UIViewForm::OnDepthChanged(uiGroupDepth, depthInUIGroup);
    FollowTop();
}

// Forms are read from the front of the list until the bar itself, and those count as lying above
// it. With fitness page, bar the result is visible; with search results, home page, bar it is
// hidden, because one form that is no tab is enough.
void HomePageBottomView::FollowTop() {
    auto* group = Group();
    if (!group) return;
    bool onlyTabsAbove = true;
    for (auto* form : group->GetAllUIForms()) {
        if (form == this) break;
        if (MainTabs::IndexOf(form->UIFormAssetName()) < 0) onlyTabsAbove = false;
    }
    if (Visible() != onlyTabsAbove) SetVisible(onlyTabsAbove);
}

// A page that is no tab, a missing group or a bar outside the group gives false before anything
// has been closed.
bool HomePageBottomView::SwitchTo(const std::string& asset) {
    const int index = MainTabs::IndexOf(asset);
    auto* ui = GameEntry::UI.Get();
    auto* group = ui ? ui->GetUIGroup(MorvexaConfig::UIGroupName) : nullptr;
    if (index < 0 || !group || Group() != group) return false;
    // Close what lies above the tab pages (and the tab pages other than the
    // target, which their toggles would close anyway).
    while (auto* top = group->CurrentUIForm()) {
        // With search results over the fitness page and home as the target, both are closed and
        // the loop stops at the bar. With fitness as the target, only the search results go. The
        // loop advances only because CloseUIForm takes away the top form.
        if (top == this || top->UIFormAssetName() == asset) break;
        ui->CloseUIForm(top, true);
    }
    auto* toggle = ToggleOf(index);
    if (!toggle) return false;
    // Turning on a toggle that is already on brings no change event, so a missing page has to be
    // opened by hand.
    if (toggle->isOn()) {
        if (!group->HasUIForm(asset)) OnToggle(index, true);
    } else {
        // The listener from StartRoutine turns this change into the OnToggle call that opens the
        // page.
        toggle->set_isOn(true);
    }
    FollowTop();
    return true;
}

void TapBase::Start() {
    auto wire = [](engine::Button* button, const std::string& asset) {
        if (!button) return;
        // The asset name is copied into the listener, and the stack is looked up at each click, so
        // a click without a stack is simply ignored.
        button->onClick.AddListener([asset] {
            if (auto* stack = GameEntry::UIStack.Get()) stack->OpenTab(asset);
        });
    };
    const auto& assets = MainTabs::Assets();
    wire(HomeButton.Get(), assets[0]);
    wire(FitnessButton.Get(), assets[1]);
    wire(GmmeButton.Get(), assets[2]);
    wire(MyButton.Get(), assets[3]);
    wire(BattleButton.Get(), assets[4]);
}

void TabStandInPage::Back() {
    if (!isTab) UIViewForm::Back();
}

namespace {

// Registered only while no real page holds the path.
void StandIn(const std::string& asset, const std::string& title, bool isTab) {
    if (engine::Templates::Has(asset)) return;
    // The builder runs later, whenever the page is instantiated, so the title and flag are
    // captured by value.
    engine::Templates::Register(asset, [title, isTab](engine::GameObject& root) {
        theme::SetUpPage(root);
        auto* page = root.AddComponent<TabStandInPage>();
        page->isTab = isTab;
        page->UIDirection = UIDirection::Vertical;
        theme::AddTitleBar(root, title, !isTab);
        theme::AddLabel(root, "Soon", GameEntry::GetLocalText("Coming soon"), theme::TextRole::Body,
                        theme::color::TextSecondary, engine::TextAnchor::MiddleCenter);
    });
}

}  // namespace

void RegisterMainTabTemplates() {
    engine::Templates::Register(UIFormAssetNames::FirstPage, [](engine::GameObject& root) {
        ui_build::Stretch(root);
        auto* bar = root.AddComponent<HomePageBottomView>();
        bar->UIDirection = UIDirection::Vertical;
        auto tabs = theme::AddTabBar(root);
        bar->HomeToggle = theme::AddTabItem(tabs, "HomeToggle", GameEntry::GetLocalText("Home"), "home").toggle;
        bar->FitnessToggle =
            theme::AddTabItem(tabs, "FitnessToggle", GameEntry::GetLocalText("Fitness"), "fitness_center").toggle;
        bar->GameToggle = theme::AddTabItem(tabs, "GameToggle", GameEntry::GetLocalText("Games"), "videogame_asset").toggle;
        bar->MyToggle = theme::AddTabItem(tabs, "MyToggle", GameEntry::GetLocalText("My"), "person").toggle;
        bar->Battle = theme::AddTabItem(tabs, "Battle", GameEntry::GetLocalText("Battle"), "people").toggle;
    });
    // These titles are translated now, at registration, while the bar's own labels are translated
    // each time a bar is built.
    StandIn(UIFormAssetNames::UIView_G01_HomePage, GameEntry::GetLocalText("Games"), true);
    StandIn(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F01_Data), GameEntry::GetLocalText("My"), true);
    StandIn(UIFormAssetNames::UIView_DZ05_OnllineBattleMainPage, GameEntry::GetLocalText("Battle"), true);
    // Opened by HomePageEntry::NewcomerCheck on top of the tabs, hence not a tab and closable with
    // Back.
    StandIn(UIFormAssetNames::UIView_F03_SelectDate, GameEntry::GetLocalText("Newcomer set-up"), false);
}
