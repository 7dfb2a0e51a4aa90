#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pose/core/DetectRedis.h"

namespace Morvexa {

// Look-ups into one scoring model, answered as EngineUtils' GetFeedBack,
// GetReplay and GetSSIFromVideoSSI answer them (the first match in block and
// unit order) but without walking the whole model for every pose: the
// scorers ask once per captured pose, so a walk makes each pose cost more the
// longer the workout. Built once per workout; the model must outlive it.
class DetectRedisIndex {
public:
    void Build(const DetectRedis* model);
    void Reset();

    const VideoFeedbackUnitRedis* FeedBack(float time) const;
    const VideoReplayUnitRedis* Replay(float time) const;
    const SSIModel* Frame(std::string_view timeKey) const;

private:
    // Units in search order; `sorted` when each starts after the previous
    // one ends, so a binary search finds the first match.
    template <class Unit>
    struct Units {
        std::vector<const Unit*> list;
        bool sorted = true;
        void Add(const Unit& unit);
        const Unit* Find(float time) const;
    };

    Units<VideoFeedbackUnitRedis> feedbacks_;
    Units<VideoReplayUnitRedis> replays_;
    struct FrameAt {
        const SSIModel* frame;
        size_t unit;  // in replays_.list
    };
    // Views of the model's own keys.
    std::unordered_map<std::string_view, FrameAt> frames_;
    // Poses come in time order, so the unit of the last frame found nearly
    // always holds the next one: its own small map is looked in first,
    // unless some key is in more than one unit (then the first one counts).
    bool keysUnique_ = true;
    mutable size_t lastUnit_ = SIZE_MAX;
};

}  // namespace Morvexa
