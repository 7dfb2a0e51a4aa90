#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Image;
class RectTransform;
class ScrollRect;
class Text;
}  // namespace engine

// The pull-down-to-refresh header of a vertical list: follows how far the
// list's content is pulled below its rest position, fades and stretches
// its arrow and hint with the pull, turns the arrow over on a full pull
// (with one haptic) and calls its release listeners when the finger lets
// go of a deep pull.
class DownRefresh : public engine::Component {
public:
    enum class StatusEvent { Null = 0, DropDowning = 1, DropDownEnd = 2, DropDownEndRelease = 3 };
    using Callbacks = std::vector<std::function<void()>>;

    // Share of the screen height that makes a full pull.
    static constexpr float PullShare = 0.18f;
    static constexpr float ArrowTurnSeconds = 0.3f;

    // Called in order each time their state is entered. Others append to
    // them before the header starts; the header appends its own on start.
    Callbacks NullStatus;
    Callbacks DropDowningStatus;
    Callbacks DropDownEndStatus;
    Callbacks DropDownEndReleaseStatus;

    engine::Weak<engine::Text> text;
    engine::Weak<engine::Image> downImage;
    std::string DropDown = "DropDown";
    std::string LoosenRefresh = "Loosen Refresh";
    float PullInEnd = 0;
    // The list's moving content, whose anchored y is measured.
    engine::Weak<engine::RectTransform> rectTransform;
    engine::Weak<engine::ScrollRect> scroll;

    StatusEvent statusEvent() const { return _statusEvent; }
    // Stores the state and runs its list when it differs from the current.
    void set_statusEvent(StatusEvent value);

    // The full-pull distance for a screen height. Rounded to 1/10000 px so
    // the float error of the share does not leak in: 2400 px give exactly
    // 432, and a content at -432 is a full pull.
    static float FullPullDistance(int screenHeight);

    // 0..1 share of a full pull at anchored y.
    float PullRatio(float y) const;
    bool IsFullPull(float y) const { return y <= -PullInEnd; }

    void Start() override;
    void Update() override;

private:
    void Draw(float y);
    StatusEvent _statusEvent = StatusEvent::Null;
};
