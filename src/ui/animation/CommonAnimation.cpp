/*
 * Moves up to seven properties of one object through lists of key values, each property in its own
 * coroutine with its own delay, duration and end action. A play cancels the routines of the one
 * before, then starts one for each property that is switched on and has a list worth playing.
 * PlayRoutine resets its property, walks the list pair by pair through Apply and counts itself
 * finished; the last to finish runs the shared end action and may hide or destroy the object. The
 * routines share the pause flag, the finish counters and the stop serial.
 */
#include "ui/animation/CommonAnimation.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "ui/animation/AnimationStep.h"
#include "ui/animation/WaitForUtils.h"

using ui_animation_detail::Clamp01Safe;
using ui_animation_detail::StepSize;

namespace {

// Compared with squared distances, so two values count as different from about 0.00001 apart.
constexpr float kDiffer = 9.99999944e-11f;

float SqrDiff(engine::Vec3 a, engine::Vec3 b) {
    engine::Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
float SqrDiff(engine::Vec2 a, engine::Vec2 b) {
    float x = a.x - b.x, y = a.y - b.y;
    return x * x + y * y;
}
float SqrDiff(engine::Color a, engine::Color b) {
    float r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b, al = a.a - b.a;
    return r * r + g * g + bl * bl + al * al;
}

// Two equal entries would animate nothing, so Play skips such a list, end action included. Three
// or more entries play without any comparison.
template <typename T>
bool PlayableVectors(const std::vector<T>& list) {
    if (list.size() > 2) return true;
    return list.size() == 2 && SqrDiff(list[0], list[1]) >= kDiffer;
}

engine::Vec2 Lerp2(engine::Vec2 a, engine::Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

engine::RectTransform* RectOf(engine::GameObject* go) {
    return go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
}

// An Image wins over a Text on the same object; the result is null if it has neither. `go` itself
// must not be null.
engine::Graphic* ColourTarget(engine::GameObject* go) {
    if (auto* image = go->GetComponent<engine::Image>()) return image;
    return go->GetComponent<engine::Text>();
}

// Adds the group on first use, so alpha also works on an object that had none. The new group stays
// interactable and keeps blocking raycasts, so a fade does not by itself switch input off.
engine::CanvasGroup* GroupOf(engine::GameObject* go) {
    auto* group = go->GetComponent<engine::CanvasGroup>();
    if (!group) {
        group = go->AddComponent<engine::CanvasGroup>();
        group->interactable = true;
        group->blocksRaycasts = true;
    }
    return group;
}

}  // namespace

bool CommonAnimation::IsPlayable(const std::vector<engine::Vec3>& list) { return PlayableVectors(list); }
bool CommonAnimation::IsPlayable(const std::vector<engine::Vec2>& list) { return PlayableVectors(list); }
bool CommonAnimation::IsPlayable(const std::vector<engine::Color>& list) { return PlayableVectors(list); }
// Floats are compared exactly, without the tolerance the vectors get: 0 and 0.000001 are a
// playable pair.
bool CommonAnimation::IsPlayable(const std::vector<float>& list) {
    if (list.size() > 2) return true;
    return list.size() == 2 && list[0] != list[1];
}

// A new kind needs a case here and in the switches below, down to Apply and SetValue, and a place
// in kOrder, or Play passes over it.
bool CommonAnimation::Enabled(AnimationType type) const {
    switch (type) {
        case AnimationType::Point: return point;
        case AnimationType::Angle: return angle;
        case AnimationType::Scale: return scale;
        case AnimationType::Color: return color;
        case AnimationType::Alpha: return alpha;
        case AnimationType::Size: return size;
        case AnimationType::FillAmount: return fillAmount;
    }
    return false;
}

bool CommonAnimation::Playable(AnimationType type) const {
    switch (type) {
        case AnimationType::Point: return IsPlayable(pointList);
        case AnimationType::Angle: return IsPlayable(angleList);
        case AnimationType::Scale: return IsPlayable(scaleList);
        case AnimationType::Color: return IsPlayable(colorList);
        case AnimationType::Alpha: return IsPlayable(alphaList);
        case AnimationType::Size: return IsPlayable(sizeList);
        case AnimationType::FillAmount: return IsPlayable(fillAmountList);
    }
    return false;
}

int CommonAnimation::Count(AnimationType type) const {
    switch (type) {
        case AnimationType::Point: return static_cast<int>(pointList.size());
        case AnimationType::Angle: return static_cast<int>(angleList.size());
        case AnimationType::Scale: return static_cast<int>(scaleList.size());
        case AnimationType::Color: return static_cast<int>(colorList.size());
        case AnimationType::Alpha: return static_cast<int>(alphaList.size());
        case AnimationType::Size: return static_cast<int>(sizeList.size());
        case AnimationType::FillAmount: return static_cast<int>(fillAmountList.size());
    }
    return 0;
}

float CommonAnimation::DelayOf(AnimationType type) const {
    switch (type) {
        case AnimationType::Point: return pointDelayTime;
        case AnimationType::Angle: return angleDelayTime;
        case AnimationType::Scale: return scaleDelayTime;
        case AnimationType::Color: return colorDelayTime;
        case AnimationType::Alpha: return alphaDelayTime;
        case AnimationType::Size: return sizeDelayTime;
        case AnimationType::FillAmount: return fillAmountDelayTime;
    }
    return 0;
}

float CommonAnimation::TimeOf(AnimationType type) const {
    switch (type) {
        case AnimationType::Point: return pointTime;
        case AnimationType::Angle: return angleTime;
        case AnimationType::Scale: return scaleTime;
        case AnimationType::Color: return colorTime;
        case AnimationType::Alpha: return alphaTime;
        case AnimationType::Size: return sizeTime;
        case AnimationType::FillAmount: return fillAmountTime;
    }
    return 0;
}

// Returns a reference, so the fallback after the switch must be a member, not a temporary. The
// action may be empty; PlayRoutine tests it before the call.
const CommonAnimation::Action& CommonAnimation::EndActionOf(AnimationType type) const {
    switch (type) {
        case AnimationType::Point: return pointEndAction;
        case AnimationType::Angle: return angleEndAction;
        case AnimationType::Scale: return scaleEndAction;
        case AnimationType::Color: return colorEndAction;
        case AnimationType::Alpha: return alphaEndAction;
        case AnimationType::Size: return sizeEndAction;
        case AnimationType::FillAmount: return fillAmountEndAction;
    }
    return lastEndAction;
}

// Sets the value at `t` between entries `segment` and `segment + 1`. False means that pair does
// not exist, which ends the routine. A missing Image, Text or RectTransform still gives true, so
// the kind runs its full time and is counted as finished.
bool CommonAnimation::Apply(AnimationType type, int segment, float t) {
    engine::GameObject* go = gameObject();
    if (!go || segment < 0 || segment + 1 >= Count(type)) return false;
    const size_t a = static_cast<size_t>(segment), b = a + 1;
    engine::Transform* tf = go->transform();
    switch (type) {
        case AnimationType::Point: {
            engine::Vec3 v = engine::Vec3::Lerp(pointList[a], pointList[b], t);
            if (caSpace == CASpace::TransformWorld) {
                tf->set_position(v);
            } else if (caSpace == CASpace::RectTransformSelf) {
                engine::EnsureRectTransform(go)->set_anchoredPosition3D(v);
            } else {
                tf->localPosition = v;
            }
            break;
        }
        case AnimationType::Angle: tf->localEulerAngles = engine::Vec3::Lerp(angleList[a], angleList[b], t); break;
        case AnimationType::Scale: tf->localScale = engine::Vec3::Lerp(scaleList[a], scaleList[b], t); break;
        case AnimationType::Color:
            if (engine::Graphic* g = ColourTarget(go)) g->set_color(engine::Color::Lerp(colorList[a], colorList[b], t));
            break;
        case AnimationType::Alpha: GroupOf(go)->set_alpha(engine::Lerp(alphaList[a], alphaList[b], t)); break;
        case AnimationType::Size:
            if (auto* rt = RectOf(go)) rt->set_sizeDelta(Lerp2(sizeList[a], sizeList[b], t));
            break;
        case AnimationType::FillAmount:
            if (auto* image = go->GetComponent<engine::Image>())
                image->set_fillAmount(engine::Lerp(fillAmountList[a], fillAmountList[b], t));
            break;
    }
    return true;
}

// Jumps to one entry without blending. An index outside the list is ignored, so Init may pass
// Count - 1 = -1 for an empty list.
void CommonAnimation::SetValue(AnimationType type, int index) {
    engine::GameObject* go = gameObject();
    if (!go || index < 0 || index >= Count(type)) return;
    const size_t i = static_cast<size_t>(index);
    engine::Transform* tf = go->transform();
    switch (type) {
        case AnimationType::Point:
            if (caSpace == CASpace::TransformWorld) tf->set_position(pointList[i]);
            else if (caSpace == CASpace::RectTransformSelf) {
                if (auto* rt = RectOf(go)) rt->set_anchoredPosition3D(pointList[i]);
            } else {
                tf->localPosition = pointList[i];
            }
            break;
        case AnimationType::Angle: tf->localEulerAngles = angleList[i]; break;
        case AnimationType::Scale: tf->localScale = scaleList[i]; break;
        case AnimationType::Color:
            if (engine::Graphic* g = ColourTarget(go)) g->set_color(colorList[i]);
            break;
        case AnimationType::Alpha: GroupOf(go)->set_alpha(alphaList[i]); break;
        case AnimationType::Size:
            if (auto* rt = RectOf(go)) rt->set_sizeDelta(sizeList[i]);
            break;
        case AnimationType::FillAmount:
            if (auto* image = go->GetComponent<engine::Image>()) image->set_fillAmount(fillAmountList[i]);
            break;
    }
}

// Looks only at the switches, not at Playable, so a list with a single entry still sets its value
// here though Play skips it.
void CommonAnimation::Init() {
    for (AnimationType type : kOrder)
        if (Enabled(type)) Init(type);
}

// With four entries played backwards this writes entry 3. It also lowers the shared pause flag, so
// a play begun after a pause is not left standing.
void CommonAnimation::Init(AnimationType type) {
    SetValue(type, isFoward ? 0 : Count(type) - 1);
    isPause = false;
    isStop = false;
}

// Cuts the routines off where they are: values stay half way and no end action runs. Stop, by
// contrast, lets each routine put its property back.
void CommonAnimation::StopRunning() {
    for (auto& handle : running_) StopCoroutine(handle);
    running_.clear();
}

void CommonAnimation::BeginPlay() {
    animationNum = 0;
    currentFisishNum = 0;
    isStop = true;
    // A new play takes over every property: the routines of the last one
    // must not go on driving them beside the new ones.
    StopRunning();
}

void CommonAnimation::StartKind(AnimationType type) {
    ++animationNum;
    // Sizes are written only to a RectTransform, so one has to be in place before the routine
    // starts.
    if (type == AnimationType::Size) engine::EnsureRectTransform(gameObject());
    // The serial is passed by value: a Stop from before this play has no effect on it, while a
    // later one makes the two differ.
    auto handle = StartCoroutine(PlayRoutine(type, DelayOf(type), TimeOf(type), stopSerial_));
    if (handle) running_.push_back(handle);
}

// On an inactive object the previous play is still cancelled, but nothing new starts. Otherwise
// the loop counts each kind before a routine can finish, as a routine waits at least one frame
// first; with three kinds, the shared end action therefore runs at the third finish, not the
// first.
void CommonAnimation::Play() {
    BeginPlay();
    engine::GameObject* go = gameObject();
    if (!go || !go->activeInHierarchy()) return;
    for (AnimationType type : kOrder)
        if (Enabled(type) && Playable(type)) StartKind(type);
}

#define MORVEXA_PLAY_ONE(Name, Type)                                         \
    void CommonAnimation::Name() {                                           \
        BeginPlay();                                                         \
        engine::GameObject* go = gameObject();                               \
        if (!go || !go->activeInHierarchy()) return;                         \
        if (Enabled(AnimationType::Type) && Playable(AnimationType::Type)) { \
            StartKind(AnimationType::Type);                                  \
        }                                                                    \
    }
// Playing one kind also cancels the others, as BeginPlay stops every routine. animationNum is then
// 1, so this kind's finish also runs lastEndAction.
MORVEXA_PLAY_ONE(PlayPoint, Point)
MORVEXA_PLAY_ONE(PlayAngle, Angle)
MORVEXA_PLAY_ONE(PlayScale, Scale)
MORVEXA_PLAY_ONE(PlayColor, Color)
MORVEXA_PLAY_ONE(PlayAlpha, Alpha)
MORVEXA_PLAY_ONE(PlaySize, Size)
MORVEXA_PLAY_ONE(PlayFillAmount, FillAmount)
#undef MORVEXA_PLAY_ONE

void CommonAnimation::Stop() {
    // Takes effect when a routine next reaches its serial check: about a frame later when moving,
    // up to about 0.1 s when paused, and only after the wait when still in its delay. The routine
    // then returns to its starting value and runs no end action.
    isStop = true;
    // Every routine compares its serial with this one, so the stop reaches
    // all running kinds even though the first reset lowers the flag.
    ++stopSerial_;
}

// Does not stop running routines itself; with its list empty, a moving routine gets false from
// Apply at its next step and ends without an end action.
void CommonAnimation::Clear() {
    pointList.clear();
    angleList.clear();
    scaleList.clear();
    colorList.clear();
    alphaList.clear();
    sizeList.clear();
    fillAmountList.clear();
    pointEndAction = angleEndAction = scaleEndAction = colorEndAction = nullptr;
    alphaEndAction = sizeEndAction = fillAmountEndAction = lastEndAction = nullptr;
    point = angle = scale = color = alpha = size = fillAmount = false;
    pointDelayTime = angleDelayTime = scaleDelayTime = colorDelayTime = 0;
    alphaDelayTime = sizeDelayTime = fillAmountDelayTime = 0;
    pointTime = angleTime = scaleTime = colorTime = alphaTime = sizeTime = fillAmountTime = 0;
    isStop = isDisappear = isPause = isBackInit = isLoop = isPingPong = isAutoPlay = false;
    isFoward = true;
    disType = DisappearType::Destroy;
    caSpace = CASpace::TransformSelf;
}

// Finished routines keep their handles in running_ until the next play or a disable, so the size
// of the list would count too many.
int CommonAnimation::RunningCount() const {
    int n = 0;
    for (const auto& handle : running_)
        if (handle.IsRunning()) ++n;
    return n;
}

// Copies the settings and end actions but no run state: handles, counters, stop serial and the
// pause and stop flags are left out, so the copy does not take over a play in progress. A new
// setting has to be added here and in Clear.
std::unique_ptr<engine::Component> CommonAnimation::Clone() const {
    auto copy = std::make_unique<CommonAnimation>();
    copy->point = point;
    copy->angle = angle;
    copy->scale = scale;
    copy->color = color;
    copy->alpha = alpha;
    copy->size = size;
    copy->fillAmount = fillAmount;
    copy->pointEndAction = pointEndAction;
    copy->angleEndAction = angleEndAction;
    copy->scaleEndAction = scaleEndAction;
    copy->colorEndAction = colorEndAction;
    copy->alphaEndAction = alphaEndAction;
    copy->sizeEndAction = sizeEndAction;
    copy->fillAmountEndAction = fillAmountEndAction;
    copy->lastEndAction = lastEndAction;
    copy->pointList = pointList;
    copy->angleList = angleList;
    copy->scaleList = scaleList;
    copy->colorList = colorList;
    copy->alphaList = alphaList;
    copy->sizeList = sizeList;
    copy->fillAmountList = fillAmountList;
    copy->pointDelayTime = pointDelayTime;
    copy->angleDelayTime = angleDelayTime;
    copy->scaleDelayTime = scaleDelayTime;
    copy->colorDelayTime = colorDelayTime;
    copy->alphaDelayTime = alphaDelayTime;
    copy->sizeDelayTime = sizeDelayTime;
    copy->fillAmountDelayTime = fillAmountDelayTime;
    copy->pointTime = pointTime;
    copy->angleTime = angleTime;
    copy->scaleTime = scaleTime;
    copy->colorTime = colorTime;
    copy->alphaTime = alphaTime;
    copy->sizeTime = sizeTime;
    copy->fillAmountTime = fillAmountTime;
    copy->caSpace = caSpace;
    copy->isLoop = isLoop;
    copy->isPingPong = isPingPong;
    copy->isFoward = isFoward;
    copy->isAutoPlay = isAutoPlay;
    copy->isBackInit = isBackInit;
    copy->isDisappear = isDisappear;
    copy->disType = disType;
    copy->set_enabled(enabled());
    return copy;
}

// Runs on each enable, so an auto-playing object that is hidden and shown again starts over, since
// OnDisable dropped its routines.
void CommonAnimation::OnEnable() {
    if (isAutoPlay) Play();
}

void CommonAnimation::OnDisable() {
    StopAllCoroutines();
    running_.clear();
}

engine::Routine CommonAnimation::PlayRoutine(AnimationType type, float delay, float duration,
                                             std::uint64_t stopSerial) {
    if (delay != 0) co_await WaitForUtils::WaitForSecondsRealtime(delay);
    // Reset only after the delay; until then the object keeps whatever value it had.
    Init(type);
    // A local copy, because ping-pong flips the direction from pass to pass while isFoward goes on
    // naming the configured start for Init.
    bool forward = isFoward;
    const int n = Count(type);
    if (n < 2) co_return;
    // `duration` covers the whole list: 3 entries over 2 s are 2 segments at 1 segment per second.
    // A duration of 0 gives infinity here, which StepSize turns into a full segment per frame.
    const float speed = static_cast<float>(n - 1) / duration;
    int segment = forward ? 0 : n - 2;
    float progress = forward ? 0.0f : 1.0f;
    float step = 0;
    for (;;) {
        // Frame check: the step is taken from the delta of the frame that
        // has just run.
        if (forward ? progress < 1 : progress > 0) {
            engine::App* app = engine::App::Current();
            step = StepSize(speed, duration, app ? app->time().deltaTime : 0.0f);
        }
        if (stopSerial != stopSerial_) {
            Init(type);
            co_return;
        }
        co_await WaitForUtils::WaitFrame;

        // Frame step.
        if (isPause) {
            // The step is dropped, not saved up, so progress resumes where it stood. Going back to
            // the loop's top also lets a Stop reach a paused routine.
            co_await WaitForUtils::WaitForSecondsRealtime(0.1f);
            continue;
        }
        // Overshoot is discarded, so each entry is hit exactly at the cost of a little time: at
        // 0.3 per frame a segment takes four frames, at 0.3, 0.6, 0.9 and 1.
        progress = forward ? std::min(progress + step, 1.0f) : std::max(progress - step, 0.0f);
        // The list may have been cleared under a running routine.
        if (!Apply(type, segment, Clamp01Safe(progress))) co_return;
        if (forward ? progress < 1 : progress > 0) continue;

        progress = forward ? 0.0f : 1.0f;
        // With 3 entries, forward goes on from segment 0 (0 + 2 < 3) and ends after segment 1;
        // backward starts at segment 1 and ends after segment 0.
        if (forward ? segment + 2 < n : segment > 0) {
            segment += forward ? 1 : -1;
            continue;
        }
        // Read at the end of each pass, so clearing isLoop lets the current pass finish and then
        // runs the end actions. Ping-pong turns back from the entry just reached; without it the
        // value jumps to the starting end. The delay is repeated before each pass.
        if (isLoop) {
            if (isPingPong) forward = !forward;
            segment = forward ? 0 : n - 2;
            progress = forward ? 0.0f : 1.0f;
            if (delay != 0) co_await WaitForUtils::WaitForSecondsRealtime(delay);
            continue;
        }
        // Keeps an exception from a callback inside the routine. The rest of the end step is then
        // skipped, the finish count included if the kind's own action threw.
        try {
            if (const Action& end = EndActionOf(type)) end();
            ++currentFisishNum;
            if (isBackInit) Init(type);
            if (currentFisishNum == animationNum) {
                if (lastEndAction) lastEndAction();
                // Comes after the shared end action, so that action runs before the object is
                // hidden or destroyed.
                if (isDisappear) {
                    engine::GameObject* go = gameObject();
                    if (disType == DisappearType::Destroy) engine::GameObject::Destroy(go);
                    else go->SetActive(false);
                }
            }
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("animation end step failed: ") + e.what(), "UI");
        } catch (...) {
            engine::Log::Warning("animation end step failed", "UI");
        }
        co_return;
    }
}
