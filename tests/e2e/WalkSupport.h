#pragma once

// What the walk reads off the screen as a user would: the page on top, the
// object showing a text, a look at a region of the picture.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "engine/canvas/Button.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/core/GameObject.h"
#include "engine/render/Offscreen.h"
#include "shell/GameEntry.h"
#include "shell/UIStack.h"
#include "support/RenderScreen.h"

namespace e2e {

inline fw::UIFormLogic* TopPage() {
    auto* stack = GameEntry::UIStack.Get();
    return stack ? stack->CurrentPanel() : nullptr;
}
inline std::string TopPageName() {
    auto* page = TopPage();
    return page ? page->UIFormAssetName() : std::string();
}
// The path of a child of the page on top, as UiDriver takes it.
inline std::string OnPage(const std::string& child) {
    auto* page = TopPage();
    return page ? page->gameObject()->Path() + "/" + child : std::string();
}

// Whether the object's middle is on the screen (a user can see and tap it).
inline bool OnScreen(const engine::GameObject* go) {
    auto box = testing_support::BoxOf(go);
    const float x = (box.x0 + box.x1) / 2, y = (box.y0 + box.y1) / 2;
    return box.x1 > box.x0 && x >= 0 && y >= 0 && x < engine::Screen::width() && y < engine::Screen::height();
}

inline engine::Vec2 Middle(const engine::GameObject* go) {
    auto box = testing_support::BoxOf(go);
    return {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
}

// The text object on the screen whose text is `text` (or contains it),
// under the page on top.
inline engine::Text* ShownText(const std::string& text, bool contains = false) {
    auto* page = TopPage();
    if (!page) return nullptr;
    for (auto* t : page->gameObject()->GetComponentsInChildren<engine::Text>()) {
        if (!t->gameObject()->activeInHierarchy() || !OnScreen(t->gameObject())) continue;
        if (contains ? t->text().find(text) != std::string::npos : t->text() == text) return t;
    }
    return nullptr;
}
// The buttons of the page on top, for a failure's message.
inline std::string ButtonsOnPage() {
    std::string out;
    auto* page = TopPage();
    if (!page) return out;
    for (auto* b : page->gameObject()->GetComponentsInChildren<engine::Button>())
        out += "\n  " + b->gameObject()->Path() + (b->interactable() ? "" : " (disabled)");
    return out;
}

// Share of a box's pixels that differ from its commonest colour: drawn
// text or figures give some, an empty box none.
inline double InkIn(const engine::TexturePtr& picture, testing_support::ScreenBox box) {
    std::map<uint32_t, int> counts;
    int all = 0;
    auto key = [](const auto& c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; };
    for (int y = int(box.y0); y < int(box.y1); ++y)
        for (int x = int(box.x0); x < int(box.x1); ++x) {
            if (x < 0 || y < 0 || x >= picture->Width() || y >= picture->Height()) continue;
            ++counts[key(picture->GetPixel(x, picture->Height() - 1 - y))];
            ++all;
        }
    int most = 0;
    for (auto& [k, n] : counts) most = std::max(most, n);
    return all ? 1.0 - double(most) / all : 0;
}

}  // namespace e2e
