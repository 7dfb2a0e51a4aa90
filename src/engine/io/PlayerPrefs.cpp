/*
 * Hands out one process-wide store, reopened when the data folder has moved since the last call,
 * which drops unsaved changes.
 */
#include "engine/io/PlayerPrefs.h"

#include <mutex>

#include "engine/core/Log.h"
#include "engine/io/DataFolder.h"

namespace engine {

KeyValueStore& PlayerPrefs::Store() {
    static KeyValueStore store;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto file = DataFolder::File("prefs.db");
    // A failed Open keeps the path too, so it is not repeated on each call.
    if (store.FilePath() != file) {
        auto status = store.Open(file);
        if (!status) Log::Warning("player prefs could not be read: " + status.Error());
    }
    return store;
}

}  // namespace engine
