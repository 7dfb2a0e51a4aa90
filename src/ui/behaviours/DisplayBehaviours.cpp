/*
 * Small display components that put app state on the object they sit on: heart rate, motto,
 * concise mode, mirroring and pop-up texts. The heart rate and user data readers first ask a
 * replaceable source function, then the published service, and fall back to a neutral value.
 * Components look up their targets in Start or OnEnable, hold them weakly and skip the work when
 * one is gone.
 */
#include "ui/behaviours/DisplayBehaviours.h"

#include "engine/canvas/Button.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Slider.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "framework/UIFormLogic.h"
#include "services/bluetooth/BluetoothComponent.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"

// ---- Heart rate ------------------------------------------------------------

int HeartRateDisplay::RawHeartRate() {
    // A plugged-in source wins even while a belt component is published. The result is unfiltered
    // and may be -1, so displays pass it through Text or ValueOrZero.
    if (Source) return Source();
    if (auto* belt = GameEntry::BlueTooth.Get()) return belt->GetHeartRate();
    return 0;
}

void HeartText::Start() {
    _heartText = GetComponent<engine::Text>();
    // Fills the text at once instead of leaving the template's text up for the first period.
    Refresh();
}

void HeartText::Update() {
    if (auto* app = engine::App::Current()) _currentTime += app->time().deltaTime;
    // The comparison is strict and the surplus is dropped. With UpdateTime 1 and frames of 0.3 s,
    // the text is rebuilt at 1.2 s and then at 2.4 s.
    if (UpdateTime < _currentTime) {
        _currentTime = 0;
        Refresh();
    }
}

void HeartText::Refresh() {
    if (auto* t = _heartText.Get()) t->set_text(HeartRateDisplay::Text(HeartRateDisplay::RawHeartRate()) + hz);
}

// ---- Turning and mirroring -------------------------------------------------

void LoadingImageRotate::Update() {
    // Turns about the object's own axes; only z moves a flat picture.
    transform()->localEulerAngles = transform()->localEulerAngles + RotatePositon * rotateSpeed;
}

// Only the turn settings are carried over; the current angle belongs to the transform.
std::unique_ptr<engine::Component> LoadingImageRotate::Clone() const {
    auto copy = std::make_unique<LoadingImageRotate>();
    copy->RotatePositon = RotatePositon;
    copy->rotateSpeed = rotateSpeed;
    return copy;
}

void MirrorUserImage::OnEnable() { transform()->localEulerAngles = engine::Vec3(0, 180, 0); }

// Repeated every frame, so another script's change to the rotation does not last.
void MirrorUserImage::Update() { transform()->localEulerAngles = engine::Vec3(0, 180, 0); }

void MirrorARVideo::Start() { transform()->localScale = engine::Vec3(1, 1, 1); }

// ---- User data -------------------------------------------------------------

std::optional<std::string> DisplaySettings::Aphorisms() {
    if (AphorismsSource) return AphorismsSource();
    if (auto* store = GameEntry::UserData.Get()) return store->GetAphorisms();
    return std::nullopt;
}

bool DisplaySettings::IsConciseMode() {
    if (ConciseModeSource) return ConciseModeSource();
    if (auto* store = GameEntry::UserData.Get()) return store->IsConciseMode();
    return false;
}

void SetAphorisms::OnEnable() {
    // Without a motto the text is emptied, which also removes any text from the template.
    if (auto* t = GetComponent<engine::Text>()) t->set_text(DisplaySettings::Aphorisms().value_or(""));
}

void AutoSetConciseMode::Start() { img = GetComponent<engine::Graphic>(); }

// The mode is polled, so a change shows without any event. Only the graphic is switched, not its
// object, and only when the value differs.
void AutoSetConciseMode::Update() {
    auto* g = img.Get();
    if (!g) return;
    bool show = !DisplaySettings::IsConciseMode();
    if (g->enabled() != show) g->set_enabled(show);
}

// ---- Message pop-ups -------------------------------------------------------

void DetailPopBase::SetMsg(const std::string& msg, fw::UIFormLogic* uIForm) {
    // The form is remembered even when there is no text to fill.
    _uIForm = uIForm;
    if (auto* t = _msgText.Get()) t->set_text(SynthesisMsg(msg, 40));
}

// Splits at each bar. "A|B" gives A in black, an empty line, then B in the given size. The loop
// adds at least one part, so parts[0] exists, and "A|" gives an empty second part that still gets
// its empty line.
std::string DetailPopBase::SynthesisMsg(const std::string& synthesisMsg, int twoLineTextSize) {
    if (synthesisMsg.empty()) return "";
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t bar = synthesisMsg.find('|', start);
        if (bar == std::string::npos) {
            parts.push_back(synthesisMsg.substr(start));
            break;
        }
        parts.push_back(synthesisMsg.substr(start, bar - start));
        start = bar + 1;
    }
    std::string out = "<color=black>" + parts[0] + "</color>";
    const std::string size = std::to_string(twoLineTextSize);
    for (size_t i = 1; i < parts.size(); ++i) out += "\n\n<size=" + size + ">" + parts[i] + "</size>";
    return out;
}

// The title changes only when a bridge exists and reports the permission as denied; otherwise the
// template's title stays.
void MemberNumberPop_Call::Start() {
    IScreenCastBridge* bridge = Bridge ? Bridge() : nullptr;
    if (bridge && !bridge->IsOpenSetting()) {
        if (auto* t = title.Get()) t->set_text(GameEntry::GetLocalText(DeniedTextKey));
    }
    if (auto* b = _confirmBtn.Get()) {
        // The listener holds the pop-up weakly, so a click after the pop-up is gone does nothing.
        engine::Weak<MemberNumberPop_Call> self(this);
        b->onClick.AddListener([self] {
            if (auto* s = self.Get()) s->OnConfirm();
        });
    }
}

void MemberNumberPop_Call::OnConfirm() {
    // The bridge is fetched again for each click, so one set after Start is used as well.
    IScreenCastBridge* bridge = Bridge ? Bridge() : nullptr;
    if (!bridge) return;
    // The flag is read at the moment of the click.
    if (bridge->IsOpenSetting()) bridge->OpenCastPageTrue();
    else bridge->OpenSettings();
}

// ---- Placeholders ----------------------------------------------------------

namespace {
// Looks at direct children only and stops at the first one with the name. The result is null when
// no child matches or its transform is not a RectTransform.
engine::RectTransform* ChildRect(engine::GameObject* go, const char* name) {
    for (auto& child : go->children())
        if (child->name() == name) return dynamic_cast<engine::RectTransform*>(child->transform());
    return nullptr;
}
}  // namespace

void Save1::Start() {
    slider = GetComponent<engine::Slider>();
    if (auto* s = slider.Get()) s->onValueChanged.AddListener([](float) {});
    handleMove = ChildRect(gameObject(), "Handle");
}

void Save2::Start() {
    slider = GetComponent<engine::Slider>();
    if (auto* s = slider.Get()) s->onValueChanged.AddListener([](float) {});
    handleMove = ChildRect(gameObject(), "Hadle");
}
