#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/canvas/EventInterfaces.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;

// One row (or grid cell) view of a recycling list. The list keeps only the
// holders of visible items; when an item scrolls out its holder is parked
// (deactivated) and handed to the next item that scrolls in, so adapters
// must fill every control on each bind.
class BaseItemViewsHolder {
public:
    virtual ~BaseItemViewsHolder() = default;

    // Makes the row object from `rowTemplate` under `parent`, activates it
    // and collects its views.
    void Init(const GameObject& rowTemplate, RectTransform* parent, int itemIndex);
    // Finds the row's controls below root (by path). Called by Init.
    virtual void CollectViews() {}
    // Rows whose size follows their content: prepare and end a size pass.
    virtual void MarkForRebuild() {}
    virtual void UnmarkForRebuild() {}

    GameObject* root() const { return root_.Get(); }
    RectTransform* rect() const { return rect_.Get(); }
    int ItemIndex = -1;

protected:
    friend class RecyclingList;
    Weak<GameObject> root_;
    Weak<RectTransform> rect_;
};

// A scroll list that creates views only for the items in (or right next
// to) its viewport and re-binds them as the list scrolls. The list object's
// own rect is the viewport; rows are children of `content` (this object
// when unset) placed from the top left. Items may have fixed or variable
// sizes along the scroll axis; with cellsPerLine > 1 items form a grid of
// fixed-size cells. Scrolling is driven by drags, the wheel, the inertia
// after a drag, ScrollTo and SmoothScrollTo; the offset is clamped to the
// content. Subclasses (adapters) override CreateViewsHolder and
// UpdateViewsHolder and may use PostUpdate, which runs every frame after
// the list's own update.
class RecyclingList : public Component,
                      public IBeginDragHandler,
                      public IDragHandler,
                      public IEndDragHandler,
                      public IScrollHandler {
public:
    enum class Orientation { Vertical, Horizontal };

    Orientation orientation = Orientation::Vertical;
    int cellsPerLine = 1;
    float defaultItemSize = 100;
    float spacing = 0;
    float paddingStart = 0;
    float paddingEnd = 0;
    // Extra pixels beyond each viewport edge in which rows are kept bound.
    float bufferPixels = 0;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    // Motion uses unscaled frame time unless cleared.
    bool useUnscaledTime = true;

    Weak<RectTransform> content;

    // Raised once, when the list has initialised (at Start).
    UiEvent<> Initialized;
    bool IsInitialized() const { return initialized_; }

    // --- items ---
    int GetItemsCount() const { return count_; }
    // contentPanEndEdgeStationary keeps the end edge in place (the offset
    // follows the size change); keepVelocity keeps a running fling. A
    // running SmoothScrollTo carries on towards its row (a wheel whose
    // texts are replaced while it turns ends on the row it was sent to).
    void ResetItems(int count, bool contentPanEndEdgeStationary = false, bool keepVelocity = false);
    void InsertItems(int index, int count, bool contentPanEndEdgeStationary = false, bool keepVelocity = false);
    void RemoveItems(int index, int count, bool contentPanEndEdgeStationary = false, bool keepVelocity = false);
    // Re-binds every visible row.
    void Refresh();
    // Measures the visible rows again (after their content changed size).
    void ScheduleComputeVisibilityTwinPass() { twinPassPending_ = true; }
    // Re-measures one item's size on the next pass.
    void ForceRebuildViewsHolderAndUpdateSize(int itemIndex);

    // --- visible rows ---
    int VisibleItemsCount() const { return static_cast<int>(visible_.size()); }
    // Visible holders ordered by item index.
    BaseItemViewsHolder* GetItemViewsHolder(int visibleIndex) const;
    BaseItemViewsHolder* GetItemViewsHolderIfVisible(int itemIndex) const;
    // Row views in existence (visible and parked).
    int LiveViewsCount() const { return static_cast<int>(visible_.size() + parked_.size()); }

    // --- scrolling ---
    // Pixels from the content start to the viewport start.
    double ContentOffset() const { return offset_; }
    void SetContentOffset(double offset);
    double ContentSize() const;
    double MaxOffset() const;
    float ViewportSize() const;
    float velocity() const { return velocity_; }
    void set_velocity(float v) { velocity_ = v; }
    void StopMovement() { velocity_ = 0; }
    // Places item `index` so that the point at `itemPivot` (0 start .. 1 end
    // of the item) sits at `viewportOffset` (0 start .. 1 end of the view).
    void ScrollTo(int index, float viewportOffset = 0, float itemPivot = 0);
    // The same, animated over `duration` seconds; `onDone` runs when it
    // arrives (not when it is cancelled). A drag or a new scroll cancels it.
    void SmoothScrollTo(int index, float duration, float viewportOffset = 0, float itemPivot = 0,
                        std::function<void()> onDone = nullptr);
    void CancelAnimations();
    bool IsAnimating() const { return anim_.active; }

    // Start offset and size of an item along the scroll axis.
    double ItemStart(int index) const;
    float ItemSize(int index) const;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

protected:
    virtual std::unique_ptr<BaseItemViewsHolder> CreateViewsHolder(int itemIndex) = 0;
    virtual void UpdateViewsHolder(BaseItemViewsHolder& holder) = 0;
    // Size along the scroll axis of an item not measured yet.
    virtual float GetDefaultItemSize(int /*index*/) const { return defaultItemSize; }
    // Whether rows take their size from their content (measured after each
    // bind through MarkForRebuild, a layout pass and UnmarkForRebuild).
    virtual bool ItemsHaveContentSize() const { return false; }
    virtual void OnBeforeRecycleOrDisableViewsHolder(BaseItemViewsHolder& /*holder*/, int /*newItemIndex*/) {}
    virtual void PostUpdate() {}
    // Called by Start before the list is marked initialised.
    virtual void OnInitialize() {}

    RectTransform* ContentRect() const;

private:
    struct Anim {
        bool active = false;
        double from = 0;
        double to = 0;
        float elapsed = 0;
        float duration = 0;
        std::function<void()> done;
    };

    int Lines() const;
    double LineStart(int line) const;
    float LineSize(int line) const;
    int LineOfOffset(double offset) const;
    void RebuildPrefix();
    void UpdateVisibility();
    void ApplyTwinPass();
    void PlaceHolder(BaseItemViewsHolder& holder) const;
    void Bind(BaseItemViewsHolder& holder, int itemIndex);
    float FrameDelta() const;
    void ApplyCountChange(double oldSize, bool endStationary, bool keepVelocity);
    double TargetOffsetFor(int index, float viewportOffset, float itemPivot) const;

    bool initialized_ = false;
    int count_ = 0;
    // Measured sizes (lists only; -1 = not measured) and prefix sums of the
    // line starts, rebuilt lazily.
    std::vector<float> sizes_;
    mutable std::vector<double> prefix_;
    mutable bool prefixDirty_ = true;

    double offset_ = 0;
    double laidOutOffset_ = -1;
    float laidOutViewport_ = -1;
    float velocity_ = 0;
    bool dragging_ = false;
    bool twinPassPending_ = false;
    bool needsRebind_ = false;
    Anim anim_;

    std::vector<std::unique_ptr<BaseItemViewsHolder>> visible_;
    std::vector<std::unique_ptr<BaseItemViewsHolder>> parked_;
};

