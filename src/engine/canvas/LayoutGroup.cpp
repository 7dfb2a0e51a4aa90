/*
 * Implements the layout groups that place children in a row, a column or a grid, together with the
 * element that overrides layout sizes and the fitter that resizes its own rectangle. The
 * horizontal calculation gathers the children into rectChildren_, and the later steps of the
 * rebuild work from that list and the totals stored per axis, so it has to run first. Axis 0 is x
 * and axis 1 is y throughout. Setters mark the layout root only when a value really changes, and a
 * registry of enabled groups lets child changes be found by comparing signatures.
 */
#include "engine/canvas/LayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/canvas/FastCast.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

// Enabled groups, held as raw pointers. OnDisable and OnDestroy both remove the group, so that
// CheckAllForChildChanges doesn't reach one that is gone.
std::vector<LayoutGroup*>& Groups() {
    static std::vector<LayoutGroup*> list;
    return list;
}

float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
void Set(Vec2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

// One enabled ignorer that answers true is enough to leave the child out; a disabled one has no
// say.
bool IgnoresLayout(const GameObject* go) {
    for (auto& c : go->components())
        if (auto* i = FastCast<ILayoutIgnorer>(c.get()); i && c->isActiveAndEnabled() && i->ignoreLayout())
            return true;
    return false;
}

}  // namespace

// LayoutGroup

RectTransform* LayoutGroup::rectTransform() const { return FastCast<RectTransform>(transform()); }

void LayoutGroup::set_padding(RectOffset padding) {
    if (padding_ == padding) return;
    padding_ = padding;
    SetDirty();
}

void LayoutGroup::set_childAlignment(TextAnchor alignment) {
    if (childAlignment_ == alignment) return;
    childAlignment_ = alignment;
    SetDirty();
}

// Rebuilds the child list from scratch in sibling order, leaving out inactive, dying and ignoring
// children and those without a RectTransform. Derived groups must call this before they compute
// totals, and the vertical pass reuses the list.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    rectChildren_.clear();
    GameObject* go = gameObject();
    if (!go) return;
    for (auto& child : go->children()) {
        if (!child->activeInHierarchy() || child->isDestroying()) continue;
        auto* rt = FastCast<RectTransform>(child->transform());
        if (!rt || IgnoresLayout(child.get())) continue;
        rectChildren_.push_back(rt);
    }
    // Recorded together with the list, so a later mismatch means the children changed after this
    // calculation.
    signature_ = ChildSignature();
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    totalMin_[axis] = totalMin;
    totalPreferred_[axis] = totalPreferred;
    totalFlexible_[axis] = totalFlexible;
}

// The enum value is read as a cell of a three by three table: the remainder gives the column and
// the quotient the row. Value 5 gives 1.0 on x (far right) and 0.5 on y (middle). Reordering
// TextAnchor would break this.
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    int a = static_cast<int>(childAlignment_);
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

// Padding is added here, so callers must pass the content size without it. With 200 available,
// padding of 10 on each side and content of 100, the surplus is 80; centred alignment starts at 10
// + 40 = 50. A negative surplus moves the start back by the same share, so overflowing centred
// content spills out on both sides.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    float required = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
    RectTransform* rt = rectTransform();
    float available = rt ? Get(rt->rect().size(), axis) : 0;
    float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding_.left : padding_.top) + surplus * GetAlignmentOnAxis(axis);
}

// For children whose size the group doesn't control: the current size is passed back in and only
// the position changes.
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float scaleFactor) const {
    if (!rect) return;
    SetChildAlongAxis(rect, axis, pos, Get(rect->sizeDelta(), axis), scaleFactor);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size, float scaleFactor) const {
    if (!rect) return;
    // Children hang from the parent's top left corner; x grows right, the
    // position along y grows downwards.
    Vec2 sd = rect->sizeDelta();
    Set(sd, axis, size);
    Vec2 ap = rect->anchoredPosition();
    float pivot = Get(rect->pivot(), axis);
    // The position names the child's near edge, while anchoredPosition refers to its pivot, hence
    // the pivot share of the scaled size. At pos 20, size 100, pivot 0.5 and scale 1, x becomes 70
    // and y becomes -70. The y case uses 1 - pivot because the pivot is measured from the bottom
    // and pos from the top.
    Set(ap, axis, axis == 0 ? pos + size * pivot * scaleFactor : -pos - size * (1 - pivot) * scaleFactor);
    // The other axis goes back in with the values just read, so the two passes don't undo each
    // other.
    rect->SetPlacement({0, 1}, {0, 1}, sd, ap);
}

