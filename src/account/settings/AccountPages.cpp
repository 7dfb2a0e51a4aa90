/*
 * Runs the flows that change the login phone number or close the account, each confirmed by a
 * code. A page asks the server to send the code, and on success ShowCodePop lends the shared
 * pop-up the page's callbacks; the typed code returns through Verification. Changing the number
 * takes two rounds, first for the current number on a sliding panel, then for the new one on its
 * own page, and ends with a log-out. Server and page callbacks hold weak handles, so one that
 * fires after its page is gone does nothing.
 */
#include "account/settings/AccountPages.h"

#include "account/login/LoginCtrl.h"
#include "account/settings/PopDialog.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/helpers/MorvexaExtension.h"
#include "ui/theme/PageKit.h"

namespace {

using engine::GameObject;

std::string L(const std::string& key) { return GameEntry::GetLocalText(key); }

void Toast(const backend::ResponseData& reply) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop(reply.msg);
}

// An empty string stands for both no user data and no stored number; OnReveal hides the phone rows
// on it.
std::string StoredNumber() {
    auto* user = GameEntry::UserData.Get();
    return user ? user->GetUserPhoneNumber() : std::string();
}
std::string StoredArea() {
    auto* user = GameEntry::UserData.Get();
    return user ? user->GetUserPhoneNumberArea() : std::string();
}

// Drops one leading plus, so the label's "+86" goes to the server as "86"; "86" and an empty
// string pass unchanged.
std::string WithoutPlus(std::string area) {
    if (!area.empty() && area[0] == '+') area.erase(0, 1);
    return area;
}

// Wraps a member function as a reply callback. A reply can arrive after the page has closed, so
// the object is held weakly and looked up only when the reply comes; capturing self directly could
// leave a dangling pointer.
template <class Self, class Reply>
std::function<void(const Reply&)> To(Self* self, void (Self::*member)(const Reply&)) {
    engine::Weak<Self> weak(self);
    return [weak, member](const Reply& reply) {
        if (auto* me = weak.Get()) (me->*member)(reply);
    };
}

// Accepts a null button, so a template may leave one out. Each call adds another listener: a
// second call on the same button would run the member twice per tap.
template <class Self>
void OnClick(engine::Button* button, Self* self, void (Self::*member)()) {
    if (!button) return;
    engine::Weak<Self> weak(self);
    button->onClick.AddListener([weak, member] {
        if (auto* me = weak.Get()) (me->*member)();
    });
}

// Takes the code pop-up and hands it the page's callbacks; the pop-up keeps
// only the callbacks of the page that showed it last.
template <class Page>
VerificationCodePop* ShowCodePop(Page* page, const std::string& phone, void (Page::*resend)()) {
    auto* pop = TakePop<VerificationCodePop>("VerificationCode");
    if (!pop) return nullptr;
    engine::Weak<Page> weak(page);
    // SetData comes before Show so that the pop-up does not appear with the last page's number or
    // callbacks. If the page is gone, resend and verify do nothing, sending is refused and the
    // wait reads 0.
    pop->SetData(
        phone, {},
        [weak, resend] {
            if (auto* me = weak.Get()) (me->*resend)();
        },
        [weak](const std::string& code) {
            if (auto* me = weak.Get()) me->Verification(code);
        },
        [weak] { return weak.Get() && weak->CanSendVerificationCode(); },
        [weak] { return weak.Get() ? weak->SendVerificationCodeInterval() : 0; });
    pop->Popup->Show();
    return pop;
}

template <class Page>
void HideCodePop(Page& page) {
    if (auto* pop = page._VerificationCodePop.Get()) pop->HidePop();
}

// The change-phone panel and the closure page share one clock; the new
// number has its own.
VerificationClock CurrentNumberClock() { return {&MorvexaWebAPIBase::LastSendVerificationCodeTime}; }
VerificationClock NewNumberClock() { return {&MorvexaWebAPIBase::LastSendVerificationCodeTime2}; }

}  // namespace

// ---- Clocks ----

bool VerificationClock::CanSendVerificationCode() const {
    // A clock without a send time refuses sending, though the wait below then reads 0, so a caller
    // must not take 0 seconds to mean that sending is allowed.
    return lastSend && MorvexaWebAPIAccount::CanRequestVerificationCode(*lastSend);
}

