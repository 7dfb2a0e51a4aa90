#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/records/AccountRecords.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UiEvent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/recycler/RecyclingList.h"
#include "services/bluetooth/BluetoothItem_Smart.h"

// The player-icon list of the games: one image URL per row, drawn into the
// row's "mask/icon" image.
class MorvexaOSA : public engine::RecyclingList {
public:
    class ViewsHolder : public engine::BaseItemViewsHolder {
    public:
        engine::Weak<engine::Image> icon;
        void CollectViews() override;
    };

    engine::Weak<engine::GameObject> ItemPrefab;
    using WebImageSetter = std::function<void(engine::Image* image, const std::string& url)>;
    // Loads a web picture into an image control: this list's own setter,
    // else the app-wide one (the shell wires the web image helper there);
    // rows stay blank while neither is set.
    WebImageSetter setWebImage;
    static inline WebImageSetter DefaultWebImage;

    engine::SimpleDataHelper<std::string>* Data() { return &data_; }
    void SetItems(std::vector<std::string> items) { data_.ResetItems(std::move(items)); }
    void AddItemsAt(int index, std::vector<std::string> items) { data_.InsertItems(index, std::move(items)); }
    void RemoveItemsFrom(int index, int count) { data_.RemoveItems(index, count); }
    // Test helper: after 0.5 s appends `count` empty records.
    engine::Routine RetrieveDataAndUpdate(int count);

protected:
    std::unique_ptr<engine::BaseItemViewsHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(engine::BaseItemViewsHolder& holder) override;

private:
    engine::SimpleDataHelper<std::string> data_{*this};
};

// The phone calling-code list: asks the server for every code on start and
// raises OnSelectArea with the record of the row that was clicked. In a
// namespace of its own: the account pages have a panel of the same name
// that holds one.
namespace lists {
class SelectPhoneArea : public engine::RecyclingList {
public:
    class ViewsHolder : public engine::BaseItemViewsHolder {
    public:
        engine::Weak<engine::Text> nameText;
        engine::Weak<engine::Text> areaText;
        engine::Weak<engine::Button> button;
        void CollectViews() override;
    };

    engine::Weak<engine::GameObject> ItemPrefab;
    engine::UiEvent<const backend::AreaCode&> OnSelectArea;
    // The request of all codes; MorvexaWebAPI::GetALLMobileCode unless a
    // test replaces it. No failure path: a failed request leaves the list
    // empty.
    std::function<void(std::function<void(const backend::AreaCodeData&)> onOK)> requestCodes;

    engine::SimpleDataHelper<backend::AreaCode>* Data() { return &data_; }

protected:
    void OnInitialize() override;
    std::unique_ptr<engine::BaseItemViewsHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(engine::BaseItemViewsHolder& holder) override;

private:
    engine::SimpleDataHelper<backend::AreaCode> data_{*this};
};
}  // namespace lists

// The heart-rate belts found by a scan; each row is the belt row behaviour
// on the row's root.
class HeartPop : public engine::RecyclingList {
public:
    using Model = BluetoothItem_Smart::MyListItemModel;
    using ModelPtr = std::shared_ptr<Model>;

    class ViewsHolder : public engine::BaseItemViewsHolder {
    public:
        engine::Weak<BluetoothItem_Smart> item;
        void CollectViews() override;
    };

    engine::Weak<engine::GameObject> ItemPrefab;

    engine::SimpleDataHelper<ModelPtr>* Data() { return &data_; }
    void SetItems(std::vector<ModelPtr> items) { data_.ResetItems(std::move(items)); }
    void AddItemsAt(int index, std::vector<ModelPtr> items) { data_.InsertItems(index, std::move(items)); }
    void RemoveItemsFrom(int index, int count) { data_.RemoveItems(index, count); }
    // Test helper: after 0.5 s appends `count` empty records.
    engine::Routine RetrieveDataAndUpdate(int count);

protected:
    std::unique_ptr<engine::BaseItemViewsHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(engine::BaseItemViewsHolder& holder) override;

private:
    engine::SimpleDataHelper<ModelPtr> data_{*this};
};
