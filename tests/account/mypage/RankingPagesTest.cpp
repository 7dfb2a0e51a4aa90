/*
 * Checks the training time ranking and the video leaderboard, above all the user's own row with
 * its rank, value and note about the gap to the list. Most tests seed plays and read the page
 * after a real reply; the own-row cases call SetMyData with made-up lists instead, which reaches
 * combinations that are awkward to seed. Others send replies late or scroll rows while photos
 * load, to show that stale data never ends up on screen.
 */
#include "account/mypage/MyPageFixture.h"
#include "account/rankings/RankingPages.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "servers/backend/PictureRoutes.h"

namespace mypage_test {
namespace {

// Wrapped like this because the page is both opened and looked up by the full name; kVideo goes by
// its plain one.
const std::string kTime = UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_1_FitnessTimeRanking);
const std::string kVideo = UIFormAssetNames::UIView_F02_4_1_ScoreLeaderboard;

// Both pages share RankingPageBase, so one set of helpers waits for either and reads its note.
class RankingPagesTest : public MyPageFixture {
protected:
    // 100 other users, the 100th at 350 minutes (and 350 points on the
    // sample video); every other one has a photo.
    void SeedHundred() {
        for (int i = 0; i < 100; ++i) {
            char uuid[16];
            // Five digits give ids of one width, such as "u00007", which fit the 16 bytes with
            // room to spare.
            std::snprintf(uuid, sizeof uuid, "u%05d", i);
            // Odd users get no profile row, so the list mixes rows with and without a photo, as
            // the scrolling test needs.
            if (i % 2 == 0) {
                const std::string record = R"({"userInfo":{"checkName":"Runner )" + std::to_string(i) +
                                           R"(","checkUserHeadOssPath":")" +
                                           servers::PictureUrl(*server, "avatar" + std::to_string(i)) + R"("}})";
                server->Db()->Run("INSERT INTO user_profiles (user_uuid, record) VALUES (?, ?)", {std::string(uuid), record});
            }
            // Time and score fall together from 449 for u00000 to 449 - 99 = 350 for u00099, so
            // both rankings come out in the same order.
            AddPlay(uuid, "video-sample-1", 10, 449 - i, 449 - i);
        }
    }
    template <class Page>
    Page* OpenPage(const std::string& asset, std::any data = {}) {
        // `data` goes to the page as it is; the video leaderboard is given a std::string with a
        // video or play id, the time ranking nothing.
        GameEntry::UIStack->PushAndOpen(asset, data);
        h.Step();
        auto* page = Open<Page>(asset);
        // The outcome of the wait is not returned, so callers find a failed load through the
        // contents they check.
        if (page) Loaded(page);
        return page;
    }
    bool Loaded(RankingPageBase* page) {
        // Waits for a window to be marked as shown first and for the list second. The fetching
        // flag alone could be false simply because nothing has been asked yet.
        return h.PumpUntil([&] { return page->isALL || page->isMonth; }, 20) && h.PumpUntil([&] {
                   return !page->oSAListAdapter->_Fetching;
               }, 20);
    }
    std::string Note(RankingPageBase* page) { return page->myData->outTop100->text(); }
    std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }
};

TEST_F(RankingPagesTest, TheOwnRowOfTheTimeRankingTellsTheGapToTheList) {
    ASSERT_TRUE(EnterMain());
    SeedHundred();
    auto* page = OpenPage<F02_Ranking>(kTime);
    ASSERT_NE(page, nullptr);
    // Not trained yet: no rank, no time, no note.
    auto* mine = page->myData.Get();
    // user-1 has no play at this point, while the list already holds its 100 others.
    EXPECT_EQ(mine->ranking(), L("No ranking"));
    EXPECT_EQ(mine->timeOrScore->text(), L("No time"));
    EXPECT_FALSE(mine->outTop100->gameObject()->activeSelf());
    EXPECT_EQ(page->oSAListAdapter->Data()->Count(), 100);
    h.RunFor(0.5);
    auto picture = Shoot("time_ranking");
    // The first three rows wear medals instead of numbers; the fourth its number.
    for (int i = 0; i < 4; ++i) {
        // Works only for rows on screen, which the first four are as long as the list has not been
        // scrolled.
        auto* row = page->oSAListAdapter->GetItemViewsHolderIfVisible(i)->root()->GetComponent<F02_1OSARankingItem>();
        const bool medal = i < 3;
        EXPECT_EQ(row->data->rankingBG->gameObject()->activeSelf(), medal) << i;
        EXPECT_EQ(row->data->rankingText->gameObject()->activeSelf(), !medal) << i;
        if (i < 3) {
            // In rank order, so index i is the colour expected for row i.
            const engine::Color colours[] = {row->data->topOne, row->data->topTow, row->data->topThree};
            EXPECT_EQ(row->data->rankingBG->color(), colours[i]) << i;
        }
    }
    EXPECT_EQ(page->oSAListAdapter->GetItemViewsHolderIfVisible(3)->root()->GetComponent<F02_1OSARankingItem>()
                  ->data->ranking(), "4");

    // 20 minutes: rank 101, 330 minutes behind the 100th.
    AddPlay("user-1", "video-sample-1", 10, 20, 20);
    // The page is left and opened again so that it asks for the ranking with the new play in it.
    GameEntry::UIStack->Back();
    h.Step();
    page = OpenPage<F02_Ranking>(kTime);
    ASSERT_NE(page, nullptr);
    mine = page->myData.Get();
    EXPECT_EQ(mine->ranking(), L("No ranking"));
    EXPECT_EQ(mine->timeOrScore->text(), "20");
    ASSERT_TRUE(mine->outTop100->gameObject()->activeSelf());
    // The 100th has 350 minutes: 350 - 20 = 330.
    EXPECT_EQ(Note(page), L("To be on the list") + "330" + L("minute"));
}

