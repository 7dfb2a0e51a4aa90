/*
 * Adds taps to the main mixer and remembers their ids, so that those still listed are removed when
 * the component is destroyed.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

AudioMixer::TapId AudioListener::AddTap(AudioMixer::Tap tap) {
    const auto id = AudioMixer::Main().AddTap(std::move(tap));
    taps_.push_back(id);
    return id;
}

void AudioListener::RemoveTap(AudioMixer::TapId id) {
    // Only ids added through this listener reach the mixer, so a tap of another owner stays.
    if (std::erase(taps_, id) > 0) AudioMixer::Main().RemoveTap(id);
}

AudioListener* AudioListener::main() {
    for (AudioListener* l : GameObject::FindObjectsOfType<AudioListener>())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

void AudioListener::OnDestroy() {
    for (auto id : taps_) AudioMixer::Main().RemoveTap(id);
    taps_.clear();
}

}  // namespace engine
