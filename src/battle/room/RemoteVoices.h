#pragma once

// Plays each remote user's voice from the video engine through the engine's
// mixer: one stream per user, filled every frame with what has arrived
// (48 kHz mono turned into the mixer's rate and speaker mode).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/AudioMixer.h"

namespace platform {
class RtcEngine;
}

namespace battle {

class RemoteVoices {
public:
    explicit RemoteVoices(engine::AudioMixer& mixer = engine::AudioMixer::Main()) : mixer_(mixer) {}
    ~RemoteVoices();
    RemoteVoices(const RemoteVoices&) = delete;
    RemoteVoices& operator=(const RemoteVoices&) = delete;

    // Takes every user's new voice into their stream; users gone lose theirs.
    void Pump(platform::RtcEngine& engine);
    // Drops every stream (leaving, muting all remote voices).
    void Clear();
    size_t Count() const { return streams_.size(); }
    bool Has(uint32_t uid) const { return streams_.count(uid) > 0; }

private:
    struct Voice {
        std::shared_ptr<engine::AudioStream> stream;
        double phase = 0;  // resampling position between pumps
        float last = 0;    // the sample before `phase`
    };
    void Feed(Voice& voice, const int16_t* samples, size_t count);

    engine::AudioMixer& mixer_;
    std::map<uint32_t, Voice> streams_;
    std::vector<int16_t> scratch_;
    std::vector<float> converted_;
};

}  // namespace battle
