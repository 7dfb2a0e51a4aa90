#include "shell/deeplink/SearchUIMessage.h"
#include "framework/DataNodeComponent.h"
#include "framework/Variable.h"
#include "training/fitness/FitnessC01Form.h"
#include "training/fitness/ShowSearchCourseUI.h"
#include "training/home/FinderFixture.h"
#include "ui/coursewidgets/CourseWidgets.h"

namespace home_test {
namespace {

using Kind = SearchUIMessage::Kind;

class CourseResultsTest : public FinderFixture {
protected:
    void SetUp() override {
        // Has to run first: it starts the server used below and registers the recorder under
        // kResults, which the real template then replaces.
        FinderFixture::SetUp();
        // The real results page, not the recorder.
        RegisterFitnessTemplates();
        server->Db()->Run("INSERT INTO course_favourites VALUES ('user-1', 'course-hiit')");
        server->Db()->Run("INSERT INTO course_favourites VALUES ('user-1', 'course-arms')");
    }
    // Null while no results form of this type is up. Answered checks for that but Cards does not,
    // so wait for Answered before counting cards.
    ShowSearchCourseUI* Results() { return dynamic_cast<ShowSearchCourseUI*>(Ui()->GetUIForm(kResults)); }
    size_t Cards() { return Results()->content->childCount(); }
    // Fail and SuccessNotData count as answered too, so a test still has to check which state it
    // got.
    bool Answered() { return Results() && Results()->state() != FormWebState::Loading; }
    void Open(const SearchUIMessage& m) {
        GameEntry::UIStack->OpenUIForm(kResults, m);
        h.Step();
    }
};

TEST_F(CourseResultsTest, EachKindAsksItsCourses) {
    ASSERT_TRUE(EnterMain());
    struct Case {
        const char* name;
        SearchUIMessage message;
        size_t cards;
        int totalPage;
        FormWebState state;
    };
    // The message fields are kind, title, word or id, label ids and the view-all flag. Area 7
    // holds seven courses at six to a page, so the first page gives 6 cards and totalPage is 2.
    // The history is empty, hence 0 pages and SuccessNotData.
    const Case cases[] = {
        {"word", {Kind::SearchWord, "Yoga", "Yoga", {}, false}, 1, 1, FormWebState::None},
        {"area", {Kind::AreaUuid, "Popular", "7", {}, true}, 6, 2, FormWebState::None},
        {"labels", {Kind::CourseLabUUIDs, "Arms", "", {"lb-part-arms"}, false}, 1, 1, FormWebState::None},
        {"history", SearchUIMessage(Kind::History), 0, 0, FormWebState::SuccessNotData},
        {"favourites", SearchUIMessage(Kind::Collect), 2, 1, FormWebState::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.message);
        ASSERT_TRUE(Pump([&] { return Answered(); }));
        EXPECT_EQ(Cards(), c.cards);
        EXPECT_EQ(Results()->state(), c.state);
        EXPECT_EQ(Results()->pager.reply->totalPage, c.totalPage);
        EXPECT_EQ(Results()->_title->text(), c.message.Title);
        // Answered looks at whichever results form is open, so a form left up could end the next
        // case's wait with this case's answer.
        Ui()->CloseUIForm(Results(), true);
        h.Step();
    }
}

TEST_F(CourseResultsTest, NoResultHidesTheViewAllButtonAndTitlesComeFromTheKind) {
    ASSERT_TRUE(EnterMain());
    // The message asks for the view-all button, so its absence below comes from the empty result.
    Open({Kind::SearchWord, "zzz", "zzz", {}, true});
    ASSERT_TRUE(Pump([&] { return Answered(); }));
    EXPECT_EQ(Results()->state(), FormWebState::SuccessNotData);
    EXPECT_TRUE(Results()->_notFindDataUI->activeSelf());
    EXPECT_FALSE(Results()->_viewAllBtn->activeSelf());
    EXPECT_EQ(SearchUIMessage(Kind::Collect).Title, GameEntry::GetLocalText("collect"));
    EXPECT_EQ(SearchUIMessage(Kind::History).Title, GameEntry::GetLocalText("history"));
    EXPECT_FALSE(SearchUIMessage(Kind::Collect).ShowViewAllCourseBtn);
    EXPECT_TRUE(SearchUIMessage(Kind::AreaUuid).Title.empty());
    // Wrong open data: not found at once.
    Ui()->CloseUIForm(Results(), true);
    GameEntry::UIStack->OpenUIForm(kResults, std::string("nonsense"));
    h.Step();
    EXPECT_EQ(Results()->state(), FormWebState::Fail);
}

TEST_F(CourseResultsTest, AReplyOfAnEarlierOpenIsDropped) {
    ASSERT_TRUE(EnterMain());
    Open({Kind::AreaUuid, "Popular", "7", {}, true});
    // Closed before its reply is waited for, so the area's answer can still arrive while the
    // favourites are open.
    Ui()->CloseUIForm(Results(), true);
    Open(SearchUIMessage(Kind::Collect));
    ASSERT_TRUE(Pump([&] { return Answered(); }));
    // Gives the area's reply time to come in late. If it were taken, its six courses would show
    // instead of, or on top of, the two favourites.
    h.RunFor(0.5);
    ASSERT_TRUE(Pump([&] { return Answered(); }));
    EXPECT_EQ(Cards(), 2u);
}

TEST_F(CourseResultsTest, AFailedLaterPageIsAskedAgainOnADragOnlyAfterTheDelay) {
    ASSERT_TRUE(EnterMain());
    // The server fails every second page. The first page fits the screen, so
    // its end may already be in view: page 2 is asked by a drag or at once.
    client->failPart = "pageNum=2";
    // The client notes an address before it fails the request, so this counts attempts, failed
    // ones included.
    auto secondPages = [&] { return client->Urls("pageNum=2").size(); };
    Open({Kind::AreaUuid, "Popular", "7", {}, true});
    ASSERT_TRUE(Pump([&] { return Answered() && Drained(); }));
    h.Step();
    const std::string list = PathOf(Results()->scroll->gameObject());
    auto dragToEnd = [&] {
        // Pulls away from the end first, so that the long drag really moves the list and reaches
        // the end again.
        ui.DragBy(list, {0, -600}, 4);
        ui.DragBy(list, {0, 1200}, 8);
        h.Step();
    };
    dragToEnd();
    ASSERT_TRUE(Pump([&] { return secondPages() == 1 && Answered(); }));
    EXPECT_EQ(Results()->state(), FormWebState::None) << "the state before the page";
    // The page number stays at 1 after the failure, so the retry asks for page 2 again and does
    // not skip to page 3.
    EXPECT_EQ(Results()->pager.currentPageNum, 1);
    EXPECT_EQ(Cards(), 6u);
    h.RunFor(0.5);
    dragToEnd();
    EXPECT_EQ(secondPages(), 1u) << "not asked again before the delay";
    // Back online: after the delay the end of the list loads page 2.
    client->failPart.clear();
    // With the 0.5 seconds above, at least 1.1 seconds have passed since the failure, which is
    // beyond the delay.
    h.RunFor(0.6);
    dragToEnd();
    ASSERT_TRUE(Pump([&] { return Answered() && Cards() == 7; }));
    EXPECT_EQ(secondPages(), 2u);
}

TEST_F(CourseResultsTest, CatalogueTilesSplitNamesAndLeadToTheCourseList) {
    server->Db()->Run("UPDATE label_groups SET group_name = 'Stretch|Relax' WHERE uuid = 'lg-relax'");
    ASSERT_TRUE(EnterMain());
    const std::string bar = PathOf(Bar()->gameObject()) + "/TabBar/";
    ASSERT_TRUE(ui.Tap(bar + "FitnessToggle"));
    auto form = [&] {
        return dynamic_cast<FitnessC01Form*>(
            Ui()->GetUIForm(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_FitnessHome)));
    };
    ASSERT_TRUE(Pump([&] { return form() && form()->tileList->childCount() == 2; }));
    // Shown again: rebuilt without duplicates.
    ASSERT_TRUE(ui.Tap(bar + "HomeToggle"));
    ASSERT_TRUE(ui.Tap(bar + "FitnessToggle"));
    // The old tiles could satisfy the count at once, so the rebuild gets time to run before it is
    // checked.
    h.RunFor(0.5);
    ASSERT_TRUE(Pump([&] { return form() && form()->tileList->childCount() == 2; }));
    auto* tile = form()->tileList->GetChild(1)->GetComponent<FitnessC01Item>();
    EXPECT_EQ(tile->_groupNameText->text(), "Stretch\nRelax");
    h.RunFor(0.5);
    ASSERT_TRUE(ui.Tap(PathOf(tile->_btn->gameObject())));
    h.Step();
    auto* name = GameEntry::DataNode->GetData<fw::VarString>(DataNodeKeys::AreaName);
    ASSERT_NE(name, nullptr);
    // Only the tile's text turns the bar into a line break; the course list is handed the name as
    // stored.
    EXPECT_EQ(name->Value, "Stretch|Relax");
    EXPECT_EQ(Top(), UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseList));
}

}  // namespace
}  // namespace home_test
