#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/recycler/RecyclingList.h"
#include "ui/lists/PageRetryDelay.h"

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
//
// Records are given typed (a reply's list as std::vector<T>, one record as
// T) and stored as std::any holding a T, which is what rows get in SetData.
// A list holds one record type: the first records inserted fix it (or the
// page names it with SetRecordType); records of another type are refused
// with an error line, so a whole list handed over as one record shows up
// at once instead of as one odd row.
//
// Rows whose template carries a RebuildOSAItem take their size from their
// content; other rows have the list's default size.
class MorvexaOSAListAdapter : public engine::RecyclingList {
public:
    // Completion of a fetch: the new records (null: none) and whether no
    // more exist. Call it on the main thread, at most once.
    class FetchDone {
    public:
        template <class T>
        void operator()(const std::vector<T>* records, bool loadedAll) const {
            static_assert(!std::is_same_v<T, std::any>, "hand the records over as their own type");
            if (auto* adapter = adapter_.Get()) {
                if (records) adapter->OnFetched(fetchId_, Wrap(*records), typeid(T), loadedAll);
                else adapter->OnFetched(fetchId_, std::nullopt, typeid(T), loadedAll);
            }
        }
        void operator()(std::nullptr_t, bool loadedAll) const;
        // The page could not be fetched: no records, and the fetch ends only
        // after a growing wait (1 s doubling to 30 s, back to 1 s after a
        // page or a reset), so the adapter asks for the same page again then
        // and never every frame. Lists that keep a failed fetch pending
        // until their next reset simply never call this.
        void Failed() const;

    private:
        friend class MorvexaOSAListAdapter;
        engine::Weak<MorvexaOSAListAdapter> adapter_;
        std::uint64_t fetchId_ = 0;
    };

    // Row template; rows are made under the list's content.
    engine::Weak<engine::GameObject> ItemPrefab;

    std::function<void(FetchDone done)> StartFeach;
    bool _Fetching = false;
    bool _LoadedAll = false;

    engine::SimpleDataHelper<MyListItemModel>* Data() { return &data_; }
    const engine::SimpleDataHelper<MyListItemModel>* Data() const { return &data_; }

    template <class T>
    void SetRecordType() {
        recordType_ = std::type_index(typeid(T));
    }

    template <class T>
    void InsertItemAtEnd(const std::vector<T>& data) {
        static_assert(!std::is_same_v<T, std::any>, "insert the records as their own type");
        if (Accepts(typeid(T))) data_.InsertItemsAtEnd(Wrap(data));
    }
    template <class T>
    void InsertItemAtStart(const std::vector<T>& data) {
        static_assert(!std::is_same_v<T, std::any>, "insert the records as their own type");
        if (Accepts(typeid(T))) data_.InsertItemsAtStart(Wrap(data));
    }
    template <class T>
    void InsertOneAtEnd(T data) {
        static_assert(!std::is_same_v<T, std::any>, "insert the record as its own type");
        if (Accepts(typeid(T))) data_.InsertOneAtEnd(MyListItemModel(std::move(data)));
    }
    template <class T>
    void InsertOneAtStart(T data) {
        static_assert(!std::is_same_v<T, std::any>, "insert the record as its own type");
        if (Accepts(typeid(T))) data_.InsertOneAtStart(MyListItemModel(std::move(data)));
    }
    // Empties the list and clears both flags; the next frame fetches the
    // first page again. The record type stays.
    void ReSetOSA();
    // Empties the view only; the records and flags stay.
    void ClearData();

protected:
    std::unique_ptr<engine::BaseItemViewsHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(engine::BaseItemViewsHolder& holder) override;
    bool ItemsHaveContentSize() const override;
    void PostUpdate() override;

private:
    template <class T>
    static std::vector<MyListItemModel> Wrap(const std::vector<T>& data) {
        std::vector<MyListItemModel> out;
        out.reserve(data.size());
        for (const auto& d : data) out.emplace_back(std::any(d));
        return out;
    }
    // Fixes the record type on first use; false (logged) for another type.
    bool Accepts(const std::type_info& type);
    void OnFetched(std::uint64_t fetchId, std::optional<std::vector<MyListItemModel>> records,
                   const std::type_info& type, bool loadedAll);
    void OnFetchFailed(std::uint64_t fetchId);

    engine::SimpleDataHelper<MyListItemModel> data_{*this};
    std::optional<std::type_index> recordType_;
    // Tags each fetch; a completion whose tag is not the running fetch's
    // (an earlier reset, or a second call) is ignored.
    std::uint64_t fetchId_ = 0;
    PageRetryDelay retry_;
    // Unscaled time at which a failed fetch ends; negative while none waits.
    double retryAt_ = -1;
};
