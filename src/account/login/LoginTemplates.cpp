/*
 * Builds the phone-number page, the code page and the logout pop-up in code and registers their
 * builders. A builder first creates the widgets, then hands references to them to the form and its
 * helper components, which work on those references. The small helpers at the top place boxes by
 * their offset from the parent's centre, so the positions below can be checked by simple
 * arithmetic. The builders run later, when a page or pop-up is created under its registered name.
 */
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
#include "ui/theme/PageKit.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using theme::TextRole;
namespace color = theme::color;
namespace space = theme::space;
namespace size = theme::size;

// The text is looked up while a builder runs and is handed to the widget as a plain string.
std::string L(const char* key) { return GameEntry::GetLocalText(key); }

// A child rectangle of `size` centred on `pos` (from the parent's centre).
engine::RectTransform* Box(GameObject& parent, const std::string& name, Vec2 pos, Vec2 boxSize) {
    auto* go = GameObject::Create(name, &parent);
    // The new object's transform is swapped for a RectTransform, which the anchored position and
    // size below need.
    auto* rect = go->ReplaceTransform<engine::RectTransform>();
    rect->set_anchoredPosition(pos);
    rect->set_sizeDelta(boxSize);
    return rect;
}

// A label of `role` in a box of its own.
engine::Text* Label(GameObject& parent, const std::string& name, const std::string& text, TextRole role, Vec2 pos,
                    Vec2 boxSize, Color colour = color::TextPrimary,
                    engine::TextAnchor anchor = engine::TextAnchor::MiddleCenter) {
    auto* box = Box(parent, name, pos, boxSize);
    return theme::AddLabel(*box->gameObject(), "Text", text, role, colour, anchor);
}

// A text button without a surface (links, the resend button).
engine::Button* LinkButton(GameObject& parent, const std::string& name, const std::string& label, Vec2 pos,
                           Vec2 boxSize) {
    auto* box = Box(parent, name, pos, boxSize);
    // Alpha 0 draws nothing, yet the Image covers the whole box and gives taps a surface larger
    // than the text.
    box->gameObject()->AddComponent<engine::Image>()->set_color(Color(0, 0, 0, 0));
    auto* button = box->gameObject()->AddComponent<engine::Button>();
    theme::AddLabel(*box->gameObject(), "Text", label, TextRole::Body, color::Primary, engine::TextAnchor::MiddleCenter);
    return button;
}

// Digits only, up to `limit` of them.
void DigitsOnly(engine::InputField& field, int limit) {
    field.set_characterLimit(limit);
    // Returning 0 drops the typed character. The range is ASCII 0 to 9, so digits of other scripts
    // are dropped too.
    field.onValidateInput = [](const std::string&, int, char32_t c) -> char32_t {
        return c >= U'0' && c <= U'9' ? c : 0;
    };
}

