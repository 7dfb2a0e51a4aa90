/*
 * Each Add function creates a named object under the parent, gives it a rectangle, then adds the
 * component and returns a pointer to it for further changes. The functions build on each other:
 * AddImage uses Stretch for covering images, and AddButton uses AddText for its label.
 */
#include "shell/UiBuild.h"

namespace ui_build {

// With the anchors on opposite corners, sizeDelta counts from the parent's size, so zero means the
// same size: 1280x720 in a 1280x720 parent.
engine::RectTransform* Stretch(engine::GameObject& go) {
    auto* rect = go.ReplaceTransform<engine::RectTransform>();
    rect->set_anchorMin({0, 0});
    rect->set_anchorMax({1, 1});
    rect->set_sizeDelta({0, 0});
    return rect;
}

engine::Text* AddText(engine::GameObject& parent, const std::string& name, const std::string& text, int fontSize,
                      engine::Vec2 pos, engine::Vec2 size) {
    auto* go = engine::GameObject::Create(name, &parent);
    auto* rect = go->ReplaceTransform<engine::RectTransform>();
    rect->set_anchoredPosition(pos);
    rect->set_sizeDelta(size);
    auto* t = go->AddComponent<engine::Text>();
    t->set_text(text);
    t->set_fontSize(fontSize);
    t->set_alignment(engine::TextAnchor::MiddleCenter);
    t->set_color(engine::Color::White());
    return t;
}

engine::Image* AddImage(engine::GameObject& parent, const std::string& name, engine::Color color, bool stretch,
                        engine::Vec2 size) {
    auto* go = engine::GameObject::Create(name, &parent);
    // `size` is ignored when stretching; otherwise the caller should pass one, since the default
    // is zero.
    if (stretch) Stretch(*go);
    else go->ReplaceTransform<engine::RectTransform>()->set_sizeDelta(size);
    auto* image = go->AddComponent<engine::Image>();
    image->set_color(color);
    return image;
}

engine::Button* AddButton(engine::GameObject& parent, const std::string& name, const std::string& label,
                          engine::Vec2 pos) {
    auto* go = engine::GameObject::Create(name, &parent);
    auto* rect = go->ReplaceTransform<engine::RectTransform>();
    rect->set_anchoredPosition(pos);
    rect->set_sizeDelta({300, 90});
    go->AddComponent<engine::Image>()->set_color(engine::Color::FromBytes(64, 120, 255));
    auto* button = go->AddComponent<engine::Button>();
    // The label is a child object, so it moves with the button.
    AddText(*go, "Text", label, 28, {0, 0});
    return button;
}

}  // namespace ui_build
