#pragma once

// The replay clips a battle hands to the room page, which offers to save
// them to the gallery.

#include <memory>
#include <vector>

#include "framework/Variable.h"
#include "pose/workout/Replay.h"

class VarReplayData : public fw::VarT<std::vector<std::shared_ptr<Morvexa::ReplayResults>>> {
public:
    static constexpr const char* VarName = "VarReplayData";
    VarReplayData() = default;
    explicit VarReplayData(std::vector<std::shared_ptr<Morvexa::ReplayResults>> clips)
        : fw::VarT<std::vector<std::shared_ptr<Morvexa::ReplayResults>>>(std::move(clips)) {}
};