// Hashes the id and own active flag of each child. The multiply after each xor makes the result
// depend on order, so moving a sibling changes it as well as adding, removing or toggling one. A
// change of the ignore setting isn't covered; LayoutElement marks the rebuild for that itself.
std::uint64_t LayoutGroup::ChildSignature() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    GameObject* go = gameObject();
    if (!go) return h;
    for (auto& child : go->children()) {
        mix(static_cast<std::uint64_t>(child->InstanceId()));
        mix(child->activeSelf() ? 1 : 2);
    }
    return h;
}

void LayoutGroup::SetDirty() {
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutGroup::OnEnable() {
    // The search keeps a group from being registered twice.
    if (std::find(Groups().begin(), Groups().end(), this) == Groups().end()) Groups().push_back(this);
    SetDirty();
}

void LayoutGroup::OnDisable() {
    std::erase(Groups(), this);
    // Marks here too, so that a surrounding layout can take the loss of this group into account.
    SetDirty();
}

// Erasing a group that OnDisable has already removed does nothing.
void LayoutGroup::OnDestroy() { std::erase(Groups(), this); }

// The signature is refreshed only by the next calculation, so a changed group keeps being marked
// until it is rebuilt. The pending list drops the repeats, and a mark ignored during a rebuild is
// made good by the next check.
void LayoutGroup::CheckAllForChildChanges() {
    for (LayoutGroup* g : Groups())
        if (g->isActiveAndEnabled() && g->ChildSignature() != g->signature_) g->SetDirty();
}

// Copies settings only. The child list, totals and signature belong to the source's own children,
// and the copy works out its own.
void LayoutGroup::CopyLayoutGroupTo(LayoutGroup& other) const {
    other.padding_ = padding_;
    other.childAlignment_ = childAlignment_;
    other.set_enabled(enabled());
}

// HorizontalOrVerticalLayoutGroup

void HorizontalOrVerticalLayoutGroup::set_spacing(float v) {
    if (spacing_ == v) return;
    spacing_ = v;
    SetDirty();
}
// Generates the flag setters with the same skip-if-equal rule as the handwritten ones, so that
// setting a flag to its present value causes no rebuild.
#define MORVEXA_FLAG_SETTER(name, field)                     \
    void HorizontalOrVerticalLayoutGroup::name(bool v) {   \
        if (field == v) return;                            \
        field = v;                                         \
        SetDirty();                                        \
    }
// In the per-axis arrays index 0 is width and index 1 is height, matching the axis argument of the
// layout methods.
MORVEXA_FLAG_SETTER(set_childForceExpandWidth, forceExpand_[0])
MORVEXA_FLAG_SETTER(set_childForceExpandHeight, forceExpand_[1])
MORVEXA_FLAG_SETTER(set_childControlWidth, control_[0])
MORVEXA_FLAG_SETTER(set_childControlHeight, control_[1])
MORVEXA_FLAG_SETTER(set_childScaleWidth, scale_[0])
MORVEXA_FLAG_SETTER(set_childScaleHeight, scale_[1])
MORVEXA_FLAG_SETTER(set_reverseArrangement, reverse_)
#undef MORVEXA_FLAG_SETTER

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, float& min, float& preferred,
                                                    float& flexible) const {
    // A child whose size isn't controlled counts with its present size as both minimum and
    // preferred, so it can neither shrink nor stretch.
    if (!control_[axis]) {
        min = Get(child->sizeDelta(), axis);
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(*child, axis);
        preferred = LayoutUtility::GetPreferredSize(*child, axis);
        flexible = LayoutUtility::GetFlexibleSize(*child, axis);
    }
    // Force expand gives each child at least one share of the spare space, even one that isn't
    // size-controlled; such a child gets a larger cell but keeps its own size.
    if (forceExpand_[axis]) flexible = std::max(flexible, 1.0f);
}

