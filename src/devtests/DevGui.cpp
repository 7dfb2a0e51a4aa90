/*
 * Offers immediate-style widget calls on top of lasting canvas objects. Begin rewinds to the first
 * slot, each widget call claims the next one through Take, and End hides those left unclaimed. A
 * control's identity is thus its position in the call order, not its label, so panels should keep
 * that order steady between passes. Presses arrive between passes through button listeners and
 * wait in a counter until the matching Button call reads them.
 */
#include "devtests/DevGui.h"

#include <memory>

#include "engine/canvas/Button.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"

namespace devtests {

namespace {
// Above every page group's canvas.
constexpr int kOverlayOrder = 30000;

void Place(engine::GameObject* go, GuiRect rect) {
    auto* rt = engine::EnsureRectTransform(go);
    // Top-left anchored, y growing downward as the panels measure it.
    rt->SetPlacement({0, 1}, {0, 1}, {rect.width, rect.height}, {rect.x, -rect.y});
    rt->set_pivot({0, 1});
}

engine::Text* AddText(engine::GameObject* parent, const std::string& name, engine::TextAnchor anchor) {
    auto* go = engine::GameObject::Create(name, parent);
    auto* rt = engine::EnsureRectTransform(go);
    rt->SetPlacement({0, 0}, {1, 1}, {-8, 0}, {0, 0});
    auto* text = go->AddComponent<engine::Text>();
    // Lets a press land on the control's own image rather than on the text covering it.
    text->raycastTarget = false;
    text->set_alignment(anchor);
    text->set_color(engine::Color{0.1f, 0.1f, 0.1f, 1});
    return text;
}
}  // namespace

DevGui::DevGui(std::string canvasName, bool keep) {
    auto* go = engine::GameObject::Create(std::move(canvasName));
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->set_sortingOrder(kOverlayOrder);
    go->AddComponent<engine::GraphicRaycaster>();
    engine::EnsureRectTransform(go);
    if (keep) engine::GameObject::DontDestroyOnLoad(go);
    canvas_ = go;
}

DevGui::~DevGui() {
    // The canvas may already have gone with its scene, which the weak reference shows as null.
    if (auto* go = canvas_.Get()) engine::GameObject::Destroy(go);
}

std::string DevGui::ObjectName(const std::string& label) {
    std::string name = label;
    // A '/' separates the levels of an object path, so one inside a name would break lookups.
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

void DevGui::Begin() {
    next_ = 0;
    for (auto& slot : slots_) slot.used = false;
}

void DevGui::End() {
    // Unclaimed controls are hidden, not destroyed, so a control that returns keeps its object and
    // any unread presses.
    for (auto& slot : slots_)
        if (!slot.used)
            if (auto* go = slot.object.Get()) go->SetActive(false);
}

engine::GameObject* DevGui::Make(Kind kind, const std::string& name, Slot& slot) {
    auto* go = engine::GameObject::Create(name, canvas_.Get());
    engine::EnsureRectTransform(go);
    switch (kind) {
        case Kind::Button: {
            go->AddComponent<engine::Image>()->set_color(engine::Color{0.88f, 0.88f, 0.9f, 1});
            auto* button = go->AddComponent<engine::Button>();
            AddText(go, "Text", engine::TextAnchor::MiddleCenter);
            // The press is counted here and read by the next Button call.
            auto presses = slot.pressCounter;
            // The listener owns a share of the counter instead of pointing at the slot, because
            // slots move in memory when the vector grows.
            button->onClick.AddListener([presses] { ++*presses; });
            break;
        }
        case Kind::Label:
            AddText(go, "Text", engine::TextAnchor::UpperLeft);
            break;
        case Kind::TextField: {
            go->AddComponent<engine::Image>()->set_color(engine::Color{1, 1, 1, 1});
            auto* field = go->AddComponent<engine::InputField>();
            field->textComponent = AddText(go, "Text", engine::TextAnchor::MiddleLeft);
            break;
        }
    }
    return go;
}

// The returned reference holds only until the next Take, which may grow the vector. If the
// position held a Button last pass and a Label is asked for now, the old object is destroyed and
// rebuilt.
DevGui::Slot& DevGui::Take(Kind kind, GuiRect rect, const std::string& name) {
    if (next_ == slots_.size()) slots_.push_back(Slot{kind, {}});
    Slot& slot = slots_[next_++];
    engine::GameObject* go = slot.object.Get();
    if (go && slot.kind != kind) {
        engine::GameObject::Destroy(go);
        go = nullptr;
    }
    if (!go) {
        // A fresh slot brings a new counter, so late presses on the old button cannot count for
        // its replacement.
        slot = Slot{kind, {}};
        go = Make(kind, name, slot);
        slot.object = go;
    }
    if (go->name() != name) go->set_name(name);
    go->SetActive(true);
    Place(go, rect);
    slot.used = true;
    return slot;
}

bool DevGui::Button(GuiRect rect, const std::string& label, const std::string& name) {
    Slot& slot = Take(Kind::Button, rect, ObjectName(name.empty() ? label : name));
    auto* go = slot.object.Get();
    if (auto* t = go->FindChild("Text")->GetComponent<engine::Text>(); t->text() != label) t->set_text(label);
    bool pressed = *slot.pressCounter > 0;
    // Takes off one press per call: two presses between passes make this pass and the next one
    // return true.
    if (pressed) --*slot.pressCounter;
    return pressed;
}

void DevGui::Label(GuiRect rect, const std::string& text, int fontSize) {
    // Only the first line names the object; without a line break `find` gives npos and the whole
    // text is used.
    Slot& slot = Take(Kind::Label, rect, ObjectName(text.substr(0, text.find('\n'))));
    auto* t = slot.object->FindChild("Text")->GetComponent<engine::Text>();
    if (t->text() != text) t->set_text(text);
    if (t->fontSize() != fontSize) t->set_fontSize(fontSize);
}

std::string DevGui::TextField(GuiRect rect, const std::string& text, int maxLength, const std::string& name) {
    // The default name is built before Take advances `next_`, so an unnamed field in third
    // position is "TextField2".
    Slot& slot = Take(Kind::TextField, rect, ObjectName(name.empty() ? "TextField" + std::to_string(next_) : name));
    auto* field = slot.object->GetComponent<engine::InputField>();
    if (field->characterLimit() != maxLength) field->set_characterLimit(maxLength);
    // While the field has focus, the caller's text is ignored so that it cannot overwrite typing.
    // Callers should pass the returned text back in next time, or the edit is replaced once focus
    // is lost.
    if (!field->isFocused() && field->text() != text) field->set_text(text);
    return field->text();
}

}  // namespace devtests
