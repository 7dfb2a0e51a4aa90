/*
 * Runs the first login page, from typed phone number to the code form. A04_Login fills the area
 * list, loads the agreements and, on Next, corrects and checks the number before passing on its
 * shared user record. Three helper components work on the same controls: CheckToggle enables Next,
 * LoginTip explains why it is disabled, and LocalLoginEnable unlocks the area list. CheckToggle
 * reacts to change events, while the other two look at the controls on every Update.
 */
#include "account/login/A04_Login.h"

#include "account/login/CheckToken.h"
#include "account/login/DeepLinkLogin.h"
#include "account/login/LoginConfig.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Layout.h"
#include "engine/core/App.h"
#include "engine/core/Utf8.h"
#include "services/analytics/BuriedPointManagement.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/h5/H5UIView.h"

namespace {

// Counts code points, not bytes, so a full-width digit counts as one character, just as
// CheckToggle counts the field's text.
size_t Length(const std::string& text) { return engine::CodePointCount(text); }

}  // namespace

// ---- A04_Login ----------------------------------------------------------------

void A04_Login::OnInit(const std::any& data) {
    Init();
    UIViewForm::OnInit(data);
}

void A04_Login::Init() {
    // The callback is a static function that captures no form, so it can still run after this form
    // is gone.
    if (auto* links = DeepLinkLogin::Instance()) links->deeplinkLoadOver.push_back(&A04_Login::DeeplinkLoadOver);
    InitTW();
    if (auto* stack = GameEntry::UIStack.Get()) stack->HideLoadingPop();
    engine::Weak<A04_Login> self(this);
    if (auto* b = nextPage.Get())
        b->onClick.AddListener([self] {
            if (auto* me = self.Get()) me->NextPage();
        });
    auto agreement = [self](size_t index) {
        return [self, index] {
            auto* me = self.Get();
            // The index is tested at the tap, not when the listener is added, because the list
            // stays empty until the reply to GetData arrives. An earlier tap does nothing.
            if (me && index < me->faqInfoList.size()) me->DataEvent(&me->faqInfoList[index]);
        };
    };
    if (auto* b = userAgreement.Get()) b->onClick.AddListener(agreement(0));
    if (auto* b = privacyAgreement.Get()) b->onClick.AddListener(agreement(1));
    if (auto* b = languageButton.Get())
        b->onClick.AddListener([self] {
            // true: the language page was opened from the login form.
            if (auto* me = self.Get()) me->PushAndOpen(UIFormAssetNames::UIView_E00_1_LanguageSetting, true);
        });
    // The reply fills faqInfoList, from which the two agreement buttons read entries 0 and 1.
    GetData(2);
}

void A04_Login::InitTW() {
    auto* area = phoneArea.Get();
    if (!area) return;
    // Existing options go first, so the list holds just the two codes added below, with "886" at
    // index 0.
    area->ClearOptions();
    // With raycastTarget off the selector receives no taps. This is the locked state that
    // LocalLoginEnable waits to undo.
    if (auto* image = area->gameObject()->GetComponent<engine::Image>()) image->raycastTarget = false;
    area->AddOptions(std::vector<std::string>{"886", "86"});
    area->RefreshShownValue();
}

void A04_Login::GetData(int fqType) {
    engine::Weak<A04_Login> self(this);
    MorvexaWebAPI::GetFaqInfoList(
        fqType,
        [self](const backend::FaqInfoList& reply) {
            if (auto* me = self.Get()) me->faqInfoList = reply.data;
        },
        nullptr);
}

void A04_Login::DataEvent(const backend::FaqInfoListDataItem* item) {
    if (!item) return;
    PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5),
                H5UIView::OpenH5Data(H5UIView::OpenH5Type::HTMLString, item->typeName, item->fqDesc));
}

void A04_Login::DeeplinkLoadOver() {
    if (auto* probe = CheckToken::Instance()) probe->RequestCheck();
}

