#pragma once

#include <string>

#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"

namespace testing_support {

// A child of `parent` whose lower left corner sits at (x, y) of the parent's
// lower left corner, `w` x `h` large (header-only: link engine_canvas).
inline engine::GameObject* PlaceAt(engine::GameObject* parent, const std::string& name, float x, float y, float w,
                                   float h) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    auto* rt = engine::EnsureRectTransform(go);
    rt->SetAnchors({0, 0}, {0, 0});
    rt->set_pivot({0, 0});
    rt->set_sizeDelta({w, h});
    rt->set_anchoredPosition({x, y});
    return go;
}

}  // namespace testing_support
