#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Morvexa {

// One bone's score (normally 0..1) and the user bone's reliability.
struct ScoreAndReliability {
    float Score = 0;
    float Reliability = 0;

    constexpr ScoreAndReliability() = default;
    constexpr ScoreAndReliability(float score, float reliability) : Score(score), Reliability(reliability) {}
    constexpr bool operator==(const ScoreAndReliability&) const = default;
};

// A per-bone score list; the engine always makes it with one entry per
// scored bone.
class AnglesScore {
public:
    AnglesScore() = default;
    explicit AnglesScore(std::size_t size) : scores(size) {}

    // Mean of the scores times 100; entries scored 0 count. An empty list is 0.
    float Avg() const;
    // "AnglesScore---AvgScore:" + Avg(), then "\n" + each score.
    std::string ToString() const;

    std::vector<ScoreAndReliability> scores;
};

}  // namespace Morvexa