// The record list bound to a recycling list: changing it updates the list
// view, keeping the scroll speed when the count changes; the end edge of
// the content is never frozen.
template <class T>
class SimpleDataHelper {
public:
    explicit SimpleDataHelper(RecyclingList& list, bool keepVelocity = true)
        : list_(&list), keepVelocity_(keepVelocity) {}

    int Count() const { return static_cast<int>(items_.size()); }
    const T& operator[](int index) const { return items_[static_cast<size_t>(index)]; }
    T& operator[](int index) { return items_[static_cast<size_t>(index)]; }
    bool InRange(int index) const { return index >= 0 && index < Count(); }
    const std::vector<T>& List() const { return items_; }

    void InsertItems(int index, std::vector<T> items) {
        if (index < 0) index = 0;
        if (index > Count()) index = Count();
        const int n = static_cast<int>(items.size());
        items_.insert(items_.begin() + index, std::make_move_iterator(items.begin()),
                      std::make_move_iterator(items.end()));
        if (n > 0) list_->InsertItems(index, n, false, keepVelocity_);
    }
    void InsertItemsAtStart(std::vector<T> items) { InsertItems(0, std::move(items)); }
    void InsertItemsAtEnd(std::vector<T> items) { InsertItems(Count(), std::move(items)); }
    void InsertOne(int index, T item) {
        std::vector<T> one;
        one.push_back(std::move(item));
        InsertItems(index, std::move(one));
    }
    void InsertOneAtStart(T item) { InsertOne(0, std::move(item)); }
    void InsertOneAtEnd(T item) { InsertOne(Count(), std::move(item)); }
    void RemoveItems(int index, int count) {
        if (index < 0) {
            count += index;
            index = 0;
        }
        if (count > Count() - index) count = Count() - index;
        if (count <= 0) return;
        items_.erase(items_.begin() + index, items_.begin() + index + count);
        list_->RemoveItems(index, count, false, keepVelocity_);
    }
    void RemoveItemsFromStart(int count) { RemoveItems(0, count); }
    void RemoveItemsFromEnd(int count) { RemoveItems(Count() - count, count); }
    void ResetItems(std::vector<T> items) {
        items_ = std::move(items);
        list_->ResetItems(Count(), false, keepVelocity_);
    }

private:
    RecyclingList* list_;
    bool keepVelocity_;
    std::vector<T> items_;
};

}  // namespace engine
