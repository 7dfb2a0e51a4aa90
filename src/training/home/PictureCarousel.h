#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backend/records/HomeRecords.h"
#include "engine/anim/Timer.h"
#include "engine/anim/Tween.h"
#include "engine/canvas/EventInterfaces.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

class RotationDatas;

// One page dot.
class PictureCarouselPoint : public engine::Component {
public:
    engine::Weak<engine::RectTransform> rectTransform;
    void Awake() override;
};

// The page dots under the banner strip; the dot of the banner in view is
// the wide one.
class PictureCarouselBar : public engine::Component {
public:
    static constexpr engine::Vec2 kSelected{42, 21};
    static constexpr engine::Vec2 kNormal{22, 21};

    std::vector<engine::Weak<PictureCarouselPoint>> pictureCarouselPoints;
    std::string insPoint = "PictureCarouselPoint";  // dot template
    engine::Weak<engine::GameObject> insParent;
    engine::Weak<engine::RectTransform> content;  // the slide strip
    bool StartSizeCtrl = false;

    void InstantiatePoint(int number);
    // The page in view for the strip's position: |((x + d) / d)(n - 1) - (n - 1)|.
    float CurrentPage() const;
    void Update() override;
};

// A second dot bar for carousel layouts; no carousel of the app drives it.
class PictureCarouselNew : public engine::Component {
public:
    engine::Vec2 PointNormalSize{24, 24};
    engine::Vec2 PointSelectSize{38.4f, 24};
    std::string carouselPoint = "PictureCarouselPoint";
    engine::Weak<engine::GameObject> parent;
    std::vector<engine::Weak<engine::GameObject>> points;

    void InsCarousePoint(int number);
    void SelectPoint(int index);
};

// The banner strip of the home page: one tappable slide per banner of a
// picture type, sliding on every 6 s, paused while the user drags it,
// collapsed when the server has no banner.
class PictureCarousel : public engine::Component,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
public:
    static constexpr float kSlideSeconds = 6;
    static constexpr float kMoveSeconds = 1.25f;

    using RotationListRequest =
        std::function<void(int picType, std::function<void(const backend::JRotationList&)> ok)>;

    int picType = 1;
    std::vector<engine::Weak<engine::GameObject>> photos;
    std::string insObject = "PictureCarouselSlide";  // slide template
    engine::Weak<engine::RectTransform> parent;      // the strip
    engine::Weak<PictureCarouselBar> carouselBar;
    engine::Weak<engine::LayoutGroup> HomePageVerticalLayout;
    std::function<void(RotationDatas*)> picAction;
    engine::Vec2 initRectTransformsizeDelta;
    engine::RectOffset initRectOffset;
    engine::TimerPtr _timer;
    std::vector<engine::Vec3> _positionDatas;

    // The banner request; MorvexaWebAPI::RotationList when unset.
    RotationListRequest rotationList;

    void InitData();
    void RefrshPic(int type);
    void PauseAutoPlay();
    void ResumeAutoPlay();
    bool collapsed() const { return collapsed_; }

    void OnBeginDrag(engine::PointerEventData&) override { PauseAutoPlay(); }
    void OnDrag(engine::PointerEventData&) override { PauseAutoPlay(); }
    void OnEndDrag(engine::PointerEventData&) override { ResumeAutoPlay(); }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Build(const backend::JRotationList& reply);
    void SetHeight(float height);
    void AutoPlay();
    engine::Routine AutoPlayRoutine(int fill);
    // Only the reply of the latest fill builds slides.
    int fill_ = 0;
    int counter_ = 1;
    bool collapsed_ = false;
    bool dragging_ = false;
    engine::TweenPtr move_;
};

// The slide and dot templates.
void RegisterPictureCarouselTemplates();