void A04_Login::RefreshRectTransform() {
    // Rebuilds at once instead of waiting for the next layout pass, so the sizes are right as the
    // form starts to show.
    for (auto& rect : rebuildRectTransforms)
        if (auto* r = rect.Get()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(r);
}

void A04_Login::ToastLocal(const char* key) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPopWidthLocalText(key);
}

// Padding comes before measuring. "912345678" becomes "0912345678" and passes; eight characters
// become nine and are too short. "091234567" already has its zero but only nine characters, so it
// becomes "0091234567" and is Incorrect, not TooShort.
A04_Login::PhoneCheck A04_Login::TW_886Check(std::string& number) {
    if (Length(number) <= 9) number = "0" + number;
    const size_t length = Length(number);
    if (length < 10) return PhoneCheck::TooShort;
    if (length > 10) return PhoneCheck::TooLong;
    return number.starts_with("09") ? PhoneCheck::Ok : PhoneCheck::Incorrect;
}

bool A04_Login::TW_886SetFoolproofCorrection() {
    // The record's number is passed by reference, so an added "0" stays in it for the rest of
    // NextPage, even when the check fails.
    switch (TW_886Check(userData->phoneNumber)) {
        case PhoneCheck::Ok: return true;
        case PhoneCheck::TooShort: ToastLocal("Phone number is too short"); return false;
        case PhoneCheck::Incorrect: ToastLocal("Incorrect phone number"); return false;
        case PhoneCheck::TooLong: ToastLocal("Phone number is too long"); return false;
    }
    return false;
}

bool A04_Login::PhoneNumberFoolproofCorrection() {
    // Only "886" has a rule; a number for any other area, or for none, passes unchanged.
    if (userData->phoneArea == "886") return TW_886SetFoolproofCorrection();
    return true;
}

void A04_Login::NextPage() {
    auto* area = phoneArea.Get();
    auto* number = phoneNumber.Get();
    if (!area || !number) return;
    // An index outside the options gives an empty area instead of reading past the list.
    const int chosen = area->value();
    userData->phoneArea = chosen >= 0 && chosen < static_cast<int>(area->options.size()) ? area->options[chosen].text
                                                                                         : std::string();
    userData->phoneNumber = number->text();
    // The area has to be stored before this check, which picks its rule by it. On failure the
    // toast has been shown and the form stays open.
    if (!PhoneNumberFoolproofCorrection()) return;
    const auto& demo = LoginConfig::Get().demo;
    // Compared after the correction, so the configured number matches only in its ten-character
    // form with the leading "0". The account values put in its place do not go through the number
    // check.
    if (demo && userData->phoneArea == "886" && userData->phoneNumber == demo->number) {
        userData->phoneArea = demo->accountArea;
        userData->phoneNumber = demo->accountNumber;
    }
    BuriedPointManagement event;
    // Set after the swap above, so the event carries the same number as the code form.
    event.phoneNum = userData->phoneNumber;
    event.GetVerificationCode();
    // Passes the shared pointer, not a copy of the record, so what the code form fills in is also
    // seen here.
    PushAndOpen(UIFormAssetNames::View_GetVerificationCode, userData);
}

// ---- CheckToggle ---------------------------------------------------------------

void CheckToggle::set_maxNumber(int value) {
    // The value has two uses: the most characters the field accepts, and the fewest Check asks for
    // before it enables Next.
    _maxNumber = value;
    if (auto* field = input.Get()) field->set_characterLimit(value);
}

void CheckToggle::InitPhone() {
    phone2Number = {{"886", 10}, {"86", 11}};
}

int CheckToggle::GetPhoneNumber(const std::string& areaCode) const {
    auto it = phone2Number.find(areaCode);
    // 0 stands for an unknown area, and Check then leaves limit and hint alone.
    return it == phone2Number.end() ? 0 : it->second;
}

