/*
 * Drives a banner carousel on a test canvas and checks its slides, dots, timing and page layout.
 * The fixture swaps the carousel's banner request for a list of held callbacks, so a test first
 * asks with RefrshPic, then calls Answer to deliver a chosen number of banners, and only then
 * moves the clock with RunFor. Results are read from the strip's offset, the dot list and the
 * column's padding. The last test uses none of this: it builds its own app and checks a separate
 * dot bar.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/canvas/CanvasFixture.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/core/Templates.h"
#include "training/home/PictureCarousel.h"
#include "ui/behaviours/SmallWidgets.h"

namespace {

// A carousel 800 wide in a padded column, its banner replies in the test's hand.
class PictureCarouselTest : public canvas_test::CanvasFixture {
protected:
    void SetUp() override {
        RegisterPictureCarouselTemplates();
        auto* column = Rect("Column", nullptr, {}, {1000, 700});
        layout = column->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
        // The third value is the top padding. An empty reply must turn this 40 into 0, and a
        // refill must bring it back.
        layout->set_padding({10, 10, 40, 10});
        auto* rect = Rect("Carousel", nullptr, {0, 100}, {800, 300});
        auto* go = rect->gameObject();
        go->AddComponent<engine::Image>()->set_color({1, 1, 1, 0});
        strip = Rect("Strip", go, {}, {0, 0});
        strip->SetPlacement({0, 0}, {1, 1}, {0, 0}, {0, 0});
        // With the pivot on the left edge, the strip's x is 0 at the first slide and drops by 800
        // per slide; Shown depends on this.
        strip->set_pivot({0, 0.5f});
        auto* scroll = go->AddComponent<engine::ScrollRect>();
        scroll->vertical = false;
        scroll->set_content(strip);
        carousel = go->AddComponent<PictureCarousel>();
        carousel->parent = strip;
        // The carousel lies directly under the canvas, not in the column, so this pointer is its
        // link to the padding it changes.
        carousel->HomePageVerticalLayout = layout;
        auto* dots = Rect("Dots", nullptr, {0, -200}, {400, 30});
        bar = dots->gameObject()->AddComponent<PictureCarouselBar>();
        bar->insParent = dots->gameObject();
        bar->content = strip;
        carousel->carouselBar = bar;
        // Replies are kept in request order instead of being given at once, so a test can answer
        // late, out of order or not at all.
        carousel->rotationList = [this](int type, std::function<void(const backend::JRotationList&)> ok) {
            askedTypes.push_back(type);
            pending.push_back(std::move(ok));
        };
        Step();
        carousel->InitData();
    }
    // Templates are registered globally, so they are cleared before the next test registers its
    // own.
    void TearDown() override { engine::Templates::Clear(); }
    void Step(float dt = 1.0f / 60.0f) { app->Step(dt); }
    void RunFor(double seconds) { app->RunFor(seconds, 1.0f / 60.0f); }

    static backend::JRotationList Banners(int n) {
        backend::JRotationList list;
        for (int i = 0; i < n; ++i) {
            backend::RotationData d;
            d.picId = i + 1;
            d.sortNo = i + 1;
            d.picTitle = "Banner " + std::to_string(i + 1);
            list.data.push_back(d);
        }
        return list;
    }
    // The request number counts from 0 in the order asked; at() throws if that request was never
    // made.
    void Answer(size_t request, int banners) {
        pending.at(request)(Banners(banners));
        Step();
        Step();
    }
    // The banner in view: the strip's left edge over the slide width.
    int Shown() const { return static_cast<int>(std::lround(-strip->anchoredPosition().x / 800)); }
    float Height() const { return carousel->gameObject()->GetComponent<engine::RectTransform>()->sizeDelta().y; }

    engine::VerticalLayoutGroup* layout = nullptr;
    engine::RectTransform* strip = nullptr;
    PictureCarousel* carousel = nullptr;
    PictureCarouselBar* bar = nullptr;
    std::vector<int> askedTypes;
    std::vector<std::function<void(const backend::JRotationList&)>> pending;
};

TEST_F(PictureCarouselTest, NoBannersCollapseTheCarouselAndThePageTopPadding) {
    carousel->RefrshPic(6);
    EXPECT_EQ(askedTypes, std::vector<int>{6});
    Answer(0, 0);
    EXPECT_EQ(Height(), 0);
    EXPECT_EQ(layout->padding(), (engine::RectOffset{10, 10, 0, 10}));
    EXPECT_TRUE(bar->pictureCarouselPoints.empty());
    // A refill shows it again at its first size and padding.
    carousel->RefrshPic(6);
    // Both values are back before the second request has any answer, so RefrshPic itself restores
    // them.
    EXPECT_EQ(Height(), 300);
    EXPECT_EQ(layout->padding().top, 40);
}

TEST_F(PictureCarouselTest, OneBannerHasNoDotsAndStays) {
    carousel->RefrshPic(6);
    Answer(0, 1);
    EXPECT_EQ(carousel->photos.size(), 1u);
    EXPECT_TRUE(bar->pictureCarouselPoints.empty());
    // Longer than two six-second intervals, so a carousel that wrongly moved a single banner would
    // have started by now.
    RunFor(13);
    EXPECT_EQ(strip->anchoredPosition().x, 0);
}

TEST_F(PictureCarouselTest, ThreeBannersSlideEverySixSecondsAndWrapAround) {
    carousel->RefrshPic(6);
    Answer(0, 3);
    ASSERT_EQ(bar->pictureCarouselPoints.size(), 3u);
    RunFor(5.9);
    EXPECT_EQ(Shown(), 0);
    // This reaches the six-second mark, and 1.3 s more lets the slide come to rest. The later
    // readings at 13.3 s and 19.3 s keep the same distance from the moves at 12 s and 18 s.
    RunFor(0.1 + 1.3);
    EXPECT_EQ(Shown(), 1);
    RunFor(6);
    EXPECT_EQ(Shown(), 2);
    RunFor(6);
    EXPECT_EQ(Shown(), 0);
    // The dot of the banner in view is the wide one.
    auto size = [&](size_t i) { return bar->pictureCarouselPoints[i]->rectTransform->sizeDelta(); };
    EXPECT_EQ(size(0), PictureCarouselBar::kSelected);
    EXPECT_EQ(size(1), PictureCarouselBar::kNormal);
    RunFor(6);
    EXPECT_EQ(size(1), PictureCarouselBar::kSelected);
    EXPECT_EQ(size(0), PictureCarouselBar::kNormal);
}

TEST_F(PictureCarouselTest, ADragDelaysTheNextMoveByAFullInterval) {
    carousel->RefrshPic(6);
    Answer(0, 3);
    RunFor(5);
    engine::UiDriver ui;
    // A short drag that returns where it started, so only the timing counts.
    ASSERT_TRUE(ui.DragBy("Canvas/Carousel", {-60, 0}, 6));
    strip->set_anchoredPosition({0, 0});
    // Five seconds had passed before the drag, so without a restart the move would come about one
    // second into this wait.
    RunFor(5.5);
    EXPECT_EQ(Shown(), 0) << "the count started again at the drag's end";
    RunFor(0.6 + 1.3);
    EXPECT_EQ(Shown(), 1);
}

TEST_F(PictureCarouselTest, LeavingThePagePausesAndComingBackCountsAfresh) {
    carousel->RefrshPic(6);
    Answer(0, 3);
    RunFor(4);
    carousel->gameObject()->SetActive(false);
    RunFor(20);
    carousel->gameObject()->SetActive(true);
    // Neither the 4 s before leaving nor the 20 s away may count, so 5.8 s after the return the
    // first banner still shows.
    RunFor(5.8);
    EXPECT_EQ(Shown(), 0);
    RunFor(0.3 + 1.3);
    EXPECT_EQ(Shown(), 1);
}

TEST_F(PictureCarouselTest, TwoQuickRefreshesGiveOneSetOfSlides) {
    carousel->RefrshPic(6);
    carousel->RefrshPic(6);
    Answer(1, 2);
    Answer(0, 3);  // the older reply comes last and is dropped
    EXPECT_EQ(carousel->photos.size(), 2u);
    // Counts the slide objects themselves, so leftovers from the dropped reply would show here
    // even if photos were right.
    EXPECT_EQ(strip->gameObject()->childCount(), 2u);
    EXPECT_EQ(bar->pictureCarouselPoints.size(), 2u);
}

TEST_F(PictureCarouselTest, ATapHandsTheBannerToItsOwner) {
    std::vector<int> tapped;
    carousel->picAction = [&](RotationDatas* d) { tapped.push_back(d->rotationData.picId); };
    carousel->RefrshPic(6);
    Answer(0, 2);
    engine::UiDriver ui;
    ASSERT_TRUE(ui.Tap("Canvas/Carousel/Strip/Slide0"));
    // Slide0 holds the first banner, and Banners numbers its ids from 1.
    EXPECT_EQ(tapped, std::vector<int>{1});
}

TEST(PictureCarouselNewTest, SelectedDotIsWiderAndOutOfRangeIsIgnored) {
    engine::App app;
    engine::Templates::Register("Dot", [](engine::GameObject& root) { engine::EnsureRectTransform(&root); });
    auto* go = engine::GameObject::Create("Bar");
    auto* bar = go->AddComponent<PictureCarouselNew>();
    bar->carouselPoint = "Dot";
    bar->parent = go;
    bar->InsCarousePoint(3);
    ASSERT_EQ(bar->points.size(), 3u);
    bar->SelectPoint(1);
    auto size = [&](size_t i) { return bar->points[i]->GetComponent<engine::RectTransform>()->sizeDelta(); };
    EXPECT_EQ(size(1), bar->PointSelectSize);
    EXPECT_EQ(size(0), bar->PointNormalSize);
    // Three points have indices 0 to 2, so 3 is the first one out of range; point 1 must stay
    // selected.
    bar->SelectPoint(3);
    EXPECT_EQ(size(1), bar->PointSelectSize);
    engine::Templates::Clear();
}

}  // namespace