// The widgets come first and the helper components last, because those take references to widgets
// from several sections of the page.
void BuildLoginForm(GameObject& root) {
    theme::SetUpPage(root);
    auto* form = root.AddComponent<A04_Login>();
    form->UIDirection = UIDirection::Vertical;

    auto* language = Box(root, "languageButton", {420, 850}, {180, 140})->gameObject();
    language->AddComponent<engine::Image>()->set_color(Color(0, 0, 0, 0));
    form->languageButton = language->AddComponent<engine::Button>();
    theme::AddIcon(*language, "Icon", "language", size::Icon, color::TextPrimary, {0, 20});
    Label(*language, "Label", L("Language"), TextRole::Small, {0, -40}, {180, 40}, color::TextSecondary);

    theme::AddIcon(root, "Logo", "fitness_center", 160, color::Primary, {0, 560});
    Label(root, "Title", L("Welcome to Morvexa"), TextRole::Display, {0, 400}, {984, 110});
    Label(root, "Subtitle", L("Sign in with your phone number"), TextRole::Body, {0, 310}, {984, 60},
          color::TextSecondary);

    // Area code and number on one row: the selector at the left of the field.
    constexpr float kAreaWidth = 200;
    // The hint is joined from two translated pieces around "10", which has to match the limit
    // given to DigitsOnly below.
    auto row = theme::AddInputRow(root, "phoneNumber", L("Input") + "10" + L("Bit Door Number"), {}, 760);
    // The left inset leaves room for the page margin, the 200 wide selector and a gap, so the
    // field begins to the right of the selector.
    row.field->gameObject()->GetComponent<engine::RectTransform>()->Stretch(
        space::PageMargin + kAreaWidth + space::S, space::XS, space::PageMargin, space::XS);
    DigitsOnly(*row.field, 10);
    form->phoneNumber = row.field;
    auto* areaRect = Box(*row.root, "phoneArea", {}, {});
    // Anchored to the row's left edge over its full height, less space::XS at top and bottom. The
    // x position is that of the centre: margin plus 100, so the selector runs from the margin to
    // margin plus 200.
    areaRect->SetPlacement({0, 0}, {0, 1}, {kAreaWidth, -2 * space::XS}, {space::PageMargin + kAreaWidth / 2, 0});
    GameObject& areaGo = *areaRect->gameObject();
    theme::MakeRounded(areaGo, color::SurfaceHigh);
    auto* area = areaGo.AddComponent<engine::Dropdown>();
    auto* caption = theme::AddLabel(areaGo, "Label", "", TextRole::Body, color::TextPrimary,
                                    engine::TextAnchor::MiddleCenter);
    // Holds the caption 48 units off the right edge, the side on which the arrow sits.
    caption->rectTransform()->Stretch(0, 0, 48, 0);
    area->captionText = caption;
    theme::AddIcon(areaGo, "Arrow", "arrow_drop_down", 48, color::TextSecondary, {kAreaWidth / 2 - 36, 0});
    form->phoneArea = area;

    // The agreement: check box, sentence and the two documents.
    auto* toggleRect = Box(root, "agreeToggle", {-440, 20}, {72, 72});
    auto* box = theme::MakeRounded(*toggleRect->gameObject(), color::SurfaceHigh, theme::radius::Small);
    auto* toggle = toggleRect->gameObject()->AddComponent<engine::Toggle>();
    // The box is the surface that shows the press state; the check mark is the part that appears
    // while the toggle is on.
    toggle->targetGraphic = box;
    toggle->graphic = theme::AddIcon(*toggleRect->gameObject(), "Checkmark", "check", 52, color::Primary);
    // Centred at 70 and 860 wide, the sentence starts at x -360, which leaves 44 units after the
    // check box ending at -404.
    Label(root, "agreeText", L("I have read and agree to the"), TextRole::Body, {70, 20}, {860, 72},
          color::TextPrimary, engine::TextAnchor::MiddleLeft);
    // The links are 380 wide: this one spans -360 to 20, in line with the sentence above, and the
    // next one 40 to 420.
    form->userAgreement = LinkButton(root, "userAgreement", L("User Agreement"), {-170, -60}, {380, 72});
    form->privacyAgreement = LinkButton(root, "privacyAgreement", L("Privacy Policy"), {230, -60}, {380, 72});

    // Shared by Next and the transparent trigger laid over it; they must keep the same place and
    // size, or part of Next would lie uncovered.
    const Vec2 nextPos{0, -230}, nextSize{1080 - 2 * space::PageMargin, size::ButtonHeight};
    auto* next = theme::AddPrimaryButton(root, "nextPage", L("Next"), nextPos, nextSize);
    form->nextPage = next;
    // Over the disabled Next: a tap there shows why it is disabled.
    auto* trigger = Box(root, "triggerTipBtn", nextPos, nextSize)->gameObject();
    trigger->AddComponent<engine::Image>()->set_color(Color(0, 0, 0, 0));
    auto* triggerButton = trigger->AddComponent<engine::Button>();
    auto* tip = theme::AddPanel(root, "tip", color::Warning, theme::radius::Medium, {nextSize.x, 96});
    tip->rectTransform()->set_anchoredPosition({0, -370});
    theme::AddLabel(*tip->gameObject(), "Text", L("Please read and agree to the agreements first"), TextRole::Caption,
                    Color::FromBytes(30, 30, 30), engine::TextAnchor::MiddleCenter);

    // The three helpers work on the same widgets: the phone field goes to CheckToggle and
    // LocalLoginEnable, the toggle and Next go to CheckToggle and LoginTip. A replaced widget must
    // be passed to both of its users.
    auto* guard = root.AddComponent<CheckToggle>();
    guard->toggle = toggle;
    guard->input = row.field;
    guard->button = next;
    guard->phoneArea = area;
    guard->phoneNumberText = row.placeholder;
    auto* tips = root.AddComponent<LoginTip>();
    tips->loginBtn = next;
    tips->triggerTipBtn = triggerButton;
    tips->toggle = toggle;
    tips->tip = tip->gameObject();
    auto* unlock = root.AddComponent<LocalLoginEnable>();
    unlock->inputField = row.field;
    unlock->dropdown = area;
    unlock->dropdownImage = areaGo.GetComponent<engine::Image>();
}