// Computes the group's own minimum, preferred and flexible totals for one axis from its children.
// Along the stacking direction sizes add up; across it the largest child decides.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    float combinedPadding = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    bool useScale = scale_[axis];
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    // True when the axis runs across the stacking direction: x for a vertical group, y for a
    // horizontal one.
    bool alongOtherAxis = isVertical ^ (axis == 1);
    for (RectTransform* child : rectChildren_) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, min, preferred, flexible);
        if (useScale) {
            float s = axis == 0 ? child->localScale.x : child->localScale.y;
            min *= s;
            preferred *= s;
            flexible *= s;
        }
        if (alongOtherAxis) {
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            // Spacing is added after every child, and the surplus one is taken off below. Minimums
            // of 50 and 70 with spacing 10 and combined padding 20 make 160 here and 150 in the
            // end.
            totalMin += min + spacing_;
            totalPreferred += preferred + spacing_;
            totalFlexible += flexible;
        }
    }
    // An empty group added no spacing, so there is none to take back and its totals stay at the
    // padding.
    if (!alongOtherAxis && !rectChildren_.empty()) {
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    // Keeps the preferred total at or above the minimum, which the interpolation in
    // SetChildrenAlongAxis counts on.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Places the children on one axis from the totals that CalcAlongAxis stored, so that must have run
// for the same axis. Across the stacking direction each child is placed on its own; along it they
// share the space and follow one another.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    float size = Get(rt->rect().size(), axis);
    bool controlSize = control_[axis];
    bool useScale = scale_[axis];
    float alignment = GetAlignmentOnAxis(axis);
    bool alongOtherAxis = isVertical ^ (axis == 1);
    // Reversal works on a copy. Reversing rectChildren_ itself would turn the order back again on
    // the second axis.
    std::vector<RectTransform*> order = rectChildren_;
    if (reverse_) std::reverse(order.begin(), order.end());
    auto scaleOf = [&](RectTransform* c) { return useScale ? (axis == 0 ? c->localScale.x : c->localScale.y) : 1.0f; };

    if (alongOtherAxis) {
        float inner = size - static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
        for (RectTransform* child : order) {
            float min, preferred, flexible;
            GetChildSizes(child, axis, min, preferred, flexible);
            float s = scaleOf(child);
            // The child fills the inner space up to its preferred size, or without that cap when
            // it is flexible. With size 200 and inner 180, a child of min 50 and preferred 120
            // gets 120, or 180 if flexible. A min of 220 gives 220 and overflows; the inner max
            // keeps the upper bound from falling below the lower one, which std::clamp requires.
            float required = std::clamp(inner, min, std::max(min, flexible > 0 ? size : preferred));
            float start = GetStartOffset(axis, required * s);
            if (controlSize) {
                SetChildAlongAxis(child, axis, start, required, s);
            } else {
                // The child keeps its size and is aligned inside the cell it would have filled.
                float offsetInCell = (required - Get(child->sizeDelta(), axis)) * alignment;
                SetChildAlongAxis(child, axis, start + offsetInCell, s);
            }
        }
        return;
    }

    float pos = static_cast<float>(axis == 0 ? padding().left : padding().top);
    float flexibleMultiplier = 0;
    // Both sides include padding, so the surplus is what remains once every child has its
    // preferred size.
    float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        // With nobody to take the surplus, the children move as one block according to the
        // alignment. The stored total already holds the padding and GetStartOffset adds it again,
        // so it is subtracted first. If there are flexible children they share the surplus
        // instead: 100 spare over a flexible total of 2 gives 50 per unit.
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) -
                                           static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical()));
        else if (GetTotalFlexibleSize(axis) > 0)
            flexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    // Tells how far the children grow from minimum to preferred. Size 150 between totals of 100
    // and 200 gives 0.5; below the minimum it stays 0 and the children overflow. The comparison
    // avoids a division by zero when the totals are equal.
    float minMaxLerp = 0;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
    for (RectTransform* child : order) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, min, preferred, flexible);
        float s = scaleOf(child);
        // The flexible part is nonzero only when there is a surplus, so it comes on top of the
        // full preferred size.
        float childSize = Lerp(min, preferred, minMaxLerp) + flexible * flexibleMultiplier;
        if (controlSize) {
            SetChildAlongAxis(child, axis, pos, childSize, s);
        } else {
            float offsetInCell = (childSize - Get(child->sizeDelta(), axis)) * alignment;
            SetChildAlongAxis(child, axis, pos + offsetInCell, s);
        }
        // Advances by the scaled size, in step with the scaled totals from CalcAlongAxis.
        pos += childSize * s + spacing_;
    }
}

