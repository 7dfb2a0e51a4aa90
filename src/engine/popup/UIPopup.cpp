/*
 * Ties a pop-up's life to its view: Show and Hide start the view's animations, and the rest
 * happens in the listeners Awake attaches. The end of the show animation starts the auto-hide
 * timer; the end of the hide animation destroys the object if asked to. Labels and images are weak
 * handles looked up by index.
 */
#include "engine/popup/UIPopup.h"

#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/popup/UIView.h"

namespace engine {
namespace {
void WarnIndex(const std::string& popup, const char* what, size_t index, size_t count) {
    Log::Warning("pop-up \"" + popup + "\" has no " + what + " " + std::to_string(index) + " (it has " +
                     std::to_string(count) + ")",
                 "ui");
}
}  // namespace

UIView* UIPopup::view() const { return GetComponent<UIView>(); }

void UIPopup::Awake() {
    UIView* v = view();
    if (!v && gameObject()) v = gameObject()->AddComponent<UIView>();
    if (!v) return;
    shownListener_ = v->onShowFinished.AddListener([this] { OnShowFinished(); });
    hiddenListener_ = v->onHideFinished.AddListener([this] { OnHideFinished(); });
}

void UIPopup::OnDestroy() {
    // The timer's callback holds a bare `this`, so it must not outlive the component.
    if (autoHide_) autoHide_->Cancel();
    if (UIView* v = view()) {
        v->onShowFinished.RemoveListener(shownListener_);
        v->onHideFinished.RemoveListener(hiddenListener_);
    }
}

void UIPopup::Show() {
    if (UIView* v = view()) v->Show();
}

void UIPopup::Hide() {
    // Cancelled so a timer left from this showing cannot cut a later one short; the timer's own
    // callback comes through here too.
    if (autoHide_) {
        autoHide_->Cancel();
        autoHide_.reset();
    }
    if (UIView* v = view()) v->Hide();
}

bool UIPopup::isVisible() const {
    UIView* v = view();
    return v && v->isVisible();
}

void UIPopup::OnShowFinished() {
    if (autoHideSeconds <= 0) return;
    if (autoHide_) autoHide_->Cancel();
    autoHide_ = Timer::Register(autoHideSeconds, [this] { Hide(); }, false, true, this);
}

void UIPopup::OnHideFinished() {
    if (destroyAfterHide && gameObject()) GameObject::Destroy(gameObject());
}

// Null both for an index past the list and for a text that has since been destroyed, so with two
// labels and the second gone, SetText on index 1 warns and returns false.
Text* UIPopup::Label(size_t index) const { return index < labels.size() ? labels[index].Get() : nullptr; }

Image* UIPopup::GetImage(size_t index) const { return index < images.size() ? images[index].Get() : nullptr; }

bool UIPopup::SetText(size_t index, std::string text) {
    Text* label = Label(index);
    if (!label) {
        WarnIndex(popupName_, "label", index, labels.size());
        return false;
    }
    label->set_text(std::move(text));
    return true;
}

void UIPopup::SetTexts(const std::vector<std::string>& texts) {
    // Three texts for two labels set 0 and 1 and log one warning for index 2.
    for (size_t i = 0; i < texts.size(); ++i) SetText(i, texts[i]);
}

bool UIPopup::SetLabelVisible(size_t index, bool visible) {
    Text* label = Label(index);
    if (!label || !label->gameObject()) {
        WarnIndex(popupName_, "label", index, labels.size());
        return false;
    }
    label->gameObject()->SetActive(visible);
    return true;
}

bool UIPopup::SetImageColor(size_t index, Color color) {
    Image* image = GetImage(index);
    if (!image) {
        WarnIndex(popupName_, "image", index, images.size());
        return false;
    }
    image->set_color(color);
    return true;
}

bool UIPopup::IsAlive(const Weak<UIPopup>& popup) {
    UIPopup* p = popup.Get();
    // Destruction is deferred, so a handle can still resolve while the component or its object is
    // on the way out.
    if (!p || p->IsDestroyPending()) return false;
    GameObject* go = p->gameObject();
    return go && go->IsAlive() && !go->IsDestroyPending();
}

}  // namespace engine
