/*
 * Drives the my page through the real tab bar against the test server and checks its figures,
 * course list, buttons and drag panel. Plays and favourites are seeded in the database and targets
 * saved through the user data before the page opens, since the page reads them on opening. Tests
 * then wait with Settle or LoadAll and compare widgets, or the requests the client recorded.
 * Failures are staged by bending request URLs, so the app meets a real error reply.
 */
#include "account/mypage/F01_1MyClass.h"
#include "account/mypage/MypageF01.h"
#include "account/mypage/MyPageFixture.h"
#include "shell/SharedEvents.h"
#include "ui/charts/Charts.h"

namespace mypage_test {
namespace {

const std::string kMy = UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F01_Data);
constexpr const char* kCollect = "getUserCollectCourse";
constexpr const char* kHistory = "getUserHistoryCourse";

TEST(MyPageFigures, RankTextAndRing) {
    // Shows a looked-up text as its key in angle brackets, so "<No ranking>" proves that the text
    // went through localization. The source is global: the checks up to its reset are EXPECT, not
    // ASSERT, so that a failure cannot skip the reset.
    GameEntry::LocalTextSource = [](const std::string& key) { return "<" + key + ">"; };
    // The edges of the list: 1 and 100 are still shown as numbers, 0 and 101 are not.
    for (auto [rank, shown] : std::vector<std::pair<int, std::string>>{
             {0, "<No ranking>"}, {1, "1"}, {100, "100"}, {101, "<No ranking>"}})
        EXPECT_EQ(MypageF01::RankingShow(rank), shown) << rank;
    GameEntry::LocalTextSource = nullptr;

    struct Case {
        int logins;
        const char* calorieDay;
        int targetWeek, targetCalories;
        float ring;
    };
    // The ring is the share of days times the share of calories, in percent. The last row gives
    // 1/2 x 500/1000 = 0.25, shown as 25; the third has 3/2 and 2000/1000 and still stops at 100.
    const Case cases[] = {
        {3, "500", 0, 1000, 0},   // no day target: not a full ring
        {3, "500", 2, 0, 0},      // no calorie target
        {3, "2000", 2, 1000, 100},  // above both targets: capped
        {1, "", 2, 1000, 0},      // no calories today
        {1, "n/a", 2, 1000, 0},   // not a number counts as 0
        {1, "500", 2, 1000, 25},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(MypageF01::RingValue(c.logins, c.calorieDay, c.targetWeek, c.targetCalories), c.ring)
            << c.logins << " " << c.calorieDay << " " << c.targetWeek << " " << c.targetCalories;
}

// Sends a request for `path` to a path the server does not have.
void Break(platform::HttpClientRequest& r, const std::string& path) {
    // The insert lands right behind the name and keeps the query: "getUserCollectCourse?pageNum=1"
    // becomes "getUserCollectCourseGone?pageNum=1". Other requests pass unchanged, so one call can
    // fail while the rest of the page loads.
    if (auto at = r.url.find(path); at != std::string::npos) r.url.insert(at + path.size(), "Gone");
}

// Adds the seeding and waiting that a paged course list needs. The helpers that return a value
// report failure as null or by simply stopping, because ASSERT works only in void functions;
// callers check the result.
class MyPageTest : public MyPageFixture {
protected:
    // `count` more courses, each a favourite of user-1 (newest first).
    void AddFavourites(int count) {
        // Each favourite takes two rows, the course itself and its link to user-1. The last course
        // column grows with i (101, 102, ...), so the courses differ in it.
        for (int i = 1; i <= count; ++i) {
            const std::string uuid = "course-fav" + std::to_string(i);
            server->Db()->Run(
                "INSERT INTO courses VALUES (?, ?, 'A course', '', '1', '', 'Lin Yue', 'Coach Lin', '1', '', '', 100, "
                "10, '', 0, 0, ?)",
                {uuid, "Favourite " + std::to_string(i), int64_t{100 + i}});
            server->Db()->Run("INSERT INTO course_favourites VALUES ('user-1', ?)", {uuid});
        }
    }
    MypageF01* OpenMy() {
        // Goes through the tab bar as a user would, so it also works for coming back to the page
        // from another tab.
        if (!ui.Tap(PathOf(Bar()->MyToggle->gameObject()))) return nullptr;
        h.Step();
        Settle();
        return Open<MypageF01>(kMy);
    }
    MorvexaOSAListAdapter* List(MypageF01* page) { return page->courseList->oSAListAdapter.Get(); }
    // Lets the list load what it asks for until it stops asking.
    void LoadAll(MypageF01* page) {
        // Checks the flag only after Settle, because a reply that has just landed may have led the
        // list to ask for the next page. The 20 rounds keep a list that never stops from hanging
        // the test; running out of them is not reported.
        for (int i = 0; i < 20; ++i) {
            Settle();
            if (!List(page)->_Fetching) break;
        }
    }
    std::vector<std::string> Pages(const char* path) {
        std::vector<std::string> pages;
        // Collects page numbers in sending order. The 8 is the length of "pageNum=", so
        // "pageNum=2&x=1" gives "2", and a number at the end of the URL is taken to its end.
        // Requests without the parameter are skipped, so positions match client->Count only while
        // each request to the path carries it.
        for (auto& r : client->To(path)) {
            const auto at = r.url.find("pageNum=");
            if (at == std::string::npos) continue;
            const auto end = r.url.find('&', at);
            pages.push_back(r.url.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8));
        }
        return pages;
    }
};

TEST_F(MyPageTest, FiguresComeFromTheServerAndTheRingFollowsTheTargets) {
    ASSERT_TRUE(EnterMain());
    // Two plays on the same day add up: 300 + 300 = 600 kcal and 20 + 10 = 30 minutes, but still
    // one day.
    AddPlay("user-1", "video-sample-1", 300, 20);
    AddPlay("user-1", "video-sample-1", 300, 10);
    AddPlay("user-2", "video-sample-1", 900, 10);  // ahead on calories: rank 2
    GameEntry::UserData->SaveTargetWeek(2);
    GameEntry::UserData->SaveTargetCalories(1200);
    // Lets the saves be answered before the page asks for its figures.
    Settle();
    auto* page = OpenMy();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->fitnessRanking.rightUP->text(), "2");
    EXPECT_EQ(page->fitnessRanking.leftDownValue->text(), "600");
    EXPECT_EQ(page->fitnessRanking.rightDownValue->text(), "1");
    EXPECT_EQ(page->historicalData.centerNumber->text(), "600");
    EXPECT_EQ(page->historicalData.leftDownValue->text(), "30");
    EXPECT_EQ(page->historicalData.centerDownValue->text(), "1");
    EXPECT_EQ(page->historicalData.rightDownValue->text(), "1");
    // 1 of 2 days x 600 of 1200 kcal.
    EXPECT_FLOAT_EQ(static_cast<float>(page->ringChart->GetData(0, 0, 0)), 25);
    h.RunFor(1);
    EXPECT_TRUE(page->fitnessRanking.leftDownValue->gameObject()->activeSelf()) << "shown again after its re-layout";

