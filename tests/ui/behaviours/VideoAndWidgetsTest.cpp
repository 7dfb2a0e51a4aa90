/*
 * Tests the video display glue, small tweened widgets and a picture carousel against fakes that
 * are worked by hand. The fake manager keeps its first-frame handlers until a test raises the
 * event; the carousel fixture can answer a list request at once, fail it or hold it back, and it
 * stores picture callbacks until a test runs them. Tests can therefore choose awkward orders, such
 * as an old reply after a new one or a picture for a destroyed slide. The tween tests also check
 * that nothing keeps running once the object is off or gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "BehaviourFixture.h"
#include "engine/anim/Ease.h"
#include "engine/core/Templates.h"
#include "engine/media/Texture.h"
#include "ui/behaviours/SmallWidgets.h"
#include "engine/video/FakeVideoPlayer.h"
#include "ui/behaviours/VideoDisplayGlue.h"

using namespace engine;
using ui_test::BehaviourFixture;

namespace {

// The course video component as the picture controls see it.
class FakeVideoManager : public IVideoManager {
public:
    IMediaPlayer* GetMediaPlayer() override { return player; }
    SubscriptionId SubscribeFirstFrameReady(std::function<void()> handler) override {
        // Ids count up from 1 and are not reused, so a late unsubscribe cannot remove a newer
        // handler.
        handlers[++next] = std::move(handler);
        return next;
    }
    void UnsubscribeFirstFrameReady(SubscriptionId id) override { handlers.erase(id); }
    void RaiseFirstFrameReady() {
        // A handler may unsubscribe while it runs; erasing from the map being walked would
        // invalidate the iterator, so a copy is walked.
        auto copy = handlers;
        for (auto& [id, h] : copy) h();
    }
    IMediaPlayer* player = nullptr;
    std::map<SubscriptionId, std::function<void()>> handlers;
    SubscriptionId next = 0;
};

class VideoGlueTest : public BehaviourFixture {
protected:
    VideoGlueTest() {
        VideoDisplayGlue::Manager = [this] { return &video; };
        video.player = GameObject::Create("Player")->AddComponent<engine::FakeVideoPlayer>();
    }
    // Members of this class go before the base fixture and its app, so the hook is cleared first
    // and cannot hand out a destroyed manager.
    ~VideoGlueTest() override { VideoDisplayGlue::Manager = nullptr; }
    FakeVideoManager video;
};

TEST_F(VideoGlueTest, AutoAddStaysHiddenAfterReenablingUntilTheNextFirstFrame) {
    GameObject* go = Rect("Video")->gameObject();
    auto* display = go->AddComponent<DisplayUGUI>();
    go->AddComponent<AutoAddMediaPlayerToUGUI>();
    Step();
    EXPECT_EQ(display->CurrentMediaPlayer(), video.player);
    // Connecting the player is not enough to show the display; that waits for the first frame.
    EXPECT_FALSE(display->enabled());
    video.RaiseFirstFrameReady();
    EXPECT_TRUE(display->enabled());

    go->SetActive(false);
    go->SetActive(true);
    // Two steps are checked, so that neither the first frame after enabling nor a later one shows
    // the old picture.
    Step();
    EXPECT_FALSE(display->enabled());
    Step();
    EXPECT_FALSE(display->enabled());
    video.RaiseFirstFrameReady();
    EXPECT_TRUE(display->enabled());

    GameObject::DestroyImmediate(go);
    // Destroying the object must drop its subscription, or the next event would call into a dead
    // component.
    EXPECT_TRUE(video.handlers.empty());
    video.RaiseFirstFrameReady();  // nothing left to call
}

TEST_F(VideoGlueTest, MediaPlayerToUGUIHidesItsRawImageAndShowDisplayOnlyConnects) {
    GameObject* go = Rect("Raw")->gameObject();
    auto* raw = go->AddComponent<RawImage>();
    go->AddComponent<MediaPlayerToUGUI>();
    EXPECT_EQ(video.handlers.size(), 1u);  // subscribed on creation
    Step();
    EXPECT_FALSE(raw->enabled());
    video.RaiseFirstFrameReady();
    EXPECT_TRUE(raw->enabled());
    EXPECT_EQ(raw->texture(), nullptr);

    GameObject* go2 = Rect("Shown")->gameObject();
    auto* display = go2->AddComponent<DisplayUGUI>();
    go2->AddComponent<ShowDisaplayUGUI>();
    Step();
    EXPECT_EQ(display->CurrentMediaPlayer(), video.player);
    // This component does not hide its display, so it is visible without any first-frame event.
    EXPECT_TRUE(display->enabled());
    GameObject::DestroyImmediate(go);
    // The second object is still alive, so the empty map also shows that it holds no subscription.
    EXPECT_TRUE(video.handlers.empty());
}

TEST_F(VideoGlueTest, WithoutAVideoManagerNothingIsConnected) {
    VideoDisplayGlue::Manager = nullptr;
    GameObject* go = Rect("Video")->gameObject();
    auto* display = go->AddComponent<DisplayUGUI>();
    go->AddComponent<AutoAddMediaPlayerToUGUI>();
    Step();
    EXPECT_EQ(display->CurrentMediaPlayer(), nullptr);
    // The display is hidden even though there was no player to connect.
    EXPECT_FALSE(display->enabled());
}

// ---- Small widgets ---------------------------------------------------------

using WidgetsTest = BehaviourFixture;

SpritePtr MakeSprite() { return Sprite::Create(std::make_shared<Texture>(2, 2)); }

TEST_F(WidgetsTest, CopyTextTakesTextAndAlphaButKeepsItsColour) {
    auto* src = Rect("Src")->gameObject()->AddComponent<Text>();
    auto* copy = Rect("Copy")->gameObject()->AddComponent<Text>();
    src->set_text("hello");
    src->set_color({1, 0, 0, 0.25f});
    // The copy differs from the source in both colour and alpha, so the checks can tell which of
    // them crosses over.
    copy->set_color({0, 0, 1, 1});
    auto* c = Rect("Link")->gameObject()->AddComponent<CopyTextStatus>();
    c->thisText = src;
    c->copyObject = copy;
    Step();
    EXPECT_EQ(copy->text(), "hello");
    EXPECT_EQ(copy->color().b, 1.0f);
    EXPECT_EQ(copy->color().a, 0.25f);
}

TEST_F(WidgetsTest, HeartJumpEnabledTwiceRunsOnePairOfTweens) {
    Image* heart = ImageAt("Heart");
    GameObject* go = heart->gameObject();
    // Kept inactive while the fields are filled, because enabling starts the tweens with these
    // values.
    go->SetActive(false);
    auto* jump = go->AddComponent<HeartJump>();
    jump->Image = heart;
    jump->p = Vec3(0.5f, 0.5f, 0);
    jump->duration = 1;
    go->SetActive(true);
    go->SetActive(false);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    go->SetActive(true);
    Step(0);
    // One tween scales and one fades. Had the first enabling left its pair behind, the count would
    // be 4.
    EXPECT_EQ(Tweens::ActiveCount(), 2);
    // The pair runs on the default curve; time is measured from the first
    // step after enabling.
    auto expectAt = [&](double passTime) {
        // Both tweens follow the same eased value e: the scale goes from 1 to 1.5, the alpha from
        // 1 to 0.
        float e = Evaluate(Tweens::defaultEase, static_cast<float>(passTime));
        EXPECT_NEAR(go->transform()->localScale.x, 1 + 0.5f * e, 0.03f) << passTime;
        EXPECT_NEAR(heart->color().a, 1 - e, 0.03f) << passTime;
    };
    RunFor(0.5, 0.05f);
    expectAt(0.5);
    // Each pass starts over.
    RunFor(0.7, 0.05f);
    // 0.5 + 0.7 = 1.2 s is one whole pass of 1 s and 0.2 s of the next.
    expectAt(0.2);
    go->SetActive(false);
    Step();
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(WidgetsTest, RotateTweenTurnsOncePerSecondAndStopsWithItsObject) {
    GameObject* go = Rect("Spinner")->gameObject();
    auto* spin = go->AddComponent<RotateTween>();
    Step(0);
    // Kept apart from the component, so the tween can still be asked about after its object is
    // destroyed.
    auto tween = spin->tweener;
    ASSERT_TRUE(tween);
    RunFor(2.5, 0.05f);
    EXPECT_NEAR(tween->Elapsed(), 2.5, 0.06);
    // 2.5 turns leave half a turn, 180 degrees; the margin of 20 covers one 0.05 s frame, which is
    // 18 degrees.
    EXPECT_NEAR(std::fmod(go->transform()->localEulerAngles.z, 360.0f), 180.0f, 20.0f);
    GameObject::Destroy(go);
    Step();
    EXPECT_FALSE(tween->IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

class CarouselTest : public BehaviourFixture {
protected:
    CarouselTest() {
        slideTemplate = ImageAt("Slide");
        slideTemplate->gameObject()->AddComponent<Button>();
        // Slides are cloned from this inactive template. It sits outside the slide parent, so the
        // parent's child count is the number of slides.
        slideTemplate->gameObject()->SetActive(false);
        parent = Rect("Slides")->gameObject();
        ctrl = Rect("Carousel")->gameObject()->AddComponent<HomePageCarouselOsaCtrl>();
        ctrl->insObject = slideTemplate->gameObject();
        ctrl->parent = parent;
        ctrl->carouselBar = [this](int n) { dots.push_back(n); };
        ctrl->picAction = [this](RotationDatas* d) { clicked = d ? d->rotationData.skipType : -1; };
        ctrl->rotationList = [this](int type, auto ok, auto fail) {
            askedType = type;
            // The reply is read when the stored function runs, not when the request is made.
            if (deferReplies) replies.push_back([this, ok] { ok(reply); });
            else if (failNext) fail(backend::ResponseData{});
            else ok(reply);
        };
        ctrl->getSprite = [this](const std::string& url, std::function<void(SpritePtr)> done) {
            pending.emplace_back(url, std::move(done));
        };
        for (int i = 0; i < 3; ++i) {
            backend::RotationData d;
            d.picUrl = "http://img/" + std::to_string(i);
            // Gives each entry its own number, so a click can be traced to its slide: 11 is the
            // second.
            d.skipType = 10 + i;
            reply.data.push_back(d);
        }
        Step();
    }
    Image* slideTemplate = nullptr;
    GameObject* parent = nullptr;
    HomePageCarouselOsaCtrl* ctrl = nullptr;
    backend::JRotationList reply;
    bool failNext = false;
    bool deferReplies = false;
    std::vector<std::function<void()>> replies;
    int askedType = 0;
    int clicked = 0;
    std::vector<int> dots;
    std::vector<std::pair<std::string, std::function<void(SpritePtr)>>> pending;
};

TEST_F(CarouselTest, ThreePicturesMakeThreeSlidesAndARebuildDestroysTheOldOnes) {
    ctrl->RefrshPic(2);
    EXPECT_EQ(askedType, 2);
    ASSERT_EQ(ctrl->photos.size(), 3u);
    EXPECT_EQ(dots, std::vector<int>{3});
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[1].first, "http://img/1");

    auto* second = ctrl->photos[1].Get();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetComponent<RotationDatas>()->rotationData.skipType, 11);
    second->GetComponent<Button>()->Press();
    EXPECT_EQ(clicked, 11);

    auto sprite = MakeSprite();
    pending[0].second(sprite);
    EXPECT_EQ(ctrl->photos[0]->GetComponent<Image>()->sprite(), sprite);

    // Keeps the old handles and callbacks past the rebuild: the handles must then read null, and
    // the callbacks must find no slide to fill.
    auto old = ctrl->photos;
    auto stale = pending;
    pending.clear();
    ctrl->RefrshPic(1);
    Step();
    for (auto& w : old) EXPECT_EQ(w.Get(), nullptr);
    EXPECT_EQ(ctrl->photos.size(), 3u);
    EXPECT_EQ(parent->childCount(), 3);
    // Pictures for the destroyed slides are dropped.
    stale[2].second(MakeSprite());
    // The new third slide has the same position as the one the late picture was meant for, and
    // must not receive it.
    for (auto& w : ctrl->photos) EXPECT_EQ(w->GetComponent<Image>()->sprite(), nullptr);
}

TEST_F(CarouselTest, EmptyOrFailedRepliesDoNothing) {
    reply.data.clear();
    ctrl->RefrshPic(1);
    // The first request succeeded with an empty list; this one takes the failure path.
    failNext = true;
    ctrl->RefrshPic(1);
    EXPECT_TRUE(ctrl->photos.empty());
    // The bar is not called with 0 either, so it keeps what it showed before.
    EXPECT_TRUE(dots.empty());
    EXPECT_EQ(parent->childCount(), 0);
}

}  // namespace

namespace {
TEST_F(CarouselTest, OnlyTheLatestRequestBuildsSlides) {
    deferReplies = true;
    ctrl->RefrshPic(1);
    ctrl->RefrshPic(1);
    ASSERT_EQ(replies.size(), 2u);
    // The newer reply comes first and builds the slides. If the older one were accepted
    // afterwards, the bar would be told a second time.
    replies[1]();
    replies[0]();  // the older reply comes last
    EXPECT_EQ(ctrl->photos.size(), 3u);
    EXPECT_EQ(parent->childCount(), 3);
    EXPECT_EQ(dots, std::vector<int>{3});
}
}  // namespace
