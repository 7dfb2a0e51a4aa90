/*
 * Checks which page opens, and which video index is stored, when the user moves between the videos
 * of a course. Each case puts a course and an index into the data nodes, opens the details page
 * with another page over it, and calls one jump function. The outcome is read from the index node,
 * the current panel, the toast and a log of page events. The pages are bare forms that only record
 * being opened and revealed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "framework/DataNodeComponent.h"
#include "framework/Framework.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "shell/UIViewForm.h"
#include "support/HeadlessApp.h"
#include "training/navigation/JumpCourseUtility.h"

using J = JumpCourseUtility;
using Names = UIFormAssetNames;

namespace {

// Templates create the pages, so a test cannot hand them its log; they reach it through this
// pointer. Page writes through it unchecked, so pages may open only between SetUp and TearDown.
std::vector<std::string>* g_log = nullptr;

struct Page : UIViewForm {
    void OnOpen(const std::any& d) override {
        UIViewForm::OnOpen(d);
        g_log->push_back("open " + gameObject()->name());
    }
    void OnReveal() override {
        UIViewForm::OnReveal();
        g_log->push_back("reveal " + gameObject()->name());
    }
};

class JumpCourseTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = &log;
        engine::Screen::Reset();
        // Every page that a case starts from or lands on is registered here; a case with a new
        // page needs its name added.
        for (const auto* asset : {&Names::View_D01, &Names::View_D01_4_1, &Names::View_D03, &Names::View_D03_1,
                                  &Names::View_D09_1, &Names::View_D06})
            engine::Templates::Register(*asset, [](engine::GameObject& root) { root.AddComponent<Page>(); });
        UIStack::RegisterPopupTemplates();
        fw::FrameworkOptions options;
        options.addUIComponent = [](engine::GameObject& go) -> fw::UIComponent* {
            return go.AddComponent<MorvexaUIComponent>();
        };
        fw::BuildFramework(options);
        engine::GameObject::Create("UIStack")->AddComponent<UIStack>();
        // The framework and the UIStack object get one frame before PublishAll, and GameEntry::UI
        // is used only after that call.
        h.Step();
        GameEntry::PublishAll();
        GameEntry::UI->AddUIGroup(MorvexaConfig::UIGroupName);
    }
    // Entries, templates and popups are global, so they are emptied for the next test. The log
    // pointer goes last, while the log it points to still exists.
    void TearDown() override {
        GameEntry::ClearAll();
        engine::Templates::Clear();
        engine::PopupKit::Clear();
        g_log = nullptr;
    }

    // The details page with the course, and the workout page on top.
    fw::UIFormLogic* Open(const std::vector<std::string>& videoTypes, int index, const std::string& page) {
        backend::CourseDetailsInfo course;
        for (const auto& type : videoTypes) {
            backend::TMorvexaVideo v;
            v.videoType = type;
            course.videoList.push_back(v);
        }
        // Both nodes are in place before either page opens, and they stay set until the next call
        // replaces them.
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfo, fw::MakeVar<VarCourseDetailsInfo>(course));
        GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(index));
        GameEntry::UIStack->PushAndOpen(Names::View_D01);
        GameEntry::UIStack->PushAndOpen(page);
        h.Step();
        // Drops the events of this setup, so the log then holds only what the jump itself causes.
        log.clear();
        return GameEntry::UIStack->CurrentPanel();
    }
    int Index() {
        auto* v = GameEntry::DataNode->GetData<fw::VarInt32>(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex);
        // A missing node also reads as -1, the same value that the negative index case stores on
        // purpose.
        return v ? v->Value : -1;
    }
    // Returns the text of the first live popup that has a label, or an empty string if there is
    // none. A toast left from an earlier case would be found too, hence the wait at the end of
    // each case.
    std::string Toast() {
        for (auto* pop : engine::GameObject::FindObjectsOfType<engine::UIPopup>())
            if (engine::UIPopup::IsAlive(pop) && pop->Label(0)) return pop->Label(0)->text();
        return {};
    }

    testing_support::HeadlessApp h;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(JumpCourseTest, NeighboursTheirPagesAndTheToasts) {
    const std::string D01_4_1 = "View_D01_4_1", D03 = "View_D03", D03_1 = "View_D03_1", D09_1 = "View_D09_1";
    // A case either opens a page and has a null toast, or leaves opens empty and names the toast;
    // the loop reads toast only in the second form.
    struct Case {
        const char* what;
        std::vector<std::string> types;
        int index;
        std::string from;
        std::function<void(fw::UIFormLogic*)> call;
        std::string opens;  // page name, or "" for the toast
        int index_after;
        const char* toast;
    };
    // The function called and the neighbour's type string together pick the page. A neighbour of
    // type "12" opens View_D01_4_1 from the smart call with true, View_D03_1 from the normal call
    // and View_D09_1 from the AR call. The last two cases start outside the list: the index must
    // stay as it was, and the direction decides the toast.
    const std::vector<Case> cases{
        {"one video: previous", {"1"}, 0, Names::View_D03, [](auto f) { J::GotoLastSmartCourse(f, true); }, "", 0, J::FirstCourseText},
        {"one video: next", {"1"}, 0, Names::View_D03, [](auto f) { J::GotoNextSmartCourse(f, true); }, "", 0, J::LastCourseText},
        {"first: previous normal", {"0", "0"}, 0, Names::View_D03_1, [](auto f) { J::GotoLastNormalCourse(f); }, "", 0, J::FirstCourseText},
        {"last: next AR", {"2", "2"}, 1, Names::View_D09_1, [](auto f) { J::GotoNextARCourse(f); }, "", 1, J::LastCourseText},
        {"smart: next offers normal only", {"1", "0"}, 0, Names::View_D03, [](auto f) { J::GotoNextSmartCourse(f, true); }, D03_1, 1, nullptr},
        {"smart: next with calibration", {"1", "12"}, 0, Names::View_D03, [](auto f) { J::GotoNextSmartCourse(f, true); }, D01_4_1, 1, nullptr},
        {"smart: previous without calibration", {"1", "1"}, 1, Names::View_D03, [](auto f) { J::GotoLastSmartCourse(f, false); }, D03, 0, nullptr},
        {"normal: next", {"0", "12"}, 0, Names::View_D03_1, [](auto f) { J::GotoNextNormalCourse(f); }, D03_1, 1, nullptr},
        {"AR: next offers AR and smart", {"2", "12"}, 0, Names::View_D09_1, [](auto f) { J::GotoNextARCourse(f); }, D09_1, 1, nullptr},
        {"AR: previous without AR", {"01", "2"}, 1, Names::View_D09_1, [](auto f) { J::GotoLastARCourse(f); }, D03_1, 0, nullptr},
        {"results: train again", {"1", "1"}, 1, Names::View_D06, [](auto f) { J::GotoCourseWithPose(f, 1); }, D01_4_1, 1, nullptr},
        {"results: again in AR", {"2"}, 0, Names::View_D06, [](auto f) { J::GotoARCourse(f, 0); }, D09_1, 0, nullptr},
        {"an index past the list", {"1", "1"}, 5, Names::View_D03, [](auto f) { J::GotoNextSmartCourse(f, true); }, "", 5, J::LastCourseText},
        {"a negative index", {"1", "1"}, -1, Names::View_D03, [](auto f) { J::GotoLastSmartCourse(f, true); }, "", -1, J::FirstCourseText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* from = Open(c.types, c.index, c.from);
        ASSERT_NE(from, nullptr);
        c.call(from);
        h.Step();
        EXPECT_EQ(Index(), c.index_after);
        if (c.opens.empty()) {
            // An empty log means that no page opened and that the old one was not revealed again.
            EXPECT_TRUE(log.empty()) << "the page stays";
            EXPECT_EQ(Toast(), c.toast);
        } else {
            EXPECT_EQ(log, (std::vector<std::string>{"open " + c.opens, "reveal " + c.opens}))
                << "the details page is not revealed in between";
            EXPECT_EQ(GameEntry::UIStack->CurrentPanel()->gameObject()->name(), c.opens);
        }
        // Two steps back remove the upper page and then the details page, so the next case does
        // not build on this one's stack.
        GameEntry::UIStack->Back();
        GameEntry::UIStack->Back();
        h.RunFor(3.0);  // the toast goes
    }
}

TEST_F(JumpCourseTest, NeighbourTestsAndMissingNodes) {
    // From index 1, the previous video is "1", which is smart but not AR, and the next is "0",
    // which is neither.
    Open({"1", "2", "0"}, 1, Names::View_D03);
    EXPECT_EQ(J::CanGotoLastCourse(), (std::pair<bool, int>{true, 0}));
    EXPECT_EQ(J::CanGotoNextCourse(), (std::pair<bool, int>{true, 2}));
    EXPECT_TRUE(J::LastCourseIsSmart());
    EXPECT_FALSE(J::LastCourseIsAR());
    EXPECT_FALSE(J::NextCourseIsSmart());
    EXPECT_FALSE(J::NextCourseIsAR());
    GameEntry::DataNode->SetData(DataNoteConfig::CurrentCourseDetailsInfoVideoIndex, fw::MakeVar<fw::VarInt32>(2));
    // At the end of the list the pair carries the current index, 2, not one past it.
    EXPECT_EQ(J::CanGotoNextCourse(), (std::pair<bool, int>{false, 2}));
    EXPECT_FALSE(J::NextCourseIsSmart());

    // Only the course is removed; the index node remains, so the calls below must cope with an
    // index that has no list.
    GameEntry::DataNode->RemoveNode(DataNoteConfig::CurrentCourseDetailsInfo);
    EXPECT_FALSE(J::CanGotoLastCourse().first);
    EXPECT_FALSE(J::CanGotoNextCourse().first);
    EXPECT_FALSE(J::LastCourseIsSmart());
    auto* page = GameEntry::UIStack->CurrentPanel();
    J::GotoNextNormalCourse(page);
    h.Step();
    EXPECT_EQ(GameEntry::UIStack->CurrentPanel(), page);
    // Without a course, a jump forward ends just as it does at the last video: same page, same
    // toast.
    EXPECT_EQ(Toast(), J::LastCourseText);
}
