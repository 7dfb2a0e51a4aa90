/*
 * Keeps a whole key-value table in memory and syncs it with an SQLite file. Open reads all usable
 * rows into values_; setters and deletes change only values_ and note the key in dirty_, or rely
 * on rewriteAll_ when the whole table is due; Save turns those notes into one transaction.
 * fileState_ carries the outcome of Open over to Save, which decides from it whether to write, to
 * move the file aside first, or to refuse. Methods ending in Locked expect the caller to hold
 * mutex_, which is not recursive, so they must not call the public methods.
 */
#include "engine/io/KeyValueStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/io/DataFolder.h"

namespace engine {

namespace {

// Stored next to each value, so a value comes back with the type it was
// written with (SQLite's own storage classes cannot tell bool from int).
enum TypeTag : int { kInt = 0, kFloat = 1, kBool = 2, kString = 3 };

// The value column has no declared type on purpose: SQLite then keeps each value in the storage
// class it was bound with, and LoadLocked checks that class against the type tag.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";
constexpr const char* kDamagedSuffix = ".damaged";

// NaN cannot be stored as a REAL (SQLite turns it into NULL).
constexpr const char* kNaNText = "nan";

// Extended result codes carry the primary code in their low byte. For example 267 is 11 + 256, and
// 267 & 0xff gives 11, SQLITE_CORRUPT.
bool IsDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Joins the general text for rc with the connection's own message, unless both are the same. That
// message belongs to the latest call on db, so call this before closing the connection or running
// another statement.
std::string SqliteError(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* detail = sqlite3_errmsg(db);
        if (detail && text != detail) text += std::string(" (") + detail + ")";
    }
    return text;
}

// Finalizes the statement on every way out of a scope, early returns included. Finalizing a null
// statement does nothing, so a failed prepare needs no special care.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

}  // namespace

KeyValueStore::~KeyValueStore() {
    std::lock_guard lock(mutex_);
    CloseConnectionLocked();
}

// All state is reset before loading, so nothing of the previous file leaks into the new one. After
// a failure path_ and fileState_ stay set, because Save needs them to decide what may happen to
// the file.
IoStatus KeyValueStore::Open(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    CloseConnectionLocked();
    values_.clear();
    dirty_.clear();
    rewriteAll_ = false;
    fileState_ = FileState::Fine;
    path_ = file;
    IoStatus status = LoadLocked();
    if (!status) {
        CloseConnectionLocked();
        // Loading can fail after some rows were already taken in; clearing makes the store empty
        // and not half full.
        values_.clear();
        Log::Warning("key-value store " + path_.string() + ": " + status.Error() + "; carrying on with an empty store",
                     "io");
    }
    return status;
}

IoStatus KeyValueStore::OpenInDataFolder(std::string_view fileName) { return Open(DataFolder::File(fileName)); }

void KeyValueStore::Close() {
    std::lock_guard lock(mutex_);
    CloseConnectionLocked();
    values_.clear();
    dirty_.clear();
    rewriteAll_ = false;
    fileState_ = FileState::Fine;
    path_.clear();
}

