/*
 * Draws skeletons in three variants that share the same geometry and placing helpers. Awake stores
 * the rectangle and runs Init, which instantiates the point images and, for DrawBones, the lines
 * as well. Each Draw then builds a BoneGeometry from the rectangle's present size and moves the
 * existing objects; SetBoneScoreColor recolours the lines separately. Objects and table entries
 * are matched purely by index, so the order of _Lines and _Points must follow the tables.
 */
#include "pose/overlay/DrawBones.h"

#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "pose/overlay/BoneGeometry.h"
#include "pose/overlay/DrawBonesUGUI.h"

namespace Morvexa {

namespace {

// Read anew for each drawing, so a resized rectangle takes effect at the next pose. Without a
// rectangle the size and origin stay 0, and finite keypoints all land at x 0, y 0.
BoneGeometry GeometryOf(const engine::Weak<engine::RectTransform>& rect, bool flipX, bool flipY) {
    BoneGeometry g;
    if (auto* r = rect.Get()) {
        auto size = r->rect();
        g.width = size.width;
        g.height = size.height;
        // The rectangle's x and y are its corner relative to the pivot: 400 wide with a centred
        // pivot gives originX -200.
        g.originX = size.x;
        g.originY = size.y;
    }
    g.flipX = flipX;
    g.flipY = flipY;
    return g;
}

// Gives null for an empty path, a failed instantiation or a template without an Image; the callers
// take that as the end of point creation.
engine::Image* MakePoint(const std::string& prefab, engine::GameObject& parent) {
    if (prefab.empty()) return nullptr;
    auto* point = engine::Templates::Instantiate(prefab, &parent);
    auto* image = point ? point->GetComponent<engine::Image>() : nullptr;
    // A point sits centred on its keypoint.
    if (auto* rect = image ? dynamic_cast<engine::RectTransform*>(image->transform()) : nullptr)
        rect->set_pivot({0.5f, 0.5f});
    return image;
}

template <class Table>
void PlaceLineImages(const std::vector<engine::Weak<engine::Image>>& lines, const Table& table, const BoneGeometry& g,
                     std::span<const KeyPoint> points) {
    for (size_t i = 0; i < lines.size() && i < table.size(); ++i) {
        auto* image = lines[i].Get();
        engine::Vec3 start, end;
        // A bone that cannot be computed is skipped, not hidden: its image stays where the last
        // successful drawing put it.
        if (!image || !g.Bone(table[i], points, start, end)) continue;
        PlaceLineImage(*image->gameObject(), start, end);
    }
}

template <class Table>
void PlacePoints(const std::vector<engine::Weak<engine::Image>>& pointImages, const Table& table,
                 const BoneGeometry& g, std::span<const KeyPoint> points) {
    for (size_t i = 0; i < pointImages.size() && i < table.size(); ++i) {
        auto* image = pointImages[i].Get();
        engine::Vec3 at;
        if (!image || !g.Point(table[i], points, at)) continue;
        image->transform()->localPosition = at;
    }
}

// Score i colours line i. Lines beyond the end of the score list keep their colour.
void ColourImages(const std::vector<engine::Weak<engine::Image>>& lines, const AnglesScore& scores, float green) {
    for (size_t i = 0; i < scores.scores.size() && i < lines.size(); ++i)
        if (auto* image = lines[i].Get()) image->set_color(BoneScoreColor(scores.scores[i].Score, green));
}

}  // namespace

// --- DrawBonesUGUI ---

void DrawBonesUGUI::Awake() {
    _rectTransform.Reset(dynamic_cast<engine::RectTransform*>(transform()));
    Init();
}

void DrawBonesUGUI::Init() {
    _Points.clear();
    for (size_t i = 0; i < EngineDefine::DrawBonePoints.size(); ++i) {
        auto* image = MakePoint(PointPrefab, *gameObject());
        // Stops instead of skipping, since a gap would shift the later images onto the wrong table
        // entries.
        if (!image) break;
        image->transform()->localPosition = {5000, 5000, 5000};
        _Points.emplace_back(image);
    }
}

void DrawBonesUGUI::Draw(const std::vector<KeyPoint>* markPoints, bool flipX, bool flipY) {
    // No keypoints means no change: the skeleton keeps showing its last pose.
    if (!markPoints) return;
    auto g = GeometryOf(_rectTransform, flipX, flipY);
    PlaceLineImages(_Lines, EngineDefine::DrawBones, g, *markPoints);
    PlacePoints(_Points, EngineDefine::DrawBonePoints, g, *markPoints);
}

// The green limit differs between the classes: a score of 0.85 is green here with 0.8, but yellow
// in the other two with 0.9.
void DrawBonesUGUI::SetBoneScoreColor(const AnglesScore& scores) { ColourImages(_Lines, scores, GreenAbove); }

// --- DrawBonesTipsUGUI ---

void DrawBonesTipsUGUI::Awake() {
    _rectTransform.Reset(dynamic_cast<engine::RectTransform*>(transform()));
    Init();
}

void DrawBonesTipsUGUI::Init() {
    _Points.clear();
    if (auto* image = MakePoint(PointPrefab, *gameObject())) _Points.emplace_back(image);
    // Set even when no point image could be made, so the lines are still drawn without a
    // PointPrefab.
    _inited = true;
}

void DrawBonesTipsUGUI::Draw(const std::vector<KeyPoint>* markPoints, bool flipX, bool flipY) {
    if (!markPoints || !_inited) return;
    auto g = GeometryOf(_rectTransform, flipX, flipY);
    // DrawBones and DrawBonePoints are this class's own tables here, not the class DrawBones or
    // the EngineDefine tables.
    PlaceLineImages(_Lines, DrawBones, g, *markPoints);
    PlacePoints(_Points, DrawBonePoints, g, *markPoints);
}

void DrawBonesTipsUGUI::SetBoneScoreColor(const AnglesScore& scores) { ColourImages(_Lines, scores, GreenAbove); }

// --- DrawBones ---

void DrawBones::Awake() {
    _rectTransform.Reset(dynamic_cast<engine::RectTransform*>(transform()));
    Init();
}

void DrawBones::Init() {
    _Lines.clear();
    _Points.clear();
    // An empty LinePrefab skips the lines, but the points are still made below.
    for (size_t i = 0; i < EngineDefine::DrawBones.size() && !LinePrefab.empty(); ++i) {
        auto* object = engine::Templates::Instantiate(LinePrefab, gameObject());
        auto* line = object ? object->GetComponent<LineRenderer>() : nullptr;
        if (!line) break;
        object->transform()->localScale = {1, 1, 1};
        // LineWidth is read only here, so changing it later has no effect on existing lines until
        // Init runs again.
        line->set_startWidth(LineWidth);
        line->set_endWidth(LineWidth);
        _Lines.emplace_back(line);
    }
    for (size_t i = 0; i < EngineDefine::DrawBonePoints.size(); ++i) {
        auto* image = MakePoint(PointPrefab, *gameObject());
        if (!image) break;
        _Points.emplace_back(image);
    }
}

void DrawBones::Draw(const std::vector<KeyPoint>* markPoints, bool flipX, bool flipY) {
    if (!markPoints) return;
    auto g = GeometryOf(_rectTransform, flipX, flipY);
    std::span<const KeyPoint> points(*markPoints);
    for (size_t i = 0; i < _Lines.size() && i < EngineDefine::DrawBones.size(); ++i) {
        auto* line = _Lines[i].Get();
        const auto& entry = EngineDefine::DrawBones[i];
        engine::Vec3 start, end;
        if (!line || !g.Bone(entry, points, start, end)) continue;
        // A three-index bone also hands over point c; the template's
        // position count decides how many positions are drawn.
        std::vector<engine::Vec3> positions{start, end};
        // Point c goes through Map and Flip itself, because Bone returns only the start and the
        // mid-point.
        if (entry.size() == 3) positions.push_back(g.Flip(g.Map(points[static_cast<size_t>(entry[2])], false)));
        int count = line->positionCount();
        // With a count of 2 a three-index bone ends at the mid-point of b and c; with 3 it goes on
        // to c. Positions beyond those supplied keep their values, as with a two-index bone on a
        // three-position line.
        for (int k = 0; k < count && k < static_cast<int>(positions.size()); ++k)
            line->SetPosition(k, positions[static_cast<size_t>(k)]);
    }
    PlacePoints(_Points, EngineDefine::DrawBonePoints, g, points);
}

void DrawBones::SetBoneScoreColor(const AnglesScore& scores) {
    for (size_t i = 0; i < scores.scores.size() && i < _Lines.size(); ++i)
        if (auto* line = _Lines[i].Get()) line->set_materialColor(BoneScoreColor(scores.scores[i].Score, GreenAbove));
}

}  // namespace Morvexa
