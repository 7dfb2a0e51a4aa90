/*
 * Walks a new user through the four newcomer steps and checks what each one sends, stores and
 * leaves open. Tests tap "NextStep" or "Skip" on whatever page is on top and read the requests
 * sent since a count taken beforehand. The last step opens the course recommendations, which a
 * recorder page catches so that the message can be examined. The separate weekly targets form is
 * checked for which way out saves.
 */
#include "account/mypage/MyPageFixture.h"
#include "account/newcomer/NewcomerPages.h"
#include "account/settings/ChoiceLists.h"
#include "shell/deeplink/SearchUIMessage.h"
#include "ui/lists/Pickers.h"

namespace mypage_test {
namespace {

using login_test::Field;
using home_test::RecorderPage;

constexpr const char* kInfo = "updateUserInfo";
constexpr const char* kSigns = "updateUserSigns";
constexpr const char* kTarget = "updateUserTarget";

// Works on the page at the top of the UI stack, since the steps pile up and the same child names,
// such as "NextStep", occur on several of them.
class NewcomerTest : public MyPageFixture {
protected:
    template <class Form>
    Form* Current() {
        // Unlike Open, this is null whenever another page covers the wanted one, so it also proves
        // which step is showing.
        return dynamic_cast<Form*>(GameEntry::UIStack->CurrentPanel());
    }
    // Taps `child` of the page on top.
    void TapOnTop(const std::string& child) {
        // Looked up on each tap, because the tap before may have brought up another page.
        auto* top = GameEntry::UIStack->CurrentPanel();
        ASSERT_NE(top, nullptr);
        ASSERT_TRUE(ui.Tap(PathOf(top->gameObject()) + "/" + child)) << child;
        h.Step();
    }
    SelectSexAndDateVIew* StartChain() {
        GameEntry::UIStack->PushAndOpen(UIFormAssetNames::UIView_F03_SelectDate);
        // Time for the page to finish opening before it is tapped.
        h.RunFor(0.5);
        return Current<SelectSexAndDateVIew>();
    }
    // From step 1 to step 4 with "NextStep" on each.
    SetTargetView* ToStep4() {
        if (!StartChain()) return nullptr;
        // Three taps lead over steps 2 and 3 to step 4. A tap that led elsewhere shows up as a
        // null result of Current.
        for (int i = 0; i < 3; ++i) {
            TapOnTop("NextStep");
            h.RunFor(0.6);
        }
        return Current<SetTargetView>();
    }
    std::vector<platform::HttpClientRequest> Sent(const char* path, size_t from) {
        auto all = client->To(path);
        // `from` is a count taken earlier, so this keeps only later requests. Capping it at the
        // size keeps the begin iterator within the vector; the result is then empty.
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }
};

TEST_F(NewcomerTest, StepsSaveWhatTheyAskAndSkipClosesTheStepsSoFar) {
    ASSERT_TRUE(EnterMain());
    // Opening the app may already have sent such requests, so the tests look only at what follows
    // these counts.
    const size_t info = client->Count(kInfo), signs = client->Count(kSigns);
    ASSERT_NE(StartChain(), nullptr);
    Shoot("newcomer_step1");
    // Step 1 without the date picker: the sex only.
    TapOnTop("NextStep");
    auto* step2 = Current<SelectHeightView>();
    ASSERT_NE(step2, nullptr);
    Settle();
    auto sent = Sent(kInfo, info);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Field(sent[0], "sex"), "0");
    EXPECT_EQ(Field(sent[0], "birthday"), "") << "the birthday is saved only when picked";

