#pragma once

#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace engine {

// The ears of the scene, on "Main Camera": what it hears is the engine's
// mix. A tap gets a copy of every mixed block on the output's thread (the
// clip recorder's sound input); the listener removes its taps when it goes.
class AudioListener : public Component {
public:
    AudioMixer::TapId AddTap(AudioMixer::Tap tap);
    void RemoveTap(AudioMixer::TapId id);

    // The first listener of the loaded scenes, or null.
    static AudioListener* main();

    void OnDestroy() override;

private:
    std::vector<AudioMixer::TapId> taps_;
};

}  // namespace engine
