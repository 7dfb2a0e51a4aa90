#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "ui/animation/CommonAnimationBase.h"

// Chained keyframe animation: per kind a list of tracks played one after
// another; the chains of different kinds run side by side. Each track runs
// in its own routine, which starts the routine of the next track when its
// pass ends.
class CommonAnimationNew : public engine::Component {
public:
    enum class DisappearType { Destroy = 0, Disable = 1 };
    using TrackList = std::vector<std::shared_ptr<CommonAnimationBase>>;

    bool point = false;
    bool scale = false;
    bool alpha = false;
    bool color = false;
    bool size = false;
    bool angle = false;
    bool fillAmount = false;
    bool isLoop = false;
    bool isPingPong = false;
    bool isFoward = true;
    bool isBackInit = false;
    bool isAutoPlay = false;
    bool isPlayOnDisable = false;
    bool isDisappear = false;
    DisappearType disType = DisappearType::Destroy;
    std::function<void()> lastEndAction;

    std::vector<std::shared_ptr<CommonAnimationPoint>> pointAnimationList;
    std::vector<std::shared_ptr<CommonAnimationAngle>> angleAnimationList;
    std::vector<std::shared_ptr<CommonAnimationScale>> scaleAnimationList;
    std::vector<std::shared_ptr<CommonAnimationColor>> colorAnimationList;
    std::vector<std::shared_ptr<CommonAnimationAlpha>> alphaAnimationList;
    std::vector<std::shared_ptr<CommonAnimationSize>> sizeAnimationList;
    std::vector<std::shared_ptr<CommonAnimationFillAmount>> fillAmountAnimationList;

    bool isPause = false;
    bool isStop = false;
    CommonAnimationNew* playBaseMb = nullptr;
    int currentPlayingCount = 0;

    // Stops every chain of the last play, then plays every enabled kind.
    void PlayAll();
    // Negative index: the kind's whole list as one chain; otherwise the one
    // track at the index (ignored when outside the list). A new chain of a
    // kind replaces the one of that kind still running.
    CommonAnimationNew* PlayPoint(int index);
    CommonAnimationNew* PlayAngle(int index);
    CommonAnimationNew* PlayScale(int index);
    CommonAnimationNew* PlayColor(int index);
    CommonAnimationNew* PlayAlpha(int index);
    CommonAnimationNew* PlaySize(int index);
    CommonAnimationNew* PlayFillAmount(int index);
    CommonAnimationNew* PlayAllByAnimationType(const TrackList& tracks);
    CommonAnimationNew* PlayOneByAnimation(const std::shared_ptr<CommonAnimationBase>& track);

    std::shared_ptr<CommonAnimationPoint> CreatePointAnimation(engine::Vec3 startPoint,
                                                               CommonAnimationPoint::CASpace caSpace, bool foward,
                                                               int index);
    std::shared_ptr<CommonAnimationScale> CreateScaleAnimation(engine::Vec3 startScale, bool foward, int index);

    void Stop() { isStop = true; }
    void Pause() { isPause = true; }
    void Continue() { isPause = false; }
    void Clear();

    // Chain routines running now.
    int RunningCount() const;

    // Copies the settings and tracks (each track anew), not the play state.
    std::unique_ptr<engine::Component> Clone() const override;

    void OnEnable() override;
    void OnDisable() override;

private:
    // kOther: chains started by direct calls of PlayAllByAnimationType and
    // PlayOneByAnimation, which replace no other chain.
    enum Kind { kPoint, kAngle, kScale, kColor, kAlpha, kSize, kFill, kOther, kKinds };
    // One started chain routine; `counted` while it is in currentPlayingCount.
    struct Run {
        engine::RoutineHandle handle;
        bool counted = false;
    };

    template <typename T>
    CommonAnimationNew* PlayKind(Kind kind, bool enabled, const std::vector<std::shared_ptr<T>>& list, int index);
    CommonAnimationNew* StartChain(Kind kind, TrackList tracks);
    void StopKind(Kind kind, bool uncount);
    void StartLink(Kind kind, std::shared_ptr<const TrackList> tracks, bool chainForward, int index);
    engine::Routine ChainRoutine(Kind kind, std::shared_ptr<const TrackList> tracks, bool chainForward, int index,
                                 std::shared_ptr<Run> run);

    std::array<std::vector<std::shared_ptr<Run>>, kKinds> runs_;
    Kind playingKind_ = kOther;  // the kind the next chain is filed under
};
