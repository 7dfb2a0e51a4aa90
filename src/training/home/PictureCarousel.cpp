/*
 * Runs a strip of banner slides with page dots that moves on by itself. A refresh clears the old
 * slides and dots and asks for banners of one type; the reply either builds a slide per banner or
 * folds the area to zero height. The strip's anchored x is the shared state: the timer's tween
 * moves it and the dot bar reads it in Update, so no page number passes between them. InitData has
 * to run before the first refresh, because refreshing restores the height and padding saved there.
 */
#include "training/home/PictureCarousel.h"

#include <cmath>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/anim/ui/UiTweens.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "services/analytics/BuriedPointManagement.h"
#include "shell/helpers/BrakmoorExtension.h"
#include "ui/behaviours/SmallWidgets.h"
#include "ui/theme/PageKit.h"

void PictureCarouselPoint::Awake() {
    if (!rectTransform) rectTransform = gameObject()->GetComponent<engine::RectTransform>();
}

// ---- dots ----

void PictureCarouselBar::InstantiatePoint(int number) {
    // Old dots go first, so passing 0 just clears the bar, as RefrshPic does. StartSizeCtrl stays
    // false until the full set exists, so Update leaves a bar alone when it has fewer than two
    // pages or a template was missing.
    for (auto& point : pictureCarouselPoints)
        if (auto* p = point.Get()) engine::GameObject::Destroy(p->gameObject());
    pictureCarouselPoints.clear();
    StartSizeCtrl = false;
    if (number < 2 || !insParent) return;
    for (int i = 0; i < number; ++i) {
        auto* dot = engine::Templates::Instantiate(insPoint, insParent.Get());
        if (!dot) return;
        auto* point = dot->GetComponent<PictureCarouselPoint>();
        if (!point) point = dot->AddComponent<PictureCarouselPoint>();
        // Update skips a dot with no rectTransform, so it is filled in here; Awake keeps one that
        // is already set, so a second call changes nothing.
        point->Awake();
        pictureCarouselPoints.emplace_back(point);
    }
    StartSizeCtrl = true;
}

float PictureCarouselBar::CurrentPage() const {
    auto* strip = content.Get();
    const float n = static_cast<float>(pictureCarouselPoints.size());
    if (!strip || n == 0) return 0;
    const float d = strip->sizeDelta().x;
    if (d == 0) return 0;
    const float x = strip->anchoredPosition().x;
    // d is one slide width for each slide past the first, so the result is |x| divided by the
    // slide width. With 3 slides of 984, d is 1968; at x = -984 this is (984 / 1968) * 2 - 2 = -1,
    // giving page 1. During a move it is a fraction.
    return std::fabs(((x + d) / d) * (n - 1) - (n - 1));
}

void PictureCarouselBar::Update() {
    if (!StartSizeCtrl) return;
    const float p = CurrentPage();
    for (size_t i = 0; i < pictureCarouselPoints.size(); ++i) {
        auto* point = pictureCarouselPoints[i].Get();
        auto* rect = point ? point->rectTransform.Get() : nullptr;
        if (!rect) continue;
        const float fi = static_cast<float>(i);
        // The range is half-open, so a position midway between two pages widens one dot: at p =
        // 0.5 dot 0 fails the test and dot 1 passes.
        rect->set_sizeDelta(fi - 0.5f <= p && p < fi + 0.5f ? kSelected : kNormal);
    }
}

void PictureCarouselNew::InsCarousePoint(int number) {
    for (auto& point : points)
        if (auto* p = point.Get()) engine::GameObject::Destroy(p);
    points.clear();
    if (!parent) return;
    for (int i = 0; i < number; ++i) {
        auto* dot = engine::Templates::Instantiate(carouselPoint, parent.Get());
        if (!dot) return;
        dot->SetActive(true);
        points.emplace_back(dot);
    }
}

void PictureCarouselNew::SelectPoint(int index) {
    if (index < 0 || static_cast<size_t>(index) >= points.size()) return;
    for (size_t i = 0; i < points.size(); ++i) {
        auto* dot = points[i].Get();
        auto* rect = dot ? dot->GetComponent<engine::RectTransform>() : nullptr;
        if (rect) rect->set_sizeDelta(static_cast<int>(i) == index ? PointSelectSize : PointNormalSize);
    }
}

// ---- carousel ----

void PictureCarousel::InitData() {
    // Call this while the area is open: an empty reply sets the height and top padding to 0, and
    // saving after that would make those zeros the values to restore.
    if (auto* rect = gameObject()->GetComponent<engine::RectTransform>()) initRectTransformsizeDelta = rect->sizeDelta();
    // Inside a layout the height is the layout element's.
    if (auto* element = gameObject()->GetComponent<engine::LayoutElement>())
        initRectTransformsizeDelta.y = element->preferredHeight();
    if (auto* layout = HomePageVerticalLayout.Get()) initRectOffset = layout->padding();
}