// Fills values_ from path_, or sets fileState_ and returns a failure. A missing file and a
// database without tables both count as success with no values. On failure the connection may
// still be open; Open closes it.
IoStatus KeyValueStore::LoadLocked() {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path_, ec);
    if (ec) {
        fileState_ = FileState::Unreadable;
        return IoStatus::Failure("cannot read: " + ec.message());
    }
    // db_ stays null here, and EnsureConnectionLocked creates the file when there is something to
    // save.
    if (!exists) return IoStatus::Success();
    if (std::filesystem::is_directory(path_, ec)) {
        fileState_ = FileState::Unreadable;
        return IoStatus::Failure("is a folder, not a store file");
    }

    // Sorts SQLite errors into the two states Save tells apart: damage codes allow the file to be
    // replaced later, while others, such as a lock that does not clear, forbid writing. It needs
    // db_ still open for the message.
    auto fail = [this](int rc, const std::string& what) {
        fileState_ = IsDamageCode(rc) ? FileState::Damaged : FileState::Unreadable;
        return IoStatus::Failure((fileState_ == FileState::Damaged ? "damaged file: " : "cannot read: ") + what + ": " +
                                 SqliteError(db_, rc));
    };

    // Without the CREATE flag, a file that vanishes after the check above is reported as an error
    // and not made anew.
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "open");
    // Lets SQLite retry for up to about 2000 ms when another connection holds a lock, before it
    // gives up with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 2000);

    {
        Statement check;
        // Opening alone does not validate the contents, so a file that is no database shows up in
        // this step. A sound one answers with the single row "ok".
        rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check.stmt, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "check");
        rc = sqlite3_step(check.stmt);
        if (rc != SQLITE_ROW) return fail(rc, "check");
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
        if (!verdict || std::string_view(verdict) != "ok") {
            fileState_ = FileState::Damaged;
            // The report can run to many lines; its first finding says enough.
            std::string report = verdict ? verdict : "no answer";
            // A leading line that starts with *** is only a heading. "*** heading", "Page 3 bad",
            // "Page 4 bad" on three lines is cut down to "Page 3 bad".
            if (report.rfind("***", 0) == 0 && report.find('\n') != std::string::npos)
                report.erase(0, report.find('\n') + 1);
            // Without a line break find returns npos, so the minimum is 200 and caps the length.
            report = report.substr(0, std::min(report.find('\n'), std::size_t{200}));
            return IoStatus::Failure("damaged file: integrity check: " + report);
        }
    }

    int tables = 0;
    bool hasStore = false;
    {
        Statement list;
        rc = sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &list.stmt, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "schema");
        while ((rc = sqlite3_step(list.stmt)) == SQLITE_ROW) {
            // The count separates an empty database, which is fine, from one that holds other
            // tables and belongs to something else.
            ++tables;
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list.stmt, 0));
            if (name && std::string_view(name) == "kv") hasStore = true;
        }
        if (rc != SQLITE_DONE) return fail(rc, "schema");
    }
    if (!hasStore) {
        if (tables == 0) return IoStatus::Success();  // an empty database: the table comes with the first save
        fileState_ = FileState::Damaged;
        return IoStatus::Failure("damaged file: not a key-value store");
    }

    Statement rows;
    rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM kv", -1, &rows.stmt, nullptr);
    // A kv table that lacks one of the three columns already fails at prepare.
    if (rc != SQLITE_OK) {
        fileState_ = FileState::Damaged;
        return IoStatus::Failure("damaged file: unexpected table layout: " + SqliteError(db_, rc));
    }
    // Rows that do not fit are skipped and not treated as a failed load, so one bad entry does not
    // cost the others. They are not marked dirty either, so loading alone does not make a later
    // save touch them.
    int skipped = 0;
    while ((rc = sqlite3_step(rows.stmt)) == SQLITE_ROW) {
        sqlite3_stmt* s = rows.stmt;
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (!keyText) {
            ++skipped;
            continue;
        }
        // The explicit length keeps a key with an embedded NUL whole. The byte count is asked for
        // after the text, since fetching the text may convert the value.
        std::string key(keyText, static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        // Read the type before the value: SQLite may convert a column when it is fetched, after
        // which its reported type no longer means anything.
        const int valueType = sqlite3_column_type(s, 2);
        const sqlite3_int64 tag = sqlite3_column_int64(s, 1);
        if (tag == kInt && valueType == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            // SQLite integers have 64 bits. A stored 3000000000 does not fit a 32-bit int and is
            // skipped, not wrapped to a negative number.
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                ++skipped;
                continue;
            }
            values_[std::move(key)] = static_cast<int>(v);
        } else if (tag == kFloat && (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER)) {
            // Integers are accepted as well, so a stored 2 with the float tag loads as 2.0f.
            values_[std::move(key)] = static_cast<float>(sqlite3_column_double(s, 2));
        } else if (tag == kFloat && valueType == SQLITE_TEXT &&
                   std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, 2))) == kNaNText) {
            values_[std::move(key)] = std::numeric_limits<float>::quiet_NaN();
        } else if (tag == kBool && valueType == SQLITE_INTEGER) {
            values_[std::move(key)] = sqlite3_column_int64(s, 2) != 0;
        } else if (tag == kString && (valueType == SQLITE_TEXT || valueType == SQLITE_BLOB)) {
            // SQLite returns a null pointer for a zero-length blob, which has to become an empty
            // string.
            const void* data = sqlite3_column_blob(s, 2);
            const int size = sqlite3_column_bytes(s, 2);
            values_[std::move(key)] = data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                                           : std::string();
        } else {
            ++skipped;
        }
    }
    // The loop ends on any code but SQLITE_ROW; only SQLITE_DONE means that all rows were seen.
    if (rc != SQLITE_DONE) return fail(rc, "read");
    if (skipped > 0)
        Log::Warning("key-value store " + path_.string() + ": skipped " + std::to_string(skipped) + " unreadable entries",
                     "io");
    return IoStatus::Success();
}

