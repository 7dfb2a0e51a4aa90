#pragma once

// The reply envelope family: every server reply is one JSON object read into
// a record derived from ResponseData.

#include <string>

#include "backend/records/JsonBinding.h"

namespace backend {

struct ResponseData {
    static constexpr const char* kTypeName = "ResponseData";

    int code = 0;  // 0 = success, any other value = failure
    std::string msg;  // shown to the user on failure; the login replies carry the token here
    bool isFristLogin = false;

    // "code:" + code + "msg:" + msg, as the battle pages log it.
    std::string ToString() const { return "code:" + std::to_string(code) + "msg:" + msg; }

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("code", self.code);
        v("msg", self.msg);
        v("isFristLogin", self.isFristLogin);
    }
};

// The envelope's `code` decides success, so a reply whose `code` is there
// but is no whole number ("5", 5.5, true, null) cannot be read as one: the
// lenient reader would leave it at 0 and report success. False, with the
// reason, for such a reply; an absent `code` reads as 0 as before.
bool EnvelopeCodeIsInteger(const nlohmann::json& reply, std::string& error);

// Reads a reply text into an envelope record: as ParseRecord, and none with
// `error` set when the envelope's `code` is not a whole number.
template <JsonRecord T>
std::optional<T> ParseReply(std::string_view text, JsonReader reader, std::string* error = nullptr) {
    return ParseRecord<T>(text, reader, error, &EnvelopeCodeIsInteger);
}

// Paging of a list reply; the base of most data replies, also of those that
// carry no list.
struct ResponsePageData : ResponseData {
    static constexpr const char* kTypeName = "ResponsePageData";

    int totalPage = 0;
    int pageNum = 0;
    int total = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
        v("totalPage", self.totalPage);
        v("pageNum", self.pageNum);
        v("total", self.total);
    }
};

struct StringResponse : ResponseData {
    static constexpr const char* kTypeName = "StringResponse";
    std::string data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
        v("data", self.data);
    }
};

struct BoolResponse : ResponseData {
    static constexpr const char* kTypeName = "BoolResponse";
    bool data = false;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
        v("data", self.data);
    }
};

struct IntResponse : ResponseData {
    static constexpr const char* kTypeName = "IntResponse";
    int data = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
        v("data", self.data);
    }
};

struct FloatResponse : ResponseData {
    static constexpr const char* kTypeName = "FloatResponse";
    float data = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
        v("data", self.data);
    }
};

// The envelope members without the base class.
struct ResponseDataSmall {
    static constexpr const char* kTypeName = "ResponseDataSmall";
    std::string msg;
    int code = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("msg", self.msg);
        v("code", self.code);
    }
};

// Generic envelopes of the battle-room and media-token paths. Their `data`
// is the type parameter, which only the full reader fills.
namespace battle {

template <class T>
struct ResponseDataV2 : ::backend::ResponseData {
    static std::string TypeName() { return "ResponseDataV2<" + JsonTypeName<T>() + ">"; }
    T data{};

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ::backend::ResponseData::Fields(self, v);
        v.Generic("data", self.data);
    }
};

template <class T>
struct ResponsePageData : ::backend::ResponsePageData {
    static std::string TypeName() { return "ResponsePageData<" + JsonTypeName<T>() + ">"; }
    T data{};

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ::backend::ResponsePageData::Fields(self, v);
        v.Generic("data", self.data);
    }
};

}  // namespace battle
}  // namespace backend
