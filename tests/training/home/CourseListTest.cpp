/*
 * Drives the course list page against the test server and checks both the requests it sends and
 * what it then shows. Each test enters the main page first, and database changes made before that
 * shape the first replies. Open waits for the first page of courses and stores the form's path in
 * `root`, which later taps and drags are built on. The client logs request addresses in order and
 * can hold back or fail the calls whose name matches, which lets the tests fix the order of
 * replies and force retries.
 */
#include "framework/DataNodeComponent.h"
#include "framework/Variable.h"
#include "training/course/CourseToShowItemUI.h"
#include "training/fitness/FitnessC03UIForm.h"
#include "training/home/FinderFixture.h"

namespace home_test {
namespace {

class CourseListTest : public FinderFixture {
protected:
    FitnessC03UIForm* Page() { return Form<FitnessC03UIForm>(kCourseList); }
    // Opens the list (of a group, or of every course) and waits for its first page.
    void Open(const std::optional<std::string>& group = std::nullopt) {
        if (group)
            GameEntry::UIStack->OpenUIForm(kCourseList, *group);
        else
            GameEntry::UIStack->OpenUIForm(kCourseList);
        // The condition is polled while the form may not exist yet, so Page() has to be tested
        // before its pager is read.
        ASSERT_TRUE(Pump([&] { return Page() && Drained() && Page()->pager.reply; }));
        h.Step();
        root = PathOf(Page()->gameObject());
    }
    // Course ids in child order, so comparing with a list checks the sorting as well as the
    // content. Each child must be a course card.
    std::vector<std::string> Courses() {
        std::vector<std::string> out;
        auto* list = Page()->_courseToShowRoot.Get();
        for (size_t i = 0; i < list->childCount(); ++i)
            out.push_back(list->GetChild(i)->GetComponent<CourseToShowItemUI>()->courseToShowInfo().courseUuid);
        return out;
    }
    // Flattens the label rows into one list, so an index counts on across rows.
    std::vector<SearchLable*> Chips() {
        std::vector<SearchLable*> out;
        for (auto& row : Page()->_labelTree->_labelTrees)
            for (auto& chip : row->SearchLables) out.push_back(chip.Get());
        return out;
    }
    // The number includes the chosen sort: with no label ticked it reads "1", and the clear button
    // stays hidden.
    std::string TagNumber() { return Page()->ClearTag->_selectNumberText->text(); }
    bool ClearShown() { return Page()->ClearTag->_ClearBtn->activeSelf(); }
    bool NullShown() { return Page()->NullDataUI->activeSelf(); }
    std::string Scroll() { return root + "/Scroll"; }

    std::string root;
};

TEST_F(CourseListTest, WithoutAGroupEveryLabelAndCourseIsAskedUnderTheLocalisedTitle) {
    ASSERT_TRUE(EnterMain());
    Open();
    EXPECT_EQ(Page()->_title->text(), GameEntry::GetLocalText("Course list"));
    auto tree = client->Urls("getCourseLabelList");
    ASSERT_EQ(tree.size(), 1u);
    // Without a group the parameter is left out of the address altogether, not sent empty.
    EXPECT_EQ(tree[0].find("courseLabelGroupUuid"), std::string::npos);
    auto lists = client->Urls(kListCall);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].find("courseLabelGroupUuid"), std::string::npos);
    EXPECT_NE(lists[0].find("sortColumn=0"), std::string::npos) << "the first sort toggle starts on";
    EXPECT_EQ(Page()->_labelTree->_labelTrees.size(), 3u);
    EXPECT_EQ(Courses().size(), 6u);
    EXPECT_EQ(Page()->state(), FormWebState::Success);
    EXPECT_EQ(TagNumber(), "1");
    EXPECT_FALSE(ClearShown());
}

TEST_F(CourseListTest, AGroupsTitleIsTheAreaNameUpToItsFirstBar) {
    ASSERT_TRUE(EnterMain());
    struct Case {
        std::optional<std::string> areaName;  // none: never written
        std::string title;
    };
    // The order matters: the area name stays in the data node once written, so the case where it
    // was never written must come first. An empty name gives an empty title and does not fall back
    // to the default one.
    const Case cases[] = {
        {std::nullopt, GameEntry::GetLocalText("Course list")},
        {"", ""},
        {"Stretch|Relax|More", "Stretch"},
        {"Fitness", "Fitness"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.areaName) GameEntry::DataNode->SetData(DataNodeKeys::AreaName, fw::MakeVar<fw::VarString>(*c.areaName));
        Open("lg-relax");
        EXPECT_EQ(Page()->_title->text(), c.title);
        // The log grows over the cases, so back() picks the request of the page just opened.
        EXPECT_NE(client->Urls(kListCall).back().find("courseLabelGroupUuid=lg-relax"), std::string::npos);
        EXPECT_EQ(Courses(), (std::vector<std::string>{"course-stretch", "course-yoga"}));
        // Closed so that the next case opens a page that reads the title anew.
        Ui()->CloseUIForm(Page(), true);
        h.Step();
    }
}