TEST_F(RankingPagesTest, OwnRowCasesOfBothPages) {
    ASSERT_TRUE(EnterMain());
    auto* time = OpenPage<F02_Ranking>(kTime);
    ASSERT_NE(time, nullptr);
    // Builds n entries with totals falling from 500 and ranks rising from 1. Entry 100 therefore
    // has 500 - 99 = 401, and a list of 60 has no such entry.
    auto entries = [](int n) {
        std::vector<backend::UserRankListItem> list(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) list[static_cast<size_t>(i)] = {"R" + std::to_string(i), "", 500 - i, i + 1, 0};
        return list;
    };
    auto* mine = time->myData.Get();
    // Rank 150 with only 60 entries: the note falls back to its plain label instead of naming a
    // gap.
    time->SetMyData({"Me", "", 30, 150}, entries(60));
    EXPECT_EQ(Note(time), L("cumulative time")) << "no 100th entry to measure against";
    // Inside the list the note has to disappear again, although the call before had just shown it.
    time->SetMyData({"Me", "", 30, 2}, entries(60));
    EXPECT_FALSE(mine->outTop100->gameObject()->activeSelf());
    EXPECT_TRUE(mine->rankingBG->gameObject()->activeSelf()) << "the second medal";
    EXPECT_EQ(mine->rankingBG->color(), mine->topTow);
    GameEntry::UIStack->Back();
    h.Step();

    auto* video = OpenPage<F02_4_1_Ranking>(kVideo, std::string("video-sample-1"));
    ASSERT_NE(video, nullptr);
    // The id passed on opening has to arrive unchanged when it already names a video.
    EXPECT_EQ(video->uuid, "video-sample-1");
    mine = video->myData.Get();
    struct Case {
        int total, rank, listed;
        std::string score, label, ranking;
    };
    // The values are total, rank and list length, then the three texts expected. A score without a
    // rank gets no label. In the fourth case the gap is 401 - 20 = 381; the last one has too few
    // entries to measure against and falls back to the plain label.
    const Case cases[] = {
        {0, 0, 10, L("No score"), "", L("No ranking")},
        {80, 0, 10, "80", "", L("No ranking")},
        {80, 3, 10, "80", L("Best Score"), "3"},
        {20, 101, 100, "20", L("To be on the list") + "381" + L("Score"), L("No ranking")},  // 100th: 401
        {20, 150, 60, "20", L("Best Score"), L("No ranking")},  // no 100th entry: no gap
    };
    // All cases run on the same open page, so a text left over from the case before counts as a
    // failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " " + std::to_string(c.rank));
        video->SetMyData({"Me", "", c.total, c.rank}, entries(c.listed));
        EXPECT_EQ(mine->timeOrScore->text(), c.score);
        EXPECT_EQ(mine->bestScoreText->text(), c.label);
        EXPECT_EQ(mine->ranking(), c.ranking);
    }
}

TEST_F(RankingPagesTest, TheVideoLeaderboardTakesAPlayIdForItsVideo) {
    ASSERT_TRUE(EnterMain());
    AddPlay("u00001", "video-sample-1", 10, 5, 300);
    // The highest score of all, but on another video: if it slipped in, the list would have three
    // rows.
    AddPlay("u00002", "video-other", 10, 5, 900);
    const std::string play = AddPlay("user-1", "video-sample-1", 10, 5, 120);
    auto* page = OpenPage<F02_4_1_Ranking>(kVideo, play);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->oSAListAdapter->Data()->Count(), 2) << "the two scores of the play's video";
    // 120 comes behind the 300 of u00001 on the same video.
    EXPECT_EQ(page->myData->ranking(), "2");
    EXPECT_EQ(page->myData->timeOrScore->text(), "120");
    EXPECT_EQ(page->myData->bestScoreText->text(), L("Best Score"));
}