int VerificationClock::SendVerificationCodeInterval() const {
    return lastSend ? MorvexaWebAPIAccount::VerificationCodeWaitSeconds(*lastSend) : 0;
}

// ---- Code pop-up ----

void VerificationCodePop::Awake() {
    if (!Popup) Popup = GetComponent<engine::UIPopup>();
    StartCoroutine(Bind());
}

// Hooks up the buttons, then waits and moves the focus to the code field. The listeners look up
// ReSendAction and VerificationAction when tapped, so SetData can swap the callbacks for another
// page without touching the buttons.
engine::Routine VerificationCodePop::Bind() {
    engine::Weak<VerificationCodePop> self(this);
    if (auto* b = ReSendCodeBtn.Get())
        b->onClick.AddListener([self] {
            if (auto* me = self.Get(); me && me->ReSendAction) me->ReSendAction();
        });
    if (auto* b = OkBtn.Get())
        b->onClick.AddListener([self] {
            auto* me = self.Get();
            if (me && me->VerificationAction) me->VerificationAction(me->CodeInput ? me->CodeInput->text() : "");
        });
    if (auto* b = BackBtn.Get())
        b->onClick.AddListener([self] {
            if (auto* me = self.Get()) me->HidePop();
        });
    co_await engine::WaitSeconds(1.5);
    if (auto* field = CodeInput.Get()) field->ActivateInputField();
}

// Polls the input and the page's clock rather than reacting to events, so the countdown and both
// buttons stay current as long as it keeps being called.
void VerificationCodePop::Update() {
    if (auto* ok = OkBtn.Get()) {
        const std::string code = CodeInput ? CodeInput->text() : std::string();
        // More than 3 decoded characters are needed: "123" keeps OK off, "1234" turns it on, and
        // the field's limit of 6 caps the upper end.
        ok->set_interactable(MorvexaExtension::Decode(code).size() > 3);
    }
    auto* resend = ReSendCodeBtn.Get();
    if (!resend) return;
    const bool can = CanSendAction && CanSendAction();
    resend->set_interactable(can);
    if (auto* label = ReSendCodeText.Get())
        label->set_text(can ? L("Reacquire")
                            : std::to_string(ReSendTimeAction ? ReSendTimeAction() : 0) + "s" + L("Retrievable after"));
}

void VerificationCodePop::SetData(const std::string& phoneNumber, const std::string&, std::function<void()> reSend,
                                  std::function<void(const std::string&)> verification, std::function<bool()> canSend,
                                  std::function<int()> reSendTime) {
    if (auto* tip = TipText.Get()) tip->set_text(L("Verification code has been sent to") + ": " + phoneNumber);
    ReSendAction = std::move(reSend);
    VerificationAction = std::move(verification);
    CanSendAction = std::move(canSend);
    ReSendTimeAction = std::move(reSendTime);
    // Applies the new callbacks to the buttons at once instead of leaving the last page's state
    // until the next Update.
    Update();
}

void VerificationCodePop::HidePop() {
    if (auto* popup = Popup.Get()) popup->Hide();
}

// ---- Change-phone panel ----

void AccountAndSecurity_ChildForm::Awake() {
    if (!UIView) UIView = GetComponent<engine::UIView>();
    auto hide = [self = engine::Weak<AccountAndSecurity_ChildForm>(this)] {
        if (auto* me = self.Get())
            if (auto* view = me->UIView.Get()) view->Hide();
    };
    if (auto* b = CancelBtn.Get()) b->onClick.AddListener(hide);
    if (auto* b = CoverBtn.Get()) b->onClick.AddListener(hide);
    OnClick(ChangePhoneBtn.Get(), this, &AccountAndSecurity_ChildForm::SendVerificationCode);
}

// First round, for the current number. The same method answers the panel's button and the pop-up's
// resend, and reads the stored number afresh each time. The area goes out as stored, since it is
// treated as having no plus.
void AccountAndSecurity_ChildForm::SendVerificationCode() {
    _phone = StoredNumber();
    _phoneArea = StoredArea();
    MorvexaWebAPI::SendVerificationCode(VerificationCodeType::ChangePhoneNumber, _phone, _phoneArea,
                                        To(this, &AccountAndSecurity_ChildForm::OnSendSuccessul),
                                        To(this, &AccountAndSecurity_ChildForm::OnSendFail));
}

