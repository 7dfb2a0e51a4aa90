#pragma once

#include "engine/anim/Ease.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class CanvasGroup;
class RectTransform;

// How a view enters or leaves. The "hidden" pose is the shown pose with the
// view faded out (when `fade`), scaled by `scale` and moved by `offset`
// (canvas units, on the anchored position); showing runs from the hidden
// pose to the shown pose, hiding from wherever the view is to the hidden
// pose. duration 0 changes at the next frame.
struct ViewAnimation {
    float duration = 0.25f;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    bool fade = true;
    float scale = 1;
    Vec2 offset{};
};

// An animated panel: a page or a pop-up that shows and hides itself with
// its animations and tells its listeners when each animation starts and
// ends. Hidden means invisible and out of input (its canvas group at alpha
// 0, not interactable, letting pointers through); the object stays active,
// so its behaviours and routines keep running. The shown pose is the
// anchored position and scale the view had when it was last fully shown
// (as built, at first).
//
// Show/Hide while already shown/hidden (or on the way there) do nothing;
// Show during a hide (or the other way round) turns it round from where it
// is, and the interrupted animation's finished event is not raised.
// SetVisible changes at once, without events. Animations run on unscaled
// time unless told otherwise.
class UIView : public Component {
public:
    enum class State { Hidden, Showing, Shown, Hiding };

    ViewAnimation showAnimation;
    ViewAnimation hideAnimation;
    bool useUnscaledTime = true;

    UiEvent<> onShowStart;
    UiEvent<> onShowFinished;
    UiEvent<> onHideStart;
    UiEvent<> onHideFinished;

    void Show();
    void Hide();
    void SetVisible(bool visible);

    State state() const { return state_; }
    // Shown or on its way there.
    bool isVisible() const { return state_ == State::Shown || state_ == State::Showing; }
    bool isAnimating() const { return state_ == State::Showing || state_ == State::Hiding; }

    CanvasGroup* canvasGroup() const;

    void Awake() override;
    void OnDestroy() override;

private:
    struct Pose {
        float alpha = 1;
        Vec3 scale{1, 1, 1};
        Vec2 position{};
    };
    Pose CurrentPose() const;
    Pose HiddenPose(const ViewAnimation& animation) const;
    void ApplyPose(const Pose& pose);
    void CaptureShownPose();
    void SetInteractive(bool interactive);
    void Animate(const Pose& from, const Pose& to, const ViewAnimation& animation, bool showing);
    void StopAnimation();
    CanvasGroup* EnsureGroup();

    State state_ = State::Shown;
    Pose shown_{};
    bool shownKnown_ = false;
    float progress_ = 0;
    std::uint64_t animationSerial_ = 0;
};

}  // namespace engine