TEST_F(CourseListTest, AdvanceTicksTapsAndClearingFilterTheListAndCountOnTheTag) {
    // Runs before the page opens, so the labels already arrive ticked and the first list request
    // carries them.
    server->Db()->Run(
        "UPDATE labels SET is_opt_for = 1 WHERE uuid IN ('lb-part-arms', 'lb-part-core', 'lb-type-strength')");
    ASSERT_TRUE(EnterMain());
    Open("lg-fitness");
    // Three ticked in advance, plus the sort.
    EXPECT_EQ(TagNumber(), "4");
    EXPECT_TRUE(ClearShown());
    // Each ticked label travels as its own courseLabelUuid parameter, so all three are looked for
    // separately.
    auto first = client->Urls(kListCall).back();
    for (const char* label : {"lb-part-arms", "lb-part-core", "lb-type-strength"})
        EXPECT_NE(first.find(std::string("courseLabelUuid=") + label), std::string::npos) << label;
    EXPECT_EQ(Courses(), (std::vector<std::string>{"course-core", "course-arms"})) << "newest first";

    ASSERT_TRUE(ui.Tap(root + "/Scroll/Viewport/Content/ClearTag/ClearSelectTag"));
    // The chips, the number and the clear button change at once, while the list needs a new reply.
    // That is why only the course count below is waited for.
    for (auto* chip : Chips()) EXPECT_FALSE(chip->IsOn()) << chip->CourseLabelInfo.codeName;
    EXPECT_EQ(TagNumber(), "1");
    EXPECT_FALSE(ClearShown());
    ASSERT_TRUE(Pump([&] { return Drained() && Courses().size() == 5; }));

    // A tapped chip ticks its label alone (no radio group across or within rows).
    auto* legs = Chips()[2];
    // Guards the fixed index above: if the label order changes, the test stops here and does not
    // tap the wrong chip.
    ASSERT_EQ(legs->CourseLabelInfo.uuid, "lb-part-legs");
    ASSERT_TRUE(ui.Tap(PathOf(legs->gameObject())));
    EXPECT_TRUE(legs->IsOn());
    EXPECT_EQ(TagNumber(), "2");
    ASSERT_TRUE(Pump([&] { return Drained() && Courses() == std::vector<std::string>{"course-legs"}; }));
    EXPECT_NE(client->Urls(kListCall).back().find("courseLabelUuid=lb-part-legs"), std::string::npos);
}

TEST_F(CourseListTest, AnEmptyFirstPageShowsNoDataButAnEmptyLaterPageDoesNot) {
    ASSERT_TRUE(EnterMain());
    Open("lg-nothing");
    EXPECT_EQ(Page()->state(), FormWebState::SuccessNotData);
    EXPECT_TRUE(NullShown());
    EXPECT_FALSE(Page()->loadingUI->activeSelf());
    Ui()->CloseUIForm(Page(), true);
    h.Step();

    Open();
    // Seven courses make two pages, six on the first. Deleting one leaves nothing for page 2.
    ASSERT_EQ(Page()->pager.reply->totalPage, 2);
    // The catalogue shrinks meanwhile: page 2 comes back empty.
    server->Db()->Run("DELETE FROM courses WHERE uuid = 'course-yoga'");
    ASSERT_TRUE(ui.DragBy(Scroll(), {0, 1600}, 8));
    // The page number must have moved on too, which shows that the empty reply is the one for page
    // 2.
    ASSERT_TRUE(Pump([&] { return Drained() && Page()->pager.currentPageNum == 2 && Page()->pager.reply->data.empty(); }));
    // Empty data counts as "no data" on page 1 only. Here the six rows already listed stay, and so
    // does the Success state.
    EXPECT_EQ(Page()->state(), FormWebState::Success);
    EXPECT_FALSE(NullShown());
    EXPECT_EQ(Courses().size(), 6u);
}

