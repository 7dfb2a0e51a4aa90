/*
 * Plays keyframe tracks as coroutine chains, at most one chain for each built-in kind plus chains
 * started directly. A play call notes its kind in playingKind_, StartChain filters the tracks and
 * replaces the running chain of that kind, and StartLink files a Run and starts ChainRoutine for
 * one track. When its pass ends, that routine starts the next link, loops, or finishes the chain.
 * The chains share the pause and stop flags and currentPlayingCount, which decides when the last
 * end action and the disappearing happen.
 */
#include "ui/animation/CommonAnimationNew.h"

#include <exception>
#include <string>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "ui/animation/AnimationStep.h"
#include "ui/animation/WaitForUtils.h"

using ui_animation_detail::Clamp01Safe;
using ui_animation_detail::StepSize;

namespace {
// A track needs a segment to play: shorter ones are left out of a chain.
bool Playable(const std::shared_ptr<CommonAnimationBase>& track) {
    return track && track->GetAnimationListCount() >= 2;
}
}  // namespace

// Asks the coroutine handles instead of reading currentPlayingCount. The two can differ: after
// OnDisable this gives 0 while the count may still be raised.
int CommonAnimationNew::RunningCount() const {
    int n = 0;
    for (const auto& kind : runs_)
        for (const auto& run : kind)
            if (run->handle.IsRunning()) ++n;
    return n;
}

// With uncount, each run still marked as counted is taken off currentPlayingCount. A run that
// finished normally has already cleared its mark, so it is not subtracted twice. With two kinds
// playing, replacing one brings the count from 2 to 1, and the new routine raises it to 2 again.
void CommonAnimationNew::StopKind(Kind kind, bool uncount) {
    for (auto& run : runs_[kind]) {
        if (run->handle.IsRunning()) StopCoroutine(run->handle);
        if (uncount && run->counted) --currentPlayingCount;
        run->counted = false;
    }
    runs_[kind].clear();
}

void CommonAnimationNew::PlayAll() {
    // Called again on every drag of the My page: the chains of the last
    // play end here, so no property is driven by two routines at once.
    for (int k = 0; k < kKinds; ++k) StopKind(static_cast<Kind>(k), false);
    // StopKind was told not to uncount, so the count is reset here. This also drops what OnDisable
    // left in it after clearing the runs.
    currentPlayingCount = 0;
    PlayPoint(-1);
    PlayAngle(-1);
    PlayScale(-1);
    PlayColor(-1);
    PlayAlpha(-1);
    PlaySize(-1);
    PlayFillAmount(-1);
}

// The public play methods take no kind, so it is handed to StartChain through playingKind_ and put
// back to kOther afterwards; otherwise a later direct call would replace a chain of this kind.
template <typename T>
CommonAnimationNew* CommonAnimationNew::PlayKind(Kind kind, bool enabled, const std::vector<std::shared_ptr<T>>& list,
                                                 int index) {
    if (!enabled) return this;
    // The size is cast to int because a comparison with the unsigned size would turn -1 into a
    // huge number and reject the whole-list request.
    if (index >= static_cast<int>(list.size())) {
        engine::Log::Warning("animation track index " + std::to_string(index) + " is outside the list", "UI");
        return this;
    }
    playingKind_ = kind;
    if (index < 0) {
        TrackList tracks(list.begin(), list.end());
        PlayAllByAnimationType(tracks);
    } else {
        PlayOneByAnimation(list[static_cast<size_t>(index)]);
    }
    playingKind_ = kOther;
    return this;
}

CommonAnimationNew* CommonAnimationNew::PlayPoint(int index) { return PlayKind(kPoint, point, pointAnimationList, index); }
CommonAnimationNew* CommonAnimationNew::PlayAngle(int index) { return PlayKind(kAngle, angle, angleAnimationList, index); }
CommonAnimationNew* CommonAnimationNew::PlayScale(int index) { return PlayKind(kScale, scale, scaleAnimationList, index); }
CommonAnimationNew* CommonAnimationNew::PlayColor(int index) { return PlayKind(kColor, color, colorAnimationList, index); }
CommonAnimationNew* CommonAnimationNew::PlayAlpha(int index) { return PlayKind(kAlpha, alpha, alphaAnimationList, index); }
CommonAnimationNew* CommonAnimationNew::PlaySize(int index) { return PlayKind(kSize, size, sizeAnimationList, index); }
CommonAnimationNew* CommonAnimationNew::PlayFillAmount(int index) {
    return PlayKind(kFill, fillAmount, fillAmountAnimationList, index);
}

