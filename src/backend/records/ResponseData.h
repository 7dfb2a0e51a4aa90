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
