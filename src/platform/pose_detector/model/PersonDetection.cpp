/*
 * Turns the raw output of the person detector into a single person. Anchors are laid out once for
 * an input size, and each row of boxes and scores is decoded against the anchor with the same
 * index, so the order in which anchors are made must match the model's rows. Decoding keeps the
 * rows that score high enough, then blends the best one with its close neighbours; people
 * elsewhere in the picture are ignored.
 */
#include "platform/pose_detector/model/PersonDetection.h"

#include <algorithm>
#include <cmath>

namespace platform::posemodel {
namespace {

// Boxes overlapping the best one by more than this are the same person.
constexpr float kSameObjectOverlap = 0.3f;
constexpr float kScoreClip = 100.0f;

// Shared area divided by joint area. Two 0.2x0.2 boxes shifted sideways by 0.1 share 0.02 of 0.06,
// about 0.33, which is just enough to count as the same person.
float Overlap(const PersonDetection& a, const PersonDetection& b) {
    const float x0 = std::max(a.xmin, b.xmin), y0 = std::max(a.ymin, b.ymin);
    const float x1 = std::min(a.xmin + a.width, b.xmin + b.width), y1 = std::min(a.ymin + a.height, b.ymin + b.height);
    if (x1 <= x0 || y1 <= y0) return 0;
    const float inter = (x1 - x0) * (y1 - y0);
    const float uni = a.width * a.height + b.width * b.height - inter;
    return uni > 0 ? inter / uni : 0;
}

}  // namespace

std::vector<Anchor> PersonDetectorAnchors(int inputSize) {
    struct Layer {
        int stride, anchorsPerCell;
    };
    // Layers of one stride share their cells: the three stride-32 layers
    // give six anchors per cell.
    const Layer layers[] = {{8, 2}, {16, 2}, {32, 6}};
    std::vector<Anchor> anchors;
    for (const auto& layer : layers) {
        // Rounded up, so a partly covered edge still gets a cell. An input of 224 gives 28, 14 and
        // 7 cells a side, hence 1568 + 392 + 294 = 2254 anchors.
        const int cells = (inputSize + layer.stride - 1) / layer.stride;
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
                for (int k = 0; k < layer.anchorsPerCell; ++k)
                    anchors.push_back({(static_cast<float>(x) + 0.5f) / static_cast<float>(cells), (static_cast<float>(y) + 0.5f) / static_cast<float>(cells), 1, 1});
    }
    return anchors;
}

bool DecodeBestPerson(std::span<const float> boxes, std::span<const float> scores, std::span<const Anchor> anchors, float minScore,
                      int inputSize, std::vector<PersonDetection>& candidates, PersonDetection& out) {
    const std::size_t n = anchors.size();
    // Short outputs are refused because the loop reads 12 box values and one score per anchor.
    // `out` is written only on success.
    if (scores.size() < n || boxes.size() < n * 12) return false;
    const float size = static_cast<float>(inputSize);
    // The caller's buffer is only working space; clearing it keeps its memory for the next
    // picture.
    candidates.clear();
    for (std::size_t k = 0; k < n; ++k) {
        const float raw = std::clamp(scores[k], -kScoreClip, kScoreClip);
        const float score = 1.0f / (1.0f + std::exp(-raw));
        // The negated test also drops a score that is not a number.
        if (!(score >= minScore)) continue;
        const float* r = boxes.data() + k * 12;
        const Anchor& a = anchors[k];
        PersonDetection d;
        d.score = score;
        // Raw values are input pixels relative to the anchor's centre: with size 224 and an anchor
        // width of 1, a raw x of 22.4 moves the centre by 0.1 of the input.
        const float xc = r[0] / size * a.w + a.x, yc = r[1] / size * a.h + a.y;
        d.width = r[2] / size * a.w;
        d.height = r[3] / size * a.h;
        d.xmin = xc - d.width / 2;
        d.ymin = yc - d.height / 2;
        for (int p = 0; p < 4; ++p) {
            d.keypoints[static_cast<std::size_t>(2 * p)] = r[4 + 2 * p] / size * a.w + a.x;
            d.keypoints[static_cast<std::size_t>(2 * p + 1)] = r[5 + 2 * p] / size * a.h + a.y;
        }
        // Boxes without a real area are dropped here, so they can neither become the best nor
        // spoil the average.
        if (d.width <= 0 || d.height <= 0 || !std::isfinite(d.width) || !std::isfinite(d.height)) continue;
        candidates.push_back(d);
    }
    if (candidates.empty()) return false;
    // Weighted suppression around the best candidate: the boxes that overlap
    // it are averaged by their scores; the best one's score stands.
    const auto best = std::max_element(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.score < b.score; });
    PersonDetection merged{};
    float total = 0;
    for (const auto& c : candidates) {
        // The best candidate is let in by its address, so it takes part whatever its overlap with
        // itself works out to.
        if (&c != &*best && Overlap(*best, c) <= kSameObjectOverlap) continue;
        total += c.score;
        merged.xmin += c.score * c.xmin;
        merged.ymin += c.score * c.ymin;
        merged.width += c.score * c.width;
        merged.height += c.score * c.height;
        for (std::size_t p = 0; p < merged.keypoints.size(); ++p) merged.keypoints[p] += c.score * c.keypoints[p];
    }
    // Dividing by the summed scores completes the average: xmin 0.10 at score 0.9 and 0.15 at
    // score 0.6 give 0.18 / 1.5 = 0.12.
    merged.xmin /= total;
    merged.ymin /= total;
    merged.width /= total;
    merged.height /= total;
    for (auto& v : merged.keypoints) v /= total;
    merged.score = best->score;
    out = merged;
    return true;
}

}  // namespace platform::posemodel
