#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backend/records/ResponseData.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Text.h"
#include "engine/popup/UIPopup.h"
#include "engine/popup/UIView.h"
#include "shell/UIViewForm.h"
#include "ui/lists/FixedLists.h"

// The SMS code pop-up ("VerificationCode") shared by the phone change and
// the account closure: OK works for codes longer than 3 characters, resend
// once the showing page's clock allows it.
class VerificationCodePop : public engine::Component {
public:
    engine::Weak<engine::UIPopup> Popup;
    engine::Weak<engine::Text> TipText;
    engine::Weak<engine::InputField> CodeInput;
    engine::Weak<engine::Button> ReSendCodeBtn, OkBtn, BackBtn;
    engine::Weak<engine::Text> ReSendCodeText;  // the resend button's label

    std::function<void()> ReSendAction;
    std::function<void(const std::string&)> VerificationAction;
    std::function<bool()> CanSendAction;
    std::function<int()> ReSendTimeAction;

    void Awake() override;
    void Update() override;
    // `phoneArea` is not shown (callers pass none).
    void SetData(const std::string& phoneNumber, const std::string& phoneArea, std::function<void()> reSend,
                 std::function<void(const std::string&)> verification, std::function<bool()> canSend,
                 std::function<int()> reSendTime);
    void HidePop();

private:
    engine::Routine Bind();
};

// The resend rule of one clock (a last-send stamp of the request layer).
struct VerificationClock {
    float* lastSend = nullptr;
    bool CanSendVerificationCode() const;
    int SendVerificationCodeInterval() const;
};

class AccountAndSecurityForm;

// The change-phone confirmation panel of the account page: asks for a code
// to the current number, whose check opens the new-number page.
class AccountAndSecurity_ChildForm : public engine::Component {
public:
    engine::Weak<engine::UIView> UIView;
    engine::Weak<AccountAndSecurityForm> accountAndSecurityForm;
    engine::Weak<engine::Button> ChangePhoneBtn, CancelBtn, CoverBtn;
    engine::Weak<VerificationCodePop> _VerificationCodePop;
    std::string _phone, _phoneArea;

    void Awake() override;
    void SendVerificationCode();
    void OnSendSuccessul(const backend::ResponseData& reply);
    void OnSendFail(const backend::ResponseData& reply);
    void Verification(const std::string& code);
    void OnVerificationSuccessul(const backend::ResponseData& reply);
    void OnVerificationFail(const backend::ResponseData& reply);
    bool CanSendVerificationCode() const;
    int SendVerificationCodeInterval() const;
};

// Account and security: the login number, log out, change the number,
// close the account.
class AccountAndSecurityForm : public UIViewForm {
public:
    engine::Weak<engine::UIView> DownItemView;
    engine::Weak<engine::Button> ChangePhoneBtn, QuitBtn, LogoutBtn;
    engine::Weak<engine::Text> PhoneText;
    std::vector<engine::Weak<engine::GameObject>> ifNullPhoneNumberHide;

    void OnInit(const std::any& userData) override;
    void OnReveal() override;
    void HideObject(bool isHide);
    void LoginOut();
};

// The calling-code panel of the new-number page: the list of codes, hidden
// again on its back button and on a pick.
class SelectPhoneArea : public engine::Component {
public:
    engine::Weak<engine::UIView> UIView;
    engine::Weak<engine::Button> BackBtn;
    engine::Weak<lists::SelectPhoneArea> SelectArea;

    void Awake() override;
};

// The new login number, confirmed by a code sent to it; the change ends in
// a log-out.
class ChangePhoneNumber2Form : public UIViewForm {
public:
    engine::Weak<engine::Text> TipText;
    engine::Weak<engine::Button> PhoneAreaBtn, OkBtn;
    engine::Weak<engine::Text> PhoneAreaText;  // the area button's label
    engine::Weak<engine::InputField> InputPhone;
    engine::Weak<::SelectPhoneArea> SelectPhoneAreaUIView;
    engine::Weak<VerificationCodePop> _VerificationCodePop;
    std::string _phone, _phoneArea;

    void OnInit(const std::any& userData) override;
    void OnOpen(const std::any& userData) override;
    void SendVerification();
    void OnSendSuccessul(const backend::ResponseData& reply);
    void OnSendFail(const backend::ResponseData& reply);
    void Verification(const std::string& code);
    void OnVerificationSuccessul(const backend::ResponseData& reply);
    void OnVerificationFail(const backend::ResponseData& reply);
    bool CanSendVerificationCode() const;
    int SendVerificationCodeInterval() const;
};

// Closing the account, confirmed by a code to the login number; ends in the
// login scene with the login record cleared.
class LogoutForm : public UIViewForm {
public:
    engine::Weak<engine::Button> LogoutBtn;
    engine::Weak<VerificationCodePop> _VerificationCodePop;
    std::string _phone, _phoneArea;

    void OnInit(const std::any& userData) override;
    void SendLogoutVerificationCode();
    void OnSendSuccessul(const backend::ResponseData& reply);
    void OnSendFail(const backend::ResponseData& reply);
    void Verification(const std::string& code);
    void OnVerificationSuccessul(const backend::ResponseData& reply);
    void OnVerificationFail(const backend::ResponseData& reply);
    bool CanSendVerificationCode() const;
    int SendVerificationCodeInterval() const;
};

// The three pages and the code pop-up.
void RegisterAccountTemplates();
