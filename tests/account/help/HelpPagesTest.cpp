/*
 * Tests the help pages: the topic list, the entry pages behind it, and the version row that
 * compares the app with the server's newest version. Forms are opened through the UI stack and
 * driven by taps on object paths, and the rows are checked by their object names. The app's
 * version is pinned to 1.2.0 for each fixture test, while ServerVersion adds rows to the server's
 * database to make it newer, older or unreadable.
 */
#include "account/help/HelpPages.h"

#include "account/records/RecordsFixture.h"
#include "shell/PopUpdataVer.h"
#include "shell/UIFormAssetNames.h"
#include "shell/h5/H5UIView.h"
#include "shell/scenes/ShellForms.h"

using namespace records_test;

namespace {

class HelpPagesTest : public RecordsFixture {
protected:
    void RegisterTemplates() override {
        RegisterShellTemplates();  // the update pop-up and the themed toast
        RegisterHelpTemplates();
        H5UIView::RegisterTemplate();
        // A bare page under the feedback form's name is enough here: the tests only check that the
        // stack opens that form, not what is on it.
        engine::Templates::Register(UIFormAssetNames::UIView_E04_1_1_Feedback, [](engine::GameObject& root) {
            theme::SetUpPage(root);
            root.AddComponent<UIViewForm>();
        });
    }
    void SetUp() override {
        RecordsFixture::SetUp();
        // The fixed side of every version comparison below. The source is static, so TearDown
        // clears it again for other tests.
        E04ChechNewVersion::AppVersionSource = [] { return std::string("1.2.0"); };
    }
    void TearDown() override {
        E04ChechNewVersion::AppVersionSource = nullptr;
        RecordsFixture::TearDown();
    }
    // The rows of a column, by object name, in order.
    static std::vector<std::string> Rows(engine::GameObject* column) {
        std::vector<std::string> out;
        for (size_t i = 0; i < column->childCount(); ++i)
            if (auto* go = column->GetChild(i); go->activeSelf() && !go->isDestroying()) out.push_back(go->name());
        return out;
    }
    // Opens a topic directly, without a tap in the topic list: the id picks the form's name, and
    // the item travels along as the form's std::any argument.
    E04AbotePage2* OpenTopic(int typeId, const std::string& name) {
        backend::FaqTypeListDataItem item;
        item.typeId = typeId;
        item.typeName = name;
        return Open<E04AbotePage2>(E04AbotePage::FormOfType(typeId), std::any(item));
    }
    // Makes `versionNo` the server's newest version.
    void ServerVersion(const std::string& versionNo, const std::string& updateType) {
        // The counter is raised before use, so ids run 101, 102 and so on within a test. All rows
        // carry the same date, so a later row cannot win by its date.
        server->Db()->Run("INSERT INTO app_versions VALUES (?, 'Android', ?, 'Next', '1', ?, '', 'What is new.', 0, "
                          "'', '', '2025-01-01 00:00:00')",
                          {int64_t{100 + ++versions}, versionNo, updateType});
    }
    // Gives the first update pop-up not already being destroyed, or null, which the tests read as
    // no pop-up shown.
    PopUpdataVer* UpdatePopUp() {
        for (auto* p : engine::GameObject::FindObjectsOfType<PopUpdataVer>())
            if (!p->gameObject()->isDestroying()) return p;
        return nullptr;
    }
    int versions = 0;
};

// Topics 1 and 3 have forms of their own; the other ids tried, 7 among them, share the general
// entry page.
TEST(HelpRouting, TopicIdsPickTheirEntryForm) {
    const std::pair<int, std::string> cases[] = {{1, UIFormAssetNames::UIView_E04_2_HelpAndFeedback},
                                                 {3, UIFormAssetNames::UIView_E04_2_Abote},
                                                 {2, UIFormAssetNames::UIView_E04_2_AbotePage2},
                                                 {4, UIFormAssetNames::UIView_E04_2_AbotePage2},
                                                 {7, UIFormAssetNames::UIView_E04_2_AbotePage2}};
    for (const auto& [id, form] : cases) EXPECT_EQ(E04AbotePage::FormOfType(id), form) << id;
}

TEST_F(HelpPagesTest, TopicsLoadOnceAsOneSetAndATopicOpensItsForm) {
    auto* page = Open<E04AbotePage>(UIFormAssetNames::UIView_E04_AbotePage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(RequestsTo("getFaqTypeList"), 2u) << "at init and when the view starts";
    // Two requests were answered by now, yet each topic appears once, so the second answer must
    // not add to the rows of the first.
    EXPECT_EQ(Rows(page->parent.Get()), (std::vector<std::string>{"Type_1", "Type_2", "Type_3", "Type_4"}));
    ASSERT_TRUE(ui.Tap(PathIn(page->parent.Get(), "Type_1/Row")));
    h.Step();
    Settle();
    auto* help = Current<E04AbotePage2>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->UIFormAssetName(), UIFormAssetNames::UIView_E04_2_HelpAndFeedback);
    EXPECT_EQ(help->total->text(), "Help and feedback");
    ASSERT_TRUE(ui.Tap(PathIn(help->feedbackButton.Get())));
    h.Step();
    EXPECT_EQ(stack->CurrentPanel()->UIFormAssetName(), UIFormAssetNames::UIView_E04_1_1_Feedback);
}

TEST_F(HelpPagesTest, EntryPagesListTheirEntriesOnceThenTheVersionRow) {
    auto* page = OpenTopic(4, "Training");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(page->parent.Get()), (std::vector<std::string>{"Entry_4", "Entry_5", "E04ChechNewVersion"}));
    Back();
    // The stack returns the same page object, so rows left from the first open would show up twice
    // in the next check.
    ASSERT_EQ(OpenTopic(4, "Training"), page);
    EXPECT_EQ(Rows(page->parent.Get()), (std::vector<std::string>{"Entry_4", "Entry_5", "E04ChechNewVersion"}))
        << "a second open shows its entries once";

