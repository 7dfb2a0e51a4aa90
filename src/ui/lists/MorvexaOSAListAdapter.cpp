/*
 * Runs the fetch cycle of a paged list. PostUpdate notices that few records remain below the view,
 * numbers a new fetch and hands StartFeach a completion carrying that number. The completion comes
 * back through OnFetched, which appends the page and ends the fetch, or OnFetchFailed, which only
 * sets the time at which PostUpdate ends it. fetchId_ and _Fetching together decide whether a
 * completion still counts.
 */
#include "ui/lists/MorvexaOSAListAdapter.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"

namespace {
double Now() {
    auto* app = engine::App::Current();
    return app ? app->time().unscaledTime : 0;
}
}  // namespace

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
    // Reverse order of MarkForRebuild, so the row's own bracket lies inside the base's.
    if (rebuildOSAItem) rebuildOSAItem->UnmarkForRebuild();
    BaseItemViewsHolder::UnmarkForRebuild();
}

void MorvexaOSAListAdapter::FetchDone::operator()(std::nullptr_t, bool loadedAll) const {
    // The void type is never checked, because OnFetched looks at the type only when there are
    // records.
    if (auto* adapter = adapter_.Get()) adapter->OnFetched(fetchId_, std::nullopt, typeid(void), loadedAll);
}

void MorvexaOSAListAdapter::FetchDone::Failed() const {
    if (auto* adapter = adapter_.Get()) adapter->OnFetchFailed(fetchId_);
}

bool MorvexaOSAListAdapter::Accepts(const std::type_info& type) {
    // Even an empty typed page fixes the type, since the count is not looked at here.
    if (!recordType_) recordType_ = std::type_index(type);
    if (*recordType_ == std::type_index(type)) return true;
    engine::Log::Error(std::string("MorvexaOSAListAdapter: refused records of type ") + type.name() +
                           " in a list of " + recordType_->name(),
                       "UI");
    return false;
}

bool MorvexaOSAListAdapter::ItemsHaveContentSize() const {
    const engine::GameObject* prefab = ItemPrefab.Get();
    return prefab && prefab->GetComponent<RebuildOSAItem>() != nullptr;
}

void MorvexaOSAListAdapter::ReSetOSA() {
    if (data_.Count() > 0) data_.ResetItems({});
    // A fetch still running now carries an older number, so its late page cannot land in the
    // restarted list.
    ++fetchId_;
    _Fetching = false;
    _LoadedAll = false;
    retry_.Succeeded();
    retryAt_ = -1;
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
    // A failed fetch keeps _Fetching set until its wait is over, which is what holds back the next
    // request.
    if (_Fetching && retryAt_ >= 0 && Now() >= retryAt_) {
        retryAt_ = -1;
        _Fetching = false;
    }
    if (!IsInitialized() || _Fetching || _LoadedAll || !StartFeach) return;
    int below = data_.Count();
    // With 20 records and row 16 the last visible, 3 remain and the next page is fetched; at row
    // 15 it is 4 and nothing happens. With no visible row, all records count as below.
    if (VisibleItemsCount() > 0) below = data_.Count() - (GetItemViewsHolder(VisibleItemsCount() - 1)->ItemIndex + 1);
    if (below > 3) return;
    // The flag and the number must be set before StartFeach runs, because it may complete at once
    // and OnFetched would drop a page it does not recognise as running.
    _Fetching = true;
    FetchDone done;
    done.adapter_ = engine::Weak<MorvexaOSAListAdapter>(this);
    done.fetchId_ = ++fetchId_;
    StartFeach(std::move(done));
}

void MorvexaOSAListAdapter::OnFetched(std::uint64_t fetchId, std::optional<std::vector<MyListItemModel>> records,
                                      const std::type_info& type, bool loadedAll) {
    if (fetchId != fetchId_ || !_Fetching) {
        engine::Log::Debug("MorvexaOSAListAdapter: dropped a page of an earlier fetch", "UI");
        return;
    }
    if (records && Accepts(type)) data_.InsertItemsAtEnd(std::move(*records));
    // Reached for refused or absent records too, so the fetch ends either way.
    _Fetching = false;
    _LoadedAll = loadedAll;
    retry_.Succeeded();
    retryAt_ = -1;
}

void MorvexaOSAListAdapter::OnFetchFailed(std::uint64_t fetchId) {
    // A second failure of the same fetch is dropped as well; it would double the delay and push
    // the retry back.
    if (fetchId != fetchId_ || !_Fetching || retryAt_ >= 0) {
        engine::Log::Debug("MorvexaOSAListAdapter: dropped a failure of an earlier fetch", "UI");
        return;
    }
    retryAt_ = Now() + retry_.NextFailure();
}
