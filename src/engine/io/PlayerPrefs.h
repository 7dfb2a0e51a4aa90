#pragma once

#include "engine/io/KeyValueStore.h"

namespace engine {

// The engine's own key-value store ("prefs.db" in the data folder), opened
// on first use and again whenever the data folder changes. Like every
// store, writes are held until Save; the app saves it when it quits.
class PlayerPrefs {
public:
    static KeyValueStore& Store();
    static IoStatus Save() { return Store().Save(); }
};

}  // namespace engine
