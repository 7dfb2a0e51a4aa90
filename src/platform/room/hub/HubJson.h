#pragma once

// Lenient readers of request members shared by the two hubs.

#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/room/protocol/RoomProtocol.h"

namespace platform::room::hubjson {

inline std::string Text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline bool Flag(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

// A whole number that fits an int; `fallback` when missing or of another
// type (a peer's wrong-typed member must not end the program).
inline int Number(const nlohmann::json& j, const char* key, int fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return fallback;
    if (it->is_number_unsigned())
        return it->get<uint64_t>() <= uint64_t(INT_MAX) ? static_cast<int>(it->get<uint64_t>()) : fallback;
    const int64_t v = it->get<int64_t>();
    return v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : fallback;
}

// A list of texts; false when the member is there but not a list of texts.
inline bool Texts(const nlohmann::json& j, const char* key, std::vector<std::string>& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_array()) return false;
    for (const auto& v : *it) {
        if (!v.is_string()) return false;
        out.push_back(v.get<std::string>());
    }
    return true;
}

// Attributes [{"key", "value"}]; the refusal code, or Ok.
inline int Attributes(const nlohmann::json& j, const char* key, std::vector<Attribute>& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return Code::InvalidArgument;
    if (it->size() > Limits::kMaxAttributes) return Code::TooMany;
    for (const auto& a : *it) {
        if (!a.is_object()) return Code::InvalidArgument;
        Attribute attr{Text(a, "key"), Text(a, "value")};
        if (attr.key.empty()) return Code::InvalidArgument;
        if (attr.key.size() > Limits::kMaxAttributeKeyBytes || attr.value.size() > Limits::kMaxAttributeValueBytes)
            return Code::TooLarge;
        out.push_back(std::move(attr));
    }
    return Code::Ok;
}

inline nlohmann::json AttributesJson(const std::vector<Attribute>& attributes) {
    auto out = nlohmann::json::array();
    for (const auto& a : attributes) out.push_back({{"key", a.key}, {"value", a.value}});
    return out;
}

// `add` merged into `into` (existing keys overwritten in place, new ones
// appended); false when the result would hold too many keys.
inline bool Merge(std::vector<Attribute>& into, const std::vector<Attribute>& add) {
    std::vector<Attribute> merged = into;
    for (const auto& a : add) {
        bool found = false;
        for (auto& m : merged)
            if (m.key == a.key) {
                m.value = a.value;
                found = true;
            }
        if (!found) merged.push_back(a);
    }
    if (merged.size() > Limits::kMaxAttributes) return false;
    into = std::move(merged);
    return true;
}

// Only the last value of a repeated key counts.
inline std::vector<Attribute> Deduplicated(const std::vector<Attribute>& in) {
    std::vector<Attribute> out;
    Merge(out, in);
    return out;
}

inline std::vector<Attribute> Select(const std::vector<Attribute>& all, const std::vector<std::string>& keys) {
    if (keys.empty()) return all;
    std::vector<Attribute> out;
    for (const auto& k : keys)
        for (const auto& a : all)
            if (a.key == k) out.push_back(a);
    return out;
}

}  // namespace platform::room::hubjson
