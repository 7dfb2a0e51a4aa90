/*
 * Fills three recycled lists: player icons, phone calling codes and heart-rate belts. All make
 * their holders through MakeHolder, look up a row's controls once in CollectViews, and write the
 * record at the holder's current ItemIndex in UpdateViewsHolder. A holder can be filled many times
 * for different records, so an update must not rely on what the row showed before. The phone list
 * also requests its own records when it initialises and turns a row's click into OnSelectArea.
 */
#include "ui/lists/FixedLists.h"

#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/Log.h"

namespace {

// Null when the root, the child or the component is missing. The row's reference then stays empty
// and the update skips that control, so a template may lack some of them.
template <class T>
T* FindBelow(engine::GameObject* root, const char* path) {
    if (!root) return nullptr;
    engine::GameObject* child = root->FindChild(path);
    return child ? child->GetComponent<T>() : nullptr;
}

template <class H>
std::unique_ptr<engine::BaseItemViewsHolder> MakeHolder(engine::GameObject* prefab, engine::RectTransform* parent,
                                                        int itemIndex) {
    if (!prefab) {
        engine::Log::Error("list row template missing", "UI");
        return nullptr;
    }
    auto holder = std::make_unique<H>();
    holder->Init(*prefab, parent, itemIndex);
    return holder;
}

}  // namespace

// --- MorvexaOSA ---

void MorvexaOSA::ViewsHolder::CollectViews() { icon.Reset(FindBelow<engine::Image>(root(), "mask/icon")); }

std::unique_ptr<engine::BaseItemViewsHolder> MorvexaOSA::CreateViewsHolder(int itemIndex) {
    return MakeHolder<ViewsHolder>(ItemPrefab.Get(), ContentRect(), itemIndex);
}

void MorvexaOSA::UpdateViewsHolder(engine::BaseItemViewsHolder& holder) {
    auto& row = static_cast<ViewsHolder&>(holder);
    if (!data_.InRange(row.ItemIndex)) return;
    // Both choices are lvalues of one type, so the reference binds to the chosen setter without
    // copying it.
    const WebImageSetter& set = setWebImage ? setWebImage : DefaultWebImage;
    if (set && row.icon) set(row.icon.Get(), data_[row.ItemIndex]);
}

engine::Routine MorvexaOSA::RetrieveDataAndUpdate(int count) {
    co_await engine::WaitSeconds(0.5f);
    // A negative count becomes 0 first; cast to size_t directly it would ask for an enormous
    // vector.
    data_.InsertItemsAtEnd(std::vector<std::string>(static_cast<size_t>(std::max(0, count))));
}

// --- SelectPhoneArea ---

namespace lists {

void SelectPhoneArea::ViewsHolder::CollectViews() {
    nameText.Reset(FindBelow<engine::Text>(root(), "Button/Name"));
    areaText.Reset(FindBelow<engine::Text>(root(), "Button/Area"));
    button.Reset(FindBelow<engine::Button>(root(), "Button"));
}

void SelectPhoneArea::OnInitialize() {
    // The reply may arrive after the list is destroyed, so the callback holds a weak reference and
    // then does nothing.
    auto onOK = [self = engine::Weak<SelectPhoneArea>(this)](const backend::AreaCodeData& reply) {
        if (auto* list = self.Get()) list->data_.InsertItemsAtStart(reply.data);
    };
    if (requestCodes)
        requestCodes(onOK);
    else
        MorvexaWebAPI::GetALLMobileCode(onOK, nullptr);
}

std::unique_ptr<engine::BaseItemViewsHolder> SelectPhoneArea::CreateViewsHolder(int itemIndex) {
    return MakeHolder<ViewsHolder>(ItemPrefab.Get(), ContentRect(), itemIndex);
}

void SelectPhoneArea::UpdateViewsHolder(engine::BaseItemViewsHolder& holder) {
    auto& row = static_cast<ViewsHolder&>(holder);
    if (!data_.InRange(row.ItemIndex)) return;
    const backend::AreaCode& code = data_[row.ItemIndex];
    if (row.nameText) row.nameText->set_text(code.countryChinese);
    if (row.areaText) row.areaText->set_text("+" + code.phoneCode);
    if (auto* button = row.button.Get()) {
        // The same button is filled again for other records; without this each refill would add a
        // listener and one click would raise OnSelectArea several times.
        button->onClick.RemoveAllListeners();
        // Looks the row up at click time: the row object may have been
        // recycled for another record since it was filled.
        engine::Weak<SelectPhoneArea> self(this);
        // Weak as well, because the listener is stored in a button that belongs to this very row.
        engine::Weak<engine::GameObject> rowObject(row.root());
        button->onClick.AddListener([self, rowObject] {
            SelectPhoneArea* list = self.Get();
            engine::GameObject* go = rowObject.Get();
            if (!list || !go) return;
            // Finds the holder that owns the clicked row object now. If the row was filled for
            // record 3 and shows record 12 at the click, record 12 is raised; if no visible holder
            // owns it, nothing is raised.
            for (int i = 0; i < list->VisibleItemsCount(); ++i) {
                engine::BaseItemViewsHolder* h = list->GetItemViewsHolder(i);
                if (h->root() == go && list->data_.InRange(h->ItemIndex)) {
                    list->OnSelectArea.Invoke(list->data_[h->ItemIndex]);
                    return;
                }
            }
        });
    }
}

}  // namespace lists

// --- HeartPop ---

void HeartPop::ViewsHolder::CollectViews() {
    // The belt behaviour sits on the root itself, so no child path is searched.
    item.Reset(root() ? root()->GetComponent<BluetoothItem_Smart>() : nullptr);
}

std::unique_ptr<engine::BaseItemViewsHolder> HeartPop::CreateViewsHolder(int itemIndex) {
    return MakeHolder<ViewsHolder>(ItemPrefab.Get(), ContentRect(), itemIndex);
}

void HeartPop::UpdateViewsHolder(engine::BaseItemViewsHolder& holder) {
    auto& row = static_cast<ViewsHolder&>(holder);
    if (!data_.InRange(row.ItemIndex) || !row.item) return;
    const ModelPtr& model = data_[row.ItemIndex];
    // Records are shared pointers and may be null; such a row keeps its former content.
    if (!model) return;
    // The row gets the address and name as values and also the shared model itself.
    row.item->SetInfo(BluetoothData(model->DevcesAddr, model->DevcesName), model->state, model);
}

engine::Routine HeartPop::RetrieveDataAndUpdate(int count) {
    co_await engine::WaitSeconds(0.5f);
    std::vector<ModelPtr> empty;
    // Makes a separate Model for each row; filling the vector with one pointer would make all rows
    // share a state. A negative count adds none.
    for (int i = 0; i < count; ++i) empty.push_back(std::make_shared<Model>("", ""));
    data_.InsertItemsAtEnd(std::move(empty));
}
