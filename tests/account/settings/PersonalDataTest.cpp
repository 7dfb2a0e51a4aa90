/*
 * Edits the personal data page through its pop-ups and checks each saved value on the page and on
 * the server. The usual path is a tap on a row, a wait for the pop-up, a change, a tap on save and
 * a wait, after which the page's label is read. Some tests put a value straight into the held user
 * record instead, to start from a state that the pop-ups do not offer. Pictures come from a
 * scripted gallery picker, which has to be told the file before the icon row is tapped.
 */
#include "account/settings/SettingsFixture.h"

#include <fstream>
#include <iterator>

#include "account/settings/PersonalData.h"
#include "engine/media/ImageCodec.h"
#include "platform/system/GalleryPick.h"
#include "servers/backend/Database.h"

using namespace login_test;
using settings_test::kRows;
using settings_test::Near;
using settings_test::Shoot;

namespace {

using namespace std::chrono;

class PersonalDataTest : public settings_test::SettingsPageTest {
protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        picker = std::make_shared<platform::ScriptedGalleryPicker>();
        MobileServices::SetGalleryPick(picker);
    }
    // The picker sits in a service shared by the whole process, so it is taken out again here.
    // Left in place, it would answer the picks of later tests.
    void TearDown() override {
        MobileServices::SetGalleryPick(nullptr);
        SettingsPageTest::TearDown();
    }

    // Signed in, the personal data page open with the server's values shown.
    MyInfoPersonalDataForm* OpenPage() {
        // Null when signing in fails, which is why the tests assert the page before they use it.
        if (!EnterMain()) return nullptr;
        auto* page = OpenInfoPage<MyInfoPersonalDataForm>("PersonalData");
        Settle();
        return page;
    }
    // Taps the page's row and waits out the pop-up's show.
    template <class Pop>
    Pop* OpenPop(MyInfoPersonalDataForm* page, const std::string& row) {
        EXPECT_TRUE(ui.Tap(PathOf(page, kRows + row))) << row;
        // A tap made while the pop-up is still moving could miss its target, so the show animation
        // is waited out first.
        h.RunFor(0.4);
        return Popped<Pop>();
    }
    // Tells whether the tap was taken. A button that is not interactable gives false, and the
    // nickname test relies on that.
    bool TapSave(engine::Component* pop) {
        const bool took = ui.Tap(pop->gameObject()->Path() + "/Panel/SaveBtn");
        Settle();
        return took;
    }
    // The field emptied with backspaces, then `text` typed.
    void Retype(const std::string& field, const std::string& text) {
        // The tap gives the field the focus, which the key presses below need. A failed assertion
        // leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(ui.Tap(field));
        // Far more presses than the 64 units a nickname can have, so the field is empty whatever
        // it held.
        for (int i = 0; i < 200; ++i) ui.Key(engine::KeyCode::Backspace);
        if (!text.empty()) ui.Type(field, text);
    }
    // What the server holds now (fetched again).
    backend::UserInfoVO Fetched() {
        bool done = false;
        // Both callbacks set the flag, so a failed fetch ends the wait as well. The record
        // returned is then whatever the user data still holds, or an empty one.
        GameEntry::UserData->InitUserData([&] { done = true; }, [&] { done = true; });
        EXPECT_TRUE(Pump([&] { return done; }));
        return GameEntry::UserData->GetUserInfo().value_or(backend::UserInfoVO{});
    }
    // Changes a copy of the held record and hands it back whole, so fields that the change does
    // not touch keep their values.
    void EditStored(const std::function<void(backend::UserInfoVO&)>& change) {
        auto record = GameEntry::UserData->GetUserInfo().value_or(backend::UserInfoVO{});
        change(record);
        GameEntry::UserData->SetUserinfo(record);
    }

    std::shared_ptr<platform::ScriptedGalleryPicker> picker;
};