    // Step 2: 64.2 kg is 64200 g and 175.5 cm 1755 mm, not one unit short.
    h.RunFor(SelectHeightView::kInitWait + 0.4);
    step2->SetHeight(175.5f);
    // As a float 64.2 is about 64.199997, so cutting off the product with 1000 instead of rounding
    // it would send 64199.
    step2->SetWeight(64.2f);
    h.RunFor(0.4);
    Shoot("newcomer_step2");
    TapOnTop("NextStep");
    Settle();
    sent = Sent(kSigns, signs);
    // Height and weight go out as two requests, in this order.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Field(sent[0], "stature"), "1755");
    EXPECT_EQ(Field(sent[1], "weight"), "64200");
    auto* step3 = Current<SelectSportsView>();
    ASSERT_NE(step3, nullptr);
    h.RunFor(0.5);
    Shoot("newcomer_step3");
    // The stored experience is the one choice on.
    std::vector<int> on;
    // Collects each toggle that is on, so a second one left on fails as well as a wrong one.
    for (size_t i = 0; i < step3->ExperienceUIComp->toggles.size(); ++i)
        if (step3->ExperienceUIComp->toggles[i]->isOn()) on.push_back(static_cast<int>(i));
    EXPECT_EQ(on, std::vector<int>{GameEntry::UserData->GetExperienceSports()});

    // "Skip" on step 3 closes the three steps; what steps 1 and 2 saved stays.
    TapOnTop("TitleBar/Skip");
    h.Step();
    EXPECT_EQ(Top(), UIFormAssetNames::View_HomePage);
    // The local profile keeps the units that were sent: grams and millimetres.
    EXPECT_EQ(GameEntry::UserData->GetWeight(), 64200);
    EXPECT_EQ(GameEntry::UserData->GetHeight(), 1755);