// Shared by the Clone methods of both directions; a new setting has to be added here to survive
// cloning.
void HorizontalOrVerticalLayoutGroup::CopyHVTo(HorizontalOrVerticalLayoutGroup& other) const {
    CopyLayoutGroupTo(other);
    other.spacing_ = spacing_;
    for (int i = 0; i < 2; ++i) {
        other.forceExpand_[i] = forceExpand_[i];
        other.control_[i] = control_[i];
        other.scale_[i] = scale_[i];
    }
    other.reverse_ = reverse_;
}

// The base call fills rectChildren_, which the totals are then computed from; swapped, they would
// describe the previous children.
void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
// Doesn't gather children again, but relies on the list from the horizontal calculation.
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }
std::unique_ptr<Component> HorizontalLayoutGroup::Clone() const {
    auto g = std::make_unique<HorizontalLayoutGroup>();
    CopyHVTo(*g);
    return g;
}

// Same order as in the horizontal group, but here x runs across the stack, so the widest child
// sets the width.
void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }
std::unique_ptr<Component> VerticalLayoutGroup::Clone() const {
    auto g = std::make_unique<VerticalLayoutGroup>();
    CopyHVTo(*g);
    return g;
}

// GridLayoutGroup

void GridLayoutGroup::set_startCorner(Corner v) {
    if (startCorner_ == v) return;
    startCorner_ = v;
    SetDirty();
}
void GridLayoutGroup::set_startAxis(Axis v) {
    if (startAxis_ == v) return;
    startAxis_ = v;
    SetDirty();
}
void GridLayoutGroup::set_cellSize(Vec2 v) {
    if (cellSize_ == v) return;
    cellSize_ = v;
    SetDirty();
}
void GridLayoutGroup::set_spacing(Vec2 v) {
    if (spacing_ == v) return;
    spacing_ = v;
    SetDirty();
}
void GridLayoutGroup::set_constraint(Constraint v) {
    if (constraint_ == v) return;
    constraint_ = v;
    SetDirty();
}
void GridLayoutGroup::set_constraintCount(int v) {
    // Row and column counts are divided by this value, so it is held at 1 or more.
    v = std::max(1, v);
    if (constraintCount_ == v) return;
    constraintCount_ = v;
    SetDirty();
}

// Grid widths come from the number of columns, not from the children's own sizes. With no fixed
// count the minimum is one column and the preferred width aims at a square: 10 children give 4
// columns.
void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    int count = static_cast<int>(rectChildren_.size());
    int minColumns = 1, preferredColumns = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraintCount_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        // Rounds up, so 7 cells in 3 rows need 3 columns. The small subtraction keeps an exact
        // quotient from being pushed up a column by float error.
        minColumns = preferredColumns =
            static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(constraintCount_) - 0.001f));
    } else {
        minColumns = 1;
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    }
    float pad = static_cast<float>(padding().horizontal());
    // The last column has no gap after it, so one spacing is taken off: 3 columns of 100 with gaps
    // of 10 and padding 20 make 340. The flexible total of -1 is negative and so counts as not set
    // when sizes are read.
    SetLayoutInputForAxis(pad + (cellSize_.x + spacing_.x) * static_cast<float>(minColumns) - spacing_.x,
                          pad + (cellSize_.x + spacing_.x) * static_cast<float>(preferredColumns) - spacing_.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    int count = static_cast<int>(rectChildren_.size());
    int minRows = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        minRows = static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(constraintCount_) - 0.001f));
    } else if (constraint_ == Constraint::FixedRowCount) {
        minRows = constraintCount_;
    } else {
        // The row count depends on the real width, which is final only after the horizontal
        // control pass.
        RectTransform* rt = rectTransform();
        float width = rt ? rt->rect().width : 0;
        // Cells that take up no width all go in one row, which also avoids dividing by zero.
        // Otherwise width 340 less padding 20 plus one gap of 10 is 330, and at 110 per cell 3
        // fit; 0.001 keeps such an exact fit from rounding down to 2. Ten children then need 4
        // rows.
        int cellCountX = cellSize_.x + spacing_.x <= 0
                             ? std::max(1, count)
                             : std::max(1, static_cast<int>(std::floor(
                                               (width - static_cast<float>(padding().horizontal()) + spacing_.x + 0.001f) /
                                               (cellSize_.x + spacing_.x))));
        minRows = static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(cellCountX)));
    }
    float minSpace = static_cast<float>(padding().vertical()) + (cellSize_.y + spacing_.y) * static_cast<float>(minRows) -
                     spacing_.y;
    // Minimum and preferred height are the same, since the column count already fixes the rows.
    SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() { SetCellsAlongAxis(0); }