TEST_F(PersonalDataTest, EachPopUpsValueReachesThePageAndTheServer) {
    auto* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->BirthDayText->text(), "1/1/1991") << "no birthday stored: 1991-01-01";

    // Nickname.
    auto* nick = OpenPop<InputFieldPop>(page, "NicknameBtn");
    ASSERT_NE(nick, nullptr);
    const std::string field = nick->gameObject()->Path() + "/Panel/List/Nickname/Field";
    Retype(field, "Ann Lee");
    ASSERT_TRUE(TapSave(nick));
    EXPECT_EQ(page->NickNameText->text(), "Ann Lee");

    // Sex: woman.
    auto* sex = OpenPop<SelectSexPop>(page, "SexBtn");
    ASSERT_NE(sex, nullptr);
    EXPECT_TRUE(sex->SelectSex->GetSex()) << "0 preselects man";
    Shoot("settings-personal-sex");
    ASSERT_TRUE(ui.Tap(sex->gameObject()->Path() + "/Panel/List/SelectSex/woman"));
    ASSERT_TRUE(TapSave(sex));
    EXPECT_EQ(page->SexText->text(), GameEntry::GetLocalText("woman"));

    // Birthday: the wheels start at the stored date; one is picked.
    auto* birthday = OpenPop<SelectBirthdayPop>(page, "BirthDayBtn");
    ASSERT_NE(birthday, nullptr);
    EXPECT_EQ(birthday->SelectBirthday->SelectedValue(), (year_month_day{year{1991}, month{1}, day{1}}));
    // The wheels get half a second to reach the date before it is saved.
    birthday->SelectBirthday->SetDate(1988, 7, 14);
    h.RunFor(0.5);
    Shoot("settings-personal-birthday");
    ASSERT_TRUE(TapSave(birthday));
    EXPECT_EQ(page->BirthDayText->text(), "7/14/1988");

    // Area: the picker sets itself up 0.2 s after it shows; a city is picked.
    auto* area = OpenPop<SelectAreaPop>(page, "AreaBtn");
    ASSERT_NE(area, nullptr);
    // The area pop-up keeps its picker in a member called SelectBirthday. Its year wheel holds the
    // provinces and its month wheel the cities.
    auto* city = area->SelectBirthday.Get();
    h.RunFor(0.6);
    EXPECT_EQ(city->SelectedValue(), "北京市-北京市") << "no area stored: first province and city";
    // Positions count from 0, so this is the third province. The city list depends on the
    // province, so that wheel has to come to rest before the city wheel is moved to its second
    // entry.
    city->YearAdapter()->CentreOn(2, 0.2f);
    h.RunFor(0.3);
    city->MonthAdapter()->CentreOn(1, 0.2f);
    h.RunFor(0.3);
    ASSERT_TRUE(TapSave(area));
    EXPECT_EQ(page->AreaText->text(), "广东省-深圳市");

    // The labels alone could come from local state, so the values are read from a new fetch. Sex
    // is stored as text, with 1 for woman.
    auto info = Fetched().userInfo;
    EXPECT_EQ(info.checkName, "Ann Lee");
    EXPECT_EQ(info.sex, "1");
    // Only the first ten characters, the date itself, are compared, so a time of day after them
    // does not matter.
    EXPECT_EQ(info.birthday.substr(0, 10), "1988-07-14");
    EXPECT_EQ(info.area, "广东省-深圳市");

    // Shown again from the server on the next open.
    TapBack();
    ASSERT_TRUE(ui.Tap(PathOf(Current<MyInfoForm>(), kRows + "PersonalData")));
    Settle();
    // Read through the old pointer: reopening shows the same page object, which has to fill its
    // labels again.
    EXPECT_EQ(page->AreaText->text(), "广东省-深圳市");
    EXPECT_EQ(page->BirthDayText->text(), "7/14/1988");
}

TEST_F(PersonalDataTest, NicknameNeedsATextTakesNoSymbolsAndStopsAt64Utf16Units) {
    auto* page = OpenPage();
    ASSERT_NE(page, nullptr);
    const std::string before = page->NickNameText->text();
    auto* nick = OpenPop<InputFieldPop>(page, "NicknameBtn");
    ASSERT_NE(nick, nullptr);
    const std::string field = nick->gameObject()->Path() + "/Panel/List/Nickname/Field";
    Retype(field, "");
    // The save button is checked one frame after the edit, so that it has had time to follow the
    // field's text.
    h.Step();
    EXPECT_FALSE(nick->SaveBtn->interactable());
    EXPECT_FALSE(TapSave(nick)) << "an empty nickname cannot be saved";
    EXPECT_EQ(client->Count("updateUserInfo"), 0u);

    // Ten letters with nine symbols between them: each symbol is dropped where it stands and the
    // letters after it are still taken.
    ui.Type(field, "a!b#c$d(e)f@g.h-i_j");
    EXPECT_EQ(nick->Nickname->text(), "abcdefghij") << "symbols cannot be typed";
    Retype(field, std::string(70, 'x'));
    EXPECT_EQ(nick->Nickname->text(), std::string(64, 'x'));
    // A character beyond U+FFFF takes two units: 62 + one of them fills it.
    Retype(field, std::string(62, 'y') + "\xF0\x9F\x98\x80" + "\xF0\x9F\x98\x80");
    // The first emoji brings the text to 62 + 2 = 64 units. The second would need 66 and is
    // dropped whole, never cut in half, which would leave a broken character.
    EXPECT_EQ(nick->Nickname->text(), std::string(62, 'y') + "\xF0\x9F\x98\x80");
    h.Step();
    EXPECT_TRUE(nick->SaveBtn->interactable());
    EXPECT_EQ(page->NickNameText->text(), before) << "nothing saved yet";
}

