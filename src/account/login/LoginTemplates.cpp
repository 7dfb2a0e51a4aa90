#include "account/login/LoginTemplates.h"

#include "account/login/A04_Login.h"
#include "account/login/A05_GetVerificationCode.h"
#include "account/login/LogoutListen.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UiBuild.h"

namespace {

using namespace ui_build;
using engine::Color;
using engine::GameObject;
using engine::Vec2;

const Color kAccent = Color::FromBytes(64, 120, 255);
const Color kField = Color::FromBytes(52, 60, 78);
const Color kMuted = Color::FromBytes(150, 158, 176);

std::string L(const char* key) { return GameEntry::GetLocalText(key); }

engine::RectTransform* Place(GameObject& go, Vec2 pos, Vec2 size) {
    auto* rect = go.ReplaceTransform<engine::RectTransform>();
    rect->set_anchoredPosition(pos);
    rect->set_sizeDelta(size);
    return rect;
}

engine::Text* Label(GameObject& parent, const std::string& name, const std::string& text, int size, Vec2 pos,
                    Vec2 box, engine::TextAnchor anchor = engine::TextAnchor::MiddleCenter, Color color = Color::White()) {
    auto* t = AddText(parent, name, text, size, pos, box);
    t->set_alignment(anchor);
    t->set_color(color);
    return t;
}

engine::Button* WideButton(GameObject& parent, const std::string& name, const std::string& label, Vec2 pos) {
    auto* button = AddButton(parent, name, label, pos);
    button->gameObject()->GetComponent<engine::RectTransform>()->set_sizeDelta({840, 120});
    if (auto* text = button->gameObject()->GetComponentInChildren<engine::Text>()) {
        text->set_fontSize(40);
        text->gameObject()->GetComponent<engine::RectTransform>()->set_sizeDelta({800, 110});
    }
    return button;
}

// A text button without a background (links, the language button).
engine::Button* LinkButton(GameObject& parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
                           int fontSize = 30) {
    auto* go = GameObject::Create(name, &parent);
    Place(*go, pos, size);
    go->AddComponent<engine::Image>()->set_color(Color(0, 0, 0, 0));
    auto* button = go->AddComponent<engine::Button>();
    Label(*go, "Text", label, fontSize, {0, 0}, size, engine::TextAnchor::MiddleCenter, kAccent);
    return button;
}

// A single-line field that takes digits only, up to `limit` of them.
engine::InputField* DigitField(GameObject& parent, const std::string& name, const std::string& hint, Vec2 pos,
                               Vec2 size, int limit, engine::Text** hintOut = nullptr) {
    auto* go = GameObject::Create(name, &parent);
    Place(*go, pos, size);
    go->AddComponent<engine::Image>()->set_color(kField);
    auto* field = go->AddComponent<engine::InputField>();
    auto* placeholder = Label(*go, "Placeholder", hint, 36, {0, 0}, {size.x - 48, size.y},
                              engine::TextAnchor::MiddleLeft, kMuted);
    auto* text = Label(*go, "Text", "", 40, {0, 0}, {size.x - 48, size.y}, engine::TextAnchor::MiddleLeft);
    field->textComponent = text;
    field->placeholder = placeholder;
    field->set_characterLimit(limit);
    field->onValidateInput = [](const std::string&, int, char32_t c) -> char32_t {
        return c >= U'0' && c <= U'9' ? c : 0;
    };
    if (hintOut) *hintOut = placeholder;
    return field;
}

void BuildLoginForm(GameObject& root) {
    Stretch(root);
    root.AddComponent<engine::Image>()->set_color(UIViewForm::bgBlue);
    auto* form = root.AddComponent<A04_Login>();
    form->UIDirection = UIDirection::Vertical;

    form->languageButton = LinkButton(root, "languageButton", L("Language"), {380, 860}, {260, 90});
    Label(root, "Title", L("Welcome to Morvexa"), 64, {0, 600}, {960, 110});
    Label(root, "Subtitle", L("Sign in with your phone number"), 36, {0, 500}, {960, 70},
          engine::TextAnchor::MiddleCenter, kMuted);

    // Area code and number on one row.
    auto* areaGo = GameObject::Create("phoneArea", &root);
    Place(*areaGo, {-330, 300}, {180, 120});
    areaGo->AddComponent<engine::Image>()->set_color(kField);
    auto* area = areaGo->AddComponent<engine::Dropdown>();
    area->captionText = Label(*areaGo, "Label", "", 40, {0, 0}, {170, 110});
    form->phoneArea = area;
    engine::Text* hint = nullptr;
    auto* number = DigitField(root, "phoneNumber", L("Input") + "10" + L("Bit Door Number"), {100, 300}, {640, 120},
                              10, &hint);
    form->phoneNumber = number;

    // The agreement: check box, text and the two documents.
    auto* toggleGo = GameObject::Create("agreeToggle", &root);
    Place(*toggleGo, {-390, 120}, {64, 64});
    auto* box = toggleGo->AddComponent<engine::Image>();
    box->set_color(kField);
    auto* toggle = toggleGo->AddComponent<engine::Toggle>();
    toggle->targetGraphic = box;
    auto* mark = AddImage(*toggleGo, "Checkmark", kAccent, false, {40, 40});
    mark->raycastTarget = false;
    toggle->graphic = mark;
    Label(root, "agreeText", L("I have read and agree to the"), 30, {70, 120}, {780, 64}, engine::TextAnchor::MiddleLeft);
    form->userAgreement = LinkButton(root, "userAgreement", L("User Agreement"), {-180, 40}, {360, 70});
    form->privacyAgreement = LinkButton(root, "privacyAgreement", L("Privacy Policy"), {200, 40}, {360, 70});

    auto* next = WideButton(root, "nextPage", L("Next"), {0, -160});
    form->nextPage = next;
    // Over the disabled Next: a tap there shows why it is disabled.
    auto* trigger = GameObject::Create("triggerTipBtn", &root);
    Place(*trigger, {0, -160}, {840, 120});
    trigger->AddComponent<engine::Image>()->set_color(Color(0, 0, 0, 0));
    auto* triggerButton = trigger->AddComponent<engine::Button>();
    auto* tip = AddImage(root, "tip", Color::FromBytes(255, 196, 64), false, {840, 90});
    tip->gameObject()->GetComponent<engine::RectTransform>()->set_anchoredPosition({0, -290});
    Label(*tip->gameObject(), "Text", L("Please read and agree to the agreements first"), 30, {0, 0}, {820, 80},
          engine::TextAnchor::MiddleCenter, Color::FromBytes(30, 30, 30));

    auto* guard = root.AddComponent<CheckToggle>();
    guard->toggle = toggle;
    guard->input = number;
    guard->button = next;
    guard->phoneArea = area;
    guard->phoneNumberText = hint;
    auto* tips = root.AddComponent<LoginTip>();
    tips->loginBtn = next;
    tips->triggerTipBtn = triggerButton;
    tips->toggle = toggle;
    tips->tip = tip->gameObject();
    auto* unlock = root.AddComponent<LocalLoginEnable>();
    unlock->inputField = number;
    unlock->dropdown = area;
    unlock->dropdownImage = areaGo->GetComponent<engine::Image>();
}

void BuildCodeForm(GameObject& root) {
    Stretch(root);
    root.AddComponent<engine::Image>()->set_color(UIViewForm::bgBlue);
    auto* form = root.AddComponent<A05_GetVerificationCode>();
    form->UIDirection = UIDirection::Vertical;
    root.AddComponent<VerificationCodeCountdown>();

    LinkButton(root, engine::PopupKit::backButtonName, "<", {-460, 860}, {120, 100}, 56);
    Label(root, "Title", L("Enter the verification code"), 60, {0, 600}, {960, 110});
    Label(root, "SentTo", L("Verification code sent to"), 34, {0, 510}, {960, 60}, engine::TextAnchor::MiddleCenter,
          kMuted);
    form->phoneNumber = Label(root, "phoneNumber", "", 40, {0, 450}, {960, 60});

    auto* code = DigitField(root, "VerificationCode", L("Verification code"), {0, 300}, {840, 120}, 6);
    form->VerificationCode = code;
    auto* watcher = code->gameObject()->AddComponent<A05_IsMaxInput>();
    watcher->input = code;
    form->maxInput = watcher;

    auto* countdown = GameObject::Create("countdownParent", &root);
    Place(*countdown, {0, 170}, {840, 70});
    Label(*countdown, "Before", L("Resend in"), 32, {-60, 0}, {400, 70}, engine::TextAnchor::MiddleRight, kMuted);
    form->countdownNumber = Label(*countdown, "countdownNumber", "0", 32, {200, 0}, {120, 70},
                                  engine::TextAnchor::MiddleLeft, kMuted);
    form->countdownParent = countdown;
    form->restartButton = LinkButton(root, "restartButton", L("Resend code"), {0, 170}, {500, 70}, 32);

    auto* login = WideButton(root, "loginButton", L("Sign in"), {0, 0});
    form->loginButton = login;
    auto* guard = root.AddComponent<CheckInput>();
    guard->inputField = code;
    guard->button = login;
    form->checkInput = guard;

    auto* busy = GameObject::Create("LodingImage", &root);
    Place(*busy, {0, -140}, {600, 70});
    Label(*busy, "Text", L("Signing in..."), 32, {0, 0}, {600, 70}, engine::TextAnchor::MiddleCenter, kMuted);
    form->LodingImage = busy;
    form->NotVerificationCodeButton =
        LinkButton(root, "NotVerificationCodeButton", L("Didn't receive the verification code?"), {0, -300}, {900, 70});
}

}  // namespace

void RegisterLoginTemplates() {
    engine::Templates::Register(UIFormAssetNames::View_Login, BuildLoginForm);
    engine::Templates::Register(UIFormAssetNames::View_GetVerificationCode, BuildCodeForm);
    LogoutListen::RegisterPopupTemplate();
}

void LogoutListen::RegisterPopupTemplate() {
    engine::PopupTemplate logout;
    logout.build = [](GameObject& root, engine::UIPopup& popup) {
        AddImage(root, "Cover", Color(0, 0, 0, 0.6f), true);
        auto* panel = AddImage(root, "Panel", Color::FromBytes(48, 56, 74), false, {780, 460})->gameObject();
        auto* message = AddText(*panel, "Message", "", 34, {0, 80}, {700, 200});
        auto* button = AddButton(*panel, "Button", "", {0, -130});
        auto* caption = button->gameObject()->GetComponentInChildren<engine::Text>();
        popup.labels = {message, caption};
        root.AddComponent<LogoutPopup>()->button = button;
    };
    engine::PopupKit::Register(PopupName, logout);
}
