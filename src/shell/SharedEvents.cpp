/*
 * Turns a time in seconds into the pose request's string key.
 */
#include "shell/SharedEvents.h"

#include "pose/core/EngineUtils.h"

CatchPoseEvent* CatchPoseEvent::Create(float seconds) {
    return Create(Morvexa::EngineUtils::CvtTime2StringNormalize(seconds));
}