bool KeyValueStore::HasUnsavedChanges() const {
    std::lock_guard lock(mutex_);
    // After DeleteAll dirty_ is empty, yet the emptied table still has to be written.
    return rewriteAll_ || !dirty_.empty();
}

// Marks the key as changed without comparing old and new, so setting an equal value also counts as
// unsaved. While rewriteAll_ is set no key is noted, since the next save writes all of values_
// anyway.
void KeyValueStore::Set(std::string_view key, Value value) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
    if (!rewriteAll_ && dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

// The argument's own type picks the variant alternative here and in the setters below, and
// WriteLocked derives the stored tag from it.
void KeyValueStore::SetInt(std::string_view key, int value) { Set(key, value); }
void KeyValueStore::SetFloat(std::string_view key, float value) { Set(key, value); }
void KeyValueStore::SetBool(std::string_view key, bool value) { Set(key, value); }
void KeyValueStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

// No getter converts between types: after SetInt("n", 3), GetFloat("n", 1.5f) gives 1.5. The other
// getters work the same way.
int KeyValueStore::GetInt(std::string_view key, int fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

float KeyValueStore::GetFloat(std::string_view key, float fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

bool KeyValueStore::GetBool(std::string_view key, bool fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const bool* v = std::get_if<bool>(&it->second);
    return v ? *v : fallback;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
}

bool KeyValueStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

// Leaves the key in dirty_ but not in values_, which WriteLocked reads as a deletion. An unknown
// key returns early and does not make the store unsaved.
void KeyValueStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    if (!rewriteAll_ && dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void KeyValueStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    // Single keys no longer matter once the whole table is replaced; a Set after this only changes
    // values_.
    dirty_.clear();
    rewriteAll_ = true;
}

IoStatus KeyValueStore::Save() {
    std::lock_guard lock(mutex_);
    if (path_.empty()) return IoStatus::Failure("key-value store has no file to save to");
    if (fileState_ == FileState::Unreadable) {
        // Its contents were never loaded: writing now could drop them.
        return IoStatus::Failure("key-value store " + path_.string() + " could not be read when opened; not writing over it");
    }
    // The move comes before the write and happens even with no held changes: it sets rewriteAll_,
    // so a fresh store file is written in any case. If the move fails the state stays Damaged, and
    // the next Save tries again.
    if (fileState_ == FileState::Damaged) {
        IoStatus moved = MoveDamagedFileAsideLocked();
        if (!moved) {
            Log::Warning("key-value store " + path_.string() + ": " + moved.Error(), "io");
            return moved;
        }
    }
    IoStatus written = WriteLocked();
    if (!written) Log::Warning("key-value store " + path_.string() + ": save failed: " + written.Error(), "io");
    return written;
}

// Closes the connection first, so that SQLite does not keep using files that are being renamed.
IoStatus KeyValueStore::MoveDamagedFileAsideLocked() {
    CloseConnectionLocked();
    // The journal files belong to the damaged database; left in place, SQLite
    // would try to replay them onto the new file.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::path from = path_;
        from += suffix;
        std::filesystem::path to = path_;
        // The journal suffix goes last, so prefs.db-wal becomes prefs.db.damaged-wal and still
        // matches its database under SQLite's naming.
        to += std::string(kDamagedSuffix) + suffix;
        std::error_code ec;
        if (!std::filesystem::exists(from, ec)) continue;
        // Renaming replaces an existing target, so only the latest damaged file is kept.
        std::filesystem::rename(from, to, ec);
        if (ec) return IoStatus::Failure("cannot move the damaged file aside: " + ec.message());
    }
    Log::Warning("key-value store " + path_.string() + ": damaged file kept as " + path_.string() + kDamagedSuffix, "io");
    fileState_ = FileState::Fine;
    // The new file starts without rows, so all of values_ must go into it, not just the dirty
    // keys.
    rewriteAll_ = true;
    return IoStatus::Success();
}

// Makes db_ and both statements ready, or closes everything on failure so that the next Save
// starts over. After a successful load db_ may already be open while the statements are still
// null.
IoStatus KeyValueStore::EnsureConnectionLocked() {
    if (db_ && upsert_ && erase_) return IoStatus::Success();
    if (!db_) {
        std::error_code ec;
        // The error code is not looked at, because a missing folder makes the open below fail with
        // its own message.
        if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
        const int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            IoStatus failure = IoStatus::Failure("cannot open: " + SqliteError(db_, rc));
            CloseConnectionLocked();
            return failure;
        }
        sqlite3_busy_timeout(db_, 2000);
    }
    // The table must exist before the statements are prepared, as SQLite resolves table names at
    // that point.
    int rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, ?2, ?3)", -1, &upsert_,
                                nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM kv WHERE key = ?1", -1, &erase_, nullptr);
    if (rc != SQLITE_OK) {
        IoStatus failure = IoStatus::Failure("cannot prepare the file: " + SqliteError(db_, rc));
        CloseConnectionLocked();
        return failure;
    }
    return IoStatus::Success();
}