// Also runs after a resend, and then takes the pop-up and sets its callbacks again. The panel only
// hides: its object has to live on, as the pop-up calls back into it.
void AccountAndSecurity_ChildForm::OnSendSuccessul(const backend::ResponseData& reply) {
    _VerificationCodePop = ShowCodePop(this, _phone, &AccountAndSecurity_ChildForm::SendVerificationCode);
    if (auto* view = UIView.Get()) view->Hide();
    Toast(reply);
}

void AccountAndSecurity_ChildForm::OnSendFail(const backend::ResponseData& reply) { Toast(reply); }

// Sends the code alone. A failure brings just a toast, so the pop-up is not hidden and another
// code can be tried.
void AccountAndSecurity_ChildForm::Verification(const std::string& code) {
    MorvexaWebAPI::UserReplaceMobileVerify1(code, To(this, &AccountAndSecurity_ChildForm::OnVerificationSuccessul),
                                            To(this, &AccountAndSecurity_ChildForm::OnVerificationFail));
}

// The code is accepted, so the second round begins. The pop-up is hidden first, because the next
// page will take the same one; that page is opened through the owning form, and if the form is
// gone only the toast remains.
void AccountAndSecurity_ChildForm::OnVerificationSuccessul(const backend::ResponseData& reply) {
    HideCodePop(*this);
    if (auto* page = accountAndSecurityForm.Get())
        page->PushAndOpen(UIFormAssetNames::UIView_E02_2_1_2_InputChangePhoneNumber2);
    Toast(reply);
}

void AccountAndSecurity_ChildForm::OnVerificationFail(const backend::ResponseData& reply) { Toast(reply); }

bool AccountAndSecurity_ChildForm::CanSendVerificationCode() const {
    return CurrentNumberClock().CanSendVerificationCode();
}
int AccountAndSecurity_ChildForm::SendVerificationCodeInterval() const {
    return CurrentNumberClock().SendVerificationCodeInterval();
}

// ---- Account page ----

void AccountAndSecurityForm::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    // Copies the DownItemView handle now, so the template must have set it before OnInit.
    if (auto* b = ChangePhoneBtn.Get())
        b->onClick.AddListener([view = DownItemView] {
            if (auto* v = view.Get()) v->Show();
        });
    OnClick(QuitBtn.Get(), this, &AccountAndSecurityForm::LoginOut);
    // Mind the names: LogoutBtn leads to closing the account, while QuitBtn above ends the session
    // through LoginOut.
    if (auto* b = LogoutBtn.Get())
        b->onClick.AddListener([self = engine::Weak<AccountAndSecurityForm>(this)] {
            if (auto* me = self.Get()) me->PushAndOpen(UIFormAssetNames::UIView_E02_2_2_2_Logout);
        });
}

// Reads the number again on each reveal, so a change made elsewhere shows on return. With no
// number, the phone, change and closure rows are hidden.
void AccountAndSecurityForm::OnReveal() {
    UIViewForm::OnReveal();
    const std::string number = StoredNumber();
    if (auto* t = PhoneText.Get()) t->set_text(number);
    HideObject(number.empty());
}

// Takes true to hide, the reverse of what SetActive expects, hence the negation; entries whose
// object is gone are skipped.
void AccountAndSecurityForm::HideObject(bool isHide) {
    for (auto& weak : ifNullPhoneNumberHide)
        if (auto* go = weak.Get()) go->SetActive(!isHide);
}

void AccountAndSecurityForm::LoginOut() { LoginCtrl::LogOut(); }

// ---- Calling-code panel ----

void SelectPhoneArea::Awake() {
    if (!UIView) UIView = GetComponent<engine::UIView>();
    // Back and a chosen area both close the panel; acting on the choice is left to whoever else
    // listens to OnSelectArea.
    auto hide = [self = engine::Weak<SelectPhoneArea>(this)] {
        if (auto* me = self.Get())
            if (auto* view = me->UIView.Get()) view->Hide();
    };
    if (auto* b = BackBtn.Get()) b->onClick.AddListener(hide);
    if (auto* list = SelectArea.Get()) list->OnSelectArea.AddListener([hide](const backend::AreaCode&) { hide(); });
}

// ---- New number ----

