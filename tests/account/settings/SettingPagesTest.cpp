/*
 * Walks through the settings pages and checks that each choice is stored, sent and shown again. A
 * picked language is stored at once, but the scene is built again only when the page closes and
 * the stored code has really changed. Without such a reload, pages keep their objects, so the
 * tests compare pointers and expect old pages to refresh their state. After a reload the earlier
 * pointers are dead and the hub has to be opened anew. Movement choices travel to the server as
 * positions in the option lists.
 */
#include "account/settings/SettingsFixture.h"

#include "account/settings/MovementInformation.h"
#include "account/settings/SettingPages.h"

using namespace login_test;
using settings_test::kRows;
using settings_test::Near;
using settings_test::Shoot;

namespace {

constexpr const char* kSetLanguage = "setUserLanguage";

class SettingPagesTest : public settings_test::SettingsPageTest {
protected:
    std::string Stored() { return GameEntry::UserData->GetLocalAbbData().value_or(""); }
    void SetLanguages(const std::vector<std::pair<std::string, std::string>>& items) {
        // Replaces the whole list under its settings key. The language page builds its rows from
        // it, so this has to run before that page is opened.
        backend::LanguageList list;
        for (const auto& [name, abb] : items) list.Language.push_back({name, abb, false});
        GameEntry::UserData->SettingSetObject(SettingTpye::SysConfig, GameEntry::UserData->LanguageListKey, list);
    }
    // Waits until the scene was built again and shows `page`.
    bool Reloaded(const std::string& page) {
        // The language page must be gone, hidden ones included, or the wait could end before the
        // old scene is torn down. The UI is tested for null first because it can be missing
        // between two scenes.
        return Pump([&] { return !engine::GameObject::FindObjectOfType<E00_1_LanguageSetting>(true) &&
                                 GameEntry::UI.Get() && GameEntry::UI->HasUIForm(page); });
    }
};

TEST_F(SettingPagesTest, LanguageFromTheHubSendsTheStoredCodeOnceAndAChangedCodeReloadsMain) {
    ASSERT_TRUE(EnterMain());
    auto* hub = OpenHub();
    ASSERT_NE(hub, nullptr);
    Settle();
    const std::string start = Stored();
    ASSERT_FALSE(start.empty());
    // Later counts are compared with this one, so the requests made while the scene started do not
    // matter.
    const size_t before = client->Count(kSetLanguage);  // the scene's start sends it too
    auto* page = TapRow<E00_1_LanguageSetting>(hub, "LanguageListBtn");
    ASSERT_NE(page, nullptr);
    Settle();
    ASSERT_EQ(client->Count(kSetLanguage), before + 1) << "the stored code, without a tap";
    EXPECT_EQ(Field(client->To(kSetLanguage).back(), "languageCode"), start);
    EXPECT_FALSE(page->isLoginPage);

    // The code already stored: picked again (and sent again, as every pick
    // of an entry that is on), no reload.
    ASSERT_TRUE(ui.Tap(PathOf(page, kRows + "Language_" + start)));
    h.Step();
    TapBack();
    h.Step();
    h.Step();
    // The same hub object is on top again. A reload would have destroyed it, and the two steps
    // above give one the time to begin.
    EXPECT_EQ(Current<SettingHomeForm>(), hub) << "closed without a reload";

    // Another code: stored and sent at the pick, the scene built again on close.
    const std::string other = start == "zh-CN" ? "en-US" : "zh-CN";
    page = TapRow<E00_1_LanguageSetting>(hub, "LanguageListBtn");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ui.Tap(PathOf(page, kRows + "Language_" + other)));
    h.Step();
    Settle();
    EXPECT_EQ(Stored(), other);
    // Opening the page the first time made one request, picking the stored code again the second,
    // and picking the other code the third.
    ASSERT_EQ(client->Count(kSetLanguage), before + 3) << "the reused page sends nothing on reopening, the pick once";
    EXPECT_EQ(Field(client->To(kSetLanguage).back(), "languageCode"), other);
    TapBack();
    // From here on hub and page point into the old scene and must not be used.
    ASSERT_TRUE(Reloaded(UIFormAssetNames::FirstPage));
    EXPECT_EQ(ActiveScene(), "Main");
    EXPECT_EQ(GameEntry::UserData->GetLocalAbbData().value_or(""), other);
}

