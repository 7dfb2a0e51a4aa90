#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Lenient JSON reading shared by the pose records. Every record is read from
// outside data (server replies, saved files), so a member that is missing or
// of the wrong type leaves the field at its default, unknown members are
// ignored, and nothing here throws.
namespace Morvexa::PoseJson {

using Json = nlohmann::json;

// The member `key` of `obj`, or null when `obj` is no object or lacks it.
const Json* Member(const Json& obj, const char* key);

// A JSON number as a float; `fallback` for anything else, including numbers
// outside the float range.
float ToFloat(const Json& value, float fallback = 0.0f);
// A JSON integer (or an integral float) within int64 into `out`; false otherwise.
bool ToInt64(const Json& value, std::int64_t& out);

void Read(const Json& obj, const char* key, float& out);
void Read(const Json& obj, const char* key, int& out);
void Read(const Json& obj, const char* key, std::int64_t& out);
void Read(const Json& obj, const char* key, std::string& out);
// An array of numbers; elements that are not numbers read as 0.
void Read(const Json& obj, const char* key, std::vector<float>& out);

// Reads an array of records through their from_json; an element of the wrong
// type becomes a default record, so the list keeps its length.
template <class T>
void ReadList(const Json& obj, const char* key, std::vector<T>& out) {
    const Json* member = Member(obj, key);
    if (member == nullptr || !member->is_array()) return;
    out.clear();
    out.reserve(member->size());
    for (const Json& element : *member) {
        T value{};
        from_json(element, value);
        out.push_back(std::move(value));
    }
}

// A number row such as a track point: the first N elements of an array;
// missing values and non-numbers read as 0, a non-array as all zeros.
template <std::size_t N>
std::array<float, N> ReadRow(const Json& row) {
    std::array<float, N> values{};
    if (!row.is_array()) return values;
    const std::size_t n = std::min(N, row.size());
    for (std::size_t i = 0; i < n; ++i) values[i] = ToFloat(row[i]);
    return values;
}

// A float as a JSON number written with its shortest decimal form (0.1f is
// written 0.1, not 0.10000000149011612). Non-finite values become null.
Json FloatValue(float value);
Json FloatArray(const std::vector<float>& values);

template <std::size_t N>
Json WriteRow(const std::array<float, N>& row) {
    Json array = Json::array();
    for (float v : row) array.push_back(FloatValue(v));
    return array;
}

}  // namespace Morvexa::PoseJson