void ChangePhoneNumber2Form::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    OnClick(OkBtn.Get(), this, &ChangePhoneNumber2Form::SendVerification);
    if (auto* b = PhoneAreaBtn.Get())
        b->onClick.AddListener([panel = SelectPhoneAreaUIView] {
            if (auto* p = panel.Get())
                if (auto* view = p->UIView.Get()) view->Show();
        });
    // The choice is kept in the label's text, and SendVerification reads it back from there, so
    // the format written here, a plus and then the code, has to suit WithoutPlus.
    if (auto* panel = SelectPhoneAreaUIView.Get())
        if (auto* list = panel->SelectArea.Get())
            list->OnSelectArea.AddListener([label = PhoneAreaText](const backend::AreaCode& code) {
                if (auto* t = label.Get()) t->set_text("+" + code.phoneCode);
            });
}

// Each opening puts the area label back to the stored area, so one picked on an earlier visit does
// not linger. The stored value is taken to have no plus, which is added here.
void ChangePhoneNumber2Form::OnOpen(const std::any& userData) {
    UIViewForm::OnOpen(userData);
    if (auto* tip = TipText.Get())
        tip->set_text(L("You are modifying the login phone number, please enter the new phone number to complete the "
                        "modification") +
                      "\n" + L("Current phone number") + " +" + StoredArea() + " " + StoredNumber());
    if (auto* t = PhoneAreaText.Get()) t->set_text("+" + StoredArea());
    if (auto* field = InputPhone.Get()) field->ActivateInputField();
}

// Keeps number and area as they are sent, so that Verification confirms the very number that got
// the code, even if the input has changed since. _phoneArea keeps its plus, for instance +86, and
// both requests strip it.
void ChangePhoneNumber2Form::SendVerification() {
    _phone = InputPhone ? InputPhone->text() : std::string();
    _phoneArea = PhoneAreaText ? PhoneAreaText->text() : std::string();
    MorvexaWebAPI::UserReplaceNewMobileVerify2(_phone, WithoutPlus(_phoneArea),
                                               To(this, &ChangePhoneNumber2Form::OnSendSuccessul),
                                               To(this, &ChangePhoneNumber2Form::OnSendFail));
}

void ChangePhoneNumber2Form::OnSendSuccessul(const backend::ResponseData& reply) {
    _VerificationCodePop = ShowCodePop(this, _phone, &ChangePhoneNumber2Form::SendVerification);
    Toast(reply);
}

void ChangePhoneNumber2Form::OnSendFail(const backend::ResponseData& reply) { Toast(reply); }

void ChangePhoneNumber2Form::Verification(const std::string& code) {
    MorvexaWebAPI::UpdateUserLoginMobile3(_phone, WithoutPlus(_phoneArea), code,
                                          To(this, &ChangePhoneNumber2Form::OnVerificationSuccessul),
                                          To(this, &ChangePhoneNumber2Form::OnVerificationFail));
}

// The login number has changed, so the session is ended; LogOut comes last, after the pop-up is
// hidden and the toast requested.
void ChangePhoneNumber2Form::OnVerificationSuccessul(const backend::ResponseData& reply) {
    HideCodePop(*this);
    Toast(reply);
    LoginCtrl::LogOut();
}

void ChangePhoneNumber2Form::OnVerificationFail(const backend::ResponseData& reply) { Toast(reply); }

// Uses the second clock, so a code just sent to the current number does not hold up the one for
// the new number.
bool ChangePhoneNumber2Form::CanSendVerificationCode() const { return NewNumberClock().CanSendVerificationCode(); }
int ChangePhoneNumber2Form::SendVerificationCodeInterval() const {
    return NewNumberClock().SendVerificationCodeInterval();
}

// ---- Account closure ----

void LogoutForm::OnInit(const std::any& userData) {
    UIViewForm::OnInit(userData);
    OnClick(LogoutBtn.Get(), this, &LogoutForm::SendLogoutVerificationCode);
}

// Sends the code to the stored number, under the type Logout rather than ChangePhoneNumber; its
// wait is shared with the change-phone panel.
void LogoutForm::SendLogoutVerificationCode() {
    _phone = StoredNumber();
    _phoneArea = StoredArea();
    MorvexaWebAPI::SendVerificationCode(VerificationCodeType::Logout, _phone, _phoneArea,
                                        To(this, &LogoutForm::OnSendSuccessul), To(this, &LogoutForm::OnSendFail));
}

void LogoutForm::OnSendSuccessul(const backend::ResponseData& reply) {
    _VerificationCodePop = ShowCodePop(this, _phone, &LogoutForm::SendLogoutVerificationCode);
    Toast(reply);
}

