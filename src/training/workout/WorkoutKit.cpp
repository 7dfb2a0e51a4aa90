/*
 * Builds the workout pages' shared widgets as child objects of a given parent. Box makes the
 * placed, sized base that Label and IconButton fill with themed content, while Figure starts from
 * a theme panel and uses Label for its caption and value.
 */
#include "training/workout/WorkoutKit.h"

#include "ui/theme/PageKit.h"

namespace workout_kit {

namespace color = theme::color;

engine::RectTransform* Box(engine::GameObject& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 boxSize) {
    auto* go = engine::GameObject::Create(name, &parent);
    // The rect transform has to be in place first, as the position and size below are set on it.
    auto* rect = go->ReplaceTransform<engine::RectTransform>();
    rect->set_anchoredPosition(pos);
    rect->set_sizeDelta(boxSize);
    return rect;
}

engine::Text* Label(engine::GameObject& parent, const std::string& name, const std::string& text, theme::TextRole role,
                    engine::Vec2 pos, engine::Vec2 boxSize, engine::Color colour, engine::TextAnchor anchor) {
    auto* box = Box(parent, name, pos, boxSize);
    return theme::AddLabel(*box->gameObject(), "Text", text, role, colour, anchor);
}

engine::Button* IconButton(engine::GameObject& parent, const std::string& name, std::string_view icon,
                           engine::Vec2 pos) {
    auto* box = Box(parent, name, pos, {120, 120});
    // A radius of 60 is half the 120 side, which makes the box a circle.
    theme::MakeRounded(*box->gameObject(), color::Surface, 60);
    auto* button = box->gameObject()->AddComponent<engine::Button>();
    theme::AddIcon(*box->gameObject(), "Icon", icon, 64, color::TextPrimary);
    return button;
}

engine::Text* Figure(engine::GameObject& parent, const std::string& name, const std::string& caption,
                     std::string_view icon, engine::Vec2 pos) {
    auto* tile = theme::AddPanel(parent, name, color::Surface, theme::radius::Large, {300, 150});
    tile->rectTransform()->set_anchoredPosition(pos);
    theme::AddIcon(*tile->gameObject(), "Icon", icon, 48, color::Primary, {-100, 30});
    Label(*tile->gameObject(), "Caption", caption, theme::TextRole::Caption, {30, 30}, {200, 50}, color::TextSecondary,
          engine::TextAnchor::MiddleLeft);
    // The value starts at "0" until the caller sets the returned text; the caption is not handed
    // back.
    return Label(*tile->gameObject(), "Value", "0", theme::TextRole::Title, {0, -30}, {260, 70});
}

}  // namespace workout_kit
