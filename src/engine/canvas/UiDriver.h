#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/canvas/EventInterfaces.h"
#include "engine/core/Math.h"

namespace engine {

class App;
class EventSystem;
class GameObject;

// Simulated input for tests and tools: finds a UI object by path
// ("Canvas/Page/LoginButton", active objects only) and sends real pointer
// events through the event system at the object's place on screen, so a
// control that is covered, hidden or not interactable does not get them.
// Each call brings the canvases up to date first. Every action reports
// whether the target (the object at the path, or the handler above it that
// takes that kind of event) received it.
class UiDriver {
public:
    // Uses the current event system, making one when there is none.
    explicit UiDriver(App* app = nullptr);

    GameObject* Find(std::string_view path) const;
    // Centre of the object's rectangle in screen pixels.
    std::optional<Vec2> ScreenPoint(std::string_view path) const;

    // Press and release at the centre of the object; true when the click
    // reached the object's click handler and that handler was interactable.
    bool Tap(std::string_view path);
    // Press and release at a screen point; true when something took the click.
    bool TapAt(Vec2 screenPoint);
    // Press at `from`, move to `to` in `steps` moves (one frame of
    // `stepSeconds` each, so scroll views measure a speed), release. True
    // when the object's drag handler began the drag.
    bool Drag(std::string_view path, Vec2 from, Vec2 to, int steps = 10, float stepSeconds = 1.0f / 60.0f);
    // Drag starting at the object's centre by `delta` pixels.
    bool DragBy(std::string_view path, Vec2 delta, int steps = 10, float stepSeconds = 1.0f / 60.0f);
    // Focuses the object (a tap) and types `text`; true when the object
    // took the keyboard and the text changed it.
    bool Type(std::string_view path, std::string_view text);
    // A key press: it goes to the selected object (Return, Backspace, ...)
    // and reads as down (Input::GetKeyDown) in the next frame.
    void Key(KeyCode key);
    // Mouse wheel over the object's centre; true when its scroll handler got it.
    bool Scroll(std::string_view path, Vec2 delta);

    EventSystem& events() const;

private:
    void Prepare() const;
    App* app_ = nullptr;
};

}  // namespace engine
