/*
 * Sends an SMS code, logs in with the typed text, then waits for two data loads before changing
 * the scene. The login and the loads answer through callbacks that hold the form weakly, so an
 * answer arriving after the form is gone is dropped. The load callbacks merely set two flags;
 * OnUpdate polls them and decides between entering "Main" and going back. Reaching the input's
 * character limit calls Login just as the button does, while CheckInput keeps the button in step
 * with the text and the running request. The countdown is static and so carries on from one form
 * to the next.
 */
#include "account/login/A05_GetVerificationCode.h"

#include <cmath>

#include "account/login/LoginProcedure.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/App.h"
#include "engine/core/Utf8.h"
#include "framework/BaseComponent.h"
#include "framework/SettingComponent.h"
#include "services/analytics/BuriedPointManagement.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/h5/H5UIView.h"

namespace {
// Without a UI stack the message is dropped.
void Toast(const std::string& msg) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop(msg);
}
}  // namespace

// ---- VerificationCodeCountdown -----------------------------------------------------

void VerificationCodeCountdown::Update() {
    if (!IsStartCountdown) return;
    // The last step may overshoot: with 0.01 s left and a 0.016 s frame, time becomes about
    // -0.006, and the next Update sets it to 0. The flag stays set, so a later StartCountdown
    // merely refills the time.
    if (time <= 0) {
        time = 0;
        return;
    }
    auto* app = engine::App::Current();
    time -= app ? app->time().deltaTime : 0;
}

// ---- A05_GetVerificationCode ----------------------------------------------------------

void A05_GetVerificationCode::OnInit(const std::any& data) {
    // The listeners are added here and not in OnOpen, which runs again for a reused form and would
    // register them a second time.
    UIViewForm::OnInit(data);
    if (auto* busy = LodingImage.Get()) busy->SetActive(false);
    dlIsSuccess = false;
    engine::Weak<A05_GetVerificationCode> self(this);
    if (auto* watcher = maxInput.Get())
        watcher->maxInputAction.AddListener([self] {
            if (auto* me = self.Get()) me->IsMaxInput();
        });
    if (auto* b = restartButton.Get())
        b->onClick.AddListener([self] {
            // userData is read at the click, so a resend uses the record of the latest open, not
            // one captured at set-up.
            if (auto* me = self.Get()) me->GetVerificationCode(me->userData);
        });
    if (auto* b = loginButton.Get())
        b->onClick.AddListener([self] {
            if (auto* me = self.Get()) me->Login();
        });
    if (auto* b = NotVerificationCodeButton.Get())
        b->onClick.AddListener([self] {
            if (auto* me = self.Get()) me->OpenNotVerificationCodeH5Page();
        });
}

void A05_GetVerificationCode::OnOpen(const std::any& data) {
    UIViewForm::OnOpen(data);
    // The pointer form of any_cast gives null for data of another type instead of throwing. The
    // record is then null, no code is requested and Login returns at once.
    auto* record = std::any_cast<std::shared_ptr<backend::UserLoginData>>(&data);
    userData = record ? *record : nullptr;
    // A reused form starts a new attempt: no code of the last one, no flags.
    loginInFlight_ = false;
    isGetUserData = isGetSysData = Flag::Unset;
    // A successful login leaves the hold set, so without this line a reused form would keep its
    // button disabled.
    if (auto* hold = checkInput.Get()) hold->hold = false;
    if (auto* code = VerificationCode.Get()) code->SetTextWithoutNotify("");
    GetVerificationCode(userData);
    if (auto* label = phoneNumber.Get()) label->set_text(" " + (userData ? userData->phoneNumber : std::string()));
}

// The countdown starts in the success callback, so a failed request begins no new wait. Neither
// callback needs the form: the countdown is static and the toast goes through the UI stack.
void A05_GetVerificationCode::GetVerificationCode(std::shared_ptr<backend::UserLoginData> data) {
    if (!data) return;
    MorvexaWebAPI::SendVerificationCodeW(
        static_cast<int>(VerificationCodeType::Login), data->phoneArea, data->phoneNumber,
        [](const backend::SendVerificationCode&) { VerificationCodeCountdown::StartCountdown(); },
        [](const backend::ResponseData& reply) { Toast(reply.msg); });
}