void PictureCarousel::SetHeight(float height) {
    if (auto* rect = gameObject()->GetComponent<engine::RectTransform>())
        rect->set_sizeDelta({rect->sizeDelta().x, height});
    if (auto* element = gameObject()->GetComponent<engine::LayoutElement>()) element->set_preferredHeight(height);
}

void PictureCarousel::RefrshPic(int type) {
    picType = type;
    for (auto& photo : photos)
        if (auto* p = photo.Get()) engine::GameObject::Destroy(p);
    photos.clear();
    if (_timer) _timer->Cancel();
    _timer.reset();
    if (carouselBar) carouselBar->InstantiatePoint(0);
    collapsed_ = false;
    SetHeight(initRectTransformsizeDelta.y);
    if (auto* layout = HomePageVerticalLayout.Get()) layout->set_padding(initRectOffset);
    if (auto* strip = parent.Get()) strip->set_anchoredPosition({0, strip->anchoredPosition().y});

    // Numbered before the request goes out, so a rotationList that answers at once still passes
    // the check. If two refreshes follow each other, the first reply holds 1 while fill_ is
    // already 2, and it is dropped.
    const int fill = ++fill_;
    engine::Weak<PictureCarousel> self(this);
    auto onReply = [self, fill](const backend::JRotationList& reply) {
        auto* carousel = self.Get();
        // A later refresh replaced this one, or the page is gone.
        if (!carousel || carousel->fill_ != fill) return;
        carousel->Build(reply);
    };
    // The web request's failure handler is empty, so the area then keeps its height with no
    // slides; only a reply with an empty list collapses it.
    if (rotationList)
        rotationList(type, onReply);
    else
        MorvexaWebAPI::RotationList(type, onReply, [](const backend::ResponseData&) {});
}

void PictureCarousel::Build(const backend::JRotationList& reply) {
    if (reply.data.empty()) {
        collapsed_ = true;
        SetHeight(0);
        if (auto* layout = HomePageVerticalLayout.Get()) {
            auto padding = layout->padding();
            padding.top = 0;
            layout->set_padding(padding);
        }
        return;
    }
    auto* strip = parent.Get();
    if (!strip) return;
    float width = initRectTransformsizeDelta.x;
    if (auto* rect = gameObject()->GetComponent<engine::RectTransform>(); rect && rect->rect().width > 0)
        width = rect->rect().width;
    for (size_t k = 0; k < reply.data.size(); ++k) {
        auto* slide = engine::Templates::Instantiate(insObject, strip->gameObject());
        if (!slide) return;
        slide->set_name("Slide" + std::to_string(k));
        // The x given is the slide's centre: at width 984, slide 1 sits at 984 * 1.5 = 1476 and
        // covers 984 to 1968.
        if (auto* rect = slide->GetComponent<engine::RectTransform>())
            rect->SetPlacement({0, 0}, {0, 1}, {width, 0}, {width * (static_cast<float>(k) + 0.5f), 0});
        auto* holder = slide->GetComponent<RotationDatas>();
        if (!holder) holder = slide->AddComponent<RotationDatas>();
        holder->rotationData = reply.data[k];
        // The listener holds weak handles, so a tap does nothing once the carousel or the slide's
        // data is gone.
        engine::Weak<PictureCarousel> self(this);
        engine::Weak<RotationDatas> held(holder);
        if (auto* button = slide->GetComponent<engine::Button>())
            button->onClick.AddListener([self, held] {
                auto* carousel = self.Get();
                auto* data = held.Get();
                if (!carousel || !data) return;
                if (carousel->picAction) carousel->picAction(data);
                BuriedPointManagement bpm;
                bpm.bannerTitle = data->rotationData.picTitle;
                bpm.bannerId = std::to_string(data->rotationData.picId);
                bpm.bannerNum = std::to_string(data->rotationData.sortNo);
                bpm.BannerClick();
            });
        if (auto* title = slide->FindChild("Title"))
            if (auto* text = title->GetComponent<engine::Text>()) text->set_text(reply.data[k].picTitle);
        if (auto* picture = slide->FindChild("Picture"); picture && !reply.data[k].picUrl.empty()) {
            auto* image = picture->GetComponent<engine::Image>();
            image->set_color(engine::Color::White());  // the picture untinted once it is there
            BrakmoorExtension::SetWebImage(image, reply.data[k].picUrl);
        }
        photos.emplace_back(slide);
    }
    // The strip is stretched over its view and wider by the slides past the first.
    strip->set_sizeDelta({width * static_cast<float>(reply.data.size() - 1), strip->sizeDelta().y});
    AutoPlay();
    if (carouselBar) carouselBar->InstantiatePoint(static_cast<int>(reply.data.size()));
}