void GridLayoutGroup::SetLayoutVertical() { SetCellsAlongAxis(1); }

// Called once per axis, x first. The x pass only anchors and sizes the cells; the y pass sets both
// coordinates, when the group's width and height are known.
void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    int count = static_cast<int>(rectChildren_.size());
    if (axis == 0) {
        // Sizes first; positions need both axes and are set in the second pass.
        for (RectTransform* child : rectChildren_) {
            child->SetAnchors({0, 1}, {0, 1});
            child->set_sizeDelta(cellSize_);
        }
        return;
    }
    RectTransform* rt = rectTransform();
    // An empty grid must stop here: the clamps below use count as their upper bound, and 0 would
    // lie under the lower bound of 1.
    if (!rt || count == 0) return;
    Vec2 size = rt->rect().size();
    int cellCountX = 1, cellCountY = 1;
    auto fit = [](float space, float cell, float gap) {
        // Stands for no limit when a cell takes up no space. A quarter of INT_MAX leaves ceilDiv
        // room to add to it without overflow.
        if (cell + gap <= 0) return INT_MAX / 4;
        return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
    };
    if (constraint_ == Constraint::FixedColumnCount) {
        cellCountX = constraintCount_;
        // Rounded up division: 7 children in 3 columns take 3 rows.
        if (count > cellCountX) cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
    } else if (constraint_ == Constraint::FixedRowCount) {
        cellCountY = constraintCount_;
        if (count > cellCountY) cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
    } else {
        cellCountX = fit(size.x - static_cast<float>(padding().horizontal()), cellSize_.x, spacing_.x);
        cellCountY = fit(size.y - static_cast<float>(padding().vertical()), cellSize_.y, spacing_.y);
    }
    // The corner value splits into two bits: odd values start from the right, and values of 2 and
    // up start from the bottom.
    int cornerX = static_cast<int>(startCorner_) % 2;
    int cornerY = static_cast<int>(startCorner_) / 2;
    int perMainAxis, actualX, actualY;
    auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };
    // perMainAxis is how many cells are filled before the next line begins. The actual counts
    // cover only the cells in use, so alignment centres the occupied block: with room for 5
    // columns and 3 children, it is 3 wide and 1 high.
    if (startAxis_ == Axis::Horizontal) {
        perMainAxis = cellCountX;
        actualX = std::clamp(cellCountX, 1, count);
        actualY = std::clamp(cellCountY, 1, ceilDiv(count, perMainAxis));
    } else {
        perMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, count);
        actualX = std::clamp(cellCountX, 1, ceilDiv(count, perMainAxis));
    }
    Vec2 required{static_cast<float>(actualX) * cellSize_.x + static_cast<float>(actualX - 1) * spacing_.x,
                  static_cast<float>(actualY) * cellSize_.y + static_cast<float>(actualY - 1) * spacing_.y};
    Vec2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < count; ++i) {
        int px, py;
        // Turns the running index into a cell. With 3 per line along x, index 4 lands in column 1
        // of row 1; along y the roles of column and row swap.
        if (startAxis_ == Axis::Horizontal) {
            px = i % perMainAxis;
            py = i / perMainAxis;
        } else {
            px = i / perMainAxis;
            py = i % perMainAxis;
        }
        // Mirrors within the occupied block, not the whole grid: with 3 columns in use, column 0
        // becomes 2.
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        RectTransform* child = rectChildren_[static_cast<size_t>(i)];
        // Scale is passed as 1, so a child's own scale has no effect on the cell grid.
        SetChildAlongAxis(child, 0, start.x + (cellSize_.x + spacing_.x) * static_cast<float>(px), cellSize_.x, 1);
        SetChildAlongAxis(child, 1, start.y + (cellSize_.y + spacing_.y) * static_cast<float>(py), cellSize_.y, 1);
    }
}