    // A failed figures request keeps what the panels show.
    client->bend = [](platform::HttpClientRequest& r) {
        // Only the figures call fails; the rest of the page still loads.
        Break(r, "selectUserSportsInformation");
    };
    // Leaving for the home tab and coming back makes the page ask for its figures again, this time
    // in vain.
    ASSERT_TRUE(ui.Tap(PathOf(Bar()->HomeToggle->gameObject())));
    h.Step();
    page = OpenMy();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->fitnessRanking.rightUP->text(), "2");
    EXPECT_EQ(page->fitnessRanking.leftDownValue->text(), "600");
}

TEST_F(MyPageTest, FavouritesPageBySixToTheEndAndTheHistoryTabShowsItsEmptyNote) {
    AddFavourites(13);
    ASSERT_TRUE(EnterMain());
    auto* page = OpenMy();
    ASSERT_NE(page, nullptr);
    auto* list = List(page);
    // Scroll to the end until everything is in.
    for (int i = 0; i < 10 && !list->_LoadedAll; ++i) {
        // Reaching the end is what makes the list ask for more. MaxOffset is read anew in each
        // round because it grows with the rows that came in.
        list->SetContentOffset(list->MaxOffset());
        LoadAll(page);
    }
    // Pages of six: 13 rows arrive as 6 + 6 + 1.
    EXPECT_EQ(list->Data()->Count(), 13);
    // The open asks for the first page again (the list is reset on every
    // open); after it, one page at a time.
    auto pages = Pages(kCollect);
    // Guards the iterator arithmetic below, which needs at least three entries.
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(pages.end() - 3, pages.end()), (std::vector<std::string>{"1", "2", "3"}))
        << "13 rows asked for page 3";
    EXPECT_FALSE(page->courseList->NullMessge->activeSelf());

    // Both tabs share one adapter, so `list` stays valid and now holds the history rows.
    ASSERT_TRUE(ui.Tap(Path(page, "CoursePanel/Tabs/HistoryButton")));
    LoadAll(page);
    EXPECT_EQ(page->courseList->btnsAction, F01_1MyClass::ButtonsAction::History);
    EXPECT_EQ(list->Data()->Count(), 0);
    ASSERT_TRUE(page->courseList->NullMessge->activeSelf());
    EXPECT_EQ(page->courseList->NullMessgeText->text(),
              GameEntry::UserData->GetLocalization("You have not yet conducted the course training"));

    // A favourite changed elsewhere leaves the history list alone...
    const size_t collects = client->Count(kCollect);
    GameEntry::Event->Fire(nullptr, OnCollectEvent::Create("course-fav1", false));
    LoadAll(page);
    EXPECT_EQ(client->Count(kCollect), collects);
    // ...and reloads the favourites from the first page while they show.
    ASSERT_TRUE(ui.Tap(Path(page, "CoursePanel/Tabs/FavoritesButton")));
    LoadAll(page);
    // Doubles as an index: with `shown` requests sent so far, entry `shown` of Pages is the first
    // one after the event.
    const size_t shown = client->Count(kCollect);
    GameEntry::Event->Fire(nullptr, OnCollectEvent::Create("course-fav1", false));
    LoadAll(page);
    // Must hold before at(shown), which throws when no new request was sent.
    ASSERT_GT(client->Count(kCollect), shown);
    EXPECT_EQ(Pages(kCollect).at(shown), "1");
}

