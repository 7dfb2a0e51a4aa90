#pragma once

// Two developer behaviours that poke the room layer by hand while the app
// runs: RTMTest writes and reads attributes from the keyboard, RTCTest draws
// a panel of buttons that set the video/voice engine's audio profile and
// scenario and shows the engine's answer. Both reach the room layer through
// GameEntry::AgoraEngineComponent and do nothing while it is absent.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "devtests/DevGui.h"
#include "engine/core/Component.h"

namespace devtests {

// The engine's audio profiles and scenarios in declaration order; the
// values are what RtcEngine::SetAudioProfile / SetAudioScenario take (the
// room layer asks for MusicHighQuality and GameStreaming).
enum class AudioProfile { Default, SpeechStandard, MusicStandard, MusicStandardStereo, MusicHighQuality,
                          MusicHighQualityStereo };
enum class AudioScenario { Default, ChatRoom, Education, GameStreaming, Showroom, Chorus };
inline constexpr std::array<std::string_view, 6> kAudioProfileNames{
    "Default", "SpeechStandard", "MusicStandard", "MusicStandardStereo", "MusicHighQuality", "MusicHighQualityStereo"};
inline constexpr std::array<std::string_view, 6> kAudioScenarioNames{"Default",       "ChatRoom", "Education",
                                                                     "GameStreaming", "Showroom", "Chorus"};
std::string_view Name(AudioProfile profile);
std::string_view Name(AudioScenario scenario);

class RTMTest : public engine::Component {
public:
    void Update() override;
};

class RTCTest : public engine::Component {
public:
    // The panel's overlay canvas.
    static constexpr const char* kCanvasName = "RTCTest";

    bool isShow = false;
    std::string msg = "结果";
    int res = 0;
    AudioProfile t1 = AudioProfile::Default;
    AudioScenario t2 = AudioScenario::Default;
    float buttonWidth = 700;
    float height = 100;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    // One drawing of the panel.
    void OnGUI(DevGui& gui);

private:
    std::unique_ptr<DevGui> gui_;
};

}  // namespace devtests
