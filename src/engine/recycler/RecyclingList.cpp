/*
 * Shows a long list through a small set of row views that are reused as it scrolls. Item count,
 * measured sizes and spacing feed a table of line starts, rebuilt only when stale.
 * UpdateVisibility turns the scroll offset into a range of item indices, reuses or creates holders
 * for it and places them; ApplyTwinPass then measures content-sized rows and lays out again if a
 * size changed. Count changes and ScrollTo before Start only record state, and the first layout
 * happens in Start. From then on Update moves the offset by animation or inertia and lays out when
 * the offset or viewport differs from the last layout.
 */
#include "engine/recycler/RecyclingList.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/Layout.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"

namespace engine {

// If no row object results, root and rect stay null, CollectViews is skipped and UpdateVisibility
// drops the new holder.
void BaseItemViewsHolder::Init(const GameObject& rowTemplate, RectTransform* parent, int itemIndex) {
    GameObject* row = Templates::Instantiate(rowTemplate, parent ? parent->gameObject() : nullptr);
    root_.Reset(row);
    rect_.Reset(row ? EnsureRectTransform(row) : nullptr);
    ItemIndex = itemIndex;
    if (row) {
        row->SetActive(true);
        CollectViews();
    }
}

RectTransform* RecyclingList::ContentRect() const {
    if (auto* c = content.Get()) return c;
    return EnsureRectTransform(gameObject());
}

float RecyclingList::ViewportSize() const {
    auto* self = dynamic_cast<RectTransform*>(transform());
    if (!self) return 0;
    Rect r = self->rect();
    return orientation == Orientation::Vertical ? r.height : r.width;
}

// Rounds up so that a partly filled last line counts: 7 items at 3 per line give (7 + 2) / 3 = 3.
int RecyclingList::Lines() const {
    if (count_ <= 0) return 0;
    const int per = std::max(1, cellsPerLine);
    return (count_ + per - 1) / per;
}

// Measured sizes apply only to one-cell lines, where line and item index are the same. A negative
// entry means not measured and falls back to GetDefaultItemSize; grids use defaultItemSize for
// each line.
float RecyclingList::LineSize(int line) const {
    if (cellsPerLine <= 1 && line >= 0 && line < static_cast<int>(sizes_.size()) && sizes_[static_cast<size_t>(line)] >= 0)
        return sizes_[static_cast<size_t>(line)];
    return cellsPerLine <= 1 ? GetDefaultItemSize(line) : defaultItemSize;
}

// Fills one entry per line plus an end entry. With paddingStart 10, spacing 5 and sizes 100 and 50
// the table is 10, 115, 170; the end entry still includes the spacing after the last line.
void RecyclingList::RebuildPrefix() {
    const int lines = Lines();
    prefix_.resize(static_cast<size_t>(lines) + 1);
    double at = paddingStart;
    for (int i = 0; i < lines; ++i) {
        prefix_[static_cast<size_t>(i)] = at;
        at += std::max(0.0f, LineSize(i)) + spacing;
    }
    prefix_[static_cast<size_t>(lines)] = at;
    prefixDirty_ = false;
}

double RecyclingList::LineStart(int line) const {
    // The length check also catches a change of cellsPerLine that alters the number of lines
    // without setting the dirty flag.
    if (prefixDirty_ || prefix_.size() != static_cast<size_t>(Lines()) + 1)
        const_cast<RecyclingList*>(this)->RebuildPrefix();
    // The index one past the last line is valid here: ContentSize reads the end entry through it.
    line = std::clamp(line, 0, Lines());
    return prefix_[static_cast<size_t>(line)];
}

int RecyclingList::LineOfOffset(double offset) const {
    const int lines = Lines();
    if (lines == 0) return -1;
    LineStart(0);  // makes sure the prefix is current
    auto it = std::upper_bound(prefix_.begin(), prefix_.begin() + lines, offset);
    int line = static_cast<int>(it - prefix_.begin()) - 1;
    return std::clamp(line, 0, lines - 1);
}

double RecyclingList::ItemStart(int index) const {
    const int per = std::max(1, cellsPerLine);
    return LineStart(index / per);
}

float RecyclingList::ItemSize(int index) const { return LineSize(index / std::max(1, cellsPerLine)); }

double RecyclingList::ContentSize() const {
    const int lines = Lines();
    if (lines == 0) return paddingStart + paddingEnd;
    // The end entry carries one spacing too many, as no line follows the last one.
    return LineStart(lines) - spacing + paddingEnd;
}

double RecyclingList::MaxOffset() const { return std::max(0.0, ContentSize() - ViewportSize()); }

// Only stores the clamped offset. The rows move when Update sees that it differs from
// laidOutOffset_, or when the caller runs UpdateVisibility itself.
void RecyclingList::SetContentOffset(double offset) { offset_ = std::clamp(offset, 0.0, MaxOffset()); }

BaseItemViewsHolder* RecyclingList::GetItemViewsHolder(int visibleIndex) const {
    if (visibleIndex < 0 || visibleIndex >= static_cast<int>(visible_.size())) return nullptr;
    return visible_[static_cast<size_t>(visibleIndex)].get();
}

BaseItemViewsHolder* RecyclingList::GetItemViewsHolderIfVisible(int itemIndex) const {
    for (auto& h : visible_)
        if (h->ItemIndex == itemIndex) return h.get();
    return nullptr;
}

// Gives 0 without a running app; inertia and drag velocity both skip their step on a zero delta.
float RecyclingList::FrameDelta() const {
    App* app = App::Current();
    if (!app) return 0;
    return useUnscaledTime ? app->time().unscaledDeltaTime : app->time().deltaTime;
}

// Callers take oldSize before they touch count_ and sizes_, because ContentSize here already
// describes the new items. With endStationary, content growing from 1000 to 1200 moves offset 300
// to 500, before clamping.
void RecyclingList::ApplyCountChange(double oldSize, bool endStationary, bool keepVelocity) {
    if (!keepVelocity) StopMovement();
    // Must precede ContentSize: the sizes can change while the line count stays the same, which
    // the length check would miss.
    prefixDirty_ = true;
    if (endStationary) offset_ += ContentSize() - oldSize;
    offset_ = std::clamp(offset_, 0.0, MaxOffset());
    // Indices may now stand for other items, so a holder whose index is still in range can't be
    // kept as it is.
    needsRebind_ = true;
    if (initialized_) UpdateVisibility();
}

void RecyclingList::ResetItems(int count, bool contentPanEndEdgeStationary, bool keepVelocity) {
    const double oldSize = ContentSize();
    count_ = std::max(0, count);
    sizes_.assign(static_cast<size_t>(count_), -1.0f);
    ApplyCountChange(oldSize, contentPanEndEdgeStationary, keepVelocity);
}

void RecyclingList::InsertItems(int index, int count, bool contentPanEndEdgeStationary, bool keepVelocity) {
    if (count <= 0) return;
    index = std::clamp(index, 0, count_);
    const double oldSize = ContentSize();
    count_ += count;
    // Sizes are inserted at the same index as the items, so measurements already taken move along
    // with their items and sizes_ stays as long as count_.
    sizes_.insert(sizes_.begin() + index, static_cast<size_t>(count), -1.0f);
    ApplyCountChange(oldSize, contentPanEndEdgeStationary, keepVelocity);
}

void RecyclingList::RemoveItems(int index, int count, bool contentPanEndEdgeStationary, bool keepVelocity) {
    // Cuts off the part of the range before the first item: index -2 with count 5 removes 3 items
    // from index 0.
    if (index < 0) {
        count += index;
        index = 0;
    }
    count = std::min(count, count_ - index);
    if (count <= 0) return;
    const double oldSize = ContentSize();
    count_ -= count;
    sizes_.erase(sizes_.begin() + index, sizes_.begin() + index + count);
    ApplyCountChange(oldSize, contentPanEndEdgeStationary, keepVelocity);
}

void RecyclingList::Refresh() {
    needsRebind_ = true;
    if (initialized_) UpdateVisibility();
}

// The item falls back to its default size until a twin pass measures it, which happens only while
// it is visible.
void RecyclingList::ForceRebuildViewsHolderAndUpdateSize(int itemIndex) {
    if (itemIndex >= 0 && itemIndex < static_cast<int>(sizes_.size())) sizes_[static_cast<size_t>(itemIndex)] = -1;
    prefixDirty_ = true;
    twinPassPending_ = true;
}

void RecyclingList::Bind(BaseItemViewsHolder& holder, int itemIndex) {
    holder.ItemIndex = itemIndex;
    UpdateViewsHolder(holder);
}

void RecyclingList::PlaceHolder(BaseItemViewsHolder& holder) const {
    RectTransform* rt = holder.rect();
    if (!rt) return;
    const int per = std::max(1, cellsPerLine);
    const int line = holder.ItemIndex / per;
    const int cell = holder.ItemIndex % per;
    auto* self = dynamic_cast<RectTransform*>(transform());
    const Rect view = self ? self->rect() : Rect{};
    const float along = LineSize(line);
    const float crossTotal = orientation == Orientation::Vertical ? view.width : view.height;
    const float cross = per > 1 ? crossTotal / static_cast<float>(per) : crossTotal;
    // The subtraction is done in double before narrowing, which keeps precision far down a long
    // list. Rows are placed relative to the offset, so scrolling moves the rows and not the
    // content object.
    const float pos = static_cast<float>(LineStart(line) - offset_);
    rt->SetAnchors({0, 1}, {0, 1});
    rt->set_pivot({0, 1});
    if (orientation == Orientation::Vertical) {
        // Content-sized rows keep the size their own layout gave them; setting it here would
        // overwrite the measurement.
        if (!ItemsHaveContentSize()) rt->set_sizeDelta({cross, along});
        rt->set_anchoredPosition({cross * static_cast<float>(cell), -pos});
    } else {
        if (!ItemsHaveContentSize()) rt->set_sizeDelta({along, cross});
        rt->set_anchoredPosition({pos, -cross * static_cast<float>(cell)});
    }
}

void RecyclingList::UpdateVisibility() {
    const int lines = Lines();
    int first = 0, last = -1;
    if (lines > 0) {
        const double viewStart = offset_ - bufferPixels;
        const double viewEnd = offset_ + ViewportSize() + bufferPixels;
        int firstLine = LineOfOffset(viewStart);
        // The line found may already have ended, with the view starting in the gap after it.
        if (LineStart(firstLine) + LineSize(firstLine) <= viewStart && firstLine + 1 < lines) ++firstLine;
        // The small step back leaves out a line that starts exactly at the view's end.
        int lastLine = LineOfOffset(std::max(viewStart, viewEnd - 1e-6));
        if (LineStart(lastLine) >= viewEnd) lastLine = std::max(firstLine, lastLine - 1);
        // Fails when the leading padding fills the whole view; the range then stays empty.
        if (LineStart(firstLine) < viewEnd) {
            const int per = std::max(1, cellsPerLine);
            first = firstLine * per;
            last = std::min(count_ - 1, (lastLine + 1) * per - 1);
        }
    }

    std::vector<std::unique_ptr<BaseItemViewsHolder>> kept, spare, next;
    for (auto& h : visible_) {
        if (!h->root()) continue;  // the row object was destroyed under us
        // A pending rebind sends each holder to spare, so the row objects are reused but bound
        // afresh. Kept holders stay in index order, which the merge below relies on.
        if (!needsRebind_ && h->ItemIndex >= first && h->ItemIndex <= last)
            kept.push_back(std::move(h));
        else
            spare.push_back(std::move(h));
    }
    // visible_ stays empty until the range is filled, so holder lookups made from
    // UpdateViewsHolder during this pass find nothing.
    visible_.clear();
    needsRebind_ = false;
    std::vector<BaseItemViewsHolder*> bound;
    size_t k = 0;
    for (int idx = first; idx <= last; ++idx) {
        if (k < kept.size() && kept[k]->ItemIndex == idx) {
            next.push_back(std::move(kept[k++]));
            continue;
        }
        std::unique_ptr<BaseItemViewsHolder> h;
        // Spare rows are still active, so they go first; parked ones need activating, and those
        // whose row object is gone are discarded.
        if (!spare.empty()) {
            h = std::move(spare.back());
            spare.pop_back();
        } else {
            while (!parked_.empty() && !h) {
                h = std::move(parked_.back());
                parked_.pop_back();
                if (!h->root()) h.reset();
            }
            if (h) h->root()->SetActive(true);
        }
        if (h) {
            // Runs before Bind, while the holder still has its old ItemIndex, or -1 if it was
            // parked.
            OnBeforeRecycleOrDisableViewsHolder(*h, idx);
        } else {
            h = CreateViewsHolder(idx);
            // An item without a view is left out, so positions in visible_ need not match
            // consecutive item indices.
            if (!h || !h->root()) continue;
        }
        Bind(*h, idx);
        bound.push_back(h.get());
        next.push_back(std::move(h));
    }
    for (auto& h : spare) {
        OnBeforeRecycleOrDisableViewsHolder(*h, -1);
        h->ItemIndex = -1;
        h->root()->SetActive(false);
        parked_.push_back(std::move(h));
    }
    visible_ = std::move(next);
    if (ItemsHaveContentSize() && !bound.empty()) twinPassPending_ = true;
    // Kept rows need placing too, as their position depends on the offset.
    for (auto& h : visible_) PlaceHolder(*h);
    laidOutOffset_ = offset_;
    laidOutViewport_ = ViewportSize();
}

void RecyclingList::ApplyTwinPass() {
    // Cleared first, because UpdateVisibility below may ask for another pass and that request must
    // survive.
    twinPassPending_ = false;
    if (!ItemsHaveContentSize()) {
        for (auto& h : visible_) PlaceHolder(*h);
        return;
    }
    bool changed = false;
    for (auto& h : visible_) {
        RectTransform* rt = h->rect();
        if (!rt || h->ItemIndex < 0 || h->ItemIndex >= static_cast<int>(sizes_.size())) continue;
        h->MarkForRebuild();
        LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
        const Rect r = rt->rect();
        const float measured = orientation == Orientation::Vertical ? r.height : r.width;
        h->UnmarkForRebuild();
        float& stored = sizes_[static_cast<size_t>(h->ItemIndex)];
        // The tolerance stops rounding noise from causing a new layout on each pass.
        if (std::fabs(stored - measured) > 0.01f) {
            stored = measured;
            changed = true;
        }
    }
    if (changed) {
        prefixDirty_ = true;
        offset_ = std::clamp(offset_, 0.0, MaxOffset());
        UpdateVisibility();
        // Rows that came in through the re-layout are measured next frame.
    }
    for (auto& h : visible_) PlaceHolder(*h);
}

// Example: an item at 1000 of size 100, itemPivot 0.5, viewportOffset 0.5 and a viewport of 300
// give 1000 + 50 - 150 = 900, which centres it. The clamp means items near either end may not
// reach the requested spot.
double RecyclingList::TargetOffsetFor(int index, float viewportOffset, float itemPivot) const {
    if (count_ == 0) return 0;
    index = std::clamp(index, 0, count_ - 1);
    const double target = ItemStart(index) + itemPivot * ItemSize(index) - viewportOffset * ViewportSize();
    return std::clamp(target, 0.0, MaxOffset());
}

void RecyclingList::ScrollTo(int index, float viewportOffset, float itemPivot) {
    CancelAnimations();
    StopMovement();
    offset_ = TargetOffsetFor(index, viewportOffset, itemPivot);
    if (initialized_) UpdateVisibility();
}

void RecyclingList::SmoothScrollTo(int index, float duration, float viewportOffset, float itemPivot,
                                   std::function<void()> onDone) {
    CancelAnimations();
    StopMovement();
    if (duration <= 0) {
        ScrollTo(index, viewportOffset, itemPivot);
        if (onDone) onDone();
        return;
    }
    anim_.active = true;
    anim_.from = offset_;
    // The target is fixed here and not recomputed if items or sizes change during the animation.
    anim_.to = TargetOffsetFor(index, viewportOffset, itemPivot);
    anim_.elapsed = 0;
    anim_.duration = duration;
    anim_.done = std::move(onDone);
}

// Also drops the stored callback without running it.
void RecyclingList::CancelAnimations() { anim_ = Anim{}; }

void RecyclingList::Start() {
    // Item changes made in here only record state, since initialized_ is still false; the single
    // layout below covers them.
    OnInitialize();
    prefixDirty_ = true;
    offset_ = std::clamp(offset_, 0.0, MaxOffset());
    initialized_ = true;
    UpdateVisibility();
    Initialized.Invoke();
}

void RecyclingList::Update() {
    if (!initialized_) return;
    const float dt = FrameDelta();
    if (anim_.active) {
        anim_.elapsed += dt;
        const float t = std::min(1.0f, anim_.elapsed / anim_.duration);
        // Eases in and out: t = 0.25 gives 0.0625 * 2.5 = 0.156 of the way.
        const float eased = t * t * (3 - 2 * t);
        offset_ = anim_.from + (anim_.to - anim_.from) * eased;
        if (t >= 1) {
            offset_ = anim_.to;
            // The callback is moved out and the animation reset before the call, so that the
            // callback can start a new SmoothScrollTo without it being wiped.
            auto done = std::move(anim_.done);
            anim_ = Anim{};
            if (done) done();
        }
    } else if (!dragging_ && inertia && velocity_ != 0 && dt > 0) {
        // decelerationRate is the share of speed left after one second, whatever the frame rate:
        // at 0.135, 1000 falls to 135.
        velocity_ *= std::pow(decelerationRate, dt);
        if (std::fabs(velocity_) < 1) velocity_ = 0;
        offset_ += static_cast<double>(velocity_) * dt;
    }
    const double clamped = std::clamp(offset_, 0.0, MaxOffset());
    // Reaching either end of the content stops the fling.
    if (clamped != offset_) {
        offset_ = clamped;
        velocity_ = 0;
    }
    if (offset_ != laidOutOffset_ || ViewportSize() != laidOutViewport_) UpdateVisibility();
    // Comes after the layout so that rows just bound are measured in the same frame.
    if (twinPassPending_) ApplyTwinPass();
    PostUpdate();
}

void RecyclingList::OnDestroy() {
    visible_.clear();
    parked_.clear();
}

void RecyclingList::OnBeginDrag(PointerEventData& eventData) {
    // Other buttons never set dragging_, so OnDrag ignores their movement.
    if (eventData.button != PointerButton::Left) return;
    CancelAnimations();
    StopMovement();
    dragging_ = true;
}

void RecyclingList::OnDrag(PointerEventData& eventData) {
    if (!dragging_) return;
    const float step = orientation == Orientation::Vertical ? eventData.delta.y : -eventData.delta.x;
    const double before = offset_;
    SetContentOffset(offset_ + step);
    const float dt = FrameDelta();
    // Uses the clamped movement, so pulling against an end gives 0. A move of 30 in 0.02 seconds
    // gives 1500, which Update carries on as inertia after release.
    if (dt > 0) velocity_ = static_cast<float>((offset_ - before) / dt);
    UpdateVisibility();
}

void RecyclingList::OnEndDrag(PointerEventData& /*eventData*/) {
    dragging_ = false;
    if (!inertia) velocity_ = 0;
}

void RecyclingList::OnScroll(PointerEventData& eventData) {
    CancelAnimations();
    const float step = orientation == Orientation::Vertical ? -eventData.scrollDelta.y : eventData.scrollDelta.x;
    SetContentOffset(offset_ + step * scrollSensitivity);
    UpdateVisibility();
}

}  // namespace engine
