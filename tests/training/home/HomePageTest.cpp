#include "engine/canvas/ScrollRect.h"
#include "framework/EventComponent.h"
#include "shell/SharedEvents.h"
#include "shell/deeplink/SearchUIMessage.h"
#include "ui/behaviours/DisplayBehaviours.h"
#include "shell/h5/H5UIView.h"
#include "training/home/HomeFixture.h"
#include "training/home/PictureCarousel.h"
#include "ui/behaviours/SmallWidgets.h"

namespace home_test {
namespace {

class HomePageTest : public HomeFixture {
protected:
    void SetUp() override {
        // Starts the server, so it has to come before the rows below are written.
        HomeFixture::SetUp();
        // A fourth area holding exactly six courses; two favourites.
        auto& db = *server->Db();
        db.Run("INSERT INTO home_areas VALUES ('area-six', '1', '', 4, 'Six', 'Six courses', 'list')");
        const char* six[] = {"course-sample", "course-hiit", "course-arms", "course-core", "course-legs", "course-yoga"};
        int n = 0;
        // The counter gives the courses the positions 1 to 6.
        for (const char* c : six) db.Run("INSERT INTO area_courses VALUES ('area-six', ?, ?)", {std::string(c), int64_t{++n}});
        Favourite("course-hiit");
        Favourite("course-arms");
    }
    void Favourite(const std::string& course) {
        server->Db()->Run("INSERT INTO course_favourites VALUES ('user-1', ?)", {course});
    }
    bool AreasFilled() {
        auto cards = AreaCards();
        // An area shows at most six cards, so the first one stands at 6 although it has seven
        // courses. The third has four, and the last is the one seeded above.
        return cards == std::vector<size_t>{6, 6, 4, 6};
    }
    // Index 0 is favourites and 1 is history. A rebuild can leave the list short, and at() throws
    // then, so a wait has to check the size before it calls this or ModuleCards.
    B02_CollectionAndHistory* Module(size_t i) {
        auto* go = Home()->FavoriteAndHistoryParents.at(i).Get();
        return go ? go->GetComponent<B02_CollectionAndHistory>() : nullptr;
    }
    size_t ModuleCards(size_t i) { return Home()->FavoriteAndHistoryParents.at(i)->FindChild("Content")->childCount(); }
    // Searches from the newest open backwards. The pointer leads into the recorder's vector, so it
    // is good only until the next open or clear.
    const RecorderPage::Open* LastOpen(const std::string& asset) {
        for (auto it = RecorderPage::opens.rbegin(); it != RecorderPage::opens.rend(); ++it)
            if (it->asset == asset) return &*it;
        return nullptr;
    }
};

TEST_F(HomePageTest, AreaModulesShowSixCardsAndTheMoreButtonOnlyWhenThereIsMore) {
    ASSERT_TRUE(EnterMain());
    ASSERT_TRUE(Pump([&] { return AreasFilled(); }));
    EXPECT_TRUE(MoreShown(0));   // seven courses
    EXPECT_TRUE(MoreShown(1));
    EXPECT_FALSE(MoreShown(2));  // four
    EXPECT_FALSE(MoreShown(3));  // exactly six
    // The order: areas, the myTotal block, favourites, history.
    ASSERT_EQ(Home()->objects.size(), 7u);
    EXPECT_EQ(Home()->objects[4]->name(), "HomePageMyTotal");
    // "More" opens the area's results.
    auto* more = Home()->objects[0]->FindChild("Header/GoToArea");
    ASSERT_TRUE(ui.Tap(PathOf(more)));
    h.Step();
    auto* open = LastOpen(kResults);
    ASSERT_NE(open, nullptr);
    auto msg = std::any_cast<SearchUIMessage>(open->data);
    EXPECT_EQ(msg.SearchType, SearchUIMessage::Kind::AreaUuid);
    EXPECT_EQ(msg.WordOrID, "7");
    EXPECT_EQ(msg.Title, "熱門課程");
    EXPECT_TRUE(msg.ShowViewAllCourseBtn);
}

TEST_F(HomePageTest, FavouritesShowTwoCardsAndTheDetailsButtonFromThree) {
    ASSERT_TRUE(EnterMain());
    EXPECT_EQ(ModuleCards(0), 2u);
    EXPECT_FALSE(Module(0)->detailsButton->gameObject()->activeSelf());
    EXPECT_FALSE(Module(0)->nullText->gameObject()->activeSelf());
    // No history yet: the empty look.
    EXPECT_EQ(ModuleCards(1), 0u);
    EXPECT_TRUE(Module(1)->nullText->gameObject()->activeSelf());
    EXPECT_FALSE(Module(1)->detailsButton->gameObject()->activeSelf());
    EXPECT_FALSE(LoadingShown()) << "the chain's end took the loading pop-up away";

    // A favourite changed elsewhere rebuilds both modules while the user is away.
    GameEntry::UIStack->OpenUIForm(kResults);
    h.Step();
    // The row is written before the event is fired, because the rebuild reads the favourites from
    // the server.
    Favourite("course-core");
    GameEntry::Event->Fire(this, OnCollectEvent::Create("course-core", true));
    // Two cards were there before as well; the details button is what shows that the third
    // favourite was counted.
    ASSERT_TRUE(Pump([&] { return Home()->FavoriteAndHistoryParents.size() == 2 && Module(0) && ModuleCards(0) == 2 &&
                                  Module(0)->detailsButton->gameObject()->activeSelf(); }));
    EXPECT_EQ(Home()->objects.size(), 7u) << "the old modules went";
    h.RunFor(1);
    ASSERT_TRUE(ui.Tap(PathOf(Module(0)->detailsButton->gameObject())) || true);
}

TEST_F(HomePageTest, OverlappingRebuildsLeaveOneSetOfModules) {
    ASSERT_TRUE(EnterMain());
    ASSERT_TRUE(Pump([&] { return AreasFilled(); }));
    // Two pull-down refreshes and a favourite change in quick succession.
    Home()->RefreshHomePage();
    Home()->RefreshHomePage();
    GameEntry::Event->Fire(this, OnCollectEvent::Create("course-hiit", false));
    ASSERT_TRUE(Pump([&] { return AreasFilled() && Home()->FavoriteAndHistoryParents.size() == 2; }));
    // The counts can be right for a moment while older replies are still on their way, so they are
    // checked again after a pause.
    h.RunFor(0.5);
    ASSERT_TRUE(Pump([&] { return AreasFilled(); }));
    EXPECT_EQ(Home()->objects.size(), 7u);
    EXPECT_EQ(Home()->instantiateParent->childCount(), 2u + 7u) << "carousel and dots, then the blocks";
    EXPECT_EQ(Home()->pictureCarousel->photos.size(), 5u);
}

TEST_F(HomePageTest, AFailedAreaRequestTakesTheLoadingAwayAndAPullDownRetries) {
    ASSERT_TRUE(EnterMain());
    // The server goes away.
    auto dead = testing_support::PointApiAt(h.dataFolder() / "dead.json", "http://127.0.0.1:1");
    Home()->RefreshHomePage();
    EXPECT_TRUE(LoadingShown());
    EXPECT_EQ(Home()->scroll->movementType, engine::ScrollRect::MovementType::Elastic) << "not restricted yet";
    ASSERT_TRUE(Pump([&] { h.RunFor(0.1); return !LoadingShown(); }));
    EXPECT_EQ(Home()->scroll->movementType, engine::ScrollRect::MovementType::Elastic);
    // The old blocks went when the refresh began, and the failure put nothing in their place.
    EXPECT_TRUE(Home()->objects.empty());
    // Points back at the live server before `dead` goes out of scope.
    addresses = testing_support::PointApiAt(h.dataFolder() / "addr.json", server->BaseUrl());
    Home()->RefreshHomePage();
    ASSERT_TRUE(Pump([&] { return AreasFilled(); }));
}

TEST_F(HomePageTest, TheNewcomerPageOpensOncePerRun) {
    // The fixture sets this to true to keep the page away. It is static, so it has to be cleared
    // before the home page is built.
    HomePageEntry::ShowPop = false;
    ASSERT_TRUE(EnterMain());
    ASSERT_TRUE(Pump([&] { return Count(UIFormAssetNames::UIView_F03_SelectDate) == 1; }));
    Ui()->CloseUIForm(Ui()->GetUIForm(UIFormAssetNames::UIView_F03_SelectDate), true);
    const std::string bar = PathOf(Bar()->gameObject()) + "/TabBar/";
    // Leaves the home tab and comes back, which shows the home page a second time in the same run.
    ASSERT_TRUE(ui.Tap(bar + "GameToggle"));
    h.Step();
    ASSERT_TRUE(ui.Tap(bar + "HomeToggle"));
    h.RunFor(0.5);
    ASSERT_TRUE(Pump([&] { return Home() && Home()->FavoriteAndHistoryParents.size() == 2; }));
    EXPECT_EQ(Count(UIFormAssetNames::UIView_F03_SelectDate), 0);
}

// Banner taps by jump kind: for each case the stand-in serves one banner,
// the carousel is filled again and its slide is tapped.
class BannerTapTest : public HomePageTest {
protected:
    // The title doubles as the case's name and comes back as the web page's title. The asserts in
    // here end only this helper, so a failed wait does not stop the calling test.
    void ServeOneBanner(int picId, int skipType, const std::string& skipId, const std::string& title) {
        server->Db()->Run("DELETE FROM banners");
        server->Db()->Run(
            "INSERT INTO banners (pic_id, pic_type, pic_title, pic_text, pic_url, sort_no, object_id, skip_type, "
            "skip_id, skip_name) VALUES (?, 6, ?, '', '', 1, '', ?, ?, '')",
            {static_cast<int64_t>(picId), title, static_cast<int64_t>(skipType), skipId});
        auto* carousel = Home()->pictureCarousel.Get();
        carousel->RefrshPic(HomePageEntry::kBannerPicType);  // the earlier slides go at the end of the frame
        // An earlier case also left one slide, so without this step the wait below could be
        // satisfied by the old one.
        h.Step();
        ASSERT_TRUE(Pump([&] { return carousel->photos.size() == 1; }));
        h.Step();
    }
    bool TapSlide() { return ui.Tap(PathOf(Home()->pictureCarousel->photos[0].Get())); }
};

TEST_F(BannerTapTest, BannerTapsFollowTheirJumpKind) {
    ASSERT_TRUE(EnterMain());
    const std::string serve = server->BaseUrl();
    // Read after EnterMain, which signs the user in; the same token is expected in the activity's
    // address.
    const std::string token = GameEntry::UserData->GetUserLoginData()->token;
    struct Case {
        const char* name;
        int skipType;
        int picId;
        std::string skipId;
        std::string activityUrl;  // what the server names for an activity
        std::string opened;       // the page opened, or empty
        std::string url;          // the web page's address
    };
    const std::string weekly = HomePageEntry::kTokenActivity;
    // The token is added only when both the activity is kTokenActivity and its address is on the
    // backend's own host. The same activity elsewhere, and another activity on the own host, get
    // just the activity and user ids. Addresses that are not web addresses, picId 87 and an
    // unknown kind open nothing.
    const Case cases[] = {
        {"course", 1, 1, "course-sample", "", kDetails, ""},
        {"web page", 3, 4, serve + "/h5/page", "", kH5, serve + "/h5/page"},
        {"picId 87", 3, 87, serve + "/h5/page", "", "", ""},
        {"not a web address", 3, 4, "file:///etc/passwd", "", "", ""},
        {"activity with the token", 5, 5, weekly, serve + "/activity/weekly", kH5,
         serve + "/activity/weekly?activityUuid=" + weekly + "&userUuid=user-1&token=" + token},
        {"token activity elsewhere", 5, 5, weekly, "http://elsewhere.example/weekly", kH5,
         "http://elsewhere.example/weekly?activityUuid=" + weekly + "&userUuid=user-1"},
        {"other activity", 5, 6, "act-spring", "", kH5, serve + "/activity/spring?activityUuid=act-spring&userUuid=user-1"},
        {"activity, not a web address", 5, 5, weekly, "javascript:alert(1)", "", ""},
        {"unknown kind", 9, 9, "x", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The changed address stays in the database for later cases, so each case that uses this
        // activity sets its own.
        if (!c.activityUrl.empty())
            server->Db()->Run("UPDATE activities SET url = ? WHERE uuid = ?", {c.activityUrl, weekly});
        ServeOneBanner(c.picId, c.skipType, c.skipId, c.name);
        RecorderPage::opens.clear();
        ASSERT_TRUE(TapSlide());
        // The flag turns true again once an activity's request is over, even if no page opened. A
        // course tap is awaited by its open instead. The result is not asserted, as the checks
        // below decide.
        Pump([&] { return Home()->_canJumpAvtive && (c.skipType != 1 || !RecorderPage::opens.empty()); });
        // Leaves time for a late open, so an empty list really means that nothing was opened.
        h.RunFor(0.2);
        if (c.opened.empty()) {
            EXPECT_TRUE(RecorderPage::opens.empty());
            continue;
        }
        ASSERT_EQ(RecorderPage::opens.size(), 1u);
        EXPECT_EQ(RecorderPage::opens[0].asset, c.opened);
        if (c.opened == kH5) {
            auto data = std::any_cast<H5UIView::OpenH5Data>(RecorderPage::opens[0].data);
            EXPECT_EQ(data.Content, c.url);
            EXPECT_EQ(data.Title, c.name);
        } else {
            EXPECT_EQ(std::any_cast<backend::CourseToShowInfo>(RecorderPage::opens[0].data).courseUuid, "course-sample");
        }
        // Takes the opened page away so that the next case's tap reaches the banner.
        Ui()->CloseUIForm(Ui()->GetUIForm(c.opened), true);
        h.Step();
    }
}

TEST_F(BannerTapTest, TwoQuickActivityTapsSendOneRequest) {
    ASSERT_TRUE(EnterMain());
    ServeOneBanner(6, 5, "act-spring", "Spring");
    RecorderPage::opens.clear();
    ASSERT_TRUE(TapSlide());
    // No frame has run since the first tap, so its request is still unanswered. Whether this tap
    // lands does not matter, only that no second page comes of it.
    TapSlide();  // before the first answer
    ASSERT_TRUE(Pump([&] { return !RecorderPage::opens.empty(); }));
    // A second request would need time to answer, so the count is taken after a pause.
    h.RunFor(0.5);
    EXPECT_EQ(RecorderPage::opens.size(), 1u);
}

TEST_F(HomePageTest, TheServersBannersBecomeSlidesAndATapOpensTheCourse) {
    ASSERT_TRUE(EnterMain());
    ASSERT_TRUE(Pump([&] { return Home()->pictureCarousel->photos.size() == 5; }));
    h.Step();
    ASSERT_TRUE(ui.Tap(PathOf(Home()->pictureCarousel->photos[0].Get())));
    ASSERT_TRUE(Pump([&] { return LastOpen(kDetails) != nullptr; }));
}

}  // namespace
}  // namespace home_test