void CheckToggle::Start() {
    // Comes first because the area listener below looks lengths up in this table.
    InitPhone();
    engine::Weak<CheckToggle> self(this);
    auto check = [self] {
        // Empty data means that no area was chosen: Check then updates only the button, not the
        // limit or hint.
        if (auto* me = self.Get()) me->Check("");
    };
    if (auto* t = toggle.Get()) t->onValueChanged.AddListener([check](bool) { check(); });
    if (auto* field = input.Get()) field->onValueChanged.AddListener([check](const std::string&) { check(); });
    if (auto* area = phoneArea.Get())
        area->onValueChanged.AddListener([self](int index) {
            auto* me = self.Get();
            auto* a = me ? me->phoneArea.Get() : nullptr;
            if (a && index >= 0 && index < static_cast<int>(a->options.size())) me->Check(a->options[index].text);
        });
    if (auto* t = toggle.Get()) t->set_isOn(false);
    // Sets the button's first state directly, so it does not depend on set_isOn raising a change
    // event when the toggle was already off.
    Check("");
}

void CheckToggle::Check(const std::string& data) {
    auto* t = toggle.Get();
    auto* field = input.Get();
    if (auto* b = button.Get())
        b->set_interactable(t && field && t->isOn() &&
                            static_cast<int>(engine::CodePointCount(field->text())) >= _maxNumber);
    if (data.empty()) return;
    const int length = GetPhoneNumber(data);
    if (length <= 0) return;
    // Choosing "86" limits the field to 11 characters and puts 11 in the hint. The limit is set on
    // the field directly, so _maxNumber, and with it the threshold for Next, does not change.
    if (field) field->set_characterLimit(length);
    if (auto* hint = phoneNumberText.Get())
        hint->set_text(GameEntry::GetLocalText("Input") + std::to_string(length) +
                       GameEntry::GetLocalText("Bit Door Number"));
}

// ---- LoginTip ------------------------------------------------------------------

void LoginTip::Start() {
    // Hidden at the start, whatever state the template left it in.
    if (auto* t = tip.Get()) t->SetActive(false);
    engine::Weak<LoginTip> self(this);
    if (auto* trigger = triggerTipBtn.Get())
        trigger->onClick.AddListener([self] {
            auto* me = self.Get();
            if (auto* t = me ? me->tip.Get() : nullptr) t->SetActive(true);
        });
}

void LoginTip::Update() {
    auto* t = toggle.Get();
    // Ticking the agreement takes the tip away; nothing here hides it while the box is unticked.
    if (t && t->isOn())
        if (auto* shown = tip.Get()) shown->SetActive(false);
    auto* login = loginBtn.Get();
    // The trigger is active only while Next is disabled, so the two never take taps at the same
    // time.
    if (auto* trigger = triggerTipBtn.Get(); trigger && login)
        trigger->gameObject()->SetActive(!login->interactable());
}

// ---- LocalLoginEnable -----------------------------------------------------------

void LocalLoginEnable::Start() {
    if (!inputField.Get()) inputField = gameObject()->GetComponentInChildren<engine::InputField>();
    if (!dropdown.Get()) dropdown = gameObject()->GetComponentInChildren<engine::Dropdown>();
    // Has to follow the dropdown lookup, since the image is taken from the dropdown's own object.
    if (auto* d = dropdown.Get(); d && !dropdownImage.Get())
        dropdownImage = d->gameObject()->GetComponent<engine::Image>();
}

void LocalLoginEnable::Update() {
    auto* field = inputField.Get();
    auto* image = dropdownImage.Get();
    // A raycastTarget that is already on means unlocked, so the work ends here, and later edits to
    // the number do not lock the selector again.
    if (!field || !dropdown.Get() || !image || image->raycastTarget) return;
    const auto& code = LoginConfig::Get().unlockCode;
    // Without a configured code the selector stays locked. The field's whole text must equal the
    // code; containing it is not enough.
    if (code && field->text() == *code) image->raycastTarget = true;
}
