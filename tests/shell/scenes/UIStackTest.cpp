/*
 * Runs the page stack inside a booted headless shell and checks which pages get opened, covered
 * and revealed, how the screen turns, and who receives clicks. The fixture registers templates
 * whose root carries a Page, a form that writes its callbacks as "name:event" into one shared log.
 * Tests open pages by template path, and those that check order clear the log just before the step
 * of interest and compare the exact sequence. Log pointer, templates, popups and GameEntry are
 * global, so SetUp and TearDown install and clear them around each test.
 */
#include <gtest/gtest.h>

#include "engine/canvas/Button.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/Camera.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIButtonMessage.h"
#include "framework/Framework.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIStack.h"
#include "shell/UIViewForm.h"
#include "shell/UiBuild.h"
#include "support/HeadlessApp.h"
#include "support/shell/ShellBoot.h"

using testing_support::HeadlessApp;

namespace {

// Points at the running fixture's log and is null between tests. Note writes through it unchecked,
// so a page may log only between SetUp and TearDown.
std::vector<std::string>* g_log = nullptr;

struct Page : UIViewForm {
    bool closeOnClick = false;
    void OnOpen(const std::any& d) override {
        UIViewForm::OnOpen(d);
        Note("open");
    }
    void OnCover() override {
        UIViewForm::OnCover();
        Note("cover");
    }
    void OnReveal() override {
        UIViewForm::OnReveal();
        Note("reveal");
    }
    void OnButtonClickMessage(const engine::UIButtonMessage& msg) override {
        UIViewForm::OnButtonClickMessage(msg);
        Note("click:" + msg.ButtonName);
        // The click is noted before the page closes itself, so the log shows it ahead of the cover
        // and reveal it causes.
        if (closeOnClick) GameEntry::UIStack->Back();
    }
    // Unlike the other overrides this notes first: the base call closes the page, and "back" has
    // to stand before "cover" in the log.
    void Back() override {
        Note("back");
        UIViewForm::Back();
    }
    void Note(const std::string& s) { g_log->push_back(gameObject()->name() + ":" + s); }
};

// Sits on a child of a page to show whether the page's objects are being run.
struct Ticker : engine::Component {
    int starts = 0;
    int updates = 0;
    void Start() override { ++starts; }
    void Update() override { ++updates; }
};

void Register(const std::string& name, UIDirection direction) {
    // The direction is captured by value because the builder runs later, when a page is opened,
    // long after Register has returned.
    engine::Templates::Register("Assets/" + name + ".prefab", [direction](engine::GameObject& root) {
        root.AddComponent<Page>()->UIDirection = direction;
    });
}

class UIStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = &log;
        // Orientation is global, so a landscape page from an earlier test would otherwise still
        // count here.
        engine::Screen::Reset();
        Register("A", UIDirection::Vertical);
        Register("B", UIDirection::Horizontal);
        Register("C", UIDirection::None);
        Register("Tab", UIDirection::Vertical);
        testing_support::BootShellUI(h);
        stack = GameEntry::UIStack.Get();
    }
    // Runs before the fixture's members are destroyed, so the app and the log still exist while
    // the globals are cleared.
    void TearDown() override {
        GameEntry::ClearAll();
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        g_log = nullptr;
    }
    // Null when the top panel is not a Page.
    Page* Top() { return dynamic_cast<Page*>(stack->CurrentPanel()); }
    // Sends the message straight to the listeners with only the name set, with no button or hit
    // test involved; UiDriver::Tap covers the real path.
    void Click(const std::string& name) {
        engine::UIButtonMessage m;
        m.ButtonName = name;
        engine::UIButtonMessages::Broadcast(m);
    }

    HeadlessApp h;
    std::vector<std::string> log;
    UIStack* stack = nullptr;
};

}  // namespace

TEST_F(UIStackTest, CloseAndOpenNeverRevealsThePageBelowAndOrientationFollowsTheVisiblePage) {
    stack->PushAndOpen("Assets/A.prefab");
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);
    stack->PushAndOpen("Assets/B.prefab");
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(GameEntry::UI->GetCurrentCanvasScalerReferenceResolution(), GameEntry::UI->_HorizontalResolution);
    log.clear();
    stack->CloseAndOpen("Assets/C.prefab");
    // Opening logs open and then reveal, so an "A:reveal" between "B:cover" and "C:open" would
    // betray that closing B had surfaced A.
    EXPECT_EQ(log, (std::vector<std::string>{"B:cover", "C:open", "C:reveal"})) << "A stays covered";
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::LandscapeLeft) << "None keeps the direction";
    stack->Back();
    EXPECT_EQ(Top()->Name(), "A");
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait) << "the revealed portrait page turns back";
    // A is the only page left at this point, so this second Back has nothing to go back to.
    stack->Back();
    EXPECT_EQ(Top()->Name(), "A") << "the last page stays";
    stack->PushAndOpen("");
    EXPECT_EQ(Top()->Name(), "A");
}

TEST_F(UIStackTest, OpenTabClosesDownToAnOpenTabOrOpensItAlone) {
    stack->PushAndOpen("Assets/Tab.prefab");
    stack->PushAndOpen("Assets/A.prefab");
    stack->PushAndOpen("Assets/B.prefab");
    log.clear();
    stack->OpenTab("Assets/Tab.prefab", std::string("ignored"));
    EXPECT_EQ(Top()->Name(), "Tab");
    // Pages close one at a time from the top, so A is revealed for a moment before it is covered
    // in turn. Tab gets no second "open", which is why the data passed to OpenTab never reaches
    // it.
    EXPECT_EQ(log, (std::vector<std::string>{"B:cover", "A:reveal", "A:cover", "Tab:reveal"}));
    EXPECT_EQ(GameEntry::UI->GetUIGroup("UI")->UIFormCount(), 1u);
    stack->PushAndOpen("Assets/A.prefab");
    log.clear();
    // C is not on the stack, so both A and Tab are closed before it opens, leaving a count of 1.
    stack->OpenTab("Assets/C.prefab");
    EXPECT_EQ(GameEntry::UI->GetUIGroup("UI")->UIFormCount(), 1u);
    EXPECT_EQ(Top()->Name(), "C");
    EXPECT_EQ(log, (std::vector<std::string>{"A:cover", "Tab:reveal", "Tab:cover", "C:open", "C:reveal"}));
}

