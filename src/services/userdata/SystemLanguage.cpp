/*
 * Finds the device's language and maps it to a UI language code. The language comes from the
 * replaceable LanguageSource if one is set; otherwise a locale name is taken from the environment
 * and parsed. Parsing recognises more languages than have a UI code, so a known language can still
 * end as an empty code.
 */
#include "services/userdata/SystemLanguage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

std::string SystemLanguage::SystemLanguageChangToAbb(PhoneLanguage language) {
    switch (language) {
        case PhoneLanguage::Chinese:
        case PhoneLanguage::ChineseSimplified: return "zh-CN";
        case PhoneLanguage::ChineseTraditional: return "zh-TW";
        case PhoneLanguage::English: return "en-US";
        case PhoneLanguage::Japanese: return "ja-JP";
        case PhoneLanguage::Thai: return "th-TH";
        // Korean or German, for example, is recognised by FromLocale but gets no code here.
        default: return "";
    }
}

std::string SystemLanguage::GetSystemLanguageAbb() { return SystemLanguageChangToAbb(CurrentLanguage()); }

PhoneLanguage SystemLanguage::CurrentLanguage() {
    if (LanguageSource) return LanguageSource();
    return FromLocale(EnvironmentLocale());
}

std::string SystemLanguage::EnvironmentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty is passed over like an unset one, so the next name gets
        // its turn.
        if (value && *value) return value;
    }
    return {};
}

PhoneLanguage SystemLanguage::FromLocale(std::string_view locale) {
    // language[_territory|-Script][.codeset][@modifier]
    std::string text(locale.substr(0, locale.find_first_of(".@")));
    // Lower case and a single separator let "zh-Hant-TW" and "zh_TW" go through the same
    // comparisons.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::replace(text.begin(), text.end(), '-', '_');
    const size_t sep = text.find('_');
    // Without a separator `sep` is npos and substr takes the whole text, so "C" becomes "c" and
    // matches no entry.
    const std::string lang = text.substr(0, sep);
    const std::string rest = sep == std::string::npos ? "" : text.substr(sep + 1);

    if (lang == "zh") {
        if (rest.empty()) return PhoneLanguage::Chinese;
        // The script is searched for, not compared, because a territory may follow it:
        // "zh-Hant-TW" leaves "hant_tw" in `rest`. The territories must match exactly.
        if (rest.find("hant") != std::string::npos || rest == "tw" || rest == "hk" || rest == "mo")
            return PhoneLanguage::ChineseTraditional;
        // Any other suffix, such as "cn" or "sg", counts as simplified.
        return PhoneLanguage::ChineseSimplified;
    }
    struct Entry {
        const char* code;
        PhoneLanguage language;
    };
    static constexpr Entry kLanguages[] = {
        {"en", PhoneLanguage::English}, {"ja", PhoneLanguage::Japanese},   {"th", PhoneLanguage::Thai},
        {"ko", PhoneLanguage::Korean},  {"de", PhoneLanguage::German},     {"fr", PhoneLanguage::French},
        {"es", PhoneLanguage::Spanish}, {"it", PhoneLanguage::Italian},    {"pt", PhoneLanguage::Portuguese},
        {"ru", PhoneLanguage::Russian},
    };
    for (const auto& e : kLanguages)
        if (lang == e.code) return e.language;
    return PhoneLanguage::Unknown;
}
