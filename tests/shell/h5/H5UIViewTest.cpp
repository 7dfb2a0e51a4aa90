/*
 * Runs the web page form against a fake native web view that records loads, visibility, fades and
 * frames. Opening the form creates a view, and closing it must destroy that view, since a native
 * view is not part of the canvas and would otherwise stay behind. In between, the form hides the
 * view while another page covers it and keeps its frame on the form's rectangle. Links with the
 * app's own scheme come back as messages, and two of them close the form.
 */
#include <gtest/gtest.h>

#include "engine/canvas/Screen.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "framework/Framework.h"
#include "platform/webview/WebView.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/UIViewForm.h"
#include "shell/h5/H5UIView.h"
#include "support/HeadlessApp.h"
#include "support/shell/ShellBoot.h"

namespace {

// Carries no behaviour of its own; it only gives the stack a page to cover the form or to lie
// beneath it.
struct OtherPage : UIViewForm {};

class H5UIViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resolution and orientation are process-wide and some tests change them, so each test
        // starts from the defaults.
        engine::Screen::Reset();
        H5UIView::RegisterTemplate();
        // Counts calls through a static hook that captures the fixture, so TearDown has to clear
        // it.
        H5UIView::RecordSkipWebPage = [this] { ++usageRecords; };
        engine::Templates::Register("Assets/Other.prefab",
                                    [](engine::GameObject& root) { root.AddComponent<OtherPage>(); });
        testing_support::BootShellUI(h);
        stack = GameEntry::UIStack.Get();
    }
    void TearDown() override {
        H5UIView::RecordSkipWebPage = nullptr;
        GameEntry::ClearAll();
        engine::Templates::Clear();
        engine::PopupKit::Clear();
    }

    H5UIView* Open(const H5UIView::OpenH5Data& data) {
        // The step after the push lets the form do its per-frame work, such as placing the view,
        // before a test looks at it. The result is null when the top page is not the web form.
        stack->PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5), data);
        h.Step();
        return dynamic_cast<H5UIView*>(stack->CurrentPanel());
    }
    static platform::FakeWebView* View() {
        const auto& live = platform::FakeWebView::Live();
        // The newest live view, or null. The pointer dangles once the form has closed, so tests
        // fetch it again after each opening.
        return live.empty() ? nullptr : live.back();
    }

    testing_support::HeadlessApp h;
    UIStack* stack = nullptr;
    int usageRecords = 0;
};

TEST_F(H5UIViewTest, AUrlLoadsInAFreshViewThatCatchesTheAppSchemeAfterEachPage) {
    stack->PushAndOpen("Assets/Other.prefab");
    auto* form = Open({H5UIView::OpenH5Type::URL, "Help", "https://help.example.org/"});
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(platform::FakeWebView::Live().size(), 1u);
    auto* view = View();
    ASSERT_EQ(view->loads.size(), 1u);
    EXPECT_FALSE(view->loads[0].isHtml);
    EXPECT_EQ(view->loads[0].text, "https://help.example.org/");
    EXPECT_EQ(view->cacheCleans, 1);
    EXPECT_FALSE(view->backButtonEnabled);
    EXPECT_TRUE(view->visible);
    EXPECT_FLOAT_EQ(view->lastFadeSeconds, H5UIView::FadeSeconds);
    EXPECT_GT(view->frame.width, 0);
    EXPECT_EQ(form->Title->text(), "Help");
    EXPECT_EQ(usageRecords, 1);

    view->ClickLink("morvexa://back");
    // The click is an ordinary load here and raises the count from 1 to 2. The scheme is
    // registered only when a page finishes, as the next two lines show.
    EXPECT_EQ(view->loads.size(), 2u) << "before a page has finished the scheme is not caught";
    view->FinishLoading();
    EXPECT_EQ(view->schemes, std::vector<std::string>{"morvexa"});
}

TEST_F(H5UIViewTest, OnlyBackAndMorvexaMessagesCloseTheFormAndNoViewOutlivesIt) {
    // The stack does not close its last page, so the form needs one beneath it to return to.
    stack->PushAndOpen("Assets/Other.prefab");
    // Each round opens the form anew, so the second also proves that a form can be used after an
    // earlier close.
    for (const char* path : {"back", "morvexa"}) {
        SCOPED_TRACE(path);
        Open({H5UIView::OpenH5Type::URL, "Help", "https://help.example.org/"});
        auto* view = View();
        view->FinishLoading();
        // Has the right scheme but another path, so it must be ignored; the https link after it is
        // normal browsing.
        view->ClickLink("morvexa://share?x=1");
        view->ClickLink("https://help.example.org/next");
        h.Step();
        EXPECT_NE(dynamic_cast<H5UIView*>(stack->CurrentPanel()), nullptr) << "other links leave it open";
        view->ClickLink(std::string("morvexa://") + path);
        // The stack changes within the click itself, while the view is only checked for being gone
        // after the next step.
        EXPECT_NE(dynamic_cast<OtherPage*>(stack->CurrentPanel()), nullptr);
        h.Step();
        EXPECT_TRUE(platform::FakeWebView::Live().empty());
    }
}