// On an inactive object nothing starts, and a chain of the same kind is not replaced either.
CommonAnimationNew* CommonAnimationNew::PlayAllByAnimationType(const TrackList& tracks) {
    engine::GameObject* go = gameObject();
    if (!go || !go->activeInHierarchy() || tracks.empty()) return this;
    return StartChain(playingKind_, tracks);
}

CommonAnimationNew* CommonAnimationNew::PlayOneByAnimation(const std::shared_ptr<CommonAnimationBase>& track) {
    engine::GameObject* go = gameObject();
    if (!go || !go->activeInHierarchy() || !track) return this;
    return StartChain(playingKind_, TrackList{track});
}

CommonAnimationNew* CommonAnimationNew::StartChain(Kind kind, TrackList tracks) {
    // Filtering comes before StopKind, so a request without a playable track leaves the running
    // chain alone.
    std::erase_if(tracks, [](const auto& t) { return !Playable(t); });
    if (tracks.empty()) return this;
    if (kind != kOther) StopKind(kind, true);
    playBaseMb = this;
    // All links of the chain share this fixed list. Later changes to the component's lists do not
    // reach a running chain, but changes to the track objects do, since only pointers are held.
    auto shared = std::make_shared<const TrackList>(std::move(tracks));
    // A backward chain begins at the last track: with three playable tracks it plays 2, 1, 0.
    int first = isFoward ? 0 : static_cast<int>(shared->size()) - 1;
    StartLink(kind, std::move(shared), isFoward, first);
    return this;
}

// Both the Run and the routine belong to playBaseMb when it is set, so the flags, the count and
// the end action used are those of that component.
void CommonAnimationNew::StartLink(Kind kind, std::shared_ptr<const TrackList> tracks, bool chainForward, int index) {
    CommonAnimationNew* base = playBaseMb ? playBaseMb : this;
    auto& runs = base->runs_[kind];
    // Only runs that have ended and no longer count are swept out. A run ended by isStop is still
    // marked as counted, so it stays for StopKind to subtract.
    std::erase_if(runs, [](const auto& r) { return !r->handle.IsRunning() && !r->counted; });
    auto run = std::make_shared<Run>();
    runs.push_back(run);
    run->handle = base->StartCoroutine(base->ChainRoutine(kind, std::move(tracks), chainForward, index, run));
}

