#pragma once

#include "engine/core/Component.h"

namespace Morvexa {

// Prepares the detector plug-in and makes the camera source of its template
// (or, failing that, the first one in the scene) the current image source.
// Lives on an object named "Bootstrap"; solutions wait for isFinished.
class Bootstrap : public engine::Component {
public:
    static constexpr const char* ObjectName = "Bootstrap";

    bool isFinished() const { return isFinished_; }
    void Start() override;

private:
    bool isFinished_ = false;
};

}  // namespace Morvexa