TEST_F(MyPageTest, AFailedPageIsAskedAgainAfterOneThenTwoSecondsAndLoadingGoesOnWhenTheServerAnswers) {
    AddFavourites(3);
    ASSERT_TRUE(EnterMain());
    client->bend = [](platform::HttpClientRequest& r) {
        // Set before the page opens, so that its very first request for favourites fails.
        Break(r, kCollect);
    };
    // The home tab asks for favourites too: only what the my page sends counts.
    const size_t before = client->sentAt.size();
    auto* page = OpenMy();
    ASSERT_NE(page, nullptr);
    std::vector<double> at;
    // Rebuilds `at` from the whole record on each call, so after the wait below it holds the send
    // times of all favourites requests made since `before`.
    auto sends = [&] {
        at.clear();
        for (size_t i = before; i < client->sentAt.size(); ++i)
            if (client->sentAt[i].second.find(kCollect) != std::string::npos) at.push_back(client->sentAt[i].first);
        return at.size();
    };
    // Three sends give the two gaps to measure.
    ASSERT_TRUE(h.PumpUntil([&] { return sends() >= 3; }, 20));
    // The third send was already bent, so it takes a further retry to fetch the list; the wait for
    // three rows below covers that.
    client->bend = nullptr;
    ASSERT_GE(at.size(), 3u);
    std::string times;
    for (double t : at) times += std::to_string(t) + " ";
    SCOPED_TRACE(times);
    // The lower bounds are the waits themselves. The 0.3 on top leaves room for the failed reply
    // and the frame steps between two sends.
    EXPECT_GE(at[1] - at[0], 1.0);
    EXPECT_LT(at[1] - at[0], 1.3);
    EXPECT_GE(at[2] - at[1], 2.0) << "never between: the wait doubles";
    EXPECT_LT(at[2] - at[1], 2.3);
    ASSERT_TRUE(h.PumpUntil([&] { return List(page)->Data()->Count() == 3; }, 20));
    EXPECT_FALSE(page->courseList->NullMessge->activeSelf());
}

TEST_F(MyPageTest, EachButtonReachesItsPage) {
    ASSERT_TRUE(EnterMain());
    auto* page = OpenMy();
    ASSERT_NE(page, nullptr);
    // Each button path is relative to the page and paired with the asset expected on top. Names
    // wrapped in GetAssetBundleNameMy have to be wrapped here too, because Top() is compared with
    // the whole string.
    const std::pair<const char*, std::string> buttons[] = {
        {"TitleBar/SettingBtn", UIFormAssetNames::UIView_E00_SettingHome},
        {"TitleBar/SystemNewsButton", UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F00_MessageType)},
        {"Scroll/Viewport/Content/UserData/mySetPageButton", UIFormAssetNames::UIView_E02_1_PersonalData},
        {"Scroll/Viewport/Content/FitnessRanking/Rank/fitnessRankingButton",
         UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_1_FitnessTimeRanking)},
        {"Scroll/Viewport/Content/FitnessRanking/SetGoalButton", UIFormAssetNames::UIView_F01_2_SelectSetTarget},
        {"Scroll/Viewport/Content/HistoricalData/consumebutton",
         UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_ConsumeDetails)},
        {"Scroll/Viewport/Content/HistoricalData/HistoryDataButton",
         UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_3_HistoricalData)},
    };
    for (const auto& [button, asset] : buttons) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(ui.Tap(Path(page, button)));
        h.Step();
        EXPECT_EQ(Top(), asset);
        GameEntry::UIStack->Back();
        Settle();
        // The next button is tapped on this page, so each round has to end back on it.
        EXPECT_EQ(Top(), kMy);
    }
    // Share asks the server for the picture of the user's figures.
    const size_t before = client->Count("getSharePictureByUserData");
    ASSERT_TRUE(ui.Tap(Path(page, "TitleBar/share")));
    // Compared right after the tap, so the request has to go out while the tap is handled.
    EXPECT_EQ(client->Count("getSharePictureByUserData"), before + 1);
}

