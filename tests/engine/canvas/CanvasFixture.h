/*
 * Sets up a small UI world for canvas tests and offers helpers that build objects in it. The
 * constructor resets the static screen and input state, creates the app, and then adds the canvas
 * and event system. The helpers build on each other: a button is an image, and an image is a rect,
 * placed under the canvas unless a parent is given.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/canvas/Button.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasScaler.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Input.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiDriver.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"

namespace canvas_test {

// A fresh app on the virtual clock with a 1280 x 720 screen, one overlay
// canvas "Canvas" that takes pointer events, and an event system.
class CanvasFixture : public ::testing::Test {
protected:
    // The static state is reset before the app exists, so nothing left by an earlier test is seen.
    // Objects are created after the app.
    CanvasFixture() {
        engine::Screen::Reset();
        engine::Input::Reset();
        app = std::make_unique<engine::App>();
        canvasObject = engine::GameObject::Create("Canvas");
        canvas = canvasObject->AddComponent<engine::Canvas>();
        canvasObject->AddComponent<engine::GraphicRaycaster>();
        root = engine::EnsureRectTransform(canvasObject);
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }
    // The app goes first, while the screen and input still hold this test's state. The resets then
    // leave clean statics for tests that don't use this fixture.
    ~CanvasFixture() override {
        app.reset();
        engine::Screen::Reset();
        engine::Input::Reset();
    }

    // An object under `parent` (the canvas when null) with a rect of `size`
    // centred on its parent's centre plus `position`.
    engine::RectTransform* Rect(const std::string& name, engine::GameObject* parent = nullptr,
                                engine::Vec2 position = {}, engine::Vec2 size = {100, 100}) {
        engine::GameObject* go = engine::GameObject::Create(name, parent ? parent : canvasObject);
        engine::RectTransform* rt = engine::EnsureRectTransform(go);
        rt->set_sizeDelta(size);
        rt->set_anchoredPosition(position);
        return rt;
    }
    engine::Image* ImageAt(const std::string& name, engine::GameObject* parent = nullptr, engine::Vec2 position = {},
                           engine::Vec2 size = {100, 100}, engine::Color color = {1, 1, 1, 1}) {
        engine::Image* image = Rect(name, parent, position, size)->gameObject()->AddComponent<engine::Image>();
        image->set_color(color);
        return image;
    }
    engine::Button* ButtonAt(const std::string& name, engine::GameObject* parent = nullptr, engine::Vec2 position = {},
                             engine::Vec2 size = {100, 100}) {
        // The image gives the button a rectangle that raycasts can hit; without a raycast target,
        // presses pass through it.
        engine::Image* image = ImageAt(name, parent, position, size);
        return image->gameObject()->AddComponent<engine::Button>();
    }

    // Declared owner of the app; the raw pointers below are never deleted here and must not be
    // used once it is reset.
    std::unique_ptr<engine::App> app;
    engine::GameObject* canvasObject = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::RectTransform* root = nullptr;
};

}  // namespace canvas_test
