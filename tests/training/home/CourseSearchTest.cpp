#include "training/fitness/FitnessC02.h"
#include "training/home/FinderFixture.h"

namespace home_test {
namespace {

class CourseSearchTest : public FinderFixture {
protected:
    // Signs in, seeds the user's searches (newest last) and opens the search page.
    void OpenSearch(const std::vector<std::string>& searches = {}) {
        // The rows go in before the page opens, as its chips are built from what the server
        // returns then.
        for (const auto& word : searches)
            server->Db()->Run("INSERT INTO search_logs (user_uuid, content) VALUES ('user-1', ?)", {word});
        ASSERT_TRUE(EnterMain());
        GameEntry::UIStack->OpenUIForm(kSearch);
        // Waits for the client to drain as well as for the first page, so the chips are there and
        // no request of the home page is still under way.
        ASSERT_TRUE(Pump([&] { return Page() && Drained() && Page()->pager.reply; }));
        h.Step();
        root = PathOf(Page()->gameObject());
    }
    FitnessC02* Page() { return Form<FitnessC02>(kSearch); }
    size_t Cards() { return Page()->_hotCourse->childCount(); }
    std::string Field() { return root + "/SearchRow/Field"; }

    std::string root;
};

TEST_F(CourseSearchTest, ChipsShowNineCharactersWholeAndCutLongerWords) {
    // Nine characters stay whole, while ten become the first eight and an ellipsis.
    OpenSearch({"123456789", "1234567890", "一二三四五六七八九十"});
    EXPECT_EQ(ChipTexts(Page()->_searchHot.Get()), (std::vector<std::string>{"HIIT", "Yoga", "Core", "Stretch"}));
    // Newest first; characters are counted, not bytes.
    EXPECT_EQ(ChipTexts(Page()->_searchHistory.Get()),
              (std::vector<std::string>{"一二三四五六七八\u2026", "12345678\u2026", "123456789"}));
}

TEST_F(CourseSearchTest, ATypedSearchOpensTheResultsWithATitleCutAtFourteenPlaces) {
    OpenSearch();
    struct Case {
        const char* typed;
        const char* title;
        const char* word;
    };
    // The title is cut after 14 places and three dots are added: seven ideographs at two places
    // each, or fourteen letters. The searched word is trimmed and filtered but keeps its full
    // length.
    const Case cases[] = {
        {"  八个汉字的搜索词  ", "八个汉字的搜索...", "八个汉字的搜索词"},  // 8 ideographs are 16 places
        {"Yo-ga!", "Yoga", "Yoga"},                                          // the symbol filter drops - and !
        {"abcdefghijklmno", "abcdefghijklmn...", "abcdefghijklmno"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The recorder's list is static and grows with each open, so it is emptied for the count
        // of one below to hold.
        RecorderPage::opens.clear();
        ASSERT_TRUE(ui.Type(Field(), c.typed));
        ASSERT_TRUE(ui.Tap(root + "/SearchRow/SearchButton"));
        auto opens = ResultsOpens();
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].SearchType, SearchUIMessage::Kind::SearchWord);
        EXPECT_EQ(opens[0].Title, c.title);
        EXPECT_EQ(opens[0].WordOrID, c.word);
        EXPECT_FALSE(opens[0].ShowViewAllCourseBtn);
        // Type "1" marks a typed search and "0" a tapped chip. The calls pile up over the cases,
        // so only the last one is read.
        EXPECT_EQ(Submits().back().first, "1");
        Ui()->CloseUIForm(Ui()->GetUIForm(kResults), true);
        h.Step();
        // Shown again: the field is empty.
        EXPECT_EQ(Page()->_inputField->text(), "");
    }
}

TEST_F(CourseSearchTest, SearchOnAnEmptyFieldDoesNothingWhileDoneSearchesThePlaceholder) {
    OpenSearch();
    ASSERT_TRUE(ui.Tap(root + "/SearchRow/SearchButton"));
    EXPECT_TRUE(ResultsOpens().empty());
    EXPECT_TRUE(Submits().empty());
    // Enter stands for the keyboard's done key.
    ASSERT_TRUE(ui.Tap(Field()));
    ui.Key(engine::KeyCode::Return);
    auto opens = ResultsOpens();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].WordOrID, GameEntry::GetLocalText("Search placeholder"));
    EXPECT_TRUE(Submits().empty()) << "done sends no analytics";
}

