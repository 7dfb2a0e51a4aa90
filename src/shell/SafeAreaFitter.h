#pragma once

#include <cstdint>

#include "engine/core/Component.h"

// Keeps a page's rectangle inside the screen's safe area.
class SafeAreaFitter : public engine::Component {
public:
    void Apply();
    void Start() override { Apply(); }
    void Update() override;

private:
    std::uint64_t seenRevision_ = 0;
};
