#pragma once

#include <optional>
#include <string>
#include <utility>

namespace engine {

// Outcome of an io call: a value, or a readable reason why there is none.
// Expected failures (missing file, damaged data, refused path) travel in
// here instead of as exceptions.
template <class T>
class IoResult {
public:
    static IoResult Success(T value) {
        IoResult r;
        r.value_.emplace(std::move(value));
        return r;
    }
    static IoResult Failure(std::string error) {
        IoResult r;
        r.error_ = std::move(error);
        return r;
    }

    bool Ok() const { return value_.has_value(); }
    explicit operator bool() const { return Ok(); }

    // Only valid when Ok().
    const T& Value() const& { return *value_; }
    T& Value() & { return *value_; }
    T&& Value() && { return std::move(*value_); }

    T ValueOr(T fallback) const& { return value_ ? *value_ : std::move(fallback); }
    // Empty when Ok().
    const std::string& Error() const { return error_; }

private:
    IoResult() = default;
    std::optional<T> value_;
    std::string error_;
};

// An io call that has no value to give back.
class IoStatus {
public:
    static IoStatus Success() { return IoStatus(); }
    static IoStatus Failure(std::string error) {
        IoStatus s;
        s.ok_ = false;
        s.error_ = std::move(error);
        return s;
    }

    bool Ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const std::string& Error() const { return error_; }

private:
    IoStatus() = default;
    bool ok_ = true;
    std::string error_;
};

}  // namespace engine
