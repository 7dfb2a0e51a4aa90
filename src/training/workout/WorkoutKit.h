#pragma once

#include <string>
#include <string_view>

#include "engine/canvas/Button.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/GameObject.h"
#include "ui/theme/Theme.h"

// The pieces the workout pages' layouts share (built in code, looks from
// the theme).
namespace workout_kit {

// A child box at `pos` (from the parent's centre) of `boxSize`.
engine::RectTransform* Box(engine::GameObject& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 boxSize);
// A box holding one label ("<name>/Text").
engine::Text* Label(engine::GameObject& parent, const std::string& name, const std::string& text, theme::TextRole role,
                    engine::Vec2 pos, engine::Vec2 boxSize, engine::Color colour = theme::color::TextPrimary,
                    engine::TextAnchor anchor = engine::TextAnchor::MiddleCenter);
// A round icon button whose object name is the button message.
engine::Button* IconButton(engine::GameObject& parent, const std::string& name, std::string_view icon,
                           engine::Vec2 pos);
// A figure tile: an icon and a caption above a large value (the returned text).
engine::Text* Figure(engine::GameObject& parent, const std::string& name, const std::string& caption,
                     std::string_view icon, engine::Vec2 pos);

}  // namespace workout_kit
