#include "engine/canvas/RectTransform.h"
#include "engine/media/ImageCodec.h"
#include "support/RenderScreen.h"
#include "training/fitness/FitnessC01Form.h"
#include "training/fitness/FitnessC02.h"
#include "training/fitness/FitnessC03UIForm.h"
#include "training/home/FinderFixture.h"
#include "training/home/PictureCarousel.h"
#include "ui/theme/Theme.h"

namespace home_test {
namespace {

using Box = testing_support::ScreenBox;
using testing_support::BoxOf;

double Share(const engine::TexturePtr& p, Box b, engine::Color colour, int tolerance = 12) {
    return testing_support::ShareNear(p, b, colour, tolerance);
}

// Written next to the test binary for a person to look at.
void Keep(const engine::TexturePtr& shot, const std::string& name) {
    engine::SavePng(*shot, name + ".png");
}

using HomeScreenshotTest = HomeFixture;

TEST_F(HomeScreenshotTest, HomeTabShowsBannersModulesAndTheTabBar) {
    ASSERT_TRUE(EnterMain());
    ASSERT_TRUE(Pump([&] { return AreaCards().size() == 3 && AreaCards()[0] == 6; }));
    h.RunFor(1);
    auto shot = testing_support::RenderScreen();
    Keep(shot, "home");
    // The tab bar along the bottom in the surface colour, the banner strip
    // near the top drawn (not the page background), the first module's cards below.
    Box bar = BoxOf(Bar()->gameObject()->FindChild("TabBar"));
    EXPECT_LT(bar.y0, 1);
    EXPECT_GT(Share(shot, bar, theme::color::Surface), 0.5);
    Box banner = BoxOf(Home()->pictureCarousel->gameObject());
    EXPECT_GT(banner.y0, bar.y1);
    EXPECT_LT(Share(shot, banner, theme::color::Background), 0.5);
    Box cards = BoxOf(Home()->objects[0]->FindChild("Content"));
    EXPECT_GT(cards.x1 - cards.x0, 900);
    EXPECT_LE(cards.x1, 1080.5f) << "the cards fit the width";
}

class FinderScreenshotTest : public FinderFixture {
protected:
    void SetUp() override {
        FinderFixture::SetUp();
        RegisterFitnessTemplates();  // the real results page, not the recorder
    }
    // Waits for the requests and the pictures they name, then paints.
    engine::TexturePtr Shot(const std::string& name) {
        EXPECT_TRUE(Pump([&] { return Drained(); }));
        h.PumpUntil([] { return false; }, 1.0);
        h.RunFor(0.5);
        auto shot = testing_support::RenderScreen();
        Keep(shot, name);
        return shot;
    }
};

TEST_F(FinderScreenshotTest, CatalogueSearchListAndResultsPages) {
    server->Db()->Run("INSERT INTO search_logs (user_uuid, content) VALUES ('user-1', 'Morning'), ('user-1', '拉伸和放松训练课程')");
    server->Db()->Run("UPDATE labels SET is_opt_for = 1 WHERE uuid = 'lb-type-strength'");
    ASSERT_TRUE(EnterMain());

    ASSERT_TRUE(ui.Tap(PathOf(Bar()->gameObject()) + "/TabBar/FitnessToggle"));
    auto catalogue = Shot("catalogue");
    auto* fitness = Form<FitnessC01Form>(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_FitnessHome));
    ASSERT_EQ(fitness->tileList->childCount(), 2u);
    // The tiles carry their drawn pictures, not the card's surface colour.
    auto* cover = fitness->tileList->GetChild(0)->GetComponent<FitnessC01Item>()->_coverImage->gameObject();
    EXPECT_LT(Share(catalogue, BoxOf(cover), theme::color::Surface), 0.3);

    GameEntry::UIStack->OpenUIForm(kSearch);
    auto search = Shot("search");
    auto* page = Form<FitnessC02>(kSearch);
    Box field = BoxOf(page->_inputField->gameObject());
    Box button = BoxOf(page->_searchButton->gameObject());
    EXPECT_LT(field.x1, button.x0) << "the field ends before the search button";
    EXPECT_GT(Share(search, button, theme::color::Primary), 0.5);
    Box history = BoxOf(page->_searchHistory.Get());
    EXPECT_LE(history.x1, 1080 - theme::space::PageMargin + 1) << "chips wrap inside the margins";
    EXPECT_GT(BoxOf(page->_hotCourse.Get()).y1, 0);

    Ui()->CloseUIForm(page, true);
    h.Step();
    // The first tile leads to its group's list.
    ASSERT_TRUE(ui.Tap(PathOf(fitness->tileList->GetChild(0)->GetComponent<FitnessC01Item>()->_btn->gameObject())));
    auto list = Shot("list");
    auto* courses = Form<FitnessC03UIForm>(kCourseList);
    EXPECT_EQ(courses->_title->text(), "Fitness");
    // The ticked chip in the accent colour, the others on the raised surface.
    auto* ticked = courses->_labelTree->_labelTrees[1]->SearchLables[1]->gameObject();
    auto* plain = courses->_labelTree->_labelTrees[1]->SearchLables[0]->gameObject();
    EXPECT_GT(Share(list, BoxOf(ticked), theme::color::Primary), 0.5);
    EXPECT_GT(Share(list, BoxOf(plain), theme::color::SurfaceHigh), 0.5);
    EXPECT_GT(Share(list, BoxOf(courses->_sortGroup->SortGroups[0]->gameObject()), theme::color::Primary), 0.5);

    Ui()->CloseUIForm(courses, true);
    GameEntry::UIStack->OpenUIForm(kResults, SearchUIMessage(SearchUIMessage::Kind::AreaUuid, "Popular", "7", {}, true));
    auto results = Shot("results");
    auto* shown = Form<ShowSearchCourseUI>(kResults);
    EXPECT_GE(shown->content->childCount(), 6u);
    Box viewAll = BoxOf(shown->_viewAllBtn.Get());
    EXPECT_GT(Share(results, viewAll, theme::color::Primary), 0.4);
}

}  // namespace
}  // namespace home_test
