#pragma once

// Lenient binding of server JSON to plain records.
//
// A record lists its members once, in a static template
//     template <class Self, class V> static void Fields(Self& self, V& v) {
//         Base::Fields(self, v);          // base members first, if any
//         v("code", self.code);           // key exactly as the server spells it
//     }
// which serves reading (V = JsonFieldReader) and writing (V = JsonFieldWriter).
// Reading never throws: a missing key keeps the member's default, a key the
// record does not list is ignored, and a value of the wrong JSON type leaves
// the default in place (a list element of the wrong type becomes a default
// element). Members named with v.Generic(...) are the type parameter of a
// generic envelope.
//
// Two readers exist, as the endpoint tables choose per call:
//  - JsonReader::Engine reads plain members only: it reads no maps and no
//    generic members (those stay at their defaults);
//  - JsonReader::Full also reads maps (std::map<std::string, T>) and generic
//    members.
// A member of type std::shared_ptr<R>, where R brings its own FromJson and
// ToJsonString (the pose core's records), is read by R itself with either
// reader.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace backend {

enum class JsonReader { Engine, Full };

class JsonFieldReader;
class JsonFieldWriter;

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// A record bound elsewhere with its own reader and writer (the pose core's
// records): static FromJson(value, error) -> shared_ptr, ToJsonString().
template <class T>
concept ForeignJsonRecord = requires(const nlohmann::json& j, std::string* e, const T& t) {
    { T::FromJson(j, e) } -> std::convertible_to<std::shared_ptr<T>>;
    { t.ToJsonString() } -> std::convertible_to<std::string>;
};

template <class>
inline constexpr bool kAlwaysFalse = false;

bool ReadInt64(const nlohmann::json& j, int64_t& out);
bool ReadDouble(const nlohmann::json& j, double& out);
// Shortest decimal form of a float, so 0.1f is written 0.1 and not
// 0.10000000149011612.
nlohmann::ordered_json FloatToJson(float value);

// Parses `text` as one JSON object; false with a description otherwise.
bool ParseObject(std::string_view text, nlohmann::json& out, std::string& error);

}  // namespace detail

template <class T>
concept JsonRecord = requires(T& t, const T& c, JsonFieldReader& r, JsonFieldWriter& w) {
    T::Fields(t, r);
    T::Fields(c, w);
};

template <class T>
void ReadJsonValue(const nlohmann::json& j, T& out, JsonReader reader);
template <class T>
nlohmann::ordered_json WriteJsonValue(const T& value);

class JsonFieldReader {
public:
    JsonFieldReader(const nlohmann::json& object, JsonReader reader) : object_(object), reader_(reader) {}

    template <class T>
    void operator()(const char* key, T& value) {
        auto it = object_.find(key);
        if (it != object_.end()) ReadJsonValue(*it, value, reader_);
    }

    template <class T>
    void Generic(const char* key, T& value) {
        if (reader_ == JsonReader::Full) (*this)(key, value);
    }

    JsonReader Reader() const { return reader_; }

private:
    const nlohmann::json& object_;
    JsonReader reader_;
};

class JsonFieldWriter {
public:
    explicit JsonFieldWriter(nlohmann::ordered_json& object) : object_(object) {}

    template <class T>
    void operator()(const char* key, const T& value) {
        object_[key] = WriteJsonValue(value);
    }

    template <class T>
    void Generic(const char* key, const T& value) {
        (*this)(key, value);
    }

private:
    nlohmann::ordered_json& object_;
};