TEST_F(SettingPagesTest, AnOverLongCodeIsStoredAsTheFallbackAndReloadsOnlyWhenThatDiffers) {
    ASSERT_TRUE(EnterMain());
    // First from "zh-CN" (the fallback differs: reload, so the next round
    // gets a page built anew), then from "en-US".
    for (const std::string start : {"zh-CN", "en-US"}) {
        // Opened in each round, because the reload at the end of the first one destroys the hub.
        auto* hub = OpenHub();
        ASSERT_NE(hub, nullptr) << start;
        Settle();
        // Put in place before the language page opens, so that it is the code the page compares
        // with when it closes.
        GameEntry::UserData->SetLocalAbbData(start);
        SetLanguages({{"English", "en-US"}, {"Chinese", "zh-CN"}, {"Long", "abcdefgh"}});
        auto* page = TapRow<E00_1_LanguageSetting>(hub, "LanguageListBtn");
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(ui.Tap(PathOf(page, kRows + "Language_abcdefgh")));
        h.Step();
        // The eight-letter code is replaced as it is stored. From zh-CN that is a change and
        // reloads; from en-US the stored code is the same as before, so nothing reloads although
        // another row was tapped.
        EXPECT_EQ(Stored(), "en-US");
        TapBack();
        if (start == "zh-CN") {
            ASSERT_TRUE(Reloaded(UIFormAssetNames::FirstPage));
            // The next round opens the hub from the home page, so that has to be up first.
            ASSERT_TRUE(WaitHome());
        } else {
            h.Step();
            h.Step();
            EXPECT_EQ(Current<SettingHomeForm>(), hub) << "unchanged in effect: no reload";
        }
    }
    Settle();
}

TEST_F(SettingPagesTest, LanguageFromTheLoginFormSendsNothingAndAChangeReloadsLogin) {
    auto* login = EnterLogin();
    ASSERT_NE(login, nullptr);
    const std::string start = Stored();
    ASSERT_TRUE(ui.Tap(PathOf(login, "languageButton")));
    h.Step();
    auto* page = Current<E00_1_LanguageSetting>();
    ASSERT_NE(page, nullptr);
    // Set for a page opened from the login form. On this path the choice is only stored, since
    // nobody is signed in whom the server could keep it for.
    EXPECT_TRUE(page->isLoginPage);
    const std::string other = start == "zh-CN" ? "en-US" : "zh-CN";
    ASSERT_TRUE(ui.Tap(PathOf(page, kRows + "Language_" + other)));
    h.Step();
    Settle();
    EXPECT_EQ(Stored(), other);
    // Compared with zero itself, because the main scene, which sends the code at its start, has
    // not run in this test.
    EXPECT_EQ(client->Count(kSetLanguage), 0u);
    TapBack();
    ASSERT_TRUE(Reloaded(UIFormAssetNames::View_Login));
    EXPECT_EQ(ActiveScene(), "Login");
    EXPECT_EQ(client->Count(kSetLanguage), 0u);
}

