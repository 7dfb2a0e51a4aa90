#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/records/MessageRecords.h"
#include "backend/records/ProfileRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Dropdown.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/Toggle.h"
#include "shell/UIViewForm.h"

// The phone-number form, first page of the login: area code (locked to
// "886" until the unlock code is typed), number, the agreement check box,
// the agreements, the language button and Next, which opens the code form.
class A04_Login : public UIViewForm {
public:
    engine::Weak<engine::Dropdown> phoneArea;
    engine::Weak<engine::InputField> phoneNumber;
    engine::Weak<engine::Button> nextPage;
    engine::Weak<engine::Button> userAgreement;
    engine::Weak<engine::Button> privacyAgreement;
    engine::Weak<engine::Button> languageButton;
    // The record the code form receives and completes (the same object).
    std::shared_ptr<backend::UserLoginData> userData = std::make_shared<backend::UserLoginData>();
    // Entry 0 the user agreement, entry 1 the privacy policy; empty until
    // the server answers.
    std::vector<backend::FaqInfoListDataItem> faqInfoList;
    std::vector<engine::Weak<engine::RectTransform>> rebuildRectTransforms;

    // The outcome of the area "886" number rule.
    enum class PhoneCheck { Ok, TooShort, Incorrect, TooLong };

    void OnInit(const std::any& userData) override;
    void OnStartShowUI() override { RefreshRectTransform(); }
    // The system back key never leaves the login form.
    void Back() override {}

    void Init();
    void InitTW();
    void GetData(int fqType);
    // Step of Next: fills the record and checks it; false stops.
    bool PhoneNumberFoolproofCorrection();
    bool TW_886SetFoolproofCorrection();
    // The "886" rule on its own: a number of 9 characters or fewer gets a
    // leading "0" (written back), then it must be 10 characters beginning
    // "09".
    static PhoneCheck TW_886Check(std::string& number);
    void DataEvent(const backend::FaqInfoListDataItem* item);
    // Run by the deep-link login when link handling is over: the stored
    // token probe. Holds no form.
    static void DeeplinkLoadOver();
    void RefreshRectTransform();
    void NextPage();

private:
    static void ToastLocal(const char* key);
};

// Next is enabled exactly while the agreement is ticked and the number has
// at least _maxNumber characters; a chosen area sets the number's length
// and the hint.
class CheckToggle : public engine::Component {
public:
    engine::Weak<engine::Toggle> toggle;
    engine::Weak<engine::InputField> input;
    engine::Weak<engine::Button> button;
    engine::Weak<engine::Dropdown> phoneArea;
    engine::Weak<engine::Text> phoneNumberText;
    int _maxNumber = 1;
    std::map<std::string, int> phone2Number;

    int maxNumber() const { return _maxNumber; }
    void set_maxNumber(int value);

    void Start() override;
    void Check(const std::string& data);
    void InitPhone();
    int GetPhoneNumber(const std::string& areaCode) const;
};

// A tap on the disabled Next shows why: the tip to tick the agreement.
class LoginTip : public engine::Component {
public:
    engine::Weak<engine::Button> loginBtn;
    engine::Weak<engine::Button> triggerTipBtn;
    engine::Weak<engine::Toggle> toggle;
    engine::Weak<engine::GameObject> tip;

    void Start() override;
    void Update() override;
};

// Unlocks the area selector once the configured code is typed into the
// number field; it stays unlocked while the form lives.
class LocalLoginEnable : public engine::Component {
public:
    engine::Weak<engine::InputField> inputField;
    engine::Weak<engine::Dropdown> dropdown;
    engine::Weak<engine::Image> dropdownImage;

    void Start() override;
    void Update() override;
};