void LogoutForm::OnSendFail(const backend::ResponseData& reply) { Toast(reply); }

void LogoutForm::Verification(const std::string& code) {
    MorvexaWebAPI::UserLogout(code, To(this, &LogoutForm::OnVerificationSuccessul),
                              To(this, &LogoutForm::OnVerificationFail));
}

// Leaves through JumpToLoginPage and not LoginCtrl::LogOut, unlike the number change, once the
// server has accepted the closure.
void LogoutForm::OnVerificationSuccessul(const backend::ResponseData& reply) {
    HideCodePop(*this);
    Toast(reply);
    Brakmoor::Tool::JumpToLoginPage(true);
}

void LogoutForm::OnVerificationFail(const backend::ResponseData& reply) { Toast(reply); }

bool LogoutForm::CanSendVerificationCode() const { return CurrentNumberClock().CanSendVerificationCode(); }
int LogoutForm::SendVerificationCodeInterval() const { return CurrentNumberClock().SendVerificationCodeInterval(); }

// ---- Templates ----

namespace {

// The column begins M below the title bar, and the caller adds its rows to the content returned.
GameObject* PageColumn(GameObject& root, const std::string& titleKey) {
    theme::SetUpPage(root);
    theme::AddTitleBar(root, L(titleKey));
    return theme::AddScrollColumn(root, "List", theme::size::TitleBar + theme::space::M, 0).content;
}

// A hidden sliding panel over the whole page, with a dim cover (a tap on it
// hides the panel) and a sheet of `sheetHeight` along the bottom.
engine::UIView* AddSheet(GameObject& page, const std::string& name, float sheetHeight, GameObject*& sheet,
                         engine::Button*& cover) {
    auto* go = GameObject::Create(name, &page);
    go->ReplaceTransform<engine::RectTransform>()->Stretch();
    // Created before the sheet, so the sheet lies above it and gets taps first.
    auto* dim = theme::AddPanel(*go, "Cover", theme::color::Overlay, 0);
    cover = dim->gameObject()->AddComponent<engine::Button>();
    auto* panel = theme::AddPanel(*go, "Sheet", theme::color::Surface, theme::radius::Large);
    // Anchored along the bottom edge with its centre half its height up: 560 gives a centre at 280
    // and a lower edge flush with the page.
    panel->rectTransform()->SetPlacement({0, 0}, {1, 0}, {0, sheetHeight}, {0, sheetHeight / 2});
    // Catches taps on the sheet itself, which would otherwise fall through to the cover and close
    // it.
    panel->raycastTarget = true;
    sheet = panel->gameObject();
    auto* view = go->AddComponent<engine::UIView>();
    view->showAnimation.offset = {0, -sheetHeight};
    view->hideAnimation.offset = {0, -sheetHeight};
    view->SetVisible(false);
    return view;
}

}  // namespace

