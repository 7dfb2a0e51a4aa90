#pragma once

// Replies of login, SMS codes and the version check.

#include <cstdint>
#include <string>
#include <vector>

#include "backend/records/ResponseData.h"

namespace backend {

// Login reply: the login token comes in `msg`, a first login sets
// `isFristLogin`.
struct JLogin : ResponseData {
    static constexpr const char* kTypeName = "JLogin";

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponseData::Fields(self, v);
    }
};

struct SendVerificationCode : ResponsePageData {
    static constexpr const char* kTypeName = "SendVerificationCode";

    std::string data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

// `updateType` holds an integer as text; 0 = mandatory update.
struct CheckVersionData {
    static constexpr const char* kTypeName = "CheckVersionData";

    std::string versionNo;
    std::string androidUrl;
    std::string iosUrl;
    std::string versionDescription;
    std::string updateType;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("versionNo", self.versionNo);
        v("androidUrl", self.androidUrl);
        v("iosUrl", self.iosUrl);
        v("versionDescription", self.versionDescription);
        v("updateType", self.updateType);
    }
};

struct CheckVersion : ResponsePageData {
    static constexpr const char* kTypeName = "CheckVersion";

    CheckVersionData data;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        ResponsePageData::Fields(self, v);
        v("data", self.data);
    }
};

}  // namespace backend