TEST_F(MyPageTest, TheCoursePanelSnapsUpOverTheFiguresAndBackDown) {
    AddFavourites(8);
    ASSERT_TRUE(EnterMain());
    auto* page = OpenMy();
    ASSERT_NE(page, nullptr);
    auto* panel = page->gameObject()->FindChild("CoursePanel")->GetComponent<engine::RectTransform>();
    // "image" and "image1" mark the panel's upper and lower resting places; the panel is compared
    // with them instead of with fixed numbers.
    auto* up = page->gameObject()->FindChild("image")->GetComponent<engine::RectTransform>();
    auto* down = page->gameObject()->FindChild("image1")->GetComponent<engine::RectTransform>();
    // Read before the first drag, as the height to which the list must return.
    const float listHeight = List(page)->GetComponent<engine::RectTransform>()->sizeDelta().y;
    auto drag = [&](float dy) {
        // The handle's place is looked up for each drag because the panel has moved since the last
        // one. Both ends are shifted by the same 30, so the finger travels exactly dy: drag(300)
        // runs from -30 to 270 around the handle.
        const auto from = *ui.ScreenPoint(Path(page, "CoursePanel/Handle"));
        EXPECT_TRUE(ui.Drag(Path(page, "CoursePanel"), from + engine::Vec2{0, -30}, from + engine::Vec2{0, dy - 30}));
        // Lets the snap finish, since the tests compare resting positions.
        h.RunFor(0.6);
    };
    drag(300);  // a short pull is enough: it snaps the rest of the way
    EXPECT_FLOAT_EQ(panel->anchoredPosition().y, up->anchoredPosition().y);
    EXPECT_GT(List(page)->GetComponent<engine::RectTransform>()->sizeDelta().y, listHeight)
        << "the list grows with the panel, to the page's bottom edge";
    // The same distance back must restore the position and the list height exactly, or repeated
    // dragging would let them drift.
    drag(-300);
    EXPECT_FLOAT_EQ(panel->anchoredPosition().y, down->anchoredPosition().y);
    EXPECT_FLOAT_EQ(List(page)->GetComponent<engine::RectTransform>()->sizeDelta().y, listHeight);
}

TEST_F(MyPageTest, ScreenshotShowsTheRingAndTheFigures) {
    AddFavourites(2);
    ASSERT_TRUE(EnterMain());
    // One play reaches the whole calorie target on one of the two days: 1/2 x 1200/1200 gives 50.
    AddPlay("user-1", "video-sample-1", 1200, 20);
    GameEntry::UserData->SaveTargetWeek(2);
    GameEntry::UserData->SaveTargetCalories(1200);
    Settle();
    auto* page = OpenMy();
    ASSERT_NE(page, nullptr);
    LoadAll(page);
    // Gives the page time to come to rest before its pixels are compared.
    h.RunFor(1.5);
    auto picture = Shoot("my_page");
    // Ring: half of the days x all calories = a half ring, drawn clockwise
    // from the top: the right side accent, the left side the track.
    auto* ring = page->ringChart->rectTransform();
    const auto centre = engine::RectTransformUtility::ScreenCenter(*ring);
    // The rect is in layout units of a 1080 wide page, the picture in screen pixels. A ring 400
    // wide on a 540 pixel screen gives 200 x 0.5 - 8 = 92; the 8 moves the point inward from the
    // outer edge onto the band.
    const float radius = ring->rect().width / 2 * (engine::Screen::width() / 1080.0f) - 8;
    EXPECT_TRUE(Near(picture, {centre.x + radius, centre.y}, theme::color::Primary)) << "right of the ring";
    EXPECT_TRUE(Near(picture, {centre.x - radius, centre.y}, theme::color::SurfaceHigh)) << "left of the ring";
}

}  // namespace
}  // namespace mypage_test