void PictureCarousel::AutoPlay() {
    if (_timer) _timer->Cancel();
    _timer.reset();
    StartCoroutine(AutoPlayRoutine(fill_));
}

engine::Routine PictureCarousel::AutoPlayRoutine(int fill) {
    // Waits a frame so the new slides can be laid out before their rects are measured. A refresh
    // during that frame raises fill_, and this run ends without registering a timer for slides
    // that were replaced.
    co_await engine::WaitFrame();
    if (fill != fill_) co_return;
    _positionDatas.clear();
    for (size_t k = 0; k < photos.size(); ++k) {
        auto* slide = photos[k].Get();
        auto* rect = slide ? slide->GetComponent<engine::RectTransform>() : nullptr;
        const engine::Rect r = rect ? rect->rect() : engine::Rect{};
        _positionDatas.push_back({k == 0 ? 0.0f : static_cast<float>(k) * r.width, r.height, 0});
    }
    // Slide 0 is already in view, so the first tick goes to 1. With three slides the counter runs
    // 1, 2, then 3 exceeds the last index 2 and wraps to 0.
    counter_ = 1;
    engine::Weak<PictureCarousel> self(this);
    _timer = engine::Timer::Register(
        kSlideSeconds,
        [self] {
            auto* carousel = self.Get();
            if (!carousel || carousel->_positionDatas.empty()) return;
            if (carousel->counter_ > static_cast<int>(carousel->_positionDatas.size()) - 1) carousel->counter_ = 0;
            if (auto* strip = carousel->parent.Get()) {
                // Stops a move still under way, so two tweens don't pull the strip at once.
                if (carousel->move_) carousel->move_->Kill();
                carousel->move_ = engine::DOAnchorPosX(
                    strip, -carousel->_positionDatas[static_cast<size_t>(carousel->counter_)].x, kMoveSeconds);
            }
            ++carousel->counter_;
        },
        true, false, gameObject());
    if (!isActiveAndEnabled() || dragging_) _timer->Pause();
}

void PictureCarousel::PauseAutoPlay() {
    // Recorded even when there is no timer yet, so a timer registered in the middle of a drag
    // starts paused.
    dragging_ = true;
    if (!_timer) return;
    _timer->Pause();
    _timer->Restart();
}

void PictureCarousel::ResumeAutoPlay() {
    dragging_ = false;
    if (_timer) _timer->Resume();
}

void PictureCarousel::OnEnable() {
    if (_timer) {
        _timer->Restart();
        _timer->Resume();
    }
}

void PictureCarousel::OnDisable() {
    if (_timer) {
        _timer->Pause();
        _timer->Restart();
    }
}

void PictureCarousel::OnDestroy() {
    if (_timer) _timer->Cancel();
    if (move_) move_->Kill();
}

void RegisterPictureCarouselTemplates() {
    engine::Templates::Register("PictureCarouselSlide", [](engine::GameObject& root) {
        auto* rect = engine::EnsureRectTransform(&root);
        // This placement is provisional; Build replaces it with the measured width. Build also
        // looks up the Picture and Title children by name, so those names must stay in step with
        // it.
        rect->SetPlacement({0, 0}, {0, 1}, {960, 0}, {480, 0});
        auto* panel = theme::MakeRounded(root, theme::color::Surface, theme::radius::Large);
        root.AddComponent<engine::Button>()->targetGraphic = panel;
        auto* picture = theme::AddPanel(root, "Picture", theme::color::SurfaceHigh, theme::radius::Large);
        picture->raycastTarget = false;
        auto* title = theme::AddLabel(root, "Title", "", theme::TextRole::Heading, theme::color::TextPrimary,
                                      engine::TextAnchor::LowerLeft);
        title->rectTransform()->Stretch(theme::space::L, theme::space::L, theme::space::L, theme::space::L);
        title->raycastTarget = false;
        root.AddComponent<RotationDatas>();
    });
    engine::Templates::Register("PictureCarouselPoint", [](engine::GameObject& root) {
        auto* rect = engine::EnsureRectTransform(&root);
        rect->set_sizeDelta(PictureCarouselBar::kNormal);
        theme::MakeRounded(root, theme::color::TextSecondary, 10);
        root.AddComponent<PictureCarouselPoint>();
    });
}
