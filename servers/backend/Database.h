#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace servers {

using DbValue = std::variant<std::nullptr_t, int64_t, double, std::string>;
using DbRow = std::vector<DbValue>;

// The stand-in server's SQLite store: one file or ":memory:". Statements
// take bound parameters (never text pasted into SQL). Thread-safe; calls made
// inside Transaction run under the same lock.
class Database {
public:
    // None, with `error` set, when the file cannot be opened.
    static std::unique_ptr<Database> Open(const std::string& path, std::string& error);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs one or more statements without parameters (schema, seed data).
    bool Exec(std::string_view sql, std::string* error = nullptr);
    // Runs one statement; its rows, or none on error.
    std::optional<std::vector<DbRow>> Query(std::string_view sql, const std::vector<DbValue>& params = {},
                                            std::string* error = nullptr);
    // Runs one statement; the number of rows changed, or -1 on error.
    int64_t Run(std::string_view sql, const std::vector<DbValue>& params = {}, std::string* error = nullptr);

    // Runs `fn` inside BEGIN/COMMIT under the lock; rolls back when it
    // returns false or throws.
    template <class Fn>
    bool Transaction(Fn&& fn) {
        std::lock_guard lock(mutex_);
        if (!Exec("BEGIN")) return false;
        bool ok = false;
        try {
            ok = fn();
        } catch (...) {
            ok = false;
        }
        Exec(ok ? "COMMIT" : "ROLLBACK");
        return ok;
    }

    static std::string Text(const DbValue& v);
    static int64_t Int(const DbValue& v);

private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
};

}  // namespace servers