// Plays one track, then decides what follows. The list and the run are held by shared pointers
// passed by value, so they outlive the caller while the coroutine is suspended.
engine::Routine CommonAnimationNew::ChainRoutine(Kind kind, std::shared_ptr<const TrackList> tracks, bool chainForward,
                                                 int index, std::shared_ptr<Run> run) {
    // Counted before the delay, so a chain still waiting to begin holds back the end action of the
    // others.
    ++currentPlayingCount;
    run->counted = true;
    // Both flags belong to the component, so a starting link clears them for the other chains as
    // well.
    isPause = false;
    isStop = false;
    std::shared_ptr<CommonAnimationBase> track = (*tracks)[static_cast<size_t>(index)];
    if (track->delayTime != 0) co_await WaitForUtils::WaitForSecondsRealtime(track->delayTime);

    track->Init(gameObject());
    const float speed = track->GetSpeed();
    const int count = track->GetAnimationListCount();
    // The direction is fixed for this pass. The pingPong flip below changes the track only for its
    // next pass.
    const bool forward = track->foward;
    int segment = track->GetCurrentStartIndex();
    float progress = forward ? 0.0f : 1.0f;
    while (forward ? progress < 1 : progress > 0) {
        co_await WaitForUtils::WaitFrame;
        // Stop wins over pause, so a paused chain can still be stopped.
        if (isStop) co_return;
        if (isPause) {
            co_await WaitForUtils::WaitFrame;
            continue;
        }
        engine::App* app = engine::App::Current();
        float step = StepSize(speed, track->playTime, app ? app->time().deltaTime : 0.0f);
        progress = Clamp01Safe(forward ? progress + step : progress - step);
        track->PlayAnimation(segment, progress);
        if (forward ? progress < 1 : progress > 0) continue;

        // Every segment begins at its own end of the range; progress beyond the previous segment's
        // end is not carried over.
        progress = forward ? 0.0f : 1.0f;
        // A segment joins two neighbouring keys, so four keys give segments 0 to 2. Forward,
        // segment 1 goes on because 1 + 2 < 4, while segment 2 ends the pass. Backward, the pass
        // ends after segment 0.
        if (forward ? segment + 2 < count : segment > 0) {
            segment += forward ? 1 : -1;
            continue;
        }
        // Uncounted before the callback runs, so a callback that plays this kind again does not
        // make StopKind subtract this run a second time.
        --currentPlayingCount;
        run->counted = false;
        try {
            track->PlayEndAction();
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("animation end callback failed: ") + e.what(), "UI");
            // A failed callback ends the whole chain here: no direction flip, no next track, no
            // loop and no last end action.
            co_return;
        }
        if (track->pingPong) track->foward = !track->foward;
        const int last = static_cast<int>(tracks->size()) - 1;
        int next = chainForward ? index + 1 : index - 1;
        if (next >= 0 && next <= last) {
            StartLink(kind, tracks, chainForward, next);
            co_return;
        }
        // With three tracks a plain loop plays 0, 1, 2, 0, 1, 2. With isPingPong it plays 0, 1, 2,
        // 2, 1, 0, so the track at the turn runs twice in a row. A looping chain does not get to
        // the end handling below.
        if (isLoop) {
            if (isPingPong) chainForward = !chainForward;
            StartLink(kind, tracks, chainForward, chainForward ? 0 : last);
            co_return;
        }
        // Goes back to the track this chain began with, which is the last one in the list for a
        // backward chain.
        if (isBackInit) (*tracks)[static_cast<size_t>(chainForward ? 0 : last)]->Init(gameObject());
        // Other chains may still be counted, so only the one that brings the count down to zero
        // runs the end action and then removes or hides the object.
        if (currentPlayingCount <= 0) {
            if (lastEndAction) lastEndAction();
            if (isDisappear) {
                engine::GameObject* go = gameObject();
                if (disType == DisappearType::Destroy) engine::GameObject::Destroy(go);
                else go->SetActive(false);
            }
        }
        co_return;
    }
}

// An index inside the list replaces that track; any other index appends. With two tracks, index 1
// replaces the second, while -1 and 5 both add a third. The returned track is the one in the list,
// so points the caller adds to it later are played too.
std::shared_ptr<CommonAnimationPoint> CommonAnimationNew::CreatePointAnimation(engine::Vec3 startPoint,
                                                                               CommonAnimationPoint::CASpace space,
                                                                               bool foward, int index) {
    point = true;
    auto track = std::make_shared<CommonAnimationPoint>();
    track->pointList.push_back(startPoint);
    track->caSpace = space;
    track->foward = foward;
    if (index >= 0 && index < static_cast<int>(pointAnimationList.size()))
        pointAnimationList[static_cast<size_t>(index)] = track;
    else
        pointAnimationList.push_back(track);
    return track;
}

// Follows the same replace-or-append rule as CreatePointAnimation and also switches its kind on.
std::shared_ptr<CommonAnimationScale> CommonAnimationNew::CreateScaleAnimation(engine::Vec3 startScale, bool foward,
                                                                               int index) {
    scale = true;
    auto track = std::make_shared<CommonAnimationScale>();
    track->scaleList.push_back(startScale);
    track->foward = foward;
    if (index >= 0 && index < static_cast<int>(scaleAnimationList.size()))
        scaleAnimationList[static_cast<size_t>(index)] = track;
    else
        scaleAnimationList.push_back(track);
    return track;
}

