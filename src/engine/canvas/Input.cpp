#include "engine/canvas/Input.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {
struct InputState {
    Vec2 position{};
    std::set<std::pair<int, int>> held;  // (pointer, button)
    // Keys down with the frame they count for, and the App they came
    // from (a new App starts with none).
    std::vector<std::pair<KeyCode, int64_t>> keysDown;
    // Buttons pressed, with the frame they count for (same App rule).
    std::vector<std::pair<int, int64_t>> buttonsDown;
    uint64_t keysApp = 0;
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

namespace {
// The frame a key reported now counts for, and the key list of the current
// App with the entries of earlier frames dropped.
int64_t KeyFrame(const App& app) { return app.time().frameCount + (app.InFrame() ? 0 : 1); }
std::vector<std::pair<KeyCode, int64_t>>& KeysOf(const App& app) {
    InputState& s = State();
    if (s.keysApp != app.Generation()) {
        s.keysApp = app.Generation();
        s.keysDown.clear();
        s.buttonsDown.clear();
    }
    const int64_t now = app.time().frameCount;
    std::erase_if(s.keysDown, [now](const auto& k) { return k.second < now; });
    std::erase_if(s.buttonsDown, [now](const auto& b) { return b.second < now; });
    return s.keysDown;
}
}  // namespace

void Input::SetButton(int pointerId, int button, bool down) {
    if (!down) {
        State().held.erase({pointerId, button});
        return;
    }
    const bool wasHeld = GetMouseButton(button);
    State().held.insert({pointerId, button});
    const App* app = App::Current();
    if (app && !wasHeld) {
        KeysOf(*app);  // drops the presses of earlier frames (and Apps)
        State().buttonsDown.emplace_back(button, KeyFrame(*app));
    }
}

bool Input::GetMouseButtonDown(int button) {
    const App* app = App::Current();
    if (!app) return false;
    const int64_t now = app->time().frameCount;
    KeysOf(*app);
    const auto& presses = State().buttonsDown;
    return std::any_of(presses.begin(), presses.end(), [&](const auto& b) { return b.first == button && b.second == now; });
}

bool Input::GetKeyDown(KeyCode key) {
    const App* app = App::Current();
    if (!app || key == KeyCode::None) return false;
    const int64_t now = app->time().frameCount;
    auto& keys = KeysOf(*app);
    return std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return k.first == key && k.second == now; });
}

KeyCode Input::KeyForChar(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'a'));
    if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'A'));
    if (c >= '0' && c <= '9') return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (c - '0'));
    return KeyCode::None;
}

void Input::RecordKeyDown(KeyCode key) {
    const App* app = App::Current();
    if (!app || key == KeyCode::None) return;
    KeysOf(*app).emplace_back(key, KeyFrame(*app));
}

void Input::Reset() { State() = InputState{}; }

}  // namespace engine
