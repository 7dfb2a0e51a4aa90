/*
 * Gives keyframe tracks of different value types one interface, so that a player can run position,
 * rotation, scale, size, alpha, colour and fill alike. The expected order is Init to bind a
 * target, GetCurrentStartIndex and GetSpeed to learn where to begin and how fast to advance,
 * PlayAnimation for each step, and PlayEndAction at the end. A track holds settings, keyframes and
 * references to what it writes, but not its playing position. CloneTrack drops those references,
 * so a copy does nothing until its own Init has run.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
// Declarations are enough here, as these types appear only as pointers and inside Weak. The full
// engine headers are needed where the methods are defined.
class GameObject;
class RectTransform;
class CanvasGroup;
class Graphic;
class Image;
}  // namespace engine

// One keyframe track of a chained animation: its own keyframes, duration,
// start delay, direction and end callback. A track knows how to put its
// keyframes onto the object it drives; it needs at least two keyframes.
class CommonAnimationBase {
public:
    // Lets a track be deleted through a pointer to the base.
    virtual ~CommonAnimationBase() = default;

    // The tracks' own methods read only foward and playTime among these settings. pingPong,
    // autoPlay and delayTime are for the code that steps the track.
    bool pingPong = false;
    bool foward = true;
    bool autoPlay = false;
    // Time for the whole list, not for one segment; each segment gets an equal share.
    float playTime = 1;
    float delayTime = 0;
    engine::Weak<engine::GameObject> currentTarget;
    // Null when the target has no UI rectangle. The point track may fill it in later, during a
    // step.
    engine::Weak<engine::RectTransform> rtf;
    // CloneTrack copies the callback too, so anything it captured by pointer or reference is
    // shared between original and copy.
    std::function<void()> endAction;

    // Stores the target and its UI rectangle; subclasses then put their
    // start keyframe on it (first, or last when playing backwards).
    virtual void Init(engine::GameObject* target);
    // Segments per second.
    virtual float GetSpeed() const = 0;
    // Index of a segment, meaning its lower keyframe, also when playing backwards. Lists of fewer
    // than two keyframes can give an index that PlayAnimation ignores.
    virtual int GetCurrentStartIndex() const = 0;
    // Number of keyframes, one more than the segments. It is signed because StartIndexFor
    // subtracts 2, which would wrap in an unsigned type for short lists.
    virtual int GetAnimationListCount() const = 0;
    // Sets the target to keyframe[startIndex] + (keyframe[startIndex + 1] -
    // keyframe[startIndex]) * progress, progress clamped to 0..1. Does
    // nothing when the segment is not in the list.
    virtual void PlayAnimation(int startIndex, float progress) = 0;
    virtual void PlayEndAction();
    // A copy of the track's settings and keyframes without its target.
    virtual std::shared_ptr<CommonAnimationBase> CloneTrack() const = 0;

protected:
    // T is the concrete track, deduced from the *this that each CloneTrack passes, so the whole
    // object is copied. A class derived from a concrete track needs its own CloneTrack, or its
    // extra fields are cut off.
    template <typename T>
    std::shared_ptr<CommonAnimationBase> CopyUntargeted(const T& self) const {
        std::shared_ptr<CommonAnimationBase> copy = std::make_shared<T>(self);
        // Called through the base pointer because the overrides are protected in their own
        // classes; virtual dispatch still reaches them.
        copy->ForgetTarget();
        return copy;
    }
    // A track that keeps further references must override this, call the base version and clear
    // its own. Otherwise a copy could write to the original's object.
    virtual void ForgetTarget() {
        currentTarget = nullptr;
        rtf = nullptr;
    }

    // Shared bodies of the virtual operations for a list of `count`.
    float SpeedFor(int count) const;
    // With four keyframes, forward play begins at segment 0 and backward play at segment 2,
    // between keyframes 2 and 3. PlayAnimation does not look at foward, so backward play has to
    // lower progress from 1 to 0 and then the index.
    int StartIndexFor(int count) const { return foward ? 0 : count - 2; }
    // With four keyframes, backward play starts on keyframe 3, which is segment 2 at progress 1.
    // An empty list would give -1 there, so callers check for that first.
    int StartKeyframe(int count) const { return foward ? 0 : count - 1; }
};

class CommonAnimationPoint : public CommonAnimationBase {
public:
    std::shared_ptr<CommonAnimationBase> CloneTrack() const override { return CopyUntargeted(*this); }
    // Has the same values as CommonAnimation::CASpace but is a separate type, so passing between
    // them takes a cast.
    enum class CASpace { TransformSelf = 0, TransformWorld = 1, RectTransformSelf = 2 };
    std::vector<engine::Vec3> pointList;
    CASpace caSpace = CASpace::TransformSelf;

    void Init(engine::GameObject* target) override;
    float GetSpeed() const override { return SpeedFor(GetAnimationListCount()); }
    int GetCurrentStartIndex() const override { return StartIndexFor(GetAnimationListCount()); }
    int GetAnimationListCount() const override { return static_cast<int>(pointList.size()); }
    void PlayAnimation(int startIndex, float progress) override;

private:
    // Writes a position in the space chosen by caSpace, adding a UI rectangle if that space needs
    // one.
    void Set(engine::Vec3 v);
};

class CommonAnimationAngle : public CommonAnimationBase {
public:
    std::shared_ptr<CommonAnimationBase> CloneTrack() const override { return CopyUntargeted(*this); }
    std::vector<engine::Vec3> angleList;

    void Init(engine::GameObject* target) override;
    float GetSpeed() const override { return SpeedFor(GetAnimationListCount()); }
    int GetCurrentStartIndex() const override { return StartIndexFor(GetAnimationListCount()); }
    int GetAnimationListCount() const override { return static_cast<int>(angleList.size()); }
    void PlayAnimation(int startIndex, float progress) override;
};

class CommonAnimationScale : public CommonAnimationBase {
public:
    std::shared_ptr<CommonAnimationBase> CloneTrack() const override { return CopyUntargeted(*this); }
    std::vector<engine::Vec3> scaleList;

    void Init(engine::GameObject* target) override;
    float GetSpeed() const override { return SpeedFor(GetAnimationListCount()); }
    int GetCurrentStartIndex() const override { return StartIndexFor(GetAnimationListCount()); }
    int GetAnimationListCount() const override { return static_cast<int>(scaleList.size()); }
    void PlayAnimation(int startIndex, float progress) override;
};

// Works only on a target that already has a UI rectangle; on others each step is skipped.
class CommonAnimationSize : public CommonAnimationBase {
public:
    std::shared_ptr<CommonAnimationBase> CloneTrack() const override { return CopyUntargeted(*this); }
    std::vector<engine::Vec2> sizeList;

    void Init(engine::GameObject* target) override;
    float GetSpeed() const override { return SpeedFor(GetAnimationListCount()); }
    int GetCurrentStartIndex() const override { return StartIndexFor(GetAnimationListCount()); }
    int GetAnimationListCount() const override { return static_cast<int>(sizeList.size()); }
    void PlayAnimation(int startIndex, float progress) override;
};

// Fades through a CanvasGroup, using the object's own if Init finds one and otherwise adding one
// that PlayEndAction removes.
class CommonAnimationAlpha : public CommonAnimationBase {
public:
    std::shared_ptr<CommonAnimationBase> CloneTrack() const override { return CopyUntargeted(*this); }
    std::vector<float> alphaList;
    engine::Weak<engine::CanvasGroup> cg;
    // True when Init found a group on the target. It decides whether PlayEndAction may destroy the
    // group.
    bool hadCanvas = false;

    void Init(engine::GameObject* target) override;
    float GetSpeed() const override { return SpeedFor(GetAnimationListCount()); }
    int GetCurrentStartIndex() const override { return StartIndexFor(GetAnimationListCount()); }
    int GetAnimationListCount() const override { return static_cast<int>(alphaList.size()); }
    void PlayAnimation(int startIndex, float progress) override;
    // Removes the canvas group the track added, then runs the end callback.
    void PlayEndAction() override;

protected:
    void ForgetTarget() override {
        CommonAnimationBase::ForgetTarget();
        cg = nullptr;
        // Reset with the reference, since the answer belongs to the old target; the copy's Init
        // finds its own.
        hadCanvas = false;
    }

private:
    // Returns the remembered group or adds one to the current target; null when there is no
    // target.
    engine::CanvasGroup* Group();
};

class CommonAnimationColor : public CommonAnimationBase {
public:
    std::shared_ptr<CommonAnimationBase> CloneTrack() const override { return CopyUntargeted(*this); }
    std::vector<engine::Color> colorList;
    // Looked up once in Init, so a Graphic added to the object later is not noticed until the next
    // Init.
    engine::Weak<engine::Graphic> graphic;

protected:
    void ForgetTarget() override {
        CommonAnimationBase::ForgetTarget();
        graphic = nullptr;
    }

public:

    void Init(engine::GameObject* target) override;
    float GetSpeed() const override { return SpeedFor(GetAnimationListCount()); }
    int GetCurrentStartIndex() const override { return StartIndexFor(GetAnimationListCount()); }
    int GetAnimationListCount() const override { return static_cast<int>(colorList.size()); }
    void PlayAnimation(int startIndex, float progress) override;
};

// Drives the fill of the Image that Init finds on the target; without one the track writes
// nothing, though its callback still runs.
class CommonAnimationFillAmount : public CommonAnimationBase {
public:
    std::shared_ptr<CommonAnimationBase> CloneTrack() const override { return CopyUntargeted(*this); }
    std::vector<float> fillAmountList;
    engine::Weak<engine::Image> image;

protected:
    void ForgetTarget() override {
        CommonAnimationBase::ForgetTarget();
        image = nullptr;
    }

public:

    void Init(engine::GameObject* target) override;
    float GetSpeed() const override { return SpeedFor(GetAnimationListCount()); }
    int GetCurrentStartIndex() const override { return StartIndexFor(GetAnimationListCount()); }
    int GetAnimationListCount() const override { return static_cast<int>(fillAmountList.size()); }
    void PlayAnimation(int startIndex, float progress) override;
};
