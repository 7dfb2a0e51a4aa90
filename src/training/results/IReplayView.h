#pragma once

#include <any>

#include "engine/core/Component.h"

class OnCatchPoseEvent;

// A view the results pages page through (summary, heart rate, one clip).
// `owner` is the page, or null where a page shows a view without one.
class IReplayView {
public:
    virtual ~IReplayView() = default;
    virtual void SetData(engine::Component* owner, const std::any& data) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetPoseData(const OnCatchPoseEvent* pose) = 0;
};
