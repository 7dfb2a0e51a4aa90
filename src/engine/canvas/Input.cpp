#include "engine/canvas/Input.h"

#include <set>
#include <utility>

namespace engine {
namespace {
struct InputState {
    Vec2 position{};
    std::set<std::pair<int, int>> held;  // (pointer, button)
};
InputState& State() {
    static InputState s;
    return s;
}
}  // namespace

Vec2 Input::mousePosition() { return State().position; }

bool Input::GetMouseButton(int button) {
    for (auto& h : State().held)
        if (h.second == button) return true;
    return false;
}

int Input::touchCount() {
    std::set<int> pointers;
    for (auto& h : State().held) pointers.insert(h.first);
    return static_cast<int>(pointers.size());
}

void Input::SetPointerPosition(Vec2 position) { State().position = position; }

void Input::SetButton(int pointerId, int button, bool down) {
    if (down) State().held.insert({pointerId, button});
    else State().held.erase({pointerId, button});
}

void Input::Reset() { State() = InputState{}; }

}  // namespace engine