TEST_F(SettingPagesTest, ScreenModeKeepsTheLastSwitchAndShowsItOnReopening) {
    ASSERT_TRUE(EnterMain());
    auto* hub = OpenHub();
    ASSERT_NE(hub, nullptr);
    auto* info = TapRow<MyInfoForm>(hub, "MyInfoBtn");
    ASSERT_NE(info, nullptr);
    auto* mode = TapRow<E02_6_Form>(info, "IntelligentCourseScreenSetting");
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(mode->smartToggle->isOn()) << "smart by default";
    // Smart is on at the start, so the taps go there and back and end on concise. A page that kept
    // only the first change, or ignored the last, would fail or show up on reopening.
    for (const char* row : {"conciseToggle", "smartToggle", "conciseToggle"}) {
        ASSERT_TRUE(ui.Tap(PathOf(mode, kRows + row)));
        h.Step();
    }
    EXPECT_TRUE(GameEntry::UserData->IsConciseMode());
    TapBack();
    // Since the object is reused, its toggles have to be set each time it is shown and not only
    // when it is built.
    ASSERT_EQ(TapRow<E02_6_Form>(info, "IntelligentCourseScreenSetting"), mode) << "the instance is reused";
    EXPECT_TRUE(mode->conciseToggle->isOn());
    EXPECT_FALSE(mode->smartToggle->isOn());
    ASSERT_TRUE(ui.Tap(PathOf(mode, kRows + "smartToggle")));
    h.Step();
    EXPECT_FALSE(GameEntry::UserData->IsConciseMode());
    TapBack();
    TapRow<E02_6_Form>(info, "IntelligentCourseScreenSetting");
    EXPECT_TRUE(mode->smartToggle->isOn());

    // Every hub button leads somewhere.
    TapBack();
    // The first step back left the screen mode page and this one leaves the info page, so the hub
    // is on top for the loop.
    TapBack();
    for (const char* row : {"NewEvaluationBtn", "About"}) {
        ASSERT_TRUE(ui.Tap(PathOf(hub, kRows + row)));
        h.Step();
        // Checks only that another page came to the top, not which one.
        EXPECT_NE(Current<SettingHomeForm>(), hub) << row;
        GameEntry::UIStack->Back();
        h.Step();
    }
    for (const char* row : {"PersonalData", "AccountAndSecurity", "HealthData", "MovementInformation", "HeartRateBelt"}) {
        // Opened again in each round, because the two steps back at the end return past it to the
        // hub.
        info = TapRow<MyInfoForm>(hub, "MyInfoBtn");
        ASSERT_NE(info, nullptr);
        ASSERT_TRUE(ui.Tap(PathOf(info, kRows + row)));
        h.Step();
        EXPECT_NE(Current<MyInfoForm>(), info) << row;
        GameEntry::UIStack->Back();
        h.Step();
        GameEntry::UIStack->Back();
        h.Step();
    }
}

}  // namespace

namespace {

TEST_F(SettingPagesTest, OnlyTheStoredLanguageWearsTheCheckMark) {
    ASSERT_TRUE(EnterMain());
    auto* hub = OpenHub();
    ASSERT_NE(hub, nullptr);
    Settle();
    // Stored before the page opens, so the marks must follow this code and not the one the app
    // started with.
    GameEntry::UserData->SetLocalAbbData("zh-CN");
    auto* page = TapRow<E00_1_LanguageSetting>(hub, "LanguageListBtn");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->toggles.size(), 2u);
    for (auto& [abb, entry] : page->toggles) {
        auto* toggle = entry->toggle.Get();
        ASSERT_EQ(toggle->graphic->gameObject()->parent(), toggle->gameObject()) << abb;
        // No extra time is run after the opening, so the marks must already be at their final
        // state and not still fading.
        EXPECT_EQ(toggle->graphic->tintColor().a, abb == "zh-CN" ? 1.0f : 0.0f) << abb;
    }
    Settle();
}