template <class T>
void ReadJsonValue(const nlohmann::json& j, T& out, JsonReader reader) {
    if constexpr (std::is_same_v<T, bool>) {
        if (j.is_boolean()) out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        int64_t v = 0;
        if (detail::ReadInt64(j, v) && v >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
            (v < 0 || static_cast<uint64_t>(v) <= static_cast<uint64_t>(std::numeric_limits<T>::max())))
            out = static_cast<T>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        double v = 0;
        if (detail::ReadDouble(j, v) && v >= -static_cast<double>(std::numeric_limits<T>::max()) &&
            v <= static_cast<double>(std::numeric_limits<T>::max()))
            out = static_cast<T>(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (j.is_string()) out = j.template get_ref<const std::string&>();
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        out = j;
    } else if constexpr (detail::IsVector<T>::value) {
        if (!j.is_array()) return;
        out.clear();
        out.reserve(j.size());
        for (const auto& element : j) {
            typename T::value_type item{};
            ReadJsonValue(element, item, reader);
            out.push_back(std::move(item));
        }
    } else if constexpr (detail::IsStringMap<T>::value) {
        if (reader == JsonReader::Engine || !j.is_object()) return;
        out.clear();
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename T::mapped_type item{};
            ReadJsonValue(it.value(), item, reader);
            out.emplace(it.key(), std::move(item));
        }
    } else if constexpr (JsonRecord<T>) {
        if (!j.is_object()) return;
        JsonFieldReader fields(j, reader);
        T::Fields(out, fields);
    } else if constexpr (detail::IsSharedPtr<T>::value && detail::ForeignJsonRecord<typename T::element_type>) {
        // Its own reader is lenient too; null when the value is no object.
        try {
            out = T::element_type::FromJson(j, nullptr);
        } catch (const std::exception&) {
            out = nullptr;
        }
    } else {
        static_assert(detail::kAlwaysFalse<T>, "no JSON binding for this member type");
    }
}

template <class T>
nlohmann::ordered_json WriteJsonValue(const T& value) {
    if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_same_v<T, std::string> ||
                  std::is_same_v<T, double>) {
        return nlohmann::ordered_json(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return detail::FloatToJson(value);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return nlohmann::ordered_json::parse(value.dump());
    } else if constexpr (detail::IsVector<T>::value) {
        auto out = nlohmann::ordered_json::array();
        for (const auto& item : value) out.push_back(WriteJsonValue(item));
        return out;
    } else if constexpr (detail::IsStringMap<T>::value) {
        auto out = nlohmann::ordered_json::object();
        for (const auto& [k, v] : value) out[k] = WriteJsonValue(v);
        return out;
    } else if constexpr (JsonRecord<T>) {
        auto out = nlohmann::ordered_json::object();
        JsonFieldWriter fields(out);
        T::Fields(value, fields);
        return out;
    } else if constexpr (detail::IsSharedPtr<T>::value && detail::ForeignJsonRecord<typename T::element_type>) {
        if (!value) return nullptr;
        return nlohmann::ordered_json::parse(value->ToJsonString(), nullptr, false);
    } else {
        static_assert(detail::kAlwaysFalse<T>, "no JSON binding for this member type");
    }
}

// Name of a record type as the failure texts show it ("CheckVersion",
// "ResponseDataV2<bool>").
template <class T>
std::string JsonTypeName() {
    if constexpr (std::is_same_v<T, bool>) return "bool";
    else if constexpr (std::is_same_v<T, std::string>) return "string";
    else if constexpr (std::is_same_v<T, int64_t>) return "long";
    else if constexpr (std::is_integral_v<T>) return "int";
    else if constexpr (std::is_floating_point_v<T>) return "float";
    else if constexpr (detail::IsVector<T>::value) return "List<" + JsonTypeName<typename T::value_type>() + ">";
    else if constexpr (requires { T::TypeName(); }) return T::TypeName();
    else return T::kTypeName;
}

// Reads a record from an already parsed object (lenient, never throws).
template <JsonRecord T>
T RecordFromJson(const nlohmann::json& j, JsonReader reader = JsonReader::Full) {
    T out{};
    ReadJsonValue(j, out, reader);
    return out;
}

// Reads a reply text into a record. None, with `error` set, when the text
// is not JSON or not a JSON object: the caller's "data error". Never throws.
// `check`, when given, looks at the parsed object first and refuses it
// (false, with the reason) before any member is read.
template <JsonRecord T>
std::optional<T> ParseRecord(std::string_view text, JsonReader reader, std::string* error = nullptr,
                             bool (*check)(const nlohmann::json&, std::string&) = nullptr) {
    nlohmann::json j;
    std::string why;
    if (!detail::ParseObject(text, j, why) || (check && !check(j, why))) {
        if (error) *error = std::move(why);
        return std::nullopt;
    }
    try {
        return RecordFromJson<T>(j, reader);
    } catch (const std::exception& e) {  // allocation failure and the like
        if (error) *error = e.what();
        return std::nullopt;
    }
}

// Every listed member under its key, in declaration order (base first).
template <JsonRecord T>
nlohmann::ordered_json ToJson(const T& record) {
    return WriteJsonValue(record);
}

template <JsonRecord T>
std::string ToJsonText(const T& record) {
    return ToJson(record).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace backend