TEST_F(CourseListTest, MovingTheSortAsksPageOneForEachChangeAndOnlyTheLastReplyShows) {
    ASSERT_TRUE(EnterMain());
    Open();
    client->holdPart = kListCall;
    const std::string sorts = root + "/Scroll/Viewport/Content/SortGroup/";
    ASSERT_TRUE(ui.Tap(sorts + "Sort2"));  // duration: the date toggle goes off, this one on
    ASSERT_TRUE(ui.Tap(sorts + "Sort3"));  // calories
    // Each tap changes two toggles, one off and one on, and each change sends a request: two taps
    // hold four, and the first load makes five in the log.
    ASSERT_TRUE(Pump([&] { return client->Held() == 4; }));
    auto lists = client->Urls(kListCall);
    ASSERT_EQ(lists.size(), 5u);
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_NE(lists[i].find("pageNum=1"), std::string::npos);
        // Requests 1 and 2 come from the duration tap, 3 and 4 from the calories tap. Even the
        // request caused by the toggle going off carries the newly chosen column.
        EXPECT_NE(lists[i].find(i < 3 ? "sortColumn=2" : "sortColumn=3"), std::string::npos) << lists[i];
    }
    EXPECT_EQ(Page()->state(), FormWebState::Loading);
    // Index 3 is the newest held reply. Releasing one closes the gap in the queue, so index 0 is
    // then the oldest left each time.
    client->Release(3);  // the calories reply first, the older duration ones after it
    client->Release(0);
    client->Release(0);
    client->Release(0);
    // The calories order must survive the three older replies that arrived after it.
    EXPECT_EQ(Courses(), (std::vector<std::string>{"course-sample", "course-stretch", "course-yoga", "course-arms",
                                                   "course-core", "course-legs"}));
    EXPECT_EQ(Page()->state(), FormWebState::Success);
}

TEST_F(CourseListTest, AFailedPageIsAskedAgainOnADragOnlyAfterAGrowingDelay) {
    ASSERT_TRUE(EnterMain());
    Open();
    // Set after Open, so page 1 has loaded and the failures hit page 2.
    client->failPart = kListCall;
    auto asked = [&] { return client->Urls(kListCall).size(); };
    auto dragToEnd = [&] {
        ui.DragBy(Scroll(), {0, -1600}, 4);  // back up, then down to the end
        ui.DragBy(Scroll(), {0, 1600}, 8);
        h.Step();
    };
    dragToEnd();
    ASSERT_EQ(asked(), 2u);
    ASSERT_TRUE(Pump([&] { return Page()->state() != FormWebState::Loading; }));
    EXPECT_EQ(Page()->state(), FormWebState::Success) << "the state before the page";
    // The page number does not advance on failure, so the next drag asks for page 2 again and
    // skips nothing.
    EXPECT_EQ(Page()->pager.currentPageNum, 1);
    dragToEnd();
    EXPECT_EQ(asked(), 2u) << "not again before the delay";
    // Just past the first delay of 1 s, so the same drag now sends a third request.
    h.RunFor(1.1);
    dragToEnd();
    EXPECT_EQ(asked(), 3u);
    ASSERT_TRUE(Pump([&] { return Page()->state() != FormWebState::Loading; }));
    // Failed twice: the wait is 2 s now.
    client->failPart.clear();
    // 1.1 s would have been enough after the first failure but is short of 2 s, so the count stays
    // at 3. The further second below brings the wait to 2.1 s, and the last page's single course
    // makes seven.
    h.RunFor(1.1);
    dragToEnd();
    EXPECT_EQ(asked(), 3u);
    h.RunFor(1);
    dragToEnd();
    ASSERT_TRUE(Pump([&] { return Drained() && Courses().size() == 7; }));
}

TEST_F(CourseListTest, AFailedFirstPageShowsTheFailureAndIsAskedAgain) {
    ASSERT_TRUE(EnterMain());
    client->failPart = kListCall;
    // Opened directly, because Open waits for a first page to arrive and the request is made to
    // fail here.
    GameEntry::UIStack->OpenUIForm(kCourseList);
    ASSERT_TRUE(Pump([&] { return Page() && Page()->state() == FormWebState::Fail; }));
    EXPECT_TRUE(NullShown());
    EXPECT_FALSE(Page()->loadingUI->activeSelf());
    client->failPart.clear();
    h.RunFor(1.1);
    // No drag this time: a failed first page is asked for again by itself once the delay has
    // passed.
    ASSERT_TRUE(Pump([&] { return Drained() && Page()->state() == FormWebState::Success; }));
    EXPECT_EQ(Courses().size(), 6u);
}

}  // namespace
}  // namespace home_test
