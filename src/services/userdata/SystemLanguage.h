#pragma once

#include <functional>
#include <string>
#include <string_view>

// The languages the device can report. On Linux the user's locale stands in
// for the phone's language setting.
enum class PhoneLanguage {
    Unknown,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    English,
    Japanese,
    Thai,
    Korean,
    German,
    French,
    Spanish,
    Italian,
    Portuguese,
    Russian,
};

// Maps the device language to the UI language codes the app knows.
class SystemLanguage {
public:
    SystemLanguage() = delete;

    // "zh-CN", "zh-TW", "en-US", "ja-JP", "th-TH"; "" for any other.
    static std::string SystemLanguageChangToAbb(PhoneLanguage language);
    // The code of the device's current language by the same mapping.
    static std::string GetSystemLanguageAbb();

    // The device's language: `LanguageSource` when set (tests, other
    // platforms), else the locale of the environment.
    static PhoneLanguage CurrentLanguage();
    static inline std::function<PhoneLanguage()> LanguageSource;

    // The locale that names the messages language: LC_ALL, else
    // LC_MESSAGES, else LANG (the first one set and not empty).
    static std::string EnvironmentLocale();
    // "zh_TW.UTF-8", "zh_Hant", "en_GB", "de_DE@euro", "C" ... to a language.
    static PhoneLanguage FromLocale(std::string_view locale);
};