// Registers three pages and the code pop-up. Each builder creates the objects and wires them into
// the component. The components' setup skips missing buttons, so a forgotten assignment shows up
// as a button that does nothing and not as an error.
void RegisterAccountTemplates() {
    engine::Templates::Register(UIFormAssetNames::UIView_E02_2_AccountAndSecurity, [](GameObject& root) {
        auto* column = PageColumn(root, "Account and security");
        auto* form = root.AddComponent<AccountAndSecurityForm>();
        form->UIDirection = UIDirection::Vertical;
        auto phone = theme::AddListRow(*column, "PhoneRow", L("Phone number"), {}, "phone_iphone", false);
        phone.button->set_interactable(false);
        form->PhoneText = phone.detail;
        auto change = theme::AddListRow(*column, "ChangePhoneBtn", L("Change phone number"), {}, "swap_horiz");
        form->ChangePhoneBtn = change.button;
        auto close = theme::AddListRow(*column, "LogoutBtn", L("Close account"), {}, "person_remove");
        form->LogoutBtn = close.button;
        // These rows depend on a stored number and are hidden together without one; QuitBtn is
        // left out, so logging out stays possible.
        form->ifNullPhoneNumberHide = {phone.root, change.root, close.root};
        form->QuitBtn = theme::AddSecondaryButton(root, "QuitBtn", L("Log out"), {0, -700});
        if (auto* rect = form->QuitBtn->gameObject()->GetComponent<engine::RectTransform>())
            rect->SetPlacement({0.5f, 0}, {0.5f, 0}, {theme::size::ButtonWidth, theme::size::ButtonHeight},
                               {0, theme::size::ButtonHeight + theme::space::XL});

        GameObject* sheet = nullptr;
        engine::Button* cover = nullptr;
        auto* view = AddSheet(root, "DownItemView", 560, sheet, cover);
        auto* child = view->gameObject()->AddComponent<AccountAndSecurity_ChildForm>();
        child->UIView = view;
        child->accountAndSecurityForm = form;
        child->CoverBtn = cover;
        auto* text = theme::AddLabel(*sheet, "Text", L("A code will be sent to your current phone number to confirm the change"),
                                     theme::TextRole::Body, theme::color::TextPrimary, engine::TextAnchor::MiddleCenter);
        text->rectTransform()->SetPlacement({0, 1}, {1, 1}, {-2 * theme::space::PageMargin, 160}, {0, -120});
        child->ChangePhoneBtn = theme::AddPrimaryButton(*sheet, "ChangePhoneBtn", L("Get verification code"), {0, 0});
        child->CancelBtn = theme::AddSecondaryButton(*sheet, "CancelBtn", L("Cancel"), {0, -150});
        form->DownItemView = view;
    });

    engine::Templates::Register(UIFormAssetNames::UIView_E02_2_1_2_InputChangePhoneNumber2, [](GameObject& root) {
        theme::SetUpPage(root);
        theme::AddTitleBar(root, L("Change phone number"));
        auto* form = root.AddComponent<ChangePhoneNumber2Form>();
        form->UIDirection = UIDirection::Vertical;
        auto* tip = theme::AddLabel(root, "TipText", "", theme::TextRole::Body, theme::color::TextSecondary,
                                    engine::TextAnchor::UpperLeft);
        tip->rectTransform()->SetPlacement({0, 1}, {1, 1}, {-2 * theme::space::PageMargin, 200},
                                           {0, -theme::size::TitleBar - theme::space::L - 100});
        form->TipText = tip;
        // The tip is 200 tall and starts L below the title bar; the row begins M under it. Input,
        // area button and OK button are placed from this value, so they move together.
        const float rowTop = theme::size::TitleBar + theme::space::L + 200 + theme::space::M;
        auto input = theme::AddInputRow(root, "InputPhone", L("New phone number"), {}, rowTop,
                                        theme::space::PageMargin + 220 + theme::space::S);
        input.field->set_contentType(engine::InputField::ContentType::IntegerNumber);
        // Right of the area button, out to the page margin.
        if (auto* r = input.root->GetComponent<engine::RectTransform>())
            r->set_offsetMax({-theme::space::PageMargin, r->offsetMax().y});
        form->InputPhone = input.field;
        // The +86 is a start value that OnOpen replaces with the stored area.
        auto* area = theme::AddSecondaryButton(root, "PhoneAreaBtn", "+86", {}, {220, theme::size::InputRow});
        area->gameObject()->GetComponent<engine::RectTransform>()->SetPlacement(
            {0, 1}, {0, 1}, {220, theme::size::InputRow},
            {theme::space::PageMargin + 110, -rowTop - theme::size::InputRow / 2});
        form->PhoneAreaBtn = area;
        // Finds the button's own label by the child name Text; without it PhoneAreaText stays
        // empty and SendVerification sends an empty area.
        if (auto* label = area->gameObject()->FindChild("Text")) form->PhoneAreaText = label->GetComponent<engine::Text>();
        form->OkBtn = theme::AddPrimaryButton(root, "OkBtn", L("Get verification code"));
        form->OkBtn->gameObject()->GetComponent<engine::RectTransform>()->SetPlacement(
            {0.5f, 1}, {0.5f, 1}, {theme::size::ButtonWidth, theme::size::ButtonHeight},
            {0, -rowTop - theme::size::InputRow - theme::space::XL - theme::size::ButtonHeight / 2});

        // The calling-code panel over the page.
        auto* panelGo = GameObject::Create("SelectPhoneArea", &root);
        panelGo->ReplaceTransform<engine::RectTransform>()->Stretch();
        theme::SetUpPage(*panelGo);
        // The panel has its own back icon, because going back here must hide the panel and not
        // leave the page.
        auto bar = theme::AddTitleBar(*panelGo, L("Select area code"), false);
        auto* back = theme::AddIcon(*bar.root, "BackBtn", "arrow_back", theme::size::Icon, theme::color::TextPrimary);
        back->rectTransform()->SetPlacement({0, 0.5f}, {0, 0.5f}, {theme::size::TitleBar, theme::size::TitleBar},
                                            {theme::size::TitleBar / 2, 0});
        back->raycastTarget = true;
        auto* listGo = GameObject::Create("SelectArea", panelGo);
        listGo->ReplaceTransform<engine::RectTransform>()->Stretch(0, 0, 0, theme::size::TitleBar);
        auto* rowTemplate = GameObject::Create("Row", listGo);
        rowTemplate->ReplaceTransform<engine::RectTransform>()->set_sizeDelta({0, theme::size::ListRow});
        auto row = theme::AddListRow(*rowTemplate, "Button", "", {}, {}, false);
        row.title->gameObject()->set_name("Name");
        row.detail->gameObject()->set_name("Area");
        // Stays inactive as the pattern for the list's rows, so it does not show as a row itself.
        rowTemplate->SetActive(false);
        auto* list = listGo->AddComponent<lists::SelectPhoneArea>();
        list->defaultItemSize = theme::size::ListRow;
        list->ItemPrefab = rowTemplate;
        // The leading :: picks the panel class; lists::SelectPhoneArea above is the list inside
        // it.
        auto* panel = panelGo->AddComponent<::SelectPhoneArea>();
        panel->BackBtn = back->gameObject()->AddComponent<engine::Button>();
        panel->SelectArea = list;
        auto* view = panelGo->AddComponent<engine::UIView>();
        view->SetVisible(false);
        panel->UIView = view;
        form->SelectPhoneAreaUIView = panel;
    });

    engine::Templates::Register(UIFormAssetNames::UIView_E02_2_2_2_Logout, [](GameObject& root) {
        theme::SetUpPage(root);
        theme::AddTitleBar(root, L("Close account"));
        auto* form = root.AddComponent<LogoutForm>();
        form->UIDirection = UIDirection::Vertical;
        theme::AddIcon(root, "Warning", "warning", 160, theme::color::Warning, {0, 500});
        auto* text = theme::AddLabel(root, "Text", L("Closing the account deletes its data and cannot be undone"),
                                     theme::TextRole::Body, theme::color::TextPrimary, engine::TextAnchor::MiddleCenter);
        text->rectTransform()->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {900, 300}, {0, 250});
        form->LogoutBtn = theme::AddPrimaryButton(root, "LogoutBtn", L("Close account"), {0, -200});
    });

    engine::PopupTemplate code;
    code.build = [](GameObject& root, engine::UIPopup& popup) {
        auto* pop = root.AddComponent<VerificationCodePop>();
        pop->Popup = &popup;
        GameObject* area = AddPopDialog(root, L("Verification code"), pop->OkBtn, {1000, 900}, "OkBtn", L("OK"));
        auto* tip = theme::AddLabel(*area, "TipText", "", theme::TextRole::Caption, theme::color::TextSecondary,
                                    engine::TextAnchor::MiddleCenter);
        tip->rectTransform()->SetPlacement({0, 1}, {1, 1}, {0, 100}, {0, -50});
        pop->TipText = tip;
        auto input = theme::AddInputRow(*area, "CodeInput", L("Verification code"), "sms", 130, 0);
        input.field->set_contentType(engine::InputField::ContentType::IntegerNumber);
        input.field->set_characterLimit(6);
        pop->CodeInput = input.field;
        pop->ReSendCodeBtn = theme::AddSecondaryButton(*area, "ReSendCodeBtn", L("Reacquire"), {0, -130});
        if (auto* label = pop->ReSendCodeBtn->gameObject()->FindChild("Text"))
            pop->ReSendCodeText = label->GetComponent<engine::Text>();
        // Relies on a child named Panel being there after AddPopDialog. The icon hangs from that
        // panel's top right corner, so it follows the dialog and not the root.
        auto* back = theme::AddIcon(*root.FindChild("Panel"), "BackBtn", "close", theme::size::Icon,
                                    theme::color::TextSecondary);
        back->rectTransform()->SetPlacement({1, 1}, {1, 1}, {120, 120}, {-70, -70});
        back->raycastTarget = true;
        pop->BackBtn = back->gameObject()->AddComponent<engine::Button>();
    };
    // ShowCodePop takes the pop-up by this same name, so the two strings must change together.
    engine::PopupKit::Register("VerificationCode", code);
}
