#pragma once

// The two member grids of the battle screens: the battlers' video tiles and
// the watchers' entries, fed with user ids from the room layer's member sets.
// A grid keeps its item models in order and reuses its slots: a slot is
// bound again (the tile's SetUserID) only when it comes to show another user.

#include <functional>
#include <vector>

#include "battle/pages/BattleTiles.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace battle_lists {

struct MyGridItemModel {
    int UserID = 0;
};

template <class Tile>
struct MyGridItemViewsHolder {
    engine::Weak<engine::GameObject> root;
    engine::Weak<Tile> tile;
    int boundUserID = 0;
    bool bound = false;
};

// The grid on the list's content object: made empty, initialised when it
// starts (reported once through onInitialized).
template <class Tile>
class BasicGridAdapter : public engine::Component {
public:
    std::vector<MyGridItemModel> Data;
    // Makes one slot (with its tile) under the content object.
    std::function<engine::GameObject*(engine::GameObject& content)> makeSlot;
    engine::Weak<engine::GameObject> content;
    std::function<void()> onInitialized;

    bool IsInitialized() const { return initialized_; }
    void SetItems(std::vector<MyGridItemModel> items) {
        Data = std::move(items);
        Redraw();
    }
    void InsertItems(size_t index, const std::vector<MyGridItemModel>& items) {
        Data.insert(Data.begin() + std::ptrdiff_t(std::min(index, Data.size())), items.begin(), items.end());
        Redraw();
    }
    void RemoveItems(size_t index, size_t count) {
        if (index >= Data.size()) return;
        count = std::min(count, Data.size() - index);
        Data.erase(Data.begin() + std::ptrdiff_t(index), Data.begin() + std::ptrdiff_t(index + count));
        Redraw();
    }
    const std::vector<MyGridItemViewsHolder<Tile>>& Slots() const { return slots_; }

    void Start() override {
        initialized_ = true;
        Redraw();
        if (onInitialized) onInitialized();
    }

private:
    void Redraw() {
        auto* parent = content.Get();
        if (!parent || !makeSlot) return;
        std::erase_if(slots_, [](const auto& s) { return !s.root.Get(); });
        while (slots_.size() < Data.size()) {
            auto* go = makeSlot(*parent);
            if (!go) return;
            // One name per slot, so each can be found by path.
            go->set_name(go->name() + std::to_string(slots_.size()));
            slots_.push_back({engine::Weak<engine::GameObject>(go),
                              engine::Weak<Tile>(go ? go->GetComponentInChildren<Tile>(true) : nullptr)});
        }
        for (size_t i = 0; i < slots_.size(); ++i) {
            auto& slot = slots_[i];
            auto* go = slot.root.Get();
            const bool used = i < Data.size();
            go->SetActive(used);
            if (!used) {
                slot.bound = false;
                continue;
            }
            if (slot.bound && slot.boundUserID == Data[i].UserID) continue;
            slot.bound = true;
            slot.boundUserID = Data[i].UserID;
            if (auto* tile = slot.tile.Get()) tile->SetUserID(Data[i].UserID);
        }
    }
    std::vector<MyGridItemViewsHolder<Tile>> slots_;
    bool initialized_ = false;
};

}  // namespace battle_lists

namespace RTC {
using MyGridItemModel = battle_lists::MyGridItemModel;
using MyGridItemViewsHolder = battle_lists::MyGridItemViewsHolder<BatPlayerItem>;
using RTCBasicGridAdapter = battle_lists::BasicGridAdapter<BatPlayerItem>;
}  // namespace RTC
namespace RTM {
using MyGridItemModel = battle_lists::MyGridItemModel;
using MyGridItemViewsHolder = battle_lists::MyGridItemViewsHolder<WatcherItem>;
using RTMBasicGridAdapter = battle_lists::BasicGridAdapter<WatcherItem>;
}  // namespace RTM

// The list operations both member lists offer.
template <class Tile>
class MemberList : public engine::Component {
public:
    engine::Weak<battle_lists::BasicGridAdapter<Tile>> grid;

    bool IsInitialized() const { return grid.Get() && grid->IsInitialized(); }
    // One model per id, in order, repeats kept.
    void ResetItems(const std::vector<int>& ids) {
        auto* g = grid.Get();
        if (!g) return;
        std::vector<battle_lists::MyGridItemModel> items;
        for (int id : ids) items.push_back({id});
        g->SetItems(std::move(items));
    }
    // Ids the grid does not hold yet, appended in one step (an id twice in
    // one call is added twice: each is compared with the grid only).
    void AddUser(const std::vector<int>& ids) {
        auto* g = grid.Get();
        if (!g) return;
        std::vector<battle_lists::MyGridItemModel> added;
        for (int id : ids)
            if (!Holds(*g, id)) added.push_back({id});
        if (!added.empty()) g->InsertItems(g->Data.size(), added);
    }
    void RemoveUser(const std::vector<int>& ids) {
        auto* g = grid.Get();
        if (!g) return;
        for (int id : ids) {
            size_t i = 0;
            while (i < g->Data.size() && g->Data[i].UserID != id) ++i;
            if (i < g->Data.size()) {
                if (logRemovals) engine::Log::Debug("RemoveUser " + std::to_string(id));
                g->RemoveItems(i, 1);
            } else if (logRemovals) {
                engine::Log::Debug("RemoveUser: not in the list " + std::to_string(id));
            }
        }
    }
    void Clear() {
        if (IsInitialized()) grid->SetItems({});
    }
    std::vector<int> UserIDs() const {
        std::vector<int> ids;
        if (auto* g = grid.Get())
            for (const auto& m : g->Data) ids.push_back(m.UserID);
        return ids;
    }

protected:
    bool logRemovals = false;

private:
    static bool Holds(const battle_lists::BasicGridAdapter<Tile>& g, int id) {
        for (const auto& m : g.Data)
            if (m.UserID == id) return true;
        return false;
    }
};

class RTCMemberList : public MemberList<BatPlayerItem> {
public:
    RTCMemberList() { logRemovals = true; }
};
class RTMMemberList : public MemberList<WatcherItem> {};
