/*
 * Builds tweens that move, resize, shake, fade and tint canvas components. A function wraps the
 * component in getter and setter lambdas, registers the tween through Tweens::Add and then names
 * the component as its target. The plain cases share Make, while shakes and jumps construct their
 * own tween types. The lambdas hold a bare component pointer, so the target matters: it ends the
 * tween when the component is destroyed, before the setter could reach a dead object.
 */
#include "engine/anim/ui/UiTweens.h"

#include "engine/anim/TransformTweens.h"
#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"

namespace engine {
namespace {

// T is spelled out by the callers because a lambda can't be deduced as a std::function. Taking the
// target as an Object selects the SetTarget overload that also watches for destruction; a void
// pointer would serve as a kill key only.
template <class T>
TweenPtr Make(const Object* target, std::function<T()> get, std::function<void(T)> set, T end, float duration) {
    return Tweens::Add(std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end, duration))
        ->SetTarget(target);
}

}  // namespace

TweenPtr DOAnchorPos(RectTransform* rt, Vec2 end, float duration) {
    if (!rt) return InactiveTween("DOAnchorPos");
    // Writes x and y together, so beside a DOAnchorPosX on the same rectangle the tween that steps
    // later in the frame decides x.
    return Make<Vec2>(rt, [rt] { return rt->anchoredPosition(); }, [rt](Vec2 v) { rt->set_anchoredPosition(v); },
                      end, duration);
}

TweenPtr DOAnchorPosX(RectTransform* rt, float end, float duration) {
    if (!rt) return InactiveTween("DOAnchorPosX");
    return Make<float>(rt, [rt] { return rt->anchoredPosition().x; },
                       [rt](float v) {
                           // Reads the position afresh at each step and replaces x alone, so a y
                           // written meanwhile by another tween or by layout code survives.
                           Vec2 p = rt->anchoredPosition();
                           p.x = v;
                           rt->set_anchoredPosition(p);
                       },
                       end, duration);
}

TweenPtr DOAnchorPosY(RectTransform* rt, float end, float duration) {
    if (!rt) return InactiveTween("DOAnchorPosY");
    return Make<float>(rt, [rt] { return rt->anchoredPosition().y; },
                       [rt](float v) {
                           // If an x tween has just written 40, this reads (40, old y) and writes
                           // back (40, v), so the two axes can run together with different eases
                           // and durations.
                           Vec2 p = rt->anchoredPosition();
                           p.y = v;
                           rt->set_anchoredPosition(p);
                       },
                       end, duration);
}

TweenPtr DOAnchorPos3D(RectTransform* rt, Vec3 end, float duration) {
    if (!rt) return InactiveTween("DOAnchorPos3D");
    return Make<Vec3>(rt, [rt] { return rt->anchoredPosition3D(); },
                      [rt](Vec3 v) { rt->set_anchoredPosition3D(v); }, end, duration);
}

TweenPtr DOSizeDelta(RectTransform* rt, Vec2 end, float duration) {
    if (!rt) return InactiveTween("DOSizeDelta");
    return Make<Vec2>(rt, [rt] { return rt->sizeDelta(); }, [rt](Vec2 v) { rt->set_sizeDelta(v); }, end, duration);
}

TweenPtr DOShakeAnchorPos(RectTransform* rt, float duration, Vec2 strength, int vibrato, float randomness,
                          bool fadeOut) {
    if (!rt) return InactiveTween("DOShakeAnchorPos");
    // ShakeTween works in Vec3, so the position is widened on reading and v.xy() drops z again on
    // writing.
    return Tweens::Add(std::make_shared<ShakeTween>([rt] { return Vec3(rt->anchoredPosition()); },
                                                    [rt](Vec3 v) { rt->set_anchoredPosition(v.xy()); }, duration,
                                                    Vec3(strength), vibrato, randomness, fadeOut))
        ->SetTarget(static_cast<const Object*>(rt));
}

TweenPtr DOJumpAnchorPos(RectTransform* rt, Vec2 end, float power, int jumps, float duration) {
    if (!rt) return InactiveTween("DOJumpAnchorPos");
    // The hop is added to y on top of the straight path. With power 50 and 2 jumps, eased progress
    // 0.25 gives hop 0.5 and a lift of 50 * 4 * 0.5 * 0.5 = 50; at 0.5 the hop wraps to 0 and the
    // rectangle is back on the path.
    return Tweens::Add(std::make_shared<JumpTween<Vec2>>([rt] { return rt->anchoredPosition(); },
                                                         [rt](Vec2 v) { rt->set_anchoredPosition(v); }, end, power,
                                                         jumps, duration))
        ->SetTarget(static_cast<const Object*>(rt));
}

TweenPtr DOFade(CanvasGroup* group, float end, float duration) {
    if (!group) return InactiveTween("DOFade");
    return Make<float>(group, [group] { return group->alpha(); }, [group](float v) { group->set_alpha(v); }, end,
                       duration);
}

TweenPtr DOFade(Graphic* graphic, float end, float duration) {
    if (!graphic) return InactiveTween("DOFade");
    return Make<float>(graphic, [graphic] { return graphic->color().a; },
                       [graphic](float v) {
                           Color c = graphic->color();
                           c.a = v;
                           graphic->set_color(c);
                       },
                       end, duration);
}

TweenPtr DOColor(Graphic* graphic, Color end, float duration) {
    if (!graphic) return InactiveTween("DOColor");
    // Alpha is written along with the rest, so beside a DOFade on the same graphic the later
    // writer in a frame sets it.
    return Make<Color>(graphic, [graphic] { return graphic->color(); },
                       [graphic](Color c) { graphic->set_color(c); }, end, duration);
}

TweenPtr DOFillAmount(Image* image, float end, float duration) {
    if (!image) return InactiveTween("DOFillAmount");
    // The target is the image's Graphic base, the same Object address that DOFade and DOColor use,
    // so one Tweens::Kill on the graphic stops the fill as well.
    return Make<float>(static_cast<const Graphic*>(image), [image] { return image->fillAmount(); },
                       [image](float v) { image->set_fillAmount(v); }, end, duration);
}

}  // namespace engine
