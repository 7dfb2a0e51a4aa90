/*
 * Account reply records that map themselves to JSON: each Fields template pairs a key with its
 * member and hands both to a visitor. Because Self can be const or not, one list can serve writing
 * and reading, so a member left out of Fields takes part in neither.
 */
#pragma once

// Replies of the account checks and the phone country codes.

#include <cstdint>
#include <string>
#include <vector>

#include "backend/records/ResponseData.h"

namespace backend {

struct checkUserStatusData {
    static constexpr const char* kTypeName = "checkUserStatusData";

    std::string mobile;
    std::string url;
    bool status = false;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("mobile", self.mobile);
        v("url", self.url);
        v("status", self.status);
    }
};

struct SendcheckUserStatus : ResponsePageData {
    static constexpr const char* kTypeName = "SendcheckUserStatus";

    checkUserStatusData data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        // Visits the envelope's members before data; without this call the inherited part of the
        // reply would be skipped.
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// `phoneCode` is the calling code without "+".
struct AreaCode {
    static constexpr const char* kTypeName = "AreaCode";

    std::string countryCode;
    std::string countryChinese;
    std::string countryEnglish;
    std::string phoneCode;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("countryCode", self.countryCode);
        v("countryChinese", self.countryChinese);
        v("countryEnglish", self.countryEnglish);
        v("phoneCode", self.phoneCode);
    }
};

struct AreaCodeData : ResponseData {
    static constexpr const char* kTypeName = "AreaCodeData";

    // A list, unlike the single record above; it is empty until filled.
    std::vector<AreaCode> data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
        v("data", self.data);
    }
};

}  // namespace backend
