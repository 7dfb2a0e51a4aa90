/*
 * Each record lists its JSON keys in a static Fields template, which hands every key and its
 * member to the visitor v in turn. A derived record runs the base Fields first, so page and path
 * come before its own keys. Nothing here is virtual: the struct type named at the call decides
 * which keys are visited, and a member without a line in Fields is never seen by a visitor.
 */
#pragma once

#include <string>

// The records of a deep link's "param" JSON. Missing keys leave a field
// empty, other keys are ignored.

struct DeepLinkParaDataBase {
    static constexpr const char* kTypeName = "DeepLinkParaDataBase";
    std::string page;  // the page code
    std::string path;  // carried, not used

    // Self is deduced from the argument, so the same body passes const members for a const record
    // and writable ones otherwise.
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("page", self.page);
        v("path", self.path);
    }
};

struct DeepLinkParaData_CourseArea : DeepLinkParaDataBase {
    static constexpr const char* kTypeName = "DeepLinkParaData_CourseArea";
    std::string areaUuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        // The qualifier is needed: this Fields hides the inherited one, so an unqualified call
        // would recurse into itself.
        DeepLinkParaDataBase::Fields(self, v);
        v("areaUuid", self.areaUuid);
    }
};

struct DeepLinkParaDataBase_CourseDetail : DeepLinkParaDataBase {
    static constexpr const char* kTypeName = "DeepLinkParaDataBase_CourseDetail";
    std::string courseUuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        DeepLinkParaDataBase::Fields(self, v);
        v("courseUuid", self.courseUuid);
    }
};

// Shared by the D01 and D02_1 handlers through their common base.
struct DeepLinkParaData_D01_SelectModel : DeepLinkParaDataBase {
    static constexpr const char* kTypeName = "DeepLinkParaData_D01_SelectModel";
    std::string courseUuid;
    std::string videoUuid;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        DeepLinkParaDataBase::Fields(self, v);
        v("courseUuid", self.courseUuid);
        v("videoUuid", self.videoUuid);
    }
};

struct DeepLinkParaDataBase_H5 : DeepLinkParaDataBase {
    static constexpr const char* kTypeName = "DeepLinkParaDataBase_H5";
    std::string title;
    std::string url;
    // The initialiser gives a defined value when the key is missing; strings start empty by
    // themselves.
    bool multiLanguage = false;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        DeepLinkParaDataBase::Fields(self, v);
        v("title", self.title);
        v("url", self.url);
        v("multiLanguage", self.multiLanguage);
    }
};

struct DeepLinkParaDataBase_OpenPage : DeepLinkParaDataBase {
    static constexpr const char* kTypeName = "DeepLinkParaDataBase_OpenPage";
    std::string pageAssetBundleName;  // an asset path
    bool isTapPage = false;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        DeepLinkParaDataBase::Fields(self, v);
        v("pageAssetBundleName", self.pageAssetBundleName);
        v("isTapPage", self.isTapPage);
    }
};
