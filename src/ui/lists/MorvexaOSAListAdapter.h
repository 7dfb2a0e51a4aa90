#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/recycler/RecyclingList.h"

// One record of the generic paged list: whatever the page lists (a course,
// a ranking line, a message, a room...). Rows test its type themselves.
struct MyListItemModel {
    std::any ModelData;
    explicit MyListItemModel(std::any data) : ModelData(std::move(data)) {}
};

// The view behaviour of a generic list row, found on the row's root.
class IOSAListItem {
public:
    virtual ~IOSAListItem() = default;
    virtual void SetData(const std::any& data, int index) = 0;
};

// Optional: a row whose size follows its content; the list brackets its
// size pass with these two calls.
class RebuildOSAItem {
public:
    virtual ~RebuildOSAItem() = default;
    virtual void MarkForRebuild() = 0;
    virtual void UnmarkForRebuild() = 0;
};

class MyListItemViewsHolder : public engine::BaseItemViewsHolder {
public:
    IOSAListItem* OSAListItem = nullptr;
    RebuildOSAItem* rebuildOSAItem = nullptr;

    void CollectViews() override;
    void MarkForRebuild() override;
    void UnmarkForRebuild() override;
};

// The paged list of the record, message and room pages. The page sets
// StartFeach; whenever at most three records remain below the last visible
// row (at once for an empty list) the adapter asks for the next page and
// appends what the completion hands back. Only one fetch runs at a time;
// ReSetOSA starts over from the first page, and a page still on its way
// from before the reset is dropped when it arrives.
class MorvexaOSAListAdapter : public engine::RecyclingList {
public:
    // Completion of a fetch: the new records (null: none) and whether no
    // more exist. Call it on the main thread.
    using FetchDone = std::function<void(const std::vector<std::any>* records, bool loadedAll)>;

    // Row template; rows are made under the list's content.
    engine::Weak<engine::GameObject> ItemPrefab;
    // Rows take their size from their content (message rows).
    bool rowsSizeToContent = false;

    std::function<void(FetchDone done)> StartFeach;
    bool _Fetching = false;
    bool _LoadedAll = false;

    engine::SimpleDataHelper<MyListItemModel>* Data() { return &data_; }
    const engine::SimpleDataHelper<MyListItemModel>* Data() const { return &data_; }

    void InsertItemAtEnd(const std::vector<std::any>& data);
    void InsertItemAtStart(const std::vector<std::any>& data);
    void InsertOneAtEnd(std::any data);
    void InsertOneAtStart(std::any data);
    // Empties the list and clears both flags; the next frame fetches the
    // first page again.
    void ReSetOSA();
    // Empties the view only; the records and flags stay.
    void ClearData();

protected:
    std::unique_ptr<engine::BaseItemViewsHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(engine::BaseItemViewsHolder& holder) override;
    bool ItemsHaveContentSize() const override { return rowsSizeToContent; }
    void PostUpdate() override;

private:
    static std::vector<MyListItemModel> Wrap(const std::vector<std::any>& data);
    void OnFetched(std::uint64_t fetchId, const std::vector<std::any>* records, bool loadedAll);

    engine::SimpleDataHelper<MyListItemModel> data_{*this};
    // Tags each fetch; a completion whose tag is not the running fetch's
    // (an earlier reset, or a second call) is ignored.
    std::uint64_t fetchId_ = 0;
};
