#include "ui/lists/MorvexaOSAListAdapter.h"

#include "engine/core/Log.h"

void MyListItemViewsHolder::CollectViews() {
    if (auto* go = root()) {
        OSAListItem = go->GetComponent<IOSAListItem>();
        rebuildOSAItem = go->GetComponent<RebuildOSAItem>();
    }
}

void MyListItemViewsHolder::MarkForRebuild() {
    BaseItemViewsHolder::MarkForRebuild();
    if (rebuildOSAItem) rebuildOSAItem->MarkForRebuild();
}

void MyListItemViewsHolder::UnmarkForRebuild() {
    if (rebuildOSAItem) rebuildOSAItem->UnmarkForRebuild();
    BaseItemViewsHolder::UnmarkForRebuild();
}

std::vector<MyListItemModel> MorvexaOSAListAdapter::Wrap(const std::vector<std::any>& data) {
    std::vector<MyListItemModel> out;
    out.reserve(data.size());
    for (const auto& d : data) out.emplace_back(d);
    return out;
}

void MorvexaOSAListAdapter::InsertItemAtEnd(const std::vector<std::any>& data) { data_.InsertItemsAtEnd(Wrap(data)); }
void MorvexaOSAListAdapter::InsertItemAtStart(const std::vector<std::any>& data) {
    data_.InsertItemsAtStart(Wrap(data));
}
void MorvexaOSAListAdapter::InsertOneAtEnd(std::any data) { data_.InsertOneAtEnd(MyListItemModel(std::move(data))); }
void MorvexaOSAListAdapter::InsertOneAtStart(std::any data) {
    data_.InsertOneAtStart(MyListItemModel(std::move(data)));
}

void MorvexaOSAListAdapter::ReSetOSA() {
    if (data_.Count() > 0) data_.ResetItems({});
    ++fetchId_;
    _Fetching = false;
    _LoadedAll = false;
}

void MorvexaOSAListAdapter::ClearData() { ResetItems(0); }

std::unique_ptr<engine::BaseItemViewsHolder> MorvexaOSAListAdapter::CreateViewsHolder(int itemIndex) {
    engine::GameObject* prefab = ItemPrefab.Get();
    if (!prefab) {
        engine::Log::Error("MorvexaOSAListAdapter: no row template", "UI");
        return nullptr;
    }
    auto holder = std::make_unique<MyListItemViewsHolder>();
    holder->Init(*prefab, ContentRect(), itemIndex);
    return holder;
}

void MorvexaOSAListAdapter::UpdateViewsHolder(engine::BaseItemViewsHolder& holder) {
    auto& row = static_cast<MyListItemViewsHolder&>(holder);
    if (row.OSAListItem && data_.InRange(row.ItemIndex)) row.OSAListItem->SetData(data_[row.ItemIndex].ModelData, row.ItemIndex);
    ScheduleComputeVisibilityTwinPass();
}

void MorvexaOSAListAdapter::PostUpdate() {
    if (!IsInitialized() || _Fetching || _LoadedAll || !StartFeach) return;
    int below = data_.Count();
    if (VisibleItemsCount() > 0) below = data_.Count() - (GetItemViewsHolder(VisibleItemsCount() - 1)->ItemIndex + 1);
    if (below > 3) return;
    _Fetching = true;
    const std::uint64_t id = ++fetchId_;
    engine::Weak<MorvexaOSAListAdapter> self(this);
    StartFeach([self, id](const std::vector<std::any>* records, bool loadedAll) {
        if (auto* adapter = self.Get()) adapter->OnFetched(id, records, loadedAll);
    });
}

void MorvexaOSAListAdapter::OnFetched(std::uint64_t fetchId, const std::vector<std::any>* records, bool loadedAll) {
    if (fetchId != fetchId_ || !_Fetching) {
        engine::Log::Debug("MorvexaOSAListAdapter: dropped a page of an earlier fetch", "UI");
        return;
    }
    if (records) InsertItemAtEnd(*records);
    _Fetching = false;
    _LoadedAll = loadedAll;
}
