#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "engine/io/IoResult.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// A persistent store of named int, float, bool and string values in one
// SQLite file. Values live in memory; Set/Delete calls are held there until
// Save, which writes every held change in one transaction, so a crash
// loses nothing that was saved and never leaves half a save behind.
// Closing or destroying the store without Save drops the held changes.
//
// A file that is not a readable store is reported by Open as a failure; the
// store then carries on empty and leaves the file alone. The next Save moves
// a damaged file aside (to "<file>.damaged") and writes a fresh one; a file
// that merely could not be read (locked, no permission) is never written.
//
// A value is read back only with the type it was written with; any other
// getter gives its fallback. Thread-safe.
class KeyValueStore {
public:
    KeyValueStore() = default;
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Loads `file` (created at the first Save when it does not exist).
    // Drops whatever the store held before.
    IoStatus Open(const std::filesystem::path& file);
    // Open(DataFolder::File(fileName)).
    IoStatus OpenInDataFolder(std::string_view fileName);
    // Forgets the file and all values, saved or not.
    void Close();

    const std::filesystem::path& FilePath() const { return path_; }
    bool HasUnsavedChanges() const;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetBool(std::string_view key, bool value);
    void SetString(std::string_view key, std::string_view value);

    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    bool GetBool(std::string_view key, bool fallback = false) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the held changes to the file in one transaction. On failure
    // nothing of this save is in the file and the changes stay held.
    IoStatus Save();

private:
    using Value = std::variant<int, float, bool, std::string>;
    enum class FileState { Fine, Damaged, Unreadable };

    void Set(std::string_view key, Value value);
    IoStatus LoadLocked();
    IoStatus EnsureConnectionLocked();
    IoStatus MoveDamagedFileAsideLocked();
    IoStatus WriteLocked();
    void CloseConnectionLocked();

    mutable std::mutex mutex_;
    std::filesystem::path path_;
    std::map<std::string, Value, std::less<>> values_;
    // Keys changed since the last save; absent from values_ = deleted.
    std::set<std::string, std::less<>> dirty_;
    // The next save replaces the whole table (after DeleteAll, or when the
    // file is new because a damaged one was moved aside).
    bool rewriteAll_ = false;
    FileState fileState_ = FileState::Fine;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
};

}  // namespace engine