// The kind switches such as point keep their values. A running chain holds its own track list and
// plays on, but it reads isLoop live and so no longer repeats.
void CommonAnimationNew::Clear() {
    pointAnimationList.clear();
    angleAnimationList.clear();
    scaleAnimationList.clear();
    colorAnimationList.clear();
    alphaAnimationList.clear();
    sizeAnimationList.clear();
    fillAmountAnimationList.clear();
    lastEndAction = nullptr;
    isPause = isStop = isLoop = isPingPong = isBackInit = isAutoPlay = isPlayOnDisable = isDisappear = false;
    isFoward = true;
    disType = DisappearType::Destroy;
}

namespace {
// Null entries are dropped, so later indices can shift: a track at 2 behind one null ends up at 1.
// The cast relies on CloneTrack returning the same track type.
template <typename T>
std::vector<std::shared_ptr<T>> CloneTracks(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& t : list)
        if (t) out.push_back(std::static_pointer_cast<T>(t->CloneTrack()));
    return out;
}
}  // namespace

// Runs, count, pause and stop flags and playBaseMb keep their defaults, so the copy does not start
// its routines on the original. The copied lastEndAction still refers to whatever the original
// captured by pointer or reference.
std::unique_ptr<engine::Component> CommonAnimationNew::Clone() const {
    auto copy = std::make_unique<CommonAnimationNew>();
    copy->point = point;
    copy->scale = scale;
    copy->alpha = alpha;
    copy->color = color;
    copy->size = size;
    copy->angle = angle;
    copy->fillAmount = fillAmount;
    copy->isLoop = isLoop;
    copy->isPingPong = isPingPong;
    copy->isFoward = isFoward;
    copy->isBackInit = isBackInit;
    copy->isAutoPlay = isAutoPlay;
    copy->isPlayOnDisable = isPlayOnDisable;
    copy->isDisappear = isDisappear;
    copy->disType = disType;
    copy->lastEndAction = lastEndAction;
    copy->pointAnimationList = CloneTracks(pointAnimationList);
    copy->angleAnimationList = CloneTracks(angleAnimationList);
    copy->scaleAnimationList = CloneTracks(scaleAnimationList);
    copy->colorAnimationList = CloneTracks(colorAnimationList);
    copy->alphaAnimationList = CloneTracks(alphaAnimationList);
    copy->sizeAnimationList = CloneTracks(sizeAnimationList);
    copy->fillAmountAnimationList = CloneTracks(fillAmountAnimationList);
    copy->set_enabled(enabled());
    return copy;
}

void CommonAnimationNew::OnEnable() {
    // A play cut short by OnDisable leaves the count above zero; with isPlayOnDisable set,
    // enabling then starts nothing anew.
    if (isPlayOnDisable && currentPlayingCount > 0) return;
    if (isAutoPlay) {
        PlayAll();
        return;
    }
    // Without isAutoPlay, only the tracks marked autoPlay are chained, in list order: if the first
    // and third are marked, the third follows the first directly.
    auto autoTracks = [this](Kind kind, bool enabled, const auto& list) {
        if (!enabled) return;
        TrackList tracks;
        for (const auto& t : list)
            if (t && t->autoPlay) tracks.push_back(t);
        if (tracks.empty()) return;
        playingKind_ = kind;
        PlayAllByAnimationType(tracks);
        playingKind_ = kOther;
    };
    autoTracks(kPoint, point, pointAnimationList);
    autoTracks(kAngle, angle, angleAnimationList);
    autoTracks(kScale, scale, scaleAnimationList);
    autoTracks(kColor, color, colorAnimationList);
    autoTracks(kAlpha, alpha, alphaAnimationList);
    autoTracks(kSize, size, sizeAnimationList);
    autoTracks(kFill, fillAmount, fillAmountAnimationList);
}

void CommonAnimationNew::OnDisable() {
    StopAllCoroutines();
    // The playing count stays raised, as isPlayOnDisable relies on it.
    for (auto& kind : runs_) kind.clear();
}
