#pragma once

#include <optional>
#include <string>
#include <utility>

namespace platform::crypto {

// A value, or the reason there is none. Decryption and decoding of outside
// data fail in here, never by an exception.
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

}  // namespace platform::crypto
