/*
 * Wraps one SQLite connection behind a recursive mutex. Open creates the handle and proves it
 * usable through Exec, after which Exec serves parameterless scripts and Query binds values, steps
 * a single statement and copies its rows out as variants. Run is built on Query and adds the
 * change count. Since the mutex is recursive, Run can hold it across its call to Query, and code
 * inside Transaction can call any of these on the same thread. Failures come back as false,
 * nullopt or -1, with the text in an optional error string.
 */
#include "servers/backend/Database.h"

#include <sqlite3.h>

namespace servers {
namespace {

// Finalizes the statement on every way out of Query. Query declares it after the lock, so it is
// destroyed first, while the mutex is still held.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() {
        if (stmt) sqlite3_finalize(stmt);
    }
};

// SQLite numbers parameters from 1, so params[0] goes to index 1. A value too many makes the bind
// fail and returns false, while placeholders without a value stay NULL. SQLITE_TRANSIENT makes
// SQLite take its own copy of a text.
bool Bind(sqlite3_stmt* stmt, const std::vector<DbValue>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        int idx = static_cast<int>(i + 1);
        int rc = std::visit(
            [&](const auto& v) -> int {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>) return sqlite3_bind_null(stmt, idx);
                else if constexpr (std::is_same_v<T, int64_t>) return sqlite3_bind_int64(stmt, idx, v);
                else if constexpr (std::is_same_v<T, double>) return sqlite3_bind_double(stmt, idx, v);
                else return sqlite3_bind_text(stmt, idx, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            },
            params[i]);
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Database> Database::Open(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The message must be read
        // from it before it is closed.
        error = "cannot open database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        if (db) sqlite3_close(db);
        return nullptr;
    }
    // When another connection holds the file's lock, SQLite retries for up to 5 seconds before it
    // reports busy.
    sqlite3_busy_timeout(db, 5000);
    auto out = std::unique_ptr<Database>(new Database(db));
    // A file that is not a database only shows on first use.
    if (!out->Exec("PRAGMA foreign_keys = ON; SELECT count(*) FROM sqlite_master;", &error)) {
        error = "cannot use database " + path + ": " + error;
        return nullptr;
    }
    return out;
}

Database::~Database() {
    if (db_) sqlite3_close(db_);
}

bool Database::Exec(std::string_view sql, std::string* error) {
    std::lock_guard lock(mutex_);
    char* message = nullptr;
    // sqlite3_exec needs a terminating NUL, which a string_view does not promise, hence the copy.
    std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        if (error) *error = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::optional<std::vector<DbRow>> Database::Query(std::string_view sql, const std::vector<DbValue>& params,
                                                  std::string* error) {
    std::lock_guard lock(mutex_);
    Statement s;
    // Only the first statement in the text is compiled. If that fails, Bind is skipped and stmt
    // stays null.
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &s.stmt, nullptr) != SQLITE_OK ||
        !Bind(s.stmt, params)) {
        if (error) *error = sqlite3_errmsg(db_);
        return std::nullopt;
    }
    std::vector<DbRow> rows;
    while (true) {
        int rc = sqlite3_step(s.stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            if (error) *error = sqlite3_errmsg(db_);
            return std::nullopt;
        }
        DbRow row;
        int n = sqlite3_column_count(s.stmt);
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(s.stmt, i)) {
                case SQLITE_INTEGER: row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(s.stmt, i))); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(s.stmt, i)); break;
                case SQLITE_NULL: row.emplace_back(nullptr); break;
                default: {
                    // The text is fetched before its length, as fetching may convert the value and
                    // change the byte count. Blobs also land here, and an empty one gives a null
                    // pointer.
                    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, i));
                    row.emplace_back(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s.stmt, i))));
                }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int64_t Database::Run(std::string_view sql, const std::vector<DbValue>& params, std::string* error) {
    // Held over both steps, so no other thread's write through this object can alter the count in
    // between.
    std::lock_guard lock(mutex_);
    if (!Query(sql, params, error)) return -1;
    return sqlite3_changes64(db_);
}

std::string Database::Text(const DbValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
    return {};
}

// Doubles lose their fraction (2.9 gives 2). Text is read up to the first non-digit, so "12abc"
// gives 12, while "abc", an out-of-range number or NULL gives 0.
int64_t Database::Int(const DbValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
    if (auto* s = std::get_if<std::string>(&v)) {
        try {
            return std::stoll(*s);
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

}  // namespace servers