// The countdown row and the resend button are built at the same position, y 150. The form gets a
// reference to both, so it can show one in place of the other.
void BuildCodeForm(GameObject& root) {
    theme::SetUpPage(root);
    auto* form = root.AddComponent<A05_GetVerificationCode>();
    form->UIDirection = UIDirection::Vertical;
    root.AddComponent<VerificationCodeCountdown>();
    theme::AddTitleBar(root, L("Verification code"));

    Label(root, "SentTo", L("Verification code sent to"), TextRole::Body, {0, 580}, {984, 60}, color::TextSecondary);
    // Starts empty; the form keeps the label so that the number can be filled in later.
    form->phoneNumber = Label(root, "phoneNumber", "", TextRole::Heading, {0, 510}, {984, 70});

    auto row = theme::AddInputRow(root, "VerificationCode", L("Verification code"), "sms", 560);
    DigitsOnly(*row.field, 6);
    form->VerificationCode = row.field;
    // Sits on the field's own object, unlike CheckInput, which is added to the page root.
    auto* watcher = row.field->gameObject()->AddComponent<A05_IsMaxInput>();
    watcher->input = row.field;
    form->maxInput = watcher;

    auto* countdown = Box(root, "countdownParent", {0, 150}, {984, 72})->gameObject();
    // The three boxes touch, so the sentence reads as one: this one ends at x 30, the number spans
    // 30 to 130 and the unit starts at 130. The outer two are aligned towards the number, which
    // keeps them close to it whatever the length of their translation.
    Label(*countdown, "Before", L("Resend in"), TextRole::Body, {-220, 0}, {500, 72}, color::TextSecondary,
          engine::TextAnchor::MiddleRight);
    form->countdownNumber = Label(*countdown, "countdownNumber", "0", TextRole::Body, {80, 0}, {100, 72},
                                  color::TextPrimary, engine::TextAnchor::MiddleCenter);
    Label(*countdown, "After", L("s"), TextRole::Body, {180, 0}, {100, 72}, color::TextSecondary,
          engine::TextAnchor::MiddleLeft);
    form->countdownParent = countdown;
    form->restartButton = LinkButton(root, "restartButton", L("Resend code"), {0, 150}, {600, 72});

    auto* login = theme::AddPrimaryButton(root, "loginButton", L("Sign in"), {0, 0},
                                          {1080 - 2 * space::PageMargin, size::ButtonHeight});
    form->loginButton = login;
    auto* guard = root.AddComponent<CheckInput>();
    guard->inputField = row.field;
    guard->button = login;
    // The form also keeps the guard itself, besides the field and the button that the guard
    // watches over.
    form->checkInput = guard;

    auto* busy = Box(root, "LodingImage", {0, -140}, {984, 72})->gameObject();
    theme::AddIcon(*busy, "Icon", "hourglass_empty", 48, color::TextSecondary, {-170, 0});
    Label(*busy, "Text", L("Signing in..."), TextRole::Body, {30, 0}, {400, 72}, color::TextSecondary);
    // The form holds the parent object, so icon and text can be shown or hidden together.
    form->LodingImage = busy;
    form->NotVerificationCodeButton = LinkButton(root, "NotVerificationCodeButton",
                                                 L("Didn't receive the verification code?"), {0, -300}, {984, 72});
}

}  // namespace

// Stores the builder functions under the asset names without building a page.
// LoginProcedure::Login opens its form by the same View_Login name, so registration has to come
// before that.
void RegisterLoginTemplates() {
    engine::Templates::Register(UIFormAssetNames::View_Login, BuildLoginForm);
    engine::Templates::Register(UIFormAssetNames::View_GetVerificationCode, BuildCodeForm);
    LogoutListen::RegisterPopupTemplate();
}

// Defined here instead of beside the other LogoutListen methods because it builds with this file's
// Label helper and theme aliases. The texts stay empty, since OnWebRequestFail sets them according
// to the response code.
void LogoutListen::RegisterPopupTemplate() {
    engine::PopupTemplate logout;
    logout.build = [](GameObject& root, engine::UIPopup& popup) {
        // Created before the panel, so it lies behind it.
        ui_build::AddImage(root, "Cover", color::Overlay, true);
        auto* panel = theme::AddPanel(root, "Panel", color::Surface, theme::radius::Large, {840, 480})->gameObject();
        auto* message = Label(*panel, "Message", "", TextRole::Body, {0, 90}, {760, 200});
        auto* button = theme::AddPrimaryButton(*panel, "Button", "", {0, -130}, {600, size::ButtonHeight});
        // Relies on AddPrimaryButton naming its caption object "Text"; the result is used without
        // a null check, so a renamed child would break the pop-up.
        auto* caption = button->gameObject()->FindChild("Text")->GetComponent<engine::Text>();
        // The order is a contract with OnWebRequestFail, whose SetTexts passes the message first
        // and the button caption second.
        popup.labels = {message, caption};
        // OnWebRequestFail finds this component on the pop-up's root and adds the log-out click to
        // its button.
        root.AddComponent<LogoutPopup>()->button = button;
    };
    engine::PopupKit::Register(PopupName, logout);
}
