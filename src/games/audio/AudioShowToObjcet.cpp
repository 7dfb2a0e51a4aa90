/*
 * Follows one shared AudioPeer band with a level that jumps up and sinks back slowly, and drives
 * the object's height and its material's glow from that level.
 */
#include "games/audio/AudioShowToObjcet.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "games/audio/AudioPeer.h"

void AudioShowToObjcet::Start() {
    if (!material.Get()) material = GetComponent<engine::Graphic>();
}

void AudioShowToObjcet::Update() {
    // An index outside the bands uses the nearest one, so 9 reads band 7.
    const int index = std::clamp(audioSampleIndex, 0, AudioPeer::BandCount - 1);
    const float v = AudioPeer::freqBand[static_cast<size_t>(index)];
    const auto* app = engine::App::Current();
    const float dt = app ? app->time().deltaTime : 0;
    // With multiple at 1, a peak of 2 followed by silence takes about two seconds to sink.
    if (v > volume) volume = v;
    else if (volume > 0) volume -= dt * multiple;
    else volume = 0;
    auto& scale = transform()->localScale;
    scale.y = volume * 5;
    if (auto* g = material.Get()) {
        g->material().SetFloat("_Emission", volume * 2);
    }
}
