#pragma once

#include <functional>

#include "engine/core/Component.h"

// The probe that turns a still-valid stored token into an immediate login:
// a signed-in request with the stored token; a good answer enters "Main".
// One instance on the scene's object "CheckToken", gone with the scene.
class CheckToken : public engine::Component {
public:
    static CheckToken* Instance();

    // Asks for a probe in the next frame; asks made in one frame (the
    // piled-up link callbacks) give one probe.
    void RequestCheck();
    // With a stored login record: the probe; a good answer logs in. Any
    // other answer, or no record, leaves the login form as it is.
    void InitCheck();
    // Calls back with true when the signed-in home list answers code 0; a
    // failed request never calls back.
    static void CheckTokenBoolean(std::function<void(bool)> callback);

    void Update() override;

    // Probes sent by this instance (tests).
    int probes = 0;

private:
    long pendingFrame_ = -1;
};
