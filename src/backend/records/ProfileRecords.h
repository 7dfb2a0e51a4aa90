#pragma once

// The stored login record and the option lists of the system configuration
// that the profile pages choose from (each item's configValue is the JSON of
// one of these records).

#include <string>
#include <utility>
#include <vector>

#include "backend/records/JsonBinding.h"

namespace backend {

// The login record the user data store keeps; all four texts are stored
// encrypted.
struct UserLoginData {
    static constexpr const char* kTypeName = "UserLoginData";

    std::string token;
    std::string phoneNumber;
    std::string phoneArea;  // the phone's area code
    std::string version;    // the app's version when the user logged in

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("token", self.token);
        v("phoneNumber", self.phoneNumber);
        v("phoneArea", self.phoneArea);
        v("version", self.version);
    }
};

// Item "language_list": the UI languages the server offers.
struct LanguageList {
    static constexpr const char* kTypeName = "LanguageList";

    struct LanguageItem {
        static constexpr const char* kTypeName = "LanguageItem";

        std::string name;         // as shown on the selection page
        std::string abb;          // the language code ("en-US")
        bool defaultVal = false;  // the server's default; the first such entry counts

        template <class Self, class V>
        static void Fields(Self& self, V& v) {
            v("name", self.name);
            v("abb", self.abb);
            v("defaultVal", self.defaultVal);
        }
    };

    std::vector<LanguageItem> Language;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("Language", self.Language);
    }
};

struct AreaCity {
    static constexpr const char* kTypeName = "AreaCity";

    std::string Province;
    std::vector<std::string> Citys;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("Province", self.Province);
        v("Citys", self.Citys);
    }
};

// Item "AreaCity": provinces with their cities.
struct AreaProvince {
    static constexpr const char* kTypeName = "AreaProvince";

    std::vector<AreaCity> Provinces;

    // The province names in list order.
    std::vector<std::string> GetProvinceList() const {
        std::vector<std::string> out;
        out.reserve(Provinces.size());
        for (const auto& p : Provinces) out.push_back(p.Province);
        return out;
    }

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("Provinces", self.Provinces);
    }
};

// Item "ExperienceSports": one name per option; the user's choice is an
// index into it.
struct ExperienceSports {
    static constexpr const char* kTypeName = "ExperienceSports";

    std::vector<std::string> ExperienceNames;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("ExperienceNames", self.ExperienceNames);
    }
};

struct SportPurposeItem {
    static constexpr const char* kTypeName = "SportPurposeItem";

    std::string name;         // label
    std::string bgUrl;        // background picture
    std::string selectedUrl;  // picture when selected
    std::string uuid;         // the option's id

    SportPurposeItem() = default;
    SportPurposeItem(std::string name_, std::string bgUrl_, std::string selectedUrl_, std::string uuid_)
        : name(std::move(name_)),
          bgUrl(std::move(bgUrl_)),
          selectedUrl(std::move(selectedUrl_)),
          uuid(std::move(uuid_)) {}

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("name", self.name);
        v("bgUrl", self.bgUrl);
        v("selectedUrl", self.selectedUrl);
        v("uuid", self.uuid);
    }
};

// Item "SportPurpose".
struct SportPurpose {
    static constexpr const char* kTypeName = "SportPurpose";

    std::vector<SportPurposeItem> sportPurposeItems;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("sportPurposeItems", self.sportPurposeItems);
    }
};

// Item "DontMoveParts": one name per body part.
struct DontMoveParts {
    static constexpr const char* kTypeName = "DontMoveParts";

    std::vector<std::string> PartNames;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("PartNames", self.PartNames);
    }
};

}  // namespace backend