TEST_F(UIStackTest, ClicksReachOnlyThePagesVisibleWhenTheyHappened) {
    stack->PushAndOpen("Assets/A.prefab");
    stack->PushAndOpen("Assets/B.prefab");
    // B now closes during the broadcast, which reveals A while the message is still being
    // delivered.
    Top()->closeOnClick = true;
    log.clear();
    Click("okButton");
    EXPECT_EQ(log, (std::vector<std::string>{"B:click:okButton", "B:cover", "A:reveal"}))
        << "the page revealed by the click does not get it";
    log.clear();
    stack->PushAndOpen("Assets/C.prefab");
    log.clear();
    Click(engine::PopupKit::backButtonName);
    EXPECT_EQ(log, (std::vector<std::string>{"C:click:Back", "C:back", "C:cover", "A:reveal"}))
        << "the back button's name runs both the click handler and the back action";
}

TEST_F(UIStackTest, OneLoadingPopUpAtATimeAndCameraColourRestoredOnClose) {
    stack->ShowLoadingPop("Loading...");
    auto first = stack->loadingPop;
    // A popup is already showing, so this request must leave both the instance and its first text
    // alone.
    stack->ShowCourseLoading("x");
    EXPECT_EQ(stack->loadingPop.Get(), first.Get());
    EXPECT_EQ(first->Label(0)->text(), "Loading...");
    stack->HideLoadingPop();
    // A virtual second passes before the check, so a hide that takes several frames still counts.
    h.RunFor(1.0);
    EXPECT_FALSE(engine::UIPopup::IsAlive(stack->loadingPop));
    stack->ShowCalibrationLoading("t");
    EXPECT_TRUE(engine::UIPopup::IsAlive(stack->loadingPop));
    EXPECT_NE(stack->loadingPop.Get(), first.Get());

    stack->PushAndOpen("Assets/A.prefab");
    stack->PushAndOpen("Assets/B.prefab");
    // The colour lasts only as long as B: after Back the camera is blue again, though this test
    // sets no colour on A.
    Top()->SetCameraBackGroundColor(UIViewForm::bgBlack, true);
    EXPECT_EQ(engine::Camera::main()->backgroundColor, UIViewForm::bgBlack);
    stack->Back();
    EXPECT_EQ(engine::Camera::main()->backgroundColor, UIViewForm::bgBlue);
}

TEST_F(UIStackTest, OpenTabToAPageThatCannotOpenKeepsTheStack) {
    stack->PushAndOpen("Assets/A.prefab");
    stack->PushAndOpen("Assets/B.prefab");
    // No template has this path. A count still at 2 with B on top shows that no page was closed
    // for a tab that could not open.
    stack->OpenTab("Assets/NoSuchPage.prefab");
    EXPECT_EQ(GameEntry::UI->GetUIGroup("UI")->UIFormCount(), 2u);
    EXPECT_EQ(Top()->Name(), "B");
}

TEST_F(UIStackTest, APageWithAViewOpensUpdatesAndTakesClicksOnlyWhileOnTop) {
    engine::Templates::Register("Assets/Viewed.prefab", [](engine::GameObject& root) {
        ui_build::Stretch(root);
        root.AddComponent<engine::UIView>();
        root.AddComponent<Page>()->UIDirection = UIDirection::Vertical;
        engine::GameObject::Create("Body", &root)->AddComponent<Ticker>();
        ui_build::AddButton(root, "okButton", "OK", {0, 0});
    });
    stack->PushAndOpen("Assets/B.prefab");
    stack->PushAndOpen("Assets/Viewed.prefab");
    Page* page = Top();
    ASSERT_NE(page->UIView.Get(), nullptr);
    EXPECT_TRUE(page->gameObject()->activeInHierarchy());
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);
    h.Step();
    h.Step();
    auto* ticker = page->gameObject()->GetComponentInChildren<Ticker>();
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->starts, 1);
    EXPECT_GE(ticker->updates, 1);

    engine::UiDriver driver(&h.app());
    const std::string button = page->gameObject()->Path() + "/okButton";
    log.clear();
    EXPECT_TRUE(driver.Tap(button));
    EXPECT_EQ(log, (std::vector<std::string>{"Viewed:click:okButton"}));

    stack->PushAndOpen("Assets/C.prefab");
    log.clear();
    EXPECT_FALSE(driver.Tap(button)) << "a covered page's view takes no input";
    EXPECT_TRUE(log.empty());
    stack->Back();
    EXPECT_TRUE(driver.Tap(button));

    stack->Back();
    h.Step();
    EXPECT_FALSE(page->gameObject()->activeSelf()) << "a closed page waits in the pool without running";
    // Sampled after the page has been closed for a frame, so any later increase would mean the
    // pooled page is still being updated.
    int updates = ticker->updates;
    h.Step();
    EXPECT_EQ(ticker->updates, updates);
    stack->PushAndOpen("Assets/Viewed.prefab");
    EXPECT_EQ(Top(), page) << "the pooled instance comes back";
    EXPECT_TRUE(page->gameObject()->activeInHierarchy());
    EXPECT_TRUE(driver.Tap(button));
}
