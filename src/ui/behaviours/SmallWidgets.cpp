/*
 * Runs small screen decorations and a banner carousel. The two tween components keep handles to
 * the loops they start, because endless tweens do not finish by themselves and must be killed on
 * disable or destruction. In the carousel a refresh clears the old slides and sends a numbered
 * request, the reply builds slides from a template, and the pictures arrive later. Its callbacks
 * hold weak handles, so one that comes after its target is gone does nothing.
 */
#include "ui/behaviours/SmallWidgets.h"

#include "backend/api/MorvexaWebAPI.h"
#include "backend/cache/WebTextureManager.h"
#include "engine/anim/Ease.h"
#include "engine/anim/TransformTweens.h"
#include "engine/anim/ui/UiTweens.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"

void CopyTextStatus::Update() {
    auto* src = thisText.Get();
    auto* copy = copyObject.Get();
    if (!src || !copy) return;
    if (copy->text() != src->text()) copy->set_text(src->text());
    engine::Color c = copy->color();
    c.a = src->color().a;
    copy->set_color(c);
}

std::unique_ptr<engine::Component> CopyTextStatus::Clone() const {
    auto copy = std::make_unique<CopyTextStatus>();
    copy->thisText = thisText;
    copy->copyObject = copyObject;
    return copy;
}

void CopyTextStatus::RemapReferences(const engine::ReferenceMap& map) {
    engine::RemapReference(thisText, map);
    engine::RemapReference(copyObject, map);
}

// The running tween handles stay behind. A clone starts its own pair in OnEnable, and shared
// handles would let one heart's StopAll kill the other's tweens.
std::unique_ptr<engine::Component> HeartJump::Clone() const {
    auto copy = std::make_unique<HeartJump>();
    copy->Image = Image;
    copy->p = p;
    copy->duration = duration;
    return copy;
}

void HeartJump::RemapReferences(const engine::ReferenceMap& map) { engine::RemapReference(Image, map); }

void HeartJump::StopAll() {
    if (scaleTween_) scaleTween_->Kill();
    if (fadeTween_) fadeTween_->Kill();
    scaleTween_.reset();
    fadeTween_.reset();
}

void HeartJump::OnEnable() {
    StopAll();
    engine::Tweens::Kill(static_cast<const engine::Object*>(transform()));
    auto* img = Image.Get();
    if (img) engine::Tweens::Kill(static_cast<const engine::Object*>(img));
    // The loops start from the current values, so a heart stopped midway must be put back first.
    // With p.x = 0.2 and a stop at scale 1.1, the next swell would otherwise run from 1.1 to 1.3
    // instead of from 1 to 1.2.
    transform()->localScale = engine::Vec3(1, 1, 1);
    if (img) img->set_color(engine::Color{1, 1, 1, 1});
    scaleTween_ = engine::DOBlendableScaleBy(transform(), p, duration)->SetLoops(-1, engine::LoopType::Restart);
    if (img) fadeTween_ = engine::DOFade(img, 0.0f, duration)->SetLoops(-1, engine::LoopType::Restart);
}

void HeartJump::OnDisable() { StopAll(); }

void RotateTween::Start() {
    // A full turn ends at the orientation it began with, so FastBeyond360 is needed to keep the
    // 360 degrees from being shortened to no turn. Linear easing keeps the speed even where one
    // loop meets the next.
    tweener = engine::DOLocalRotate(transform(), engine::Vec3(0, 0, 360), 1.0f, engine::RotateMode::FastBeyond360)
                  ->SetEase(engine::Ease::Linear)
                  ->SetLoops(-1, engine::LoopType::Restart);
}

void RotateTween::OnDestroy() {
    if (tweener) tweener->Kill();
    tweener.reset();
}

std::unique_ptr<engine::Component> RotationDatas::Clone() const {
    auto copy = std::make_unique<RotationDatas>();
    copy->rotationData = rotationData;
    return copy;
}

// The old slides go before the request is sent, so the carousel is empty while waiting and stays
// empty if the request fails.
void HomePageCarouselOsaCtrl::RefrshPic(int type) {
    for (auto& slide : photos)
        if (auto* go = slide.Get()) engine::GameObject::Destroy(go);
    photos.clear();

    engine::Weak<HomePageCarouselOsaCtrl> self(this);
    // The number is raised before sending, so even a reply delivered inside the call matches. With
    // requests 1 and 2 in flight, reply 1 finds request_ at 2 and is dropped.
    const int request = ++request_;
    auto ok = [self, request](const backend::JRotationList& reply) {
        auto* me = self.Get();
        if (me && me->request_ == request) me->Build(reply);
    };
    auto fail = [](const backend::ResponseData&) {};
    if (rotationList) {
        rotationList(type, ok, fail);
    } else {
        MorvexaWebAPI::RotationList(type, ok, fail);
    }
}

void HomePageCarouselOsaCtrl::Build(const backend::JRotationList& reply) {
    if (reply.data.empty()) return;
    auto* templ = insObject.Get();
    if (!templ) return;
    for (const auto& pic : reply.data) {
        engine::GameObject* slide = engine::Templates::Instantiate(*templ, parent.Get());
        if (!slide) continue;
        slide->SetActive(true);
        auto* holder = slide->GetComponent<RotationDatas>();
        if (!holder) holder = slide->AddComponent<RotationDatas>();
        holder->rotationData = pic;

        engine::Weak<HomePageCarouselOsaCtrl> self(this);
        engine::Weak<RotationDatas> weakHolder(holder);
        if (auto* button = slide->GetComponentInChildren<engine::Button>(true)) {
            // picAction is looked up at the click, so it may be set or changed after the slides
            // are built.
            button->onClick.AddListener([self, weakHolder] {
                auto* me = self.Get();
                auto* h = weakHolder.Get();
                if (me && h && me->picAction) me->picAction(h);
            });
        }
        // The picture may come back after the slide was rebuilt or the page
        // closed: the weak handle drops it then.
        engine::Weak<engine::Image> image(slide->GetComponentInChildren<engine::Image>(true));
        // A null sprite leaves the picture the template came with.
        auto setSprite = [image](engine::SpritePtr sprite) {
            if (!sprite) return;
            if (auto* img = image.Get()) img->set_sprite(std::move(sprite));
        };
        if (getSprite) {
            getSprite(pic.picUrl, setSprite);
        } else {
            WebTextureManager::GetSprite(pic.picUrl, setSprite);
        }
        photos.emplace_back(slide);
    }
    if (carouselBar) carouselBar(static_cast<int>(reply.data.size()));
}
