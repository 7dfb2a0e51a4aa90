#pragma once

#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "framework/Procedure.h"
#include "shell/resources/ResourceProcedures.h"

namespace fw {
class BaseComponent;
}

// Entrance of the scene "Login": behind the loading pop-up it makes sure
// the server answers, initialises the resources, fetches the system
// configuration and compares the app's version with the server's, then
// opens the login form or the update pop-up "NewVer". Its first update
// hands the state machine to the resource update chain; the steps above go
// on by themselves on GlobalCoroutine.
class LoginProcedure : public fw::ProcedureBase {
public:
    // The steps of one visit of the scene. They outlive the procedure (which
    // hands over at once) but not the visit: once the framework of that
    // visit is shut down (a partner login entered "Main", a log-out reloaded
    // "Login") the remaining steps are dropped.
    struct Chain {
        engine::Weak<fw::BaseComponent> base;
        // Silent retries when the server does not answer.
        RetryDelay networkRetry, configRetry, versionRetry;
        bool Alive() const;
    };

    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapseSeconds, float realElapseSeconds) override;

    // The loading pop-up and a first version request; a failed request is
    // asked again after a growing delay.
    static void CheckNetwork(std::shared_ptr<Chain> chain);
    // Two frames, the resources, then the system configuration (retried
    // like the version request), then CheckVersion.
    static engine::Routine UpdateUserInfo(std::shared_ptr<Chain> chain);
    // The version request whose answer decides between the login form and
    // the update pop-up; a failure shows its message and is asked again.
    static void CheckVersion(std::shared_ptr<Chain> chain);
    // The update pop-up: mandatory (no close button) for update type 0.
    static void UpdataVer(const std::string& msg, int upDataType);
    // Opens the login form in the UI group.
    static void Login();

    // The app's own version string (the build information's).
    static std::string AppVersion();

    // This visit's chain (tests follow it).
    std::shared_ptr<Chain> chain;

private:
    bool handedOver_ = false;
};