// This changes the image and nothing else; repeated logins are blocked by loginInFlight_ and the
// hold.
void A05_GetVerificationCode::SetBusy(bool busy) {
    if (auto* image = LodingImage.Get()) image->SetActive(busy);
}

// Both the login button and IsMaxInput lead here. After a successful login loginInFlight_ stays
// set while the data loads; a failure or the next OnOpen clears it.
void A05_GetVerificationCode::Login() {
    if (!userData || loginInFlight_) return;
    auto* code = VerificationCode.Get();
    if (!code) return;
    // One attempt at a time: the code is spent by the first request, so a
    // second one could only fail, and its toast would belie a login that
    // worked.
    loginInFlight_ = true;
    SetBusy(true);
    // Disabling the button is not enough: CheckInput::Update runs Check again and would enable it
    // as soon as the text has 4 characters. The hold prevents that.
    if (auto* hold = checkInput.Get()) hold->hold = true;
    // The hold takes effect at the next Check, so the button is disabled directly for the time
    // until then.
    if (auto* b = loginButton.Get()) b->set_interactable(false);
    engine::Weak<A05_GetVerificationCode> self(this);
    MorvexaWebAPI::Login(
        userData->phoneNumber, code->text(), userData->phoneArea, LoginMode::VerificationCode,
        [self](const backend::JLogin& reply) {
            auto* me = self.Get();
            if (!me) return;
            // InitUserData shows the image again for the two loads.
            me->SetBusy(false);
            // The reply's msg is the token. It must be in the record before InitUserData, which
            // passes it to the store. The record is shared with the opener of the form, who sees
            // the token too.
            me->userData->token = reply.msg;
            me->InitUserData();
            BuriedPointManagement::ifRegister = reply.isFristLogin;
            me->dlIsSuccess = true;
            me->dlFailReason = "登录成功";
            // The answer is ignored and a failure has no handler, so this request does not
            // influence the login.
            MorvexaWebAPI::SendCheckUserStatus(me->userData->phoneArea, me->userData->phoneNumber,
                                               [](const backend::SendcheckUserStatus&) {}, nullptr);
            me->LoginResultBMP();
        },
        [self](const backend::ResponseData& reply) {
            auto* me = self.Get();
            if (!me) return;
            me->SetBusy(false);
            // Clearing the flag allows another attempt with the same or a corrected code.
            me->loginInFlight_ = false;
            if (auto* hold = me->checkInput.Get()) {
                hold->hold = false;
                // Check sets the button from the current text at once: a code of 4 characters
                // still in the field enables it again, one of 3 leaves it disabled.
                hold->Check();
            }
            Toast(reply.msg);
            me->dlIsSuccess = false;
            me->dlFailReason = reply.msg;
            me->LoginResultBMP();
        });
}

// Starts both loads and returns; their results reach OnUpdate through the flags. A missing store
// or record counts as two failed loads, so OnUpdate takes the way back to the login page.
void A05_GetVerificationCode::InitUserData() {
    SetBusy(true);
    auto* store = GameEntry::UserData.Get();
    if (!store || !userData) {
        isGetUserData = isGetSysData = Flag::False;
        return;
    }
    // The loads run on the store, so it gets the new token first.
    store->SetToken(userData->token);
    engine::Weak<A05_GetVerificationCode> self(this);
    // Builds a callback that writes one value into one flag, chosen by a pointer to member; the
    // four callbacks below differ in nothing else.
    auto set = [self](Flag A05_GetVerificationCode::*flag, Flag value) {
        return [self, flag, value] {
            if (auto* me = self.Get()) me->*flag = value;
        };
    };
    store->InitUserData(set(&A05_GetVerificationCode::isGetUserData, Flag::True),
                        set(&A05_GetVerificationCode::isGetUserData, Flag::False));
    store->InitSysConfigta(set(&A05_GetVerificationCode::isGetSysData, Flag::True),
                           set(&A05_GetVerificationCode::isGetSysData, Flag::False));
}

