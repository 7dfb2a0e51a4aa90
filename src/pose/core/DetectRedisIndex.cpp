/*
 * Finds the unit that covers a time, or the coach frame stored under a time key, in one scoring
 * model. Build walks the model once and keeps pointers and string views into it, so changing the
 * model's lists or frame maps calls for a new Build.
 */
#include "pose/core/DetectRedisIndex.h"

#include <algorithm>

namespace Morvexa {

template <class Unit>
void DetectRedisIndex::Units<Unit>::Add(const Unit& unit) {
    // Units that merely touch count as unsorted: with [0, 5] and [5, 10], time 5 must give the
    // first unit, but the binary search would give the second.
    if (!list.empty() && !(list.back()->endTime < unit.startTime)) sorted = false;
    if (!(unit.startTime <= unit.endTime)) sorted = false;  // empty or NaN ranges: search them all
    list.push_back(&unit);
}

template <class Unit>
const Unit* DetectRedisIndex::Units<Unit>::Find(float time) const {
    if (!sorted) {
        for (const Unit* unit : list)
            if (unit->startTime <= time && time <= unit->endTime) return unit;
        return nullptr;
    }
    // The last unit starting at or before `time` is the only one that can
    // hold it.
    auto it = std::upper_bound(list.begin(), list.end(), time,
                               [](float t, const Unit* unit) { return t < unit->startTime; });
    if (it == list.begin()) return nullptr;
    const Unit* unit = *std::prev(it);
    // With units [0, 4] and [5, 9], time 4.5 selects the first unit and fails here, as it lies in
    // the gap.
    return time <= unit->endTime ? unit : nullptr;
}

void DetectRedisIndex::Build(const DetectRedis* model) {
    Reset();
    if (model == nullptr) return;
    for (const DetectBlockRedis& block : model->detectBlockRediss) {
        for (const VideoFeedbackUnitRedis& unit : block.feedbacks) feedbacks_.Add(unit);
        for (const VideoReplayUnitRedis& unit : block.replays) {
            const size_t at = replays_.list.size();
            replays_.Add(unit);
            // emplace keeps the first unit's frame of a key, as the walk does.
            for (const auto& [key, frame] : unit.ssiModel)
                if (!frames_.emplace(std::string_view(key), FrameAt{&frame, at}).second) keysUnique_ = false;
        }
    }
}

void DetectRedisIndex::Reset() {
    feedbacks_ = {};
    replays_ = {};
    frames_.clear();
    keysUnique_ = true;
    lastUnit_ = SIZE_MAX;
}

const VideoFeedbackUnitRedis* DetectRedisIndex::FeedBack(float time) const { return feedbacks_.Find(time); }

const VideoReplayUnitRedis* DetectRedisIndex::Replay(float time) const { return replays_.Find(time); }

const SSIModel* DetectRedisIndex::Frame(std::string_view timeKey) const {
    // After a reset lastUnit_ is SIZE_MAX, which fails this test and leads to the full map.
    if (keysUnique_ && lastUnit_ < replays_.list.size()) {
        const auto& frames = replays_.list[lastUnit_]->ssiModel;
        if (auto it = frames.find(timeKey); it != frames.end()) return &it->second;
    }
    auto it = frames_.find(timeKey);
    if (it == frames_.end()) return nullptr;
    // This writes to the index although the method is const, so threads sharing one index must not
    // call Frame at the same time.
    lastUnit_ = it->second.unit;
    return it->second.frame;
}

}  // namespace Morvexa
