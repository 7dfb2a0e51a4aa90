#pragma once

#include <optional>
#include <string>
#include <utility>

namespace engine {

// Outcome of a call that can fail for expected reasons (missing file,
// damaged data, refused path, bad padding): a value, or a readable reason
// why there is none. Such failures travel in here instead of as exceptions.
template <class T>
class Result {
public:
    static Result Success(T value) {
        Result r;
        r.value_.emplace(std::move(value));
        return r;
    }
    static Result Failure(std::string error) {
        Result r;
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
    Result() = default;
    std::optional<T> value_;
    std::string error_;
};

// A call that has no value to give back.
class Status {
public:
    static Status Success() { return Status(); }
    static Status Failure(std::string error) {
        Status s;
        s.ok_ = false;
        s.error_ = std::move(error);
        return s;
    }

    bool Ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const std::string& Error() const { return error_; }

private:
    Status() = default;
    bool ok_ = true;
    std::string error_;
};

}  // namespace engine