    // With the date picker confirmed the birthday goes too; "Skip" on
    // step 2 closes both steps.
    const size_t infoBefore = client->Count(kInfo);
    ASSERT_NE(StartChain(), nullptr);
    TapOnTop("Body/DateTimePickerBtn");
    h.RunFor(0.5);
    Shoot("newcomer_date_picker");
    // Confirmed without turning the wheels, so the date the picker opens with is the one saved.
    TapOnTop("SelectTimeView/Panel/TimePickerOkBtn");
    h.RunFor(0.5);
    TapOnTop("NextStep");
    Settle();
    sent = Sent(kInfo, infoBefore);
    // The birthday is looked for in the last request, after the one for the sex.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(Field(sent.back(), "birthday"), "1991-01-01");
    ASSERT_NE(Current<SelectHeightView>(), nullptr);
    TapOnTop("TitleBar/Skip");
    h.Step();
    EXPECT_EQ(Top(), UIFormAssetNames::View_HomePage);
}

TEST_F(NewcomerTest, WeeklyCaloriesOpenInHundredsWithinTheSliderAndTheFinishOpensTheRecommendations) {
    ASSERT_TRUE(EnterMain());
    struct Case {
        int stored;
        float slider;
        const char* saved;
    };
    // The slider counts in hundreds from 1 to 50. 1250 / 100 = 12.5 opens at 12 and saves 1200;
    // 99999 is held at 50 and saves 5000; 40 would be 0, is raised to 1 and saves 100.
    const Case cases[] = {{1250, 12, "1200"}, {99999, 50, "5000"}, {40, 1, "100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        GameEntry::UserData->SaveTargetCalories(c.stored);
        GameEntry::UserData->SaveTargetWeek(3);
        Settle();
        auto* step4 = ToStep4();
        ASSERT_NE(step4, nullptr);
        EXPECT_FLOAT_EQ(step4->calories->GetValue(), c.slider);
        EXPECT_FLOAT_EQ(step4->week->GetValue(), 3);
        // Counted after the seeding above and the steps, so only the finish is measured.
        const size_t targets = client->Count(kTarget);
        // The record is static and would still hold the opens of the round before.
        RecorderPage::opens.clear();
        TapOnTop("NextStep");
        Settle();
        auto sent = Sent(kTarget, targets);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(Field(sent[0], "weekSportsDays"), "3");
        EXPECT_EQ(Field(sent[1], "weekBurnCalories"), c.saved);
        // No purpose chosen: the recommendations open without labels.
        ASSERT_EQ(RecorderPage::opens.size(), 1u);
        // The pointer form gives null for another type instead of throwing, so the next line can
        // report it.
        const auto* message = std::any_cast<SearchUIMessage>(&RecorderPage::opens[0].data);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->SearchType, SearchUIMessage::Kind::CourseLabUUIDs);
        EXPECT_TRUE(message->CourseLabUUID.empty());
        EXPECT_TRUE(message->ShowViewAllCourseBtn);
        EXPECT_EQ(Top(), home_test::kResults);
        // A single Back has to reach the home page; with a step still open it would land there
        // instead.
        GameEntry::UIStack->Back();
        h.Step();
        EXPECT_EQ(Top(), UIFormAssetNames::View_HomePage) << "the four steps are closed";
    }
    EXPECT_TRUE(GameEntry::Setting->GetBool(SetTargetView::NewcomerCompleteKey));
    // Polls the database, because the evaluation is written by a request that may still be under
    // way when the page is already open.
    ASSERT_TRUE(h.PumpUntil([&] {
        auto rows = server->Db()->Query("SELECT 1 FROM user_evaluations WHERE user_uuid = 'user-1'");
        return rows && !rows->empty();
    }));

    // A purpose picked on step 3 becomes the list's label.
    ASSERT_NE(StartChain(), nullptr);
    TapOnTop("NextStep");
    h.RunFor(0.6);
    TapOnTop("NextStep");
    h.RunFor(0.6);
    auto* step3 = Current<SelectSportsView>();
    ASSERT_NE(step3, nullptr);
    ASSERT_FALSE(step3->_sportPurposeUIComp->toggles.empty()) << "the stand-in offers purposes";
    ASSERT_TRUE(ui.Tap(PathOf(step3->_sportPurposeUIComp->toggles[0]->gameObject())));
    h.Step();
    EXPECT_EQ(step3->_sportPurposeUIComp->GetValue(), std::vector<int>{0}) << "the tapped tile is on";
    TapOnTop("NextStep");
    h.RunFor(0.6);
    Shoot("newcomer_step4");
    ASSERT_NE(Current<SetTargetView>(), nullptr) << Top();
    RecorderPage::opens.clear();
    TapOnTop("NextStep");
    Settle();
    ASSERT_EQ(RecorderPage::opens.size(), 1u) << Top();
    // The cast yields a copy; binding a reference to its member keeps that whole copy alive to the
    // end of the test.
    const auto& labels = std::any_cast<SearchUIMessage>(RecorderPage::opens[0].data).CourseLabUUID;
    // The purpose just chosen, not the profile's older choice (none).
    ASSERT_EQ(labels.size(), 1u);
    // Tile 0 was tapped, so the label must be the uuid of purpose 0.
    EXPECT_EQ(labels[0], GameEntry::UserData->GetSysSportPurpose()->sportPurposeItems.at(0).uuid);
}

TEST_F(NewcomerTest, TheTargetsFormSavesWhenLeftByBackOnly) {
    ASSERT_TRUE(EnterMain());
    // Opened through the UI component instead of the stack's PushAndOpen; the form still has to
    // become the current panel for Current to find it.
    auto open = [&] {
        Ui()->OpenUIForm(UIFormAssetNames::UIView_F01_2_SelectSetTarget, MorvexaConfig::UIGroupName);
        h.RunFor(0.5);
        return Current<SetTargetView_OnlyForm>();
    };
    auto* form = open();
    ASSERT_NE(form, nullptr);
    Shoot("weekly_targets");
    // Counted with the form already open, so that requests sent on opening do not pass for a save.
    const size_t before = client->Count(kTarget);
    // The form has two ways out: this button closes without saving, while "TitleBar/Back" below
    // saves both targets.
    TapOnTop("backBtn");
    Settle();
    EXPECT_EQ(Top(), UIFormAssetNames::View_HomePage);
    EXPECT_EQ(client->Count(kTarget), before) << "backBtn alone saves nothing";
    ASSERT_NE(open(), nullptr);
    TapOnTop("TitleBar/Back");
    Settle();
    EXPECT_EQ(Top(), UIFormAssetNames::View_HomePage);
    EXPECT_EQ(client->Count(kTarget), before + 2) << "days and calories";
}

}  // namespace
}  // namespace mypage_test
