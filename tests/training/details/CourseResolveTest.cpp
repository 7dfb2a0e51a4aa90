/*
 * Opens the teaching page from the sample course's details page and checks it together with the
 * shared video player. Each test starts with OpenTeaching, which taps through the real pages, then
 * uses Items to read the rows in child order, so items[0] is the first segment. Taps go in through
 * the UI, and the results are read from the player's call log, its playing state, and the texts
 * and buttons of the page and its rows.
 */
#include <gtest/gtest.h>

#include "training/details/DetailsFixture.h"

namespace {

class CourseResolveTest : public course_test::DetailsFixture {
protected:
    // The sample's teaching page, opened from its first section's button.
    CourseResolveC04* OpenTeaching() {
        auto* details = OpenLoaded("course-sample");
        if (!details) return nullptr;
        ScrollPage(details, 0);
        EXPECT_TRUE(ui.Tap(PathIn(Rows(details)[0], "Toggle/ExplainBtn")));
        h.Step();
        // The cast gives null when some other page is on top. EXPECT records that without
        // stopping, so callers assert on the returned pointer before using it.
        auto* page = dynamic_cast<CourseResolveC04*>(stack->CurrentPanel());
        EXPECT_NE(page, nullptr);
        return page;
    }
    std::vector<CourseResolveItem*> Items(CourseResolveC04* page) {
        std::vector<CourseResolveItem*> out;
        for (size_t i = 0; i < page->ListContent->childCount(); ++i)
            if (auto* row = page->ListContent->GetChild(i)->GetComponent<CourseResolveItem>()) out.push_back(row);
        return out;
    }
    // activeSelf is the button's own flag, so a hidden parent does not count here.
    static bool Shows(engine::Weak<engine::Button>& b) { return b->gameObject()->activeSelf(); }
};

}  // namespace

TEST_F(CourseResolveTest, OpensWithTheFirstRowChosenItsVideoWaitingAndTheCoverUnchanged) {
    auto* page = OpenTeaching();
    ASSERT_NE(page, nullptr);
    auto items = Items(page);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0]->Toggle->isOn());
    EXPECT_FALSE(items[1]->Toggle->isOn());
    EXPECT_EQ(items[0]->CourseName->text(), "Arms up");
    EXPECT_EQ(items[1]->VideoDuration->text(), "00'02''");
    // Opens keeps just the player's "open" calls, so back() is the latest video asked for,
    // whatever calls followed it.
    EXPECT_EQ(Opens().back(), "open " + items[0]->info.fileUrl + " 0");
    EXPECT_EQ(page->CoveImage->sprite(), nullptr);
    EXPECT_EQ(page->Details->text(), items[0]->info.detail) << "the chosen segment's description";

    ASSERT_TRUE(ui.Tap(PathIn(items[1], "Toggle")));
    h.Step();
    EXPECT_EQ(Opens().back(), "open " + items[1]->info.fileUrl + " 0");
    EXPECT_EQ(page->Details->text(), items[1]->info.detail);
    // The cover comes from the stand-in's picture route.
    Wait([&] { return page->CoveImage->sprite() != nullptr; });
}

TEST_F(CourseResolveTest, PauseShowsEveryPlayButtonAndPlayShowsPauseOnTheChosenRowOnly) {
    auto* page = OpenTeaching();
    ASSERT_NE(page, nullptr);
    auto items = Items(page);
    h.RunFor(0.2);
    ASSERT_TRUE(ui.Tap(PathIn(page, "Video/PlayBtn")));
    h.RunFor(0.2);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(Shows(page->PauseBtn));
    EXPECT_TRUE(Shows(items[0]->PauseBtn));
    EXPECT_FALSE(Shows(items[0]->PlayBtn));
    EXPECT_TRUE(Shows(items[1]->PlayBtn));
    EXPECT_FALSE(Shows(items[1]->PauseBtn));

    // Pausing from the row's button, not the page's, must stop the same player and turn the page's
    // button back too.
    ASSERT_TRUE(ui.Tap(PathIn(items[0], "Toggle/PauseBtn")));
    h.RunFor(0.2);
    EXPECT_FALSE(player->isPlaying());
    for (auto* row : items) EXPECT_TRUE(Shows(row->PlayBtn));
    EXPECT_TRUE(Shows(page->PlayBtn));
}

TEST_F(CourseResolveTest, BackFromTheScreenCastHelpLeavesThePlayerStopped) {
    auto* page = OpenTeaching();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ui.Tap(PathIn(page, "TitleBar/ScreencastHelp")));
    h.Step();
    ASSERT_NE(dynamic_cast<H5UIView*>(stack->CurrentPanel()), nullptr);
    stack->Back();
    h.Step();
    // Compares pointers: the same page object must come back, not a new one. Its player then holds
    // no media at all, which is more than being paused.
    ASSERT_EQ(stack->CurrentPanel(), page);
    EXPECT_FALSE(player->hasMedia());
    EXPECT_FALSE(player->isPlaying());
}