TEST_F(PersonalDataTest, AreaIndicesOfTheStoredArea) {
    backend::AreaProvince data;
    // The pairs below are a province index and a city index, so B-b3 is {1, 2}. A blank area or an
    // unlisted province falls back to {0, 0}, and an unlisted city to the first city of its
    // province. Nullopt is kept for text that does not split into exactly two names.
    data.Provinces = {{"A", {"a1", "a2"}}, {"B", {"b1", "b2", "b3"}}};
    struct Case {
        const char* area;
        std::optional<std::pair<int, int>> at;
    } cases[] = {
        {"B-b3", std::pair{1, 2}},
        {"", std::pair{0, 0}},
        {"   ", std::pair{0, 0}},
        {"Gone-b3", std::pair{0, 0}},   // province no longer listed
        {"B-gone", std::pair{1, 0}},
        {"B-b-3", std::nullopt},        // a name with "-": unreadable
        {"B", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MyInfoPersonalDataForm::AreaIndices(data, c.area), c.at) << c.area;
}

TEST_F(PersonalDataTest, AStoredAreaOpensThePickerThereAndAnUnreadableOneDoesNothing) {
    auto* page = OpenPage();
    ASSERT_NE(page, nullptr);
    // Set while the page is already open, so the pop-up must read the record at the tap and not
    // what the page loaded earlier.
    EditStored([](backend::UserInfoVO& r) { r.userInfo.area = "浙江省-温州市"; });
    auto* area = OpenPop<SelectAreaPop>(page, "AreaBtn");
    ASSERT_NE(area, nullptr);
    h.RunFor(0.6);
    EXPECT_EQ(area->SelectBirthday->SelectedValue(), "浙江省-温州市");
    // The first pop-up has to be gone before the next part, or the search for an open one would
    // find it and the null check would fail.
    area->GetComponent<engine::UIPopup>()->Hide();
    h.RunFor(0.5);

    // The second dash makes three parts, the case in which AreaIndices returns nullopt, so the tap
    // must not open a pop-up.
    EditStored([](backend::UserInfoVO& r) { r.userInfo.area = "浙江省-温州-市"; });
    ASSERT_TRUE(ui.Tap(PathOf(page, kRows + "AreaBtn")));
    h.RunFor(0.4);
    EXPECT_EQ(Popped<SelectAreaPop>(), nullptr);
}

TEST_F(PersonalDataTest, SexOtherThanZeroOrOneReadsWoman) {
    auto* page = OpenPage();
    ASSERT_NE(page, nullptr);
    // The sex pop-up offers only man and woman, so a 2 has to be put into the record directly.
    EditStored([](backend::UserInfoVO& r) { r.userInfo.sex = "2"; });
    auto* sex = OpenPop<SelectSexPop>(page, "SexBtn");
    ASSERT_NE(sex, nullptr);
    EXPECT_FALSE(sex->SelectSex->GetSex()) << "woman preselected";
    EXPECT_EQ(MyInfoPersonalDataForm::SexLabel(2), GameEntry::GetLocalText("woman"));
    EXPECT_EQ(MyInfoPersonalDataForm::SexLabel(0), GameEntry::GetLocalText("man"));
}

TEST_F(PersonalDataTest, APickedPictureShowsScaledAndItsFileIsUploadedAnythingElseChangesNothing) {
    auto* page = OpenPage();
    ASSERT_NE(page, nullptr);
    const auto folder = h.dataFolder() / "pick";
    std::filesystem::create_directories(folder);
    // Wider than it is high and larger than the shown size, so the test can tell scaling in
    // proportion from squeezing or cropping: 1024 x 600 halves to 512 x 300.
    engine::Texture wide(1024, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1024; ++x) wide.SetPixel(x, y, {40, 160, 90, 255});
    ASSERT_TRUE(engine::SavePng(wide, folder / "me.png"));
    // The name ends like a picture but the content is text, so the file can only be turned down by
    // trying to decode it.
    std::ofstream(folder / "notes.png") << "no picture";

    // One row for each upload. A failed query counts as 0.
    auto uploads = [&] {
        auto rows = server->Db()->Query("SELECT bytes FROM uploads");
        return rows ? rows->size() : 0u;
    };
    // Nothing picked, then a file that is no picture: nothing happens.
    for (const std::string& path : {std::string(), (folder / "notes.png").string()}) {
        // Set before the tap, because the tap is what asks the picker for a file.
        picker->Script(path);
        ASSERT_TRUE(ui.Tap(PathOf(page, kRows + "ChangeIconBtn")));
        Settle();
        EXPECT_FALSE(page->IconImage->sprite()) << path;
        EXPECT_EQ(uploads(), 0u) << path;
    }

    picker->Script((folder / "me.png").string());
    ASSERT_TRUE(ui.Tap(PathOf(page, kRows + "ChangeIconBtn")));
    // The upload's row can be there while the app still has requests under way, so the wait also
    // asks that none is pending. Only then is it fair to check that the upload became the icon.
    ASSERT_TRUE(Pump([&] { return uploads() == 1u && client->Pending() == 0; }));
    Settle();
    auto requests = picker->Requests();
    // Two requests from the loop above and one from this tap. The rejected picks asked the picker
    // as well.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests.back().title, "Select a icon image");
    EXPECT_EQ(requests.back().mimeType, "image/*");
    auto sprite = page->IconImage->sprite();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture()->Width(), 512);
    EXPECT_EQ(sprite->texture()->Height(), 300);
    // Read in binary mode, since text mode may change line ends on some platforms and spoil the
    // comparison.
    std::ifstream in(folder / "me.png", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto rows = server->Db()->Query("SELECT bytes FROM uploads");
    EXPECT_EQ(servers::Database::Text((*rows)[0][0]), file) << "the file's own bytes, not a re-encoding";
    const auto info = Fetched().userInfo;
    EXPECT_FALSE(info.userHeadOssUuid.empty()) << "the upload became the icon";
    EXPECT_NE(info.checkUserHeadOssPath.find(info.userHeadOssUuid), std::string::npos);

    // Opened again, the page shows the server's icon: the uploaded picture.
    TapBack();
    ASSERT_NE(TapRow<MyInfoPersonalDataForm>(Current<MyInfoForm>(), "PersonalData"), nullptr);
    ASSERT_TRUE(Pump([&] {
        // The reused page may still hold the small local sprite, so the wait is for a different
        // one, not just for any.
        auto s = page->IconImage->sprite();
        return s && s != sprite;
    }));
    // The shown copy was 512 wide, so 1024 proves that scaling touched the display only and not
    // the upload.
    EXPECT_EQ(page->IconImage->sprite()->texture()->Width(), 1024) << "the file as uploaded";
}

TEST_F(PersonalDataTest, ScreenshotOfThePageWithTheNicknamePopUp) {
    auto* page = OpenPage();
    ASSERT_NE(page, nullptr);
    h.RunFor(0.5);
    Shoot("settings-personal-data");
    auto* nick = OpenPop<InputFieldPop>(page, "NicknameBtn");
    ASSERT_NE(nick, nullptr);
    h.RunFor(0.5);
    auto shot = Shoot("settings-personal-nickname");
    auto save = ui.ScreenPoint(nick->gameObject()->Path() + "/Panel/SaveBtn");
    ASSERT_TRUE(save);
    // A cover drawn over the button would tint it, so finding the accent colour here shows the
    // right drawing order.
    EXPECT_TRUE(Near(shot, *save + engine::Vec2{-200, 0}, theme::color::Primary, 24)) << "the save button over the cover";
    // The pop-up lies over the page, so it has to be gone before the row beneath it can be tapped.
    nick->GetComponent<engine::UIPopup>()->Hide();
    h.RunFor(0.5);
    ASSERT_NE(OpenPop<SelectAreaPop>(page, "AreaBtn"), nullptr);
    h.RunFor(0.8);
    Shoot("settings-personal-area");
}

}  // namespace