std::unique_ptr<Component> GridLayoutGroup::Clone() const {
    auto g = std::make_unique<GridLayoutGroup>();
    CopyLayoutGroupTo(*g);
    g->startCorner_ = startCorner_;
    g->startAxis_ = startAxis_;
    g->cellSize_ = cellSize_;
    g->spacing_ = spacing_;
    g->constraint_ = constraint_;
    g->constraintCount_ = constraintCount_;
    return g;
}

// LayoutElement

void LayoutElement::SetDirty() {
    // Without a RectTransform there is nothing to lay out, so the change is only stored.
    if (auto* rt = FastCast<RectTransform>(transform())) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

// Generates setters that store a value and mark the layout only if it differs from the present
// one.
#define MORVEXA_ELEMENT_SETTER(name, type, field) \
    void LayoutElement::name(type v) {            \
        if (field == v) return;                   \
        field = v;                                \
        SetDirty();                               \
    }
// A negative size means not set, so LayoutUtility passes over it and falls back to other elements
// on the object or the default.
MORVEXA_ELEMENT_SETTER(set_ignoreLayout, bool, ignoreLayout_)
MORVEXA_ELEMENT_SETTER(set_minWidth, float, minWidth_)
MORVEXA_ELEMENT_SETTER(set_minHeight, float, minHeight_)
MORVEXA_ELEMENT_SETTER(set_preferredWidth, float, preferredWidth_)
MORVEXA_ELEMENT_SETTER(set_preferredHeight, float, preferredHeight_)
MORVEXA_ELEMENT_SETTER(set_flexibleWidth, float, flexibleWidth_)
MORVEXA_ELEMENT_SETTER(set_flexibleHeight, float, flexibleHeight_)
MORVEXA_ELEMENT_SETTER(set_layoutPriority, int, layoutPriority_)
#undef MORVEXA_ELEMENT_SETTER

std::unique_ptr<Component> LayoutElement::Clone() const {
    // Writes the fields directly, without the setters, so copying the values doesn't mark a
    // rebuild for each of them.
    auto e = std::make_unique<LayoutElement>();
    e->ignoreLayout_ = ignoreLayout_;
    e->minWidth_ = minWidth_;
    e->minHeight_ = minHeight_;
    e->preferredWidth_ = preferredWidth_;
    e->preferredHeight_ = preferredHeight_;
    e->flexibleWidth_ = flexibleWidth_;
    e->flexibleHeight_ = flexibleHeight_;
    e->layoutPriority_ = layoutPriority_;
    e->set_enabled(enabled());
    return e;
}

// ContentSizeFitter

void ContentSizeFitter::set_horizontalFit(FitMode mode) {
    if (horizontalFit_ == mode) return;
    horizontalFit_ = mode;
    SetDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode mode) {
    if (verticalFit_ == mode) return;
    verticalFit_ = mode;
    SetDirty();
}

void ContentSizeFitter::SetDirty() {
    if (auto* rt = FastCast<RectTransform>(transform())) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

// Resizes the object's own rectangle to the size its layout elements report, so the calculation
// for this axis has to be done before. If no element sets a size, the result is 0. An
// unconstrained axis keeps its present size.
void ContentSizeFitter::Fit(int axis) {
    auto* rt = FastCast<RectTransform>(transform());
    if (!rt) return;
    FitMode mode = axis == 0 ? horizontalFit_ : verticalFit_;
    if (mode == FitMode::Unconstrained) return;
    float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis) : LayoutUtility::GetPreferredSize(*rt, axis);
    // Resizes within the present anchors, unlike the groups, which anchor their children to the
    // top left corner.
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

std::unique_ptr<Component> ContentSizeFitter::Clone() const {
    auto f = std::make_unique<ContentSizeFitter>();
    f->horizontalFit_ = horizontalFit_;
    f->verticalFit_ = verticalFit_;
    f->set_enabled(enabled());
    return f;
}

}  // namespace engine
