/*
 * Drives the room layer by hand in two ways, both polled once a frame. One component turns key
 * presses into attribute calls and logs each returned code. The other rebuilds its whole button
 * panel between Begin and End, passes the index of a pressed button to the engine and prints the
 * last result. The room component is looked up again on each use and not cached, so its absence is
 * handled where it is needed.
 */
#include "devtests/RoomPanels.h"

#include "battle/room/AgoraEngineComponent.h"
#include "engine/canvas/Input.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "shell/GameEntry.h"

namespace devtests {

// A value outside the table gives "?". A negative one turns into a huge size_t, so the single
// upper bound catches it too.
std::string_view Name(AudioProfile profile) {
    auto i = static_cast<size_t>(profile);
    return i < kAudioProfileNames.size() ? kAudioProfileNames[i] : std::string_view("?");
}
std::string_view Name(AudioScenario scenario) {
    auto i = static_cast<size_t>(scenario);
    return i < kAudioScenarioNames.size() ? kAudioScenarioNames[i] : std::string_view("?");
}

namespace {
// Null when the room component is absent or has no RTM, so callers must test the result.
battle::AgoraEngineRTM* RoomRtm() {
    auto* room = GameEntry::AgoraEngineComponent.Get();
    return room ? room->RTM() : nullptr;
}
}  // namespace

// Keys pressed in the same frame all run, in the order A, S, D, F. The lookup comes after the key
// test, so the warning appears on a key press and not every frame.
void RTMTest::Update() {
    using engine::Input;
    using engine::KeyCode;
    const bool a = Input::GetKeyDown(KeyCode::A), s = Input::GetKeyDown(KeyCode::S),
               d = Input::GetKeyDown(KeyCode::D), f = Input::GetKeyDown(KeyCode::F);
    if (!a && !s && !d && !f) return;
    auto* rtm = RoomRtm();
    if (!rtm) {
        engine::Log::Warning("RTMTest: no room layer in this scene", "devtests");
        return;
    }
    int64_t requestId = 0;
    if (a) {
        int code = rtm->AddOrUpdateChannelAttribute("1", "2", &requestId, true);
        engine::Log::Error("開始設置頻道屬性" + std::to_string(code), "devtests");
    }
    if (s) {
        // Cleared before each call, so an id written by an earlier key's call in this frame is not
        // carried over.
        requestId = 0;
        int code = rtm->AddOrUpdateLocalUserAttribute("1", "2", &requestId);
        engine::Log::Error("開始設置用戶屬性" + std::to_string(code), "devtests");
    }
    if (d) {
        requestId = 0;
        int code = rtm->GetChannelAttributes(&requestId);
        engine::Log::Error("開始獲取頻道屬性" + std::to_string(code), "devtests");
    }
    if (f) {
        requestId = 0;
        // Needs no null test: RoomRtm() reached its result through this same component. An unset
        // getUserID makes the query ask for user "0".
        auto* room = GameEntry::AgoraEngineComponent.Get();
        int userId = room->services.getUserID ? room->services.getUserID() : 0;
        int code = rtm->Client().GetUserAttributes(std::to_string(userId), &requestId);
        engine::Log::Error("開始獲取用戶屬性" + std::to_string(code), "devtests");
    }
}

void RTCTest::Awake() { gui_ = std::make_unique<DevGui>(kCanvasName, true); }

void RTCTest::OnDestroy() { gui_.reset(); }

void RTCTest::Update() {
    if (!gui_) return;
    gui_->Begin();
    OnGUI(*gui_);
    gui_->End();
}

void RTCTest::OnGUI(DevGui& gui) {
    // Drawn before the isShow test, so the button that reopens a hidden panel stays on screen.
    if (gui.Button({50, 0, 700, 50}, "显示/隐藏")) isShow = !isShow;
    if (!isShow) return;
    msg.clear();
    auto* room = GameEntry::AgoraEngineComponent.Get();
    auto* video = room ? room->Video() : nullptr;
    auto* engine = video ? video->RTC() : nullptr;
    const auto profiles = static_cast<float>(kAudioProfileNames.size());
    for (size_t i = 0; i < kAudioProfileNames.size(); ++i) {
        GuiRect rect{50, 100 + static_cast<float>(i) * height, buttonWidth, height};
        if (gui.Button(rect, std::string(kAudioProfileNames[i]))) {
            // The choice is recorded even without an engine; res then keeps its previous value.
            t1 = static_cast<AudioProfile>(i);
            if (engine) res = engine->SetAudioProfile(static_cast<int>(i));
            else engine::Log::Warning("RTCTest: no video/voice engine", "devtests");
        }
    }
    for (size_t j = 0; j < kAudioScenarioNames.size(); ++j) {
        // With six profiles and a height of 100, the profile column ends at 700 and this one
        // starts at 800, so scenario 3 sits at 1100 and the result label at 1400.
        GuiRect rect{50, profiles * height + 200 + static_cast<float>(j) * height, buttonWidth, height};
        // Scenario and profile names can coincide ("Default"): the objects
        // of the scenario buttons carry a prefix so both stay tappable.
        const std::string label(kAudioScenarioNames[j]);
        if (gui.Button(rect, label, "Scenario_" + label)) {
            t2 = static_cast<AudioScenario>(j);
            if (engine) res = engine->SetAudioScenario(static_cast<int>(j));
            else engine::Log::Warning("RTCTest: no video/voice engine", "devtests");
        }
    }
    msg = std::to_string(res) + "\n" + std::string(Name(t1)) + "\n" + std::string(Name(t2));
    const auto scenarios = static_cast<float>(kAudioScenarioNames.size());
    gui.Label({50, profiles * height + 200 + scenarios * height, buttonWidth, height}, msg, 30);
}

}  // namespace devtests
