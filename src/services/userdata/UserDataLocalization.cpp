// The UI language and its localisation table.

#include <nlohmann/json.hpp>

#include "services/userdata/SystemLanguage.h"
#include "services/userdata/UserDataConfigComponent.h"

namespace {

constexpr std::string_view kChannel = "userdata";
constexpr const char* kLanguageCode = "LanguageCode";
constexpr const char* kFallbackCode = "en-US";
// Longer codes are not language codes the list can hold.
constexpr size_t kMaxCodeLength = 8;

// Characters, not bytes: a code is short text of any script.
size_t CodePoints(std::string_view text) {
    // UTF-8 continuation bytes have 10 as their top two bits, so skipping them counts each
    // character once: a three-byte character adds 1, not 3.
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::optional<std::string> UserDataConfigComponent::GetLocalAbbData() const {
    return SettingGetObject<std::string>(SettingTpye::UserInfo, kLanguageCode);
}

// The limit is exclusive: "zh-Hans" with 7 characters is kept, while an 8-character code is stored
// as the fallback. An empty code passes the test and is stored empty.
void UserDataConfigComponent::SetLocalAbbData(const std::string& abb) {
    // An over-long code is replaced by the fallback spelled as the list
    // spells it ("en-US"), so it can still be matched against the list.
    const std::string code = CodePoints(abb) < kMaxCodeLength ? abb : std::string(kFallbackCode);
    SettingSetObject(SettingTpye::UserInfo, kLanguageCode, code);
}

backend::LanguageList::LanguageItem UserDataConfigComponent::GetDefLanguage() const {
    if (auto list = GetLanguageList()) {
        for (const auto& item : list->Language) {
            engine::Log::Debug("name: " + item.name + " abb: " + item.abb + " def:" + (item.defaultVal ? "True" : "False"),
                               kChannel);
            if (item.defaultVal) return item;
        }
    }
    return {};
}

bool UserDataConfigComponent::existLanguage(const std::string& lagCode) const {
    auto list = GetLanguageList();
    if (!list) return false;
    for (const auto& item : list->Language)
        if (item.abb == lagCode) return true;
    return false;
}

// Picks the first code that is not empty: the stored one, the device's if the list has it, the
// list's default, then the fallback. The result is stored even when the list lacks it, but only a
// listed code loads a table here.
void UserDataConfigComponent::WriteSysLanguage() {
    std::string code = GetLocalAbbData().value_or("");
    if (code.empty()) {
        std::string device = SystemLanguage::GetSystemLanguageAbb();
        if (!device.empty() && existLanguage(device)) code = device;
    }
    if (code.empty()) {
        auto def = GetDefLanguage();
        engine::Log::Error("GetDefLanguage().abb:" + def.abb, kChannel);
        code = def.abb;
    }
    if (code.empty()) code = kFallbackCode;
    if (existLanguage(code)) InitLocalization(code);
    SetLocalAbbData(code);
}

void UserDataConfigComponent::InitLocalization(const std::string& abb) {
    // Clearing comes first, so a missing or unusable table leaves no texts of the previous
    // language behind.
    _LocalizationDic.clear();
    const std::string item = LocalizationKey + abb;
    auto text = SettingGetObject<std::string>(SettingTpye::SysConfig, item);
    if (!text || text->empty()) return;
    // With exceptions off, malformed text gives a discarded value, which also fails the object
    // test below.
    auto table = nlohmann::json::parse(*text, nullptr, false);
    if (!table.is_object()) {
        // An empty dictionary makes GetLocalization load again at every lookup; the set keeps each
        // bad table to one log line.
        if (reportedTables_.insert(item).second)
            engine::Log::Error("the localisation table " + item + " is not a JSON object; its keys are shown as they are",
                               kChannel);
        return;
    }
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it.value().is_string()) _LocalizationDic.emplace(it.key(), it.value().get<std::string>());
}

std::string UserDataConfigComponent::GetLocalization(const std::string& key) {
    // Reached when no table was loaded or the last one gave no texts. A key still not found is
    // returned as its own text.
    if (_LocalizationDic.empty()) InitLocalization(GetDefLanguage().abb);
    auto it = _LocalizationDic.find(key);
    return it == _LocalizationDic.end() ? key : it->second;
}
