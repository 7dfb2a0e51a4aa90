#pragma once

#include <cstdint>
#include <vector>

#include "engine/canvas/Layout.h"
#include "engine/canvas/TextGenerator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RectTransform;

struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    bool operator==(const RectOffset&) const = default;
};

// Base of the layout groups: places the active children of its object that
// have a rect transform and do not ignore layout ("rect children"), inside
// the padding, aligned by childAlignment when they do not fill the space.
// Children are positioned from the top left (their anchors are set to the
// parent's top left corner).
class LayoutGroup : public Component, public ILayoutElement, public ILayoutGroup {
public:
    RectOffset padding() const { return padding_; }
    void set_padding(RectOffset padding);
    TextAnchor childAlignment() const { return childAlignment_; }
    void set_childAlignment(TextAnchor alignment);

    RectTransform* rectTransform() const;
    const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }
    int layoutPriority() const override { return 0; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Marks this group's layout for the next canvas update.
    void SetDirty();
    // Marks the groups whose set of rect children changed since their last
    // layout (objects added, removed, activated, reordered).
    static void CheckAllForChildChanges();

protected:
    float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
    float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
    float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetAlignmentOnAxis(int axis) const;
    void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float scaleFactor = 1) const;
    void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size, float scaleFactor) const;
    void CopyLayoutGroupTo(LayoutGroup& other) const;

    std::vector<RectTransform*> rectChildren_;

private:
    std::uint64_t ChildSignature() const;

    RectOffset padding_;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
    float totalMin_[2] = {0, 0};
    float totalPreferred_[2] = {0, 0};
    float totalFlexible_[2] = {0, 0};
    std::uint64_t signature_ = 0;
};

// A row (horizontal) or column (vertical) of children with spacing. With
// childControlWidth/Height the group sets the children's sizes from their
// layout sizes (min, preferred, then flexible share of what is left);
// childForceExpand makes every child at least flexible 1; childScale
// counts the children's scale; reverseArrangement lays them out last first.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return spacing_; }
    void set_spacing(float v);
    bool childForceExpandWidth() const { return forceExpand_[0]; }
    void set_childForceExpandWidth(bool v);
    bool childForceExpandHeight() const { return forceExpand_[1]; }
    void set_childForceExpandHeight(bool v);
    bool childControlWidth() const { return control_[0]; }
    void set_childControlWidth(bool v);
    bool childControlHeight() const { return control_[1]; }
    void set_childControlHeight(bool v);
    bool childScaleWidth() const { return scale_[0]; }
    void set_childScaleWidth(bool v);
    bool childScaleHeight() const { return scale_[1]; }
    void set_childScaleHeight(bool v);
    bool reverseArrangement() const { return reverse_; }
    void set_reverseArrangement(bool v);

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);
    void CopyHVTo(HorizontalOrVerticalLayoutGroup& other) const;

private:
    void GetChildSizes(RectTransform* child, int axis, float& min, float& preferred, float& flexible) const;

    float spacing_ = 0;
    bool forceExpand_[2] = {true, true};
    bool control_[2] = {true, true};
    bool scale_[2] = {false, false};
    bool reverse_ = false;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    std::unique_ptr<Component> Clone() const override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    std::unique_ptr<Component> Clone() const override;
};

// Children in cells of cellSize with spacing, filled row by row (startAxis
// Horizontal) or column by column from startCorner. constraint fixes the
// number of columns or rows; Flexible fits as many as the width allows.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner startCorner() const { return startCorner_; }
    void set_startCorner(Corner v);
    Axis startAxis() const { return startAxis_; }
    void set_startAxis(Axis v);
    Vec2 cellSize() const { return cellSize_; }
    void set_cellSize(Vec2 v);
    Vec2 spacing() const { return spacing_; }
    void set_spacing(Vec2 v);
    Constraint constraint() const { return constraint_; }
    void set_constraint(Constraint v);
    // At least 1.
    int constraintCount() const { return constraintCount_; }
    void set_constraintCount(int v);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    std::unique_ptr<Component> Clone() const override;

private:
    void SetCellsAlongAxis(int axis);

    Corner startCorner_ = Corner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    Vec2 cellSize_{100, 100};
    Vec2 spacing_{0, 0};
    Constraint constraint_ = Constraint::Flexible;
    int constraintCount_ = 2;
};

// Overrides the layout sizes of its object (values below 0 are unset) with
// priority 1, or takes the object out of its parent's layout.
class LayoutElement : public Component, public ILayoutElement, public ILayoutIgnorer {
public:
    bool ignoreLayout() const override { return ignoreLayout_; }
    void set_ignoreLayout(bool v);
    float minWidth() const override { return minWidth_; }
    void set_minWidth(float v);
    float minHeight() const override { return minHeight_; }
    void set_minHeight(float v);
    float preferredWidth() const override { return preferredWidth_; }
    void set_preferredWidth(float v);
    float preferredHeight() const override { return preferredHeight_; }
    void set_preferredHeight(float v);
    float flexibleWidth() const override { return flexibleWidth_; }
    void set_flexibleWidth(float v);
    float flexibleHeight() const override { return flexibleHeight_; }
    void set_flexibleHeight(float v);
    int layoutPriority() const override { return layoutPriority_; }
    void set_layoutPriority(int v);

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    std::unique_ptr<Component> Clone() const override;

private:
    void SetDirty();

    bool ignoreLayout_ = false;
    float minWidth_ = -1;
    float minHeight_ = -1;
    float preferredWidth_ = -1;
    float preferredHeight_ = -1;
    float flexibleWidth_ = -1;
    float flexibleHeight_ = -1;
    int layoutPriority_ = 1;
};

// Sizes its own rectangle to the min or preferred size of its content (the
// layout sizes of its object: a text, an image, a layout group).
class ContentSizeFitter : public Component, public ILayoutSelfController {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };

    FitMode horizontalFit() const { return horizontalFit_; }
    void set_horizontalFit(FitMode mode);
    FitMode verticalFit() const { return verticalFit_; }
    void set_verticalFit(FitMode mode);

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    std::unique_ptr<Component> Clone() const override;

private:
    void Fit(int axis);
    void SetDirty();

    FitMode horizontalFit_ = FitMode::Unconstrained;
    FitMode verticalFit_ = FitMode::Unconstrained;
};

}  // namespace engine
