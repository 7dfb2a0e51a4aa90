#include <algorithm>
#include <map>

#include "training/home/HomeFixture.h"

namespace home_test {
namespace {

using MainTabBarTest = HomeFixture;

const std::string kGames = UIFormAssetNames::UIView_G01_HomePage;
const std::string kBattle = UIFormAssetNames::UIView_DZ05_OnllineBattleMainPage;
const std::string kMy = UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F01_Data);

TEST_F(MainTabBarTest, HomeOpensOnceAtStartAndEachPermissionIsAskedOnce) {
    ASSERT_TRUE(EnterMain());
    EXPECT_EQ(Count(UIFormAssetNames::View_HomePage), 1);
    EXPECT_EQ(Top(), UIFormAssetNames::View_HomePage);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_TRUE(Bar()->Visible()) << "the bar stays up over its tab page";
    EXPECT_TRUE(DeepLinkManager::HomeViewIsOpen);
    // Other parts of the app ask for permissions of their own; the bar asks
    // each of its five once.
    auto countOf = [&](const std::string& p) {
        auto asked = permissions->Requests();
        return std::count(asked.begin(), asked.end(), p);
    };
    auto barAsked = [&] {
        std::map<std::string, long> n;
        for (const char* p : HomePageBottomView::kPermissions) n[p] = countOf(p);
        return n;
    };
    const auto first = barAsked();
    // The storage permission is also asked by the file-access bridge.
    for (const char* p : HomePageBottomView::kPermissions)
        if (std::string(p) != "android.permission.READ_EXTERNAL_STORAGE") {
            EXPECT_EQ(first.at(p), 1) << p;
        }
    // Refusals are not asked again.
    while (permissions->Answer(false)) {
    }
    h.RunFor(1);
    EXPECT_EQ(barAsked(), first);
}

TEST_F(MainTabBarTest, TogglesSwitchTabPagesAndTurningOffAnUnopenedTabDoesNothing) {
    ASSERT_TRUE(EnterMain());
    const std::string bar = PathOf(Bar()->gameObject()) + "/TabBar/";
    ASSERT_TRUE(ui.Tap(bar + "GameToggle"));
    h.Step();
    EXPECT_EQ(Top(), kGames);
    EXPECT_EQ(Count(UIFormAssetNames::View_HomePage), 0);
    EXPECT_TRUE(Bar()->Visible());
    // The games page went away some other way: its toggle turning off finds
    // nothing to close, and the next tab opens as usual.
    Ui()->CloseUIForm(Ui()->GetUIForm(kGames), true);
    h.RunFor(0.5);
    ASSERT_TRUE(ui.Tap(bar + "MyToggle"));
    h.Step();
    EXPECT_EQ(Top(), kMy);
    EXPECT_EQ(Count(UIFormAssetNames::FirstPage), 1);
    ASSERT_TRUE(ui.Tap(bar + "HomeToggle"));
    h.Step();
    EXPECT_EQ(Top(), UIFormAssetNames::View_HomePage);
    EXPECT_EQ(Count(kMy), 0);
}

TEST_F(MainTabBarTest, TabLinksLeaveAWorkingBar) {
    ASSERT_TRUE(EnterMain());
    const std::string bar = PathOf(Bar()->gameObject()) + "/TabBar/";
    for (const std::string& asset : {kBattle, kGames, UIFormAssetNames::View_HomePage}) {
        SCOPED_TRACE(asset);
        // A page over the tab page, as a link may find it.
        GameEntry::UIStack->OpenUIForm(kResults);
        h.Step();
        EXPECT_FALSE(Bar()->Visible()) << "the bar hides under other pages";
        GameEntry::UIStack->OpenTab(asset);
        h.Step();
        ASSERT_NE(Bar(), nullptr);
        EXPECT_EQ(Top(), asset);
        EXPECT_EQ(Count(kResults), 0);
        EXPECT_TRUE(Bar()->Visible());
        EXPECT_TRUE(Bar()->ToggleOf(MainTabs::IndexOf(asset))->isOn());
        h.RunFor(0.5);
        // The bar still switches.
        ASSERT_TRUE(ui.Tap(bar + "MyToggle"));
        h.Step();
        EXPECT_EQ(Top(), kMy);
    }
}

}  // namespace
}  // namespace home_test