    ASSERT_TRUE(ui.Tap(PathIn(page->parent.Get(), "Entry_5/Row")));
    h.Step();
    auto* web = Current<H5UIView>();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->Title->text(), "Training");
    Back();

    // A topic without entries still opens and still ends with its version row.
    auto* empty = OpenTopic(7, "Nothing here");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Rows(empty->parent.Get()), (std::vector<std::string>{"E04ChechNewVersion"}));
}

TEST_F(HelpPagesTest, TheVersionRowComparesWithTheServersNewest) {
    auto* page = OpenTopic(3, "About");
    ASSERT_NE(page, nullptr);
    auto check = [&] {
        EXPECT_TRUE(ui.Tap(PathIn(page->parent.Get(), "E04ChechNewVersion/Row")));
        h.Step();
        Settle();
    };
    struct Case {
        const char* server;
        const char* updateType;
        const char* toast;  // empty: none
        int popup;          // 0 none, 1 mandatory, 2 with a close button
    };
    // Against the app's 1.2.0: 1.3 is newer because its second part, 3, beats 2, although it has
    // only two parts. For 1.1.9 the second part, 1, already decides that it is older, and the 9 no
    // longer counts. Update type 0 makes the pop-up mandatory, 1 gives it a close button. A
    // version of x brings up no pop-up.
    const Case cases[] = {{"1.2.0", "1", "Currently the latest version", 0},
                          {"1.3", "0", "", 1},
                          {"1.3", "1", "", 2},
                          {"1.1.9", "1", "App Version Exceed Server Version", 0},
                          {"x", "1", "", 0}};
    for (const auto& c : cases) {
        // Rows of earlier cases stay in the table. The 1.1.9 case follows two of 1.3 and must
        // still be the one compared, so newest means the latest row and not the highest number.
        ServerVersion(c.server, c.updateType);
        check();
        auto toasts = Toasts();
        if (*c.toast) {
            EXPECT_NE(std::find(toasts.begin(), toasts.end(), c.toast), toasts.end()) << c.server;
        }
        auto* pop = UpdatePopUp();
        EXPECT_EQ(pop != nullptr, c.popup != 0) << c.server;
        if (pop) {
            EXPECT_EQ(pop->IsMandatoryUpdate(), c.popup == 1) << c.server;
            EXPECT_EQ(pop->closeButton->gameObject()->activeSelf(), c.popup == 2) << c.server;
            // Destroyed at once, not at some later step, so the next round's UpdatePopUp cannot
            // find this one.
            engine::GameObject::DestroyImmediate(pop->gameObject());
        }
        // Clears the other pop-ups of this round as well, so nothing left on screen can be taken
        // for the next case's answer.
        for (auto* popup : engine::GameObject::FindObjectsOfType<engine::UIPopup>())
            engine::GameObject::DestroyImmediate(popup->gameObject());
    }
}

TEST_F(HelpPagesTest, ClosingTheUpdatePopUpWhileSignedInOnlyHidesIt) {
    auto* page = OpenTopic(3, "About");
    ASSERT_NE(page, nullptr);
    // Far above 1.2.0 and of type 1, so the pop-up comes with the close button this test needs.
    ServerVersion("9.0", "1");
    ASSERT_TRUE(ui.Tap(PathIn(page->parent.Get(), "E04ChechNewVersion/Row")));
    h.Step();
    Settle();
    auto* pop = UpdatePopUp();
    ASSERT_NE(pop, nullptr);
    // A weak handle, because closing destroys the pop-up while the test waits; the plain pointer
    // must not be used after the tap.
    engine::Weak<engine::UIPopup> popup(pop->gameObject()->GetComponent<engine::UIPopup>());
    ASSERT_TRUE(ui.Tap(pop->closeButton->gameObject()->Path()));
    // Hiding takes some time, so the test runs steps until the object is gone, and fails if it
    // outlasts the limit.
    EXPECT_TRUE(h.PumpUntil([&] { return !engine::UIPopup::IsAlive(popup); }, 10)) << "hidden";
    Settle();
    EXPECT_FALSE(GameEntry::UI->HasUIForm(UIFormAssetNames::View_Login)) << "no login form over the user's pages";
    // The page under the pop-up is still the current one, so closing neither left it nor opened
    // another on top.
    EXPECT_EQ(stack->CurrentPanel(), page);
}

}  // namespace
