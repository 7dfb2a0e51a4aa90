#pragma once

// Registers the battle screens' templates: the room page under its asset
// path and the pop-ups "OnlineBattleCountDown" and "Exit".
void RegisterBattlePages();

namespace engine {
class GameObject;
}
// One battler tile (a BatPlayerItem with its parts) under `parent`.
engine::GameObject* MakeBatPlayerTile(engine::GameObject& parent);
// One watcher entry (a WatcherItem) under `parent`.
engine::GameObject* MakeWatcherEntry(engine::GameObject& parent);
