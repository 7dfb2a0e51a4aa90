#pragma once

#include <string>

#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"

// Small builders for the templates the shell draws in code (pop-ups and
// placeholder pages).
namespace ui_build {

// Makes `go` a UI rectangle stretched over its parent.
engine::RectTransform* Stretch(engine::GameObject& go);

// A centred white label of `size` at `pos` (anchored position).
engine::Text* AddText(engine::GameObject& parent, const std::string& name, const std::string& text, int fontSize,
                      engine::Vec2 pos, engine::Vec2 size = {900, 120});

// A coloured image, stretched over the parent or of `size`.
engine::Image* AddImage(engine::GameObject& parent, const std::string& name, engine::Color color, bool stretch,
                        engine::Vec2 size = {});

// A blue button with a label.
engine::Button* AddButton(engine::GameObject& parent, const std::string& name, const std::string& label,
                          engine::Vec2 pos);

}  // namespace ui_build
