#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"

namespace lists_test {

// An app with a canvas; lists are 200 x 600 with 100-pixel rows, so six
// rows fill a view.
class ListsFixture : public ::testing::Test {
protected:
    ListsFixture() {
        engine::Screen::Reset();
        app = std::make_unique<engine::App>();
        canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::Canvas>();
        engine::EnsureRectTransform(canvasObject);
    }
    ~ListsFixture() override {
        app.reset();
        engine::Screen::Reset();
    }

    // An inactive template object under the canvas.
    engine::GameObject* Template(const std::string& name) {
        engine::GameObject* t = engine::GameObject::Create(name, canvasObject);
        engine::EnsureRectTransform(t);
        t->SetActive(false);
        return t;
    }
    engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
        engine::GameObject* c = engine::GameObject::Create(name, parent);
        engine::EnsureRectTransform(c);
        return c;
    }

    // A list component on a fresh object; not started until the next step.
    template <class L>
    L* AddList(engine::Vec2 size = {200, 600}) {
        engine::GameObject* go = engine::GameObject::Create("List", canvasObject);
        engine::EnsureRectTransform(go)->set_sizeDelta(size);
        L* list = go->AddComponent<L>();
        list->defaultItemSize = 100;
        return list;
    }

    std::unique_ptr<engine::App> app;
    engine::GameObject* canvasObject = nullptr;
};

}  // namespace lists_test