// Writes the held changes, or does nothing at all without any, so saving an untouched new store
// creates no file.
IoStatus KeyValueStore::WriteLocked() {
    if (!rewriteAll_ && dirty_.empty()) return IoStatus::Success();
    if (IoStatus ready = EnsureConnectionLocked(); !ready) return ready;

    // IMMEDIATE takes the write lock right away, so a competing writer is met here and not halfway
    // through the changes.
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return IoStatus::Failure("cannot begin: " + SqliteError(db_, rc));

    auto upsert = [this](const std::string& key, const Value& value) {
        // SQLITE_STATIC means SQLite does not copy the bytes. The strings live in values_ or
        // dirty_, which mutex_ keeps unchanged until the step is done.
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&value)) {
            sqlite3_bind_int(upsert_, 2, kInt);
            sqlite3_bind_int(upsert_, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            sqlite3_bind_int(upsert_, 2, kFloat);
            if (std::isnan(*f))
                sqlite3_bind_text(upsert_, 3, kNaNText, -1, SQLITE_STATIC);
            else
                sqlite3_bind_double(upsert_, 3, static_cast<double>(*f));
        } else if (const bool* b = std::get_if<bool>(&value)) {
            sqlite3_bind_int(upsert_, 2, kBool);
            sqlite3_bind_int(upsert_, 3, *b ? 1 : 0);
        } else {
            const std::string& s = std::get<std::string>(value);
            sqlite3_bind_int(upsert_, 2, kString);
            sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
        const int stepped = sqlite3_step(upsert_);
        // The reset readies the statement for the next key, and clearing drops its pointers to the
        // strings just bound. The step's result is kept from before.
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        return stepped;
    };
    auto erase = [this](const std::string& key) {
        sqlite3_bind_text(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const int stepped = sqlite3_step(erase_);
        sqlite3_reset(erase_);
        sqlite3_clear_bindings(erase_);
        return stepped;
    };

    // SQLITE_DONE stands for "all well so far" and keeps either loop going; the first other code
    // stops it.
    rc = SQLITE_DONE;
    if (rewriteAll_) {
        // sqlite3_exec reports success as SQLITE_OK, so it is mapped to the code the loop tests
        // for.
        rc = sqlite3_exec(db_, "DELETE FROM kv", nullptr, nullptr, nullptr) == SQLITE_OK ? SQLITE_DONE : SQLITE_ERROR;
        for (auto it = values_.begin(); rc == SQLITE_DONE && it != values_.end(); ++it) rc = upsert(it->first, it->second);
    } else {
        for (auto it = dirty_.begin(); rc == SQLITE_DONE && it != dirty_.end(); ++it) {
            auto found = values_.find(*it);
            // With dirty keys a and b but only a in values_, a is upserted and b is deleted.
            rc = found != values_.end() ? upsert(found->first, found->second) : erase(*it);
        }
    }
    // From here on SQLITE_OK can only come from a successful commit.
    if (rc == SQLITE_DONE) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    else rc = rc == SQLITE_ERROR ? sqlite3_errcode(db_) : rc;

    if (rc != SQLITE_OK) {
        // The text is taken before the rollback, which would replace the connection's last error.
        // The rollback ends the open transaction, as otherwise the next BEGIN would fail.
        std::string error = SqliteError(db_, rc);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return IoStatus::Failure("write failed: " + error);
    }
    // Cleared only after the commit; the failure returns above leave the notes in place for
    // another Save.
    dirty_.clear();
    rewriteAll_ = false;
    return IoStatus::Success();
}

// May be called repeatedly, since finalizing null does nothing and the pointers are reset. Those
// nulls also tell EnsureConnectionLocked what it has to build again.
void KeyValueStore::CloseConnectionLocked() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    upsert_ = erase_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

}  // namespace engine
