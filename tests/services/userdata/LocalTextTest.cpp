/*
 * Checks that a text label replaces its own text with the translation when its object is created.
 * SetUp writes a system configuration with one language, en-US, and its table. Each case then
 * builds a label from a template and reads the shown text and the key that the label remembered.
 */
#include "services/userdata/LocalText.h"

#include <nlohmann/json.hpp>

#include "engine/canvas/RectTransform.h"
#include "engine/core/Templates.h"
#include "UserDataFixture.h"

namespace userdata_test {
namespace {

class LocalTextTest : public UserDataFixture {
protected:
    // The base SetUp comes first because the configuration is written through the store.
    void SetUp() override {
        UserDataFixture::SetUp();
        backend::SysConfigList list;
        list.data = {
            Item("language_list", R"({"Language":[{"name":"English","abb":"en-US","defaultVal":true}]})"),
            Item("Localization_en-US", nlohmann::json{{"Loading...", "Loading, please wait"}, {"Start", "Go!"}}.dump()),
        };
        store->WriteSysConfig(list);
    }

    // A label built the way page templates build it: text and key first,
    // then the whole object wakes.
    LocalText* Label(const std::string& text, const std::string& keyWord) {
        // The counter gives each label its own template path, so a case cannot get the template
        // registered for an earlier one.
        const std::string path = "Assets/Tests/Label" + std::to_string(++labels) + ".prefab";
        engine::Templates::Register(path, [text, keyWord](engine::GameObject& root) {
            engine::EnsureRectTransform(&root);
            root.AddComponent<engine::Text>()->set_text(text);
            root.AddComponent<LocalText>()->KeyWord = keyWord;
        });
        return engine::Templates::Instantiate(path)->GetComponent<LocalText>();
    }

    int labels = 0;
};

TEST_F(LocalTextTest, LabelsLocaliseThemselvesOnceWhenCreated) {
    struct Case {
        const char* text;
        const char* keyWord;
        const char* shown;
        const char* orgKey;
    };
    // An empty KeyWord, or one of blanks only, makes the label's text the key. Otherwise KeyWord
    // wins and the text is ignored, as with placeholder and Start. A key that the table lacks is
    // shown as it is.
    const Case cases[] = {
        {"Loading...", "", "Loading, please wait", "Loading..."},
        {"Loading...", "  \t", "Loading, please wait", "Loading..."},
        {"placeholder", "Start", "Go!", "Start"},
        {"No such key", "", "No such key", "No such key"},
    };
    for (const auto& c : cases) {
        LocalText* label = Label(c.text, c.keyWord);
        ASSERT_TRUE(label && label->Text) << c.text;
        EXPECT_EQ(label->Text->text(), c.shown) << c.text;
        EXPECT_EQ(label->orgKey, c.orgKey) << c.text;
    }
}

}  // namespace
}  // namespace userdata_test