TEST_F(SettingPagesTest, ScreenshotsOfTheHubAndTheLanguagePageWithTheStoredEntryChecked) {
    ASSERT_TRUE(EnterMain());
    auto* hub = OpenHub();
    ASSERT_NE(hub, nullptr);
    h.RunFor(0.5);
    EXPECT_GT(engine::Screen::height(), engine::Screen::width()) << "portrait";
    auto shot = Shoot("settings-hub");
    auto row = ui.ScreenPoint(PathOf(hub, kRows + "About"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(Near(shot, {row->x, row->y}, theme::color::Surface)) << "rows on the surface colour";

    auto* page = TapRow<E00_1_LanguageSetting>(hub, "LanguageListBtn");
    ASSERT_NE(page, nullptr);
    h.RunFor(0.5);
    auto language = Shoot("settings-language");
    auto check = ui.ScreenPoint(PathOf(page, kRows + "Language_" + Stored() + "/Check"));
    ASSERT_TRUE(check);
    bool accent = false;
    // The mark is a thin shape and may leave its own centre empty, so a square of 12 pixels to
    // each side is sampled, every second pixel, until one matches.
    for (int dx = -12; dx <= 12 && !accent; dx += 2)
        for (int dy = -12; dy <= 12 && !accent; dy += 2)
            accent = Near(language, {check->x + dx, check->y + dy}, theme::color::Primary, 24);
    EXPECT_TRUE(accent) << "the stored language wears the check mark";
    Settle();
}

}  // namespace

namespace {

TEST_F(SettingPagesTest, MovementChoicesReachTheServerAsPositions) {
    ASSERT_TRUE(EnterMain());
    auto* hub = OpenHub();
    ASSERT_NE(hub, nullptr);
    auto* info = TapRow<MyInfoForm>(hub, "MyInfoBtn");
    ASSERT_NE(info, nullptr);
    auto* page = TapRow<MovementInformationForm>(info, "MovementInformation");
    ASSERT_NE(page, nullptr);
    Settle();
    auto* user = GameEntry::UserData.Get();
    // Without the options fetched from the server the pop-up would have no entries to choose from.
    ASSERT_TRUE(user->GetSysExperienceSports());

    // Nothing stored: the first experience is preselected and saved as 0.
    ASSERT_TRUE(ui.Tap(PathOf(page, kRows + "ExperienceSportsBtn")));
    h.Step();
    auto* experience = engine::GameObject::FindObjectOfType<ExperienceSportsPop>();
    ASSERT_NE(experience, nullptr);
    EXPECT_EQ(experience->SelectExperienceSports->GetValue(), 0);
    // GetValue also answers 0 when nothing is on, so the toggle itself has to be checked.
    ASSERT_TRUE(experience->SelectExperienceSports->toggles[0]->isOn());
    ASSERT_TRUE(ui.Tap(experience->gameObject()->Path() + "/Panel/SaveBtn"));
    Settle();
    // Kept until the end of the test, where the later saves must have raised it.
    const size_t sets = client->Count("updateUserSportsSet");
    EXPECT_GE(sets, 1u);

    // Purposes: two picked, then a round trip through the server.
    ASSERT_TRUE(ui.Tap(PathOf(page, kRows + "TrainingPurposeBtn")));
    h.Step();
    auto* purpose = engine::GameObject::FindObjectOfType<SportPurposePop>();
    ASSERT_NE(purpose, nullptr);
    ASSERT_GE(purpose->SelectSportPurpose->toggles.size(), 3u);
    // The tiles wear the stand-in's pictures once they arrive.
    auto* bg0 = purpose->SelectSportPurpose->toggles[0]->gameObject()->FindChild("Bg")->GetComponent<engine::Image>();
    // The pictures arrive some time after the pop-up is built, so the screenshot has to wait for
    // the first one.
    ASSERT_TRUE(Pump([&] { return bg0->sprite() != nullptr; }));
    h.RunFor(0.5);  // the pop-up's show animation
    auto tiles = Shoot("settings-purpose");
    auto tile = ui.ScreenPoint(purpose->SelectSportPurpose->toggles[0]->gameObject()->Path());
    ASSERT_TRUE(tile);
    EXPECT_FALSE(Near(tiles, *tile, theme::color::SurfaceHigh)) << "a picture, not the bare tile";
    // The first and the third tile are picked, with a gap between them, so {0, 2} could not come
    // from a count or from an unbroken range.
    ASSERT_TRUE(ui.Tap(purpose->SelectSportPurpose->toggles[0]->gameObject()->Path()));
    ASSERT_TRUE(ui.Tap(purpose->SelectSportPurpose->toggles[2]->gameObject()->Path()));
    ASSERT_TRUE(ui.Tap(purpose->gameObject()->Path() + "/Panel/SaveBtn"));
    Settle();
    // The result is not checked here: on a timeout the comparison below fails and prints the
    // values.
    Pump([&] { return user->GetSportPurpose() == std::vector<int>{0, 2}; });
    EXPECT_EQ(user->GetSportPurpose(), (std::vector<int>{0, 2}));
    // Fetched again from the server: the stored choice comes back.
    bool done = false;
    // Loads the user data again, so the choice compared next has been to the server and back. A
    // failure ends the wait as well.
    user->InitUserData([&] { done = true; }, [&] { done = true; });
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_EQ(user->GetSportPurpose(), (std::vector<int>{0, 2}));

    // Parts: none chosen saves an empty choice.
    ASSERT_TRUE(ui.Tap(PathOf(page, kRows + "DontMovePartsBtn")));
    h.Step();
    auto* parts = engine::GameObject::FindObjectOfType<DontMovePartsPop>();
    ASSERT_NE(parts, nullptr);
    EXPECT_TRUE(parts->SelectDontMoveParts->GetValue().empty());
    ASSERT_TRUE(ui.Tap(parts->gameObject()->Path() + "/Panel/SaveBtn"));
    Settle();
    EXPECT_TRUE(user->GetDontMoveParts().empty());
    // The empty choice must still be sent. If the save were skipped, parts stored earlier could
    // never be cleared on the server.
    EXPECT_GT(client->Count("updateUserSportsSet"), sets);
}

}  // namespace