TEST_F(RankingPagesTest, OnlyTheLastWindowAsked_IsShownAndShareWaitsForAReply) {
    ASSERT_TRUE(EnterMain());
    SeedHundred();
    // An old workout that only the all-time window counts.
    server->Db()->Run("UPDATE play_logs SET created_time = '2020-01-01 10:00:00' WHERE user_uuid = 'u00000'");
    // No reply yet: share does nothing.
    client->bend = [](platform::HttpClientRequest& r) {
        // Inserted in front of the name, so "/selectUserRank" becomes "/gone/selectUserRank" and
        // each ranking request fails until the bend is lifted.
        if (auto at = r.url.find("selectUserRank"); at != std::string::npos) r.url.insert(at, "gone/");
    };
    // Opened by hand, because OpenPage would wait for a window that no reply can bring.
    GameEntry::UIStack->PushAndOpen(kTime);
    h.Step();
    auto* page = Open<F02_Ranking>(kTime);
    ASSERT_NE(page, nullptr);
    Settle();
    const size_t shares = client->Count("getSharePictureByUserTimeRankingData");
    ASSERT_TRUE(ui.Tap(Path(page, "TitleBar/share")));
    h.Step();
    EXPECT_EQ(client->Count("getSharePictureByUserTimeRankingData"), shares);
    // Lifted before the window buttons are tapped, so their requests are answered.
    client->bend = nullptr;

    // Month, then at once all time: only the all-time reply lands.
    ASSERT_TRUE(ui.Tap(Path(page, "Windows/MonthButton")));
    // A single step between the taps, so that the second window is asked for right behind the
    // first.
    h.Step();
    ASSERT_TRUE(ui.Tap(Path(page, "Windows/AllButton")));
    ASSERT_TRUE(Loaded(page));
    // Gives a late reply for the month time to arrive; without this wait the checks below could
    // pass before it did any harm.
    Settle();
    EXPECT_TRUE(page->isALL);
    EXPECT_FALSE(page->isMonth);
    // In the month window u00000 would be missing: 99 rows, led by 448.
    ASSERT_EQ(page->oSAListAdapter->Data()->Count(), 100);
    const auto& first = std::any_cast<const backend::UserRankListItem&>((*page->oSAListAdapter->Data())[0].ModelData);
    EXPECT_EQ(first.total, 449) << "u00000's old workout counts: the all-time list";

    // The same tap as before, now with a reply in, sends exactly one request.
    ASSERT_TRUE(ui.Tap(Path(page, "TitleBar/share")));
    h.Step();
    ASSERT_EQ(client->Count("getSharePictureByUserTimeRankingData"), shares + 1);
}

TEST_F(RankingPagesTest, AScrolledListNeverShowsAPhotoBesideTheWrongName) {
    ASSERT_TRUE(EnterMain());
    SeedHundred();
    auto* page = OpenPage<F02_Ranking>(kTime);
    ASSERT_NE(page, nullptr);
    auto* list = page->oSAListAdapter.Get();
    for (int step = 0; step < 12; ++step) {
        // Jumps of 700, held at the list's end, make rows change their record again and again.
        list->SetContentOffset(std::min(list->MaxOffset(), step * 700.0));
        h.Step();
        // Photos settle after steps 0, 3, 6 and 9 only. At the other jumps requests can still be
        // open while their row already shows someone else.
        if (step % 3 == 0) Settle();  // let some photos arrive between jumps
    }
    Settle();
    h.RunFor(0.3);
    // Without visible rows the loop below would check nothing and pass.
    ASSERT_GT(list->VisibleItemsCount(), 3);
    for (int v = 0; v < list->VisibleItemsCount(); ++v) {
        auto* holder = list->GetItemViewsHolder(v);
        // ItemIndex says which record the row shows now, so the photo is judged by that record and
        // not by the row's place on screen.
        const auto& record = std::any_cast<const backend::UserRankListItem&>((*list->Data())[holder->ItemIndex].ModelData);
        auto* photo = holder->root()->GetComponent<F02_1OSARankingItem>()->data->headPortrait.Get();
        SCOPED_TRACE(record.name);
        auto* asked = photo->gameObject()->GetComponent<WebImageRequest>();
        if (record.absUrl.empty()) {
            EXPECT_EQ(photo->sprite(), nullptr) << "the placeholder";
            // The request component may remain from an earlier record with a photo; then its url
            // has to be emptied, or its picture could still land here.
            EXPECT_TRUE(!asked || asked->url.empty());
        } else {
            ASSERT_NE(asked, nullptr);
            // The last photo asked for must be that of the record shown now.
            EXPECT_EQ(asked->url, record.absUrl);
        }
    }
}

}  // namespace
}  // namespace mypage_test