TEST_F(H5UIViewTest, ReopeningMakesANewViewAndHtmlIsWrappedWithTheLocalisedTitle) {
    // Constructed from text alone, the open data is HTML: the form adds its own markup around it
    // and takes the title from its localised strings instead of the caller.
    auto* form = Open(H5UIView::OpenH5Data("<p>Stand back</p>"));
    ASSERT_NE(form, nullptr);
    auto* first = View();
    ASSERT_EQ(first->loads.size(), 1u);
    EXPECT_TRUE(first->loads[0].isHtml);
    EXPECT_EQ(first->loads[0].text, form->HtmlPreString + "<p>Stand back</p>" + form->HtmlEndString);
    EXPECT_EQ(first->loads[0].baseUrl, "");
    EXPECT_EQ(form->Title->text(), "Course Introduction");
    EXPECT_EQ(usageRecords, 0) << "only a web address counts as a web page opened";
    stack->Back();  // the last page stays: close it through the UI component
    GameEntry::UI->CloseUIForm(form);
    h.Step();
    // No view is left, so the one the reopened form shows is a new one (its
    // address may be the freed one's: compare what it loaded, not pointers).
    ASSERT_TRUE(platform::FakeWebView::Live().empty());

    Open({H5UIView::OpenH5Type::URL, "Again", "https://a.example.org/"});
    ASSERT_EQ(platform::FakeWebView::Live().size(), 1u);
    // A count of 1 on a view that has just been made means that the cache was cleared for this
    // opening too.
    EXPECT_EQ(View()->cacheCleans, 1);
    ASSERT_EQ(View()->loads.size(), 1u);
    EXPECT_FALSE(View()->loads[0].isHtml);
    EXPECT_EQ(View()->loads[0].text, "https://a.example.org/");
}

TEST_F(H5UIViewTest, ACoveredFormHidesItsViewAndAnimatedFramesFollowTheRectangle) {
    auto* form = Open({H5UIView::OpenH5Type::URL, "Help", "https://help.example.org/"});
    auto* view = View();
    // Covering does not close the form, so the view pointer stays valid here, unlike after a
    // close.
    stack->PushAndOpen("Assets/Other.prefab");
    h.Step();
    EXPECT_FALSE(view->visible);
    EXPECT_FLOAT_EQ(view->lastFadeSeconds, 0.4f);
    stack->Back();
    h.Step();
    EXPECT_TRUE(view->visible);

    EXPECT_EQ(view->frame, H5UIView::FrameOf(*form->webViewRect));
    // Setting the frame of a native view costs a call each time, so the form compares first and
    // the count must not move over an idle frame.
    int sets = view->frameSets;
    h.Step();
    EXPECT_EQ(view->frameSets, sets) << "an unchanged rectangle is not set again";
}

TEST_F(H5UIViewTest, TheFrameStaysOnTheRectangleAfterTheTurnToPortraitAndAResize) {
    // A landscape page turns the screen, so opening the portrait form afterwards has to turn it
    // back before the frame is worked out.
    engine::Templates::Register("Assets/Wide.prefab", [](engine::GameObject& root) {
        root.AddComponent<OtherPage>()->UIDirection = ::UIDirection::Horizontal;
    });
    stack->PushAndOpen("Assets/Wide.prefab");
    h.Step();
    ASSERT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::LandscapeLeft);
    auto* form = Open({H5UIView::OpenH5Type::URL, "Help", "https://help.example.org/"});
    auto* view = View();
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);
    EXPECT_EQ(view->frame, H5UIView::FrameOf(*form->webViewRect)) << "the frame of the turned screen";
    // The rectangle spans the screen's width. Together with the next check this rules out a frame
    // measured while the screen was still landscape.
    EXPECT_NEAR(view->frame.width, static_cast<float>(engine::Screen::width()), 1.0f);
    EXPECT_LT(view->frame.width, view->frame.height);

    engine::Screen::SetResolution(540, 960);
    h.Step();
    EXPECT_EQ(view->frame, H5UIView::FrameOf(*form->webViewRect));
    // The form follows the new resolution within one step, without being reopened.
    EXPECT_NEAR(view->frame.width, 540.0f, 1.0f);

    stack->PushAndOpen("Assets/Other.prefab");
    h.Step();
    // Taken while the form is covered, so the later comparison isolates the resize. The new size
    // is applied only when the form is shown again.
    int sets = view->frameSets;
    engine::Screen::SetResolution(720, 1280);
    h.Step();
    EXPECT_EQ(view->frameSets, sets) << "a hidden view is left alone";
    stack->Back();
    h.Step();
    EXPECT_EQ(view->frame, H5UIView::FrameOf(*form->webViewRect));
}

TEST_F(H5UIViewTest, OpenDataOfAnotherKindLeavesAnEmptyView) {
    // The stack accepts any value as open data, so the form must check the type itself. It still
    // creates its view, but neither loads a page nor clears the cache.
    stack->PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5), std::string("not open data"));
    h.Step();
    ASSERT_EQ(platform::FakeWebView::Live().size(), 1u);
    EXPECT_TRUE(View()->loads.empty());
    EXPECT_EQ(View()->cacheCleans, 0);
}

TEST(WebViewMessageTest, SchemePathAndArgs) {
    // The slash before the query is not part of the path, and b without an equals sign gets an
    // empty value. Text without a scheme separator gives an empty path.
    auto m = platform::WebViewMessage::Parse("morvexa://back/?a=1&b");
    EXPECT_EQ(m.Scheme, "morvexa");
    EXPECT_EQ(m.Path, "back");
    EXPECT_EQ(m.Args, (std::map<std::string, std::string>{{"a", "1"}, {"b", ""}}));
    EXPECT_EQ(platform::WebViewMessage::Parse("nothing").Path, "");
}

}  // namespace
