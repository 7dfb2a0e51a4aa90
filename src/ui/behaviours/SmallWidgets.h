#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/records/HomeRecords.h"
#include "backend/records/ResponseData.h"
#include "engine/anim/Tween.h"
#include "engine/canvas/Sprite.h"
#include "engine/canvas/UiClone.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

// Every frame the copy takes the source's text and alpha, keeping its own
// red, green and blue (a shadow or outline text following its source).
class CopyTextStatus : public engine::Component, public engine::IReferenceOwner {
public:
    engine::Weak<engine::Text> thisText;
    engine::Weak<engine::Text> copyObject;

    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;
};

// A heart that swells by `p` and fades out once per `duration`, for ever,
// while enabled.
class HeartJump : public engine::Component, public engine::IReferenceOwner {
public:
    engine::Weak<engine::Image> Image;
    engine::Vec3 p{0, 0, 0};
    float duration = 1;

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void StopAll();
    engine::TweenPtr scaleTween_;
    engine::TweenPtr fadeTween_;
};

// Spins its object once per second counter-clockwise, for ever.
class RotateTween : public engine::Component {
public:
    engine::TweenPtr tweener;

    void Start() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<RotateTween>(); }
};

// The data holder of one banner slide.
class RotationDatas : public engine::Component {
public:
    backend::RotationData rotationData;
    std::unique_ptr<engine::Component> Clone() const override;
};

// A banner carousel built from the server's banner list.
class HomePageCarouselOsaCtrl : public engine::Component {
public:
    using RotationListRequest = std::function<void(int picType, std::function<void(const backend::JRotationList&)> ok,
                                                   std::function<void(const backend::ResponseData&)> fail)>;
    using SpriteRequest = std::function<void(const std::string& url, std::function<void(engine::SpritePtr)> done)>;

    int picType = 1;
    float photoIntervalTime = 3;
    std::vector<engine::Weak<engine::GameObject>> photos;
    engine::Weak<engine::GameObject> insObject;
    engine::Weak<engine::GameObject> parent;
    // The page-dot bar's InstantiatePoint(number); nothing while unset.
    std::function<void(int number)> carouselBar;
    std::function<void(RotationDatas*)> picAction;

    // The banner list request and the web image cache; the endpoint and
    // the cache when unset (tests plug fakes in).
    RotationListRequest rotationList;
    SpriteRequest getSprite;

    void RefrshPic(int type);
    void PictureCarouselShowOrHide(std::function<void()> action) { (void)action; }
    void PicCarousel() {}

private:
    void Build(const backend::JRotationList& reply);
    // Only the reply of the latest request builds slides, so two quick
    // refreshes never leave both lists on the carousel.
    int request_ = 0;
};
