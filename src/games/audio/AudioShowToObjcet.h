#pragma once

#include "engine/canvas/Graphic.h"
#include "engine/core/Component.h"

// Grows its object with one band of AudioPeer: the height scale follows the
// band's level (rising at once, falling at `multiple` per second) and the
// graphic's "_Emission" brightens with it.
class AudioShowToObjcet : public engine::Component {
public:
    int audioSampleIndex = 0;
    float multiple = 1;
    // The graphic whose material glows; the object's own when unset.
    engine::Weak<engine::Graphic> material;
    float volume = 0;

    void Start() override;
    void Update() override;
};
