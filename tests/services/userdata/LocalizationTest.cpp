/*
 * Checks which language code ends up stored and which table answers a lookup. Writing a
 * configuration chooses the code and loads a table, while InitLocalization loads the table of a
 * given code directly. The stored code and the configuration outlive the component, but the loaded
 * table does not, so several tests turn on the order of storing, writing and looking up.
 */
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "UserDataFixture.h"

namespace userdata_test {
namespace {

// The flag may be left out, so {"zh-TW"} in a case means a listed language that is not the
// default.
struct Language {
    std::string abb;
    bool isDefault = false;
};

// A configuration with the given languages, each with a one-entry table
// {"Hello": "<abb> hello"}.
backend::SysConfigList ConfigWith(const std::vector<Language>& languages, bool withList = true) {
    backend::SysConfigList list;
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& l : languages) {
        entries.push_back({{"name", l.abb + " name"}, {"abb", l.abb}, {"defaultVal", l.isDefault}});
        list.data.push_back(Item("Localization_" + l.abb,
                                                  nlohmann::json{{"Hello", l.abb + " hello"}}.dump()));
    }
    // The list is a separate configuration item from the tables. Without it, and with no languages
    // given, the configuration is completely empty.
    if (withList) list.data.push_back(Item("language_list", nlohmann::json{{"Language", entries}}.dump()));
    return list;
}

class LocalizationTest : public UserDataFixture {};

// Each case writes one configuration and then checks the stored code and the lookup separately,
// because they can differ: a stored fr-FR that the list lacks stays stored, while Hello comes from
// the default ja-JP table.
TEST(LanguageChoice, StoredCodeThenDeviceThenDefaultThenEnglish) {
    struct Case {
        const char* what;
        std::optional<std::string> stored;
        PhoneLanguage device;
        std::vector<Language> languages;
        std::string code;   // stored afterwards
        std::string hello;  // GetLocalization("Hello") afterwards
    };
    const Case cases[] = {
        {"device in the list", std::nullopt, PhoneLanguage::ChineseTraditional,
         {{"zh-TW"}, {"en-US", true}}, "zh-TW", "zh-TW hello"},
        {"device not in the list: the default", std::nullopt, PhoneLanguage::German,
         {{"en-US"}, {"ja-JP", true}}, "ja-JP", "ja-JP hello"},
        {"device code the list lacks", std::nullopt, PhoneLanguage::Thai,
         {{"en-US", true}, {"zh-CN"}}, "en-US", "en-US hello"},
        {"stored code wins over the device", "zh-CN", PhoneLanguage::English,
         {{"en-US", true}, {"zh-CN"}}, "zh-CN", "zh-CN hello"},
        {"no default: English", std::nullopt, PhoneLanguage::Unknown,
         {{"zh-CN"}, {"en-US"}}, "en-US", "en-US hello"},
        {"stored code not in the list: kept, default table used", "fr-FR", PhoneLanguage::English,
         {{"en-US"}, {"ja-JP", true}}, "fr-FR", "ja-JP hello"},
        {"empty list", std::nullopt, PhoneLanguage::English, {}, "en-US", "Hello"},
    };
    PhoneLanguage device = PhoneLanguage::Unknown;
    // The source reads the local variable by reference, so each case can change the device
    // language. It must be reset before the function returns.
    SystemLanguage::LanguageSource = [&device] { return device; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::HeadlessApp app;  // a fresh store for each case
        app.BootFramework(false);
        auto* s = engine::GameObject::Create("UserData")->AddComponent<UserDataConfigComponent>();
        device = c.device;
        // The stored code has to be there before the configuration is written, since that is when
        // the choice is made.
        if (c.stored) s->SetLocalAbbData(*c.stored);
        engine::LogCapture log;
        s->WriteSysConfig(ConfigWith(c.languages, !c.languages.empty()));
        EXPECT_EQ(s->GetLocalAbbData(), c.code);
        EXPECT_EQ(s->GetLocalization("Hello"), c.hello);
        // Compares with the label in the case table. The two texts must stay equal, or this log
        // check would silently stop running.
        if (std::string(c.what) == "device not in the list: the default") {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "GetDefLanguage().abb:ja-JP"));
        }
    }
    SystemLanguage::LanguageSource = nullptr;
}