TEST_F(CourseSearchTest, AChipSearchesItsWordAndClearingRemovesTheUsersChips) {
    OpenSearch({"Legs", "Arm Sculpt"});
    // The newest search comes first, so this is "Arm Sculpt". With ten characters its chip text is
    // cut, yet the search below gets the whole word.
    auto* chip = Page()->_searchHistory->GetChild(0);
    ASSERT_TRUE(ui.Tap(PathOf(chip)));
    auto opens = ResultsOpens();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].WordOrID, "Arm Sculpt");
    EXPECT_EQ(Submits(), (std::vector<std::pair<std::string, std::string>>{{"0", "Arm Sculpt"}}));
    Ui()->CloseUIForm(Ui()->GetUIForm(kResults), true);
    // Searching the same word again must not add a third chip.
    ASSERT_TRUE(Pump([&] { return Drained() && Page()->_searchHistory->childCount() == 2; }));

    ASSERT_TRUE(ui.Tap(root + "/Scroll/Viewport/Content/HistoryHeader/ClearHistory"));
    EXPECT_EQ(Page()->_searchHistory->childCount(), 0u) << "removed without waiting for the server";
    EXPECT_EQ(Page()->_searchHot->childCount(), 4u);
    ASSERT_TRUE(Pump([&] {
        auto rows = server->Db()->Query("SELECT 1 FROM search_logs WHERE user_uuid = 'user-1'");
        return rows && rows->empty();
    }));
}

TEST_F(CourseSearchTest, PopularCoursesPageWhileScrolledAndStopAtTheLastPage) {
    OpenSearch();
    EXPECT_EQ(Cards(), 6u);
    ASSERT_EQ(Page()->pager.reply->totalPage, 2);
    const std::string scroll = root + "/Scroll";
    const size_t asked = client->Urls("getHomePageCourse").size();  // the home page asks its areas too
    ASSERT_TRUE(ui.DragBy(scroll, {0, 1600}, 8));
    ASSERT_TRUE(Pump([&] { return Drained() && Cards() == 7; }));
    EXPECT_EQ(Page()->pager.currentPageNum, 2);
    // The list is at its end with both pages loaded, so these drags would ask for page 3 if
    // totalPage did not stop them.
    h.RunFor(0.5);
    for (int i = 0; i < 3; ++i) {
        ui.DragBy(scroll, {0, 800}, 8);
        h.RunFor(0.2);
    }
    EXPECT_EQ(client->Urls("getHomePageCourse").size(), asked + 1) << "nothing asked past totalPage";
    EXPECT_EQ(Cards(), 7u);
}

TEST_F(CourseSearchTest, AReplyOfAnEarlierOpenDoesNotFillTheList) {
    OpenSearch();
    // Set only after OpenSearch has drained the client, since the home page's areas use the same
    // call and would be held too.
    client->holdPart = "getHomePageCourse";
    Ui()->CloseUIForm(Page(), true);
    GameEntry::UIStack->OpenUIForm(kSearch);
    ASSERT_TRUE(Pump([&] { return client->Held() == 1; }));
    Ui()->CloseUIForm(Page(), true);
    GameEntry::UIStack->OpenUIForm(kSearch);
    ASSERT_TRUE(Pump([&] { return client->Held() == 2; }));
    // Release runs the callback at once, so the checks need no waiting. It also removes the entry,
    // which makes the later open's reply index 0 for the next call.
    client->Release(0);  // the earlier open's page 1
    EXPECT_FALSE(Page()->pager.reply);
    client->Release(0);
    ASSERT_TRUE(Page()->pager.reply);
    EXPECT_EQ(Cards(), 6u);
}

}  // namespace
}  // namespace home_test
