#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backend/records/ProfileRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiEvent.h"
#include "shell/UIViewForm.h"

class A05_IsMaxInput;
class CheckInput;

// The resend countdown, shared by every code form of the run.
class VerificationCodeCountdown : public engine::Component {
public:
    static constexpr float WaitTime = 60.0f;
    static inline float time = 0;
    static inline bool IsStartCountdown = false;

    static void StartCountdown() {
        time = WaitTime;
        IsStartCountdown = true;
    }
    static void StopCountdown() { IsStartCountdown = false; }
    // Back to the state of a fresh run (tests).
    static void Reset() {
        time = 0;
        IsStartCountdown = false;
    }

    void Update() override;
};

// The SMS-code form: asks for a code on every open, counts down to the
// next resend, and signs in when the code is complete (typing its last
// digit submits it). A login made loads the user record and the system
// configuration; both fine enter "Main", either failing goes back to a
// fresh "Login" with the login data cleared.
class A05_GetVerificationCode : public UIViewForm {
public:
    enum class Flag { Unset, True, False };

    engine::Weak<engine::GameObject> countdownParent;
    engine::Weak<engine::Text> countdownNumber;
    engine::Weak<engine::Button> restartButton;
    engine::Weak<engine::Text> phoneNumber;
    engine::Weak<engine::InputField> VerificationCode;
    engine::Weak<A05_IsMaxInput> maxInput;
    engine::Weak<CheckInput> checkInput;
    engine::Weak<engine::Button> loginButton;
    engine::Weak<engine::GameObject> LodingImage;
    engine::Weak<engine::Button> NotVerificationCodeButton;
    bool dlIsSuccess = false;
    std::string dlFailReason;
    std::shared_ptr<backend::UserLoginData> userData;
    Flag isGetUserData = Flag::Unset;
    Flag isGetSysData = Flag::Unset;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;

    void GetVerificationCode(std::shared_ptr<backend::UserLoginData> data);
    void Login();
    void InitUserData();
    void LoginSuccessful();
    void ShowCountdown();
    void OpenNotVerificationCodeH5Page();
    void LoginResultBMP();
    void IsMaxInput() { Login(); }

    // A login request is on its way, or made: further Login() calls are
    // ignored until the request fails.
    bool LoginInFlight() const { return loginInFlight_; }

private:
    void SetBusy(bool busy);
    bool loginInFlight_ = false;
};

// Runs maxInputAction whenever the watched input's text reaches the
// input's character limit.
class A05_IsMaxInput : public engine::Component {
public:
    engine::Weak<engine::InputField> input;
    engine::UiEvent<> maxInputAction;

    void Start() override;
};

// Enables the button exactly while the text has at least MaxNumber
// characters and nothing holds it (a request on its way).
class CheckInput : public engine::Component {
public:
    static constexpr int MaxNumber = 4;
    engine::Weak<engine::InputField> inputField;
    engine::Weak<engine::Button> button;
    bool hold = false;

    void Start() override;
    void Update() override { Check(); }
    void Check();
};