// A code of 7 characters is kept, while one of 10 is replaced by en-US. In the list below zh-CN is
// the default, so the en-US text proves that the replacement counts as a stored code.
TEST_F(LocalizationTest, OverlongCodesAreStoredAsACodeTheListCanMatch) {
    store->SetLocalAbbData("zh-Hant");  // 7 characters: kept
    EXPECT_EQ(store->GetLocalAbbData(), "zh-Hant");
    store->SetLocalAbbData("zh-Hans-CN");
    EXPECT_EQ(store->GetLocalAbbData(), "en-US");
    store->WriteSysConfig(ConfigWith({{"zh-CN", true}, {"en-US"}}));
    EXPECT_EQ(store->GetLocalization("Hello"), "en-US hello") << "the replacement code loads its table";
}

TEST_F(LocalizationTest, LookupsFallBackToTheKeyAndToTheDefaultTable) {
    EXPECT_EQ(store->GetLocalization("Hello"), "Hello") << "nothing stored at all";
    store->SetLocalAbbData("zh-CN");
    store->WriteSysConfig(ConfigWith({{"en-US", true}, {"zh-CN"}}));
    EXPECT_EQ(store->GetLocalization("Hello"), "zh-CN hello");
    EXPECT_EQ(store->GetLocalization("Missing key"), "Missing key");

    // A new scene: the first lookup uses the default language until the
    // configuration is written again.
    engine::GameObject::DestroyImmediate(store->gameObject());
    // The new component starts with an empty table although zh-CN is still the stored code, so the
    // lookup below gives the en-US text until InitLocalization loads zh-CN.
    store = engine::GameObject::Create("UserData")->AddComponent<UserDataConfigComponent>();
    EXPECT_TRUE(store->LocalizationTable().empty());
    EXPECT_EQ(store->GetLocalization("Hello"), "en-US hello");
    store->InitLocalization("zh-CN");
    EXPECT_EQ(store->GetLocalization("Hello"), "zh-CN hello");
    store->InitLocalization("xx-XX");
    EXPECT_TRUE(store->LocalizationTable().empty()) << "a code without a table empties it";
}

TEST_F(LocalizationTest, BrokenTableIsReportedOnceAndShowsTheKeys) {
    backend::SysConfigList list = ConfigWith({{"en-US", true}});
    // The replacement is valid JSON but an array, so it parses and then fails the check for an
    // object.
    for (auto& item : list.data)
        if (item.configKey == "Localization_en-US") item.configValue = R"(["not", "an object"])";
    // The capture starts before the write, so the count below covers the load and both lookups
    // together. A lookup that tried the broken table again would raise it above 1.
    engine::LogCapture log;
    store->WriteSysConfig(list);
    EXPECT_EQ(store->GetLocalization("Hello"), "Hello");
    EXPECT_EQ(store->GetLocalization("Hello"), "Hello");
    size_t reports = 0;
    for (const auto& line : log.Lines())
        if (line.text.find("Localization_en-US is not a JSON object") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1u);

    // Values that are not texts are left out; the rest is used.
    Settings().SetString("SysConfigLocalization_en-US", R"({"Hello":"hi","Count":3})");
    // The table was put straight into the settings, under SysConfig followed by the item's key, so
    // loading it needs no new WriteSysConfig.
    store->InitLocalization("en-US");
    EXPECT_EQ(store->GetLocalization("Hello"), "hi");
    EXPECT_EQ(store->GetLocalization("Count"), "Count");
}

}  // namespace
}  // namespace userdata_test