void A05_GetVerificationCode::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
    // The loads may finish in either order. With True for the user data and Unset for the
    // configuration nothing happens yet; once the second flag becomes False, the form goes back to
    // the login page.
    if (isGetUserData != Flag::Unset && isGetSysData != Flag::Unset) {
        const bool both = isGetUserData == Flag::True && isGetSysData == Flag::True;
        // Resetting the flags before acting makes the decision happen once; otherwise the next
        // frame would take it again.
        isGetUserData = isGetSysData = Flag::Unset;
        SetBusy(false);
        if (both)
            LoginSuccessful();
        else
            Brakmoor::Tool::JumpToLoginPage(true);
        return;
    }
    ShowCountdown();
}

// The record is stored and the settings are saved before Shutdown takes the framework down; the
// scene load comes last.
void A05_GetVerificationCode::LoginSuccessful() {
    if (!userData) return;
    userData->version = LoginProcedure::AppVersion();
    // The store encrypts what it is given in place; the form's record stays
    // readable for the rest of this frame.
    backend::UserLoginData record = *userData;
    if (auto* store = GameEntry::UserData.Get()) store->SetUserLoginData(record);
    if (auto* settings = GameEntry::Setting.Get()) settings->Save();
    if (auto* base = GameEntry::Base.Get()) base->Shutdown(fw::ShutdownType::None);
    if (auto* app = engine::App::Current()) app->Scenes().LoadScene("Main");
}

// Called from OnUpdate, it shows either the countdown or the resend button, depending on the
// shared time.
void A05_GetVerificationCode::ShowCountdown() {
    const float left = VerificationCodeCountdown::time;
    const bool counting = left > 0;
    if (auto* group = countdownParent.Get()) group->SetActive(counting);
    if (auto* resend = restartButton.Get()) resend->gameObject()->SetActive(!counting);
    // Rounds to the nearest second: 59.6 shows 60, and 0.4 shows 0 while the countdown is still
    // visible.
    if (auto* number = countdownNumber.Get()) number->set_text(std::to_string(static_cast<int>(std::lround(left))));
}

void A05_GetVerificationCode::OpenNotVerificationCodeH5Page() {
    PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5),
                H5UIView::OpenH5Data(H5UIView::OpenH5Type::HTMLString,
                                     GameEntry::GetLocalText("Didn't receive the verification code?"),
                                     GameEntry::GetLocalText("Did not receive the verification code Message")));
}

// The outcome is read from dlIsSuccess and dlFailReason, so both callbacks of Login set them
// before calling this.
void A05_GetVerificationCode::LoginResultBMP() {
    BuriedPointManagement event;
    event.phoneNum = phoneNumber.Get() ? phoneNumber->text() : std::string();
    event.dlIfSuccess = dlIsSuccess;
    event.dlFailReason = dlFailReason;
    event.LoginResult();
}

// ---- A05_IsMaxInput ----------------------------------------------------------------------

void A05_IsMaxInput::Start() {
    // An input assigned beforehand wins; otherwise the field on the same object is watched.
    if (!input.Get()) input = gameObject()->GetComponent<engine::InputField>();
    engine::Weak<A05_IsMaxInput> self(this);
    if (auto* field = input.Get())
        field->onValueChanged.AddListener([self](const std::string& text) {
            auto* me = self.Get();
            auto* f = me ? me->input.Get() : nullptr;
            // A limit of 0 is excluded because any length would reach it. Length is counted in
            // code points, as the text is UTF-8: "é12" has 4 bytes but 3 characters and does not
            // reach a limit of 4.
            if (f && f->characterLimit() > 0 &&
                static_cast<int>(engine::CodePointCount(text)) >= f->characterLimit())
                me->maxInputAction.Invoke();
        });
}

// ---- CheckInput ------------------------------------------------------------------------------

void CheckInput::Start() {
    if (auto* b = button.Get()) b->set_interactable(false);
    engine::Weak<CheckInput> self(this);
    if (auto* field = inputField.Get())
        field->onValueChanged.AddListener([self](const std::string&) {
            if (auto* me = self.Get()) me->Check();
        });
}

// Runs on text changes, from Update and after a failed login. With MaxNumber 4, "123" disables the
// button and "1234" enables it unless hold is set.
void CheckInput::Check() {
    auto* b = button.Get();
    auto* field = inputField.Get();
    if (!b || !field) return;
    b->set_interactable(!hold && static_cast<int>(engine::CodePointCount(field->text())) >= MaxNumber);
}
