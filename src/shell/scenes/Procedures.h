#pragma once

#include <memory>
#include <string>

#include "framework/Procedure.h"

// Start scene: reads the build information, initialises the resources and
// opens the start-screen form, which ends the scene.
class StartScreenProcedure : public fw::ProcedureBase {
public:
    void OnEnter(fw::ProcedureOwner& owner) override;
};

// Reads the build information; a scene that enters it stays in it.
class ProcedureLaunch : public fw::ProcedureBase {
public:
    void OnEnter(fw::ProcedureOwner& owner) override;
};

// Main scene, first: asks for the user record and the system configuration
// at once; both fine goes on to the push socket, either failing sends the
// user back to login with the login data cleared.
class InitUserDataProcedure : public fw::ProcedureBase {
public:
    enum class Flag { Unset, True, False };
    Flag userData = Flag::Unset;
    Flag sysData = Flag::Unset;

private:
    // Answers that come after the procedure left (or went) are dropped.
    std::shared_ptr<InitUserDataProcedure*> visit_;

public:

    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapseSeconds, float realElapseSeconds) override;
    void OnLeave(fw::ProcedureOwner& owner, bool isShutdown) override;
    ~InitUserDataProcedure() override;

    // The analytics of the first login after the account was made.
    static void UserInfoOnceBMP(const std::string& userId, const std::string& createdTime,
                                const std::string& fristLoginTime);
};

// Starts the push socket and goes on at once.
class ConnectWebSocketProcedure : public fw::ProcedureBase {
public:
    void OnEnter(fw::ProcedureOwner& owner) override;
};

// Initialises the resources and opens the base page; the last procedure.
class ShowUIProcedure : public fw::ProcedureBase {
public:
    void OnEnter(fw::ProcedureOwner& owner) override;
};
