/*
 * Checks the order in which the framework calls procedures and UI forms, during frames and at
 * shutdown. Stub procedures and forms append a short line per callback to one log, and the tests
 * compare it with the expected sequence. The fixture points g_log at its own vector and registers
 * three prefab templates before the test body runs. The application is a local of each test body,
 * so it is destroyed, with any callbacks that causes, before TearDown sets the pointer back to
 * null.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Templates.h"
#include "support/HeadlessApp.h"

using testing_support::HeadlessApp;

namespace {

std::vector<std::string>* g_log = nullptr;

// Declared ahead because First names it as the state to change to.
struct Second;
struct First : fw::ProcedureBase {
    void OnInit(fw::ProcedureOwner&) override { g_log->push_back("first:init"); }
    void OnEnter(fw::ProcedureOwner& owner) override {
        g_log->push_back("first:enter");
        // Stored on the owner before the change of state, since Second reads it as soon as it is
        // entered.
        owner.SetData("handover", fw::MakeVar<fw::VarInt32>(42));
        ChangeState<Second>(owner);
    }
    void OnUpdate(fw::ProcedureOwner&, float, float) override { g_log->push_back("first:update"); }
    void OnLeave(fw::ProcedureOwner&, bool shutdown) override {
        g_log->push_back(shutdown ? "first:leave-shutdown" : "first:leave");
    }
};
struct Second : fw::ProcedureBase {
    void OnInit(fw::ProcedureOwner&) override { g_log->push_back("second:init"); }
    void OnEnter(fw::ProcedureOwner& owner) override {
        auto* v = owner.GetData<fw::VarInt32>("handover");
        // A missing value is logged as -1, so a lost handover shows up in the compared log instead
        // of crashing on null.
        g_log->push_back("second:enter:" + std::to_string(v ? v->Value : -1));
        owner.RemoveData("handover");
    }
    void OnUpdate(fw::ProcedureOwner&, float, float) override { g_log->push_back("second:update"); }
    void OnLeave(fw::ProcedureOwner&, bool shutdown) override {
        g_log->push_back(shutdown ? "second:leave-shutdown" : "second:leave");
    }
};

// Renders open and close data together with its type. The pointer form of any_cast gives null on a
// mismatch and converts nothing, so true becomes ":bool true" and 5 becomes ":int 5". Empty data
// adds nothing, which leaves a plain "B:open". A bare string literal would be held as const char*
// and end as ":?", so the tests pass std::string.
std::string Describe(const std::any& d) {
    if (!d.has_value()) return "";
    if (auto* s = std::any_cast<std::string>(&d)) return ":" + *s;
    if (auto* i = std::any_cast<int>(&d)) return ":int " + std::to_string(*i);
    if (auto* b = std::any_cast<bool>(&d)) return *b ? ":bool true" : ":bool false";
    return ":?";
}

struct PageForm : fw::UIFormLogic {
    void OnInit(const std::any& d) override { fw::UIFormLogic::OnInit(d); Note("init"); }
    void OnOpen(const std::any& d) override {
        fw::UIFormLogic::OnOpen(d);
        Note("open" + Describe(d));
    }
    void OnClose(bool s, const std::any& d) override {
        fw::UIFormLogic::OnClose(s, d);
        Note((s ? "close-shutdown" : "close") + Describe(d));
    }
    void OnCover() override { Note("cover"); }
    void OnReveal() override { Note("reveal"); }
    // Counted, not logged, so pauses don't show up in the expected sequences.
    void OnPause() override { ++pauses; }
    int pauses = 0;
    void OnRecycle() override { Note("recycle"); }
    // One logic class serves all three prefabs; the object's name tells them apart, as in
    // "A:open:hello".
    void Note(const std::string& what) { g_log->push_back(gameObject()->name() + ":" + what); }
};

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = &log;
        engine::Templates::Register("Assets/UI/A.prefab", [](engine::GameObject& r) { r.AddComponent<PageForm>(); });
        engine::Templates::Register("Assets/UI/B.prefab", [](engine::GameObject& r) { r.AddComponent<PageForm>(); });
        engine::Templates::Register("Assets/UI/C.prefab", [](engine::GameObject& r) { r.AddComponent<PageForm>(); });
    }
    void TearDown() override {
        // Templates are registered globally, so they are dropped here and don't leak into the next
        // test.
        engine::Templates::Clear();
        g_log = nullptr;
    }
    std::vector<std::string> log;
};

}  // namespace

TEST_F(FrameworkTest, ProcedureMayChangeStateInsideItsEnter) {
    HeadlessApp h;
    h.BootFramework();
    h.Procedure()->AddProcedure<First>();
    h.Procedure()->AddProcedure<Second>();
    h.Procedure()->SetEntrance<First>();
    h.Step();
    // The first step ends inside Second, because First changes state while being entered. This
    // second step adds the single "second:update"; First is never updated.
    h.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"first:init", "second:init", "first:enter", "first:leave", "second:enter:42",
                                             "second:update"}))
        << "the entrance is entered at the end of the first frame";
    EXPECT_TRUE(h.Procedure()->IsCurrent<Second>());
    EXPECT_FALSE(h.Procedure()->Owner().HasData("handover"));
}

TEST_F(FrameworkTest, NewFormOpensCoveredThenTheRefreshRevealsItAndInstancesAreReused) {
    HeadlessApp h;
    h.BootFramework();
    h.Step();
    auto* ui = h.UI();
    int a = ui->OpenUIForm("Assets/UI/A.prefab", "UI", std::string("hello"));
    EXPECT_EQ(log, (std::vector<std::string>{"A:init", "A:open:hello", "A:reveal"}));
    auto* formA = ui->GetUIForm(a);
    ASSERT_NE(formA, nullptr);
    EXPECT_TRUE(formA->Visible());
    log.clear();
    int b = ui->OpenUIForm("Assets/UI/B.prefab", "UI");
    // The refresh works from the top down: the new form is revealed first, then the one below is
    // covered.
    EXPECT_EQ(log, (std::vector<std::string>{"B:init", "B:open", "B:reveal", "A:cover"}));
    EXPECT_EQ(ui->GetUIGroup("UI")->CurrentUIForm(), ui->GetUIForm(b));
    log.clear();
    ui->CloseUIForm(b);
    // The top form is covered before it closes, and the refresh then reveals the one below.
    EXPECT_EQ(log, (std::vector<std::string>{"B:cover", "B:close", "A:reveal"}));
    log.clear();
    h.Step();
    // Recycling waits for the next step and isn't part of the close call.
    EXPECT_EQ(log, (std::vector<std::string>{"B:recycle"}));
    log.clear();
    auto* before = ui->GetUIForm(a);
    // The false skips the refresh after closing. The step that follows lets the form be recycled,
    // so that opening the asset again can reuse it.
    ui->CloseUIForm(a, false);
    h.Step();
    ui->OpenUIForm("Assets/UI/A.prefab", "UI");
    EXPECT_EQ(ui->GetUIForm("Assets/UI/A.prefab"), before) << "the pooled instance comes back";
    // The log was cleared before the close, so a second init of the same instance would be counted
    // here.
    EXPECT_EQ(std::count(log.begin(), log.end(), "A:init"), 0) << "OnInit runs once per instance";
    // Opening an unknown asset still returns a number, but no form is found under it.
    int bad = ui->OpenUIForm("Assets/UI/Missing.prefab", "UI");
    EXPECT_EQ(ui->GetUIForm(bad), nullptr);
}

TEST_F(FrameworkTest, CloseWithoutRefreshLeavesTheFormBelowCoveredAndOpenDataNeverTurnsIntoThePauseFlag) {
    HeadlessApp h;
    h.BootFramework();
    h.Step();
    auto* ui = h.UI();
    int a = ui->OpenUIForm("Assets/UI/A.prefab", "UI");
    // Cast to the stub type to reach its pause counter.
    auto* formA = dynamic_cast<PageForm*>(ui->GetUIForm(a));
    int b = ui->OpenUIForm("Assets/UI/B.prefab", "UI", true);
    int c = ui->OpenUIForm("Assets/UI/C.prefab", "UI", 5);
    EXPECT_NE(std::find(log.begin(), log.end(), "B:open:bool true"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "C:open:int 5"), log.end());
    EXPECT_FALSE(ui->GetUIForm(b)->PauseCoveredUIForm()) << "a bool is open data, not the flag";
    EXPECT_FALSE(ui->GetUIForm(c)->PauseCoveredUIForm());
    EXPECT_EQ(formA->pauses, 0);

    log.clear();
    ui->CloseUIForm(c, false);
    EXPECT_EQ(log, (std::vector<std::string>{"C:cover", "C:close"})) << "B is not revealed in between";
    log.clear();
    ui->CloseUIFormWithData(ui->GetUIForm(b), std::string("bye"), true);
    // There is no "B:cover" here: B was covered when C opened and was not revealed since, so it
    // closes straight away.
    EXPECT_EQ(log, (std::vector<std::string>{"B:close:bye", "A:reveal"})) << "B stayed covered";

    // The options record stands before the open data, so the 7 is still data. Only the named flag
    // differs from the record's defaults.
    int d = ui->OpenUIForm("Assets/UI/B.prefab", "UI", fw::OpenUIFormOptions{.pauseCoveredUIForm = true}, 7);
    EXPECT_TRUE(ui->GetUIForm(d)->PauseCoveredUIForm());
    EXPECT_EQ(formA->pauses, 1) << "the flag given as its own record pauses the form below";
}

namespace {
struct Keeper : engine::Component {
    int ticks = 0;
};
// Counts first and then waits, so it adds one tick per frame and never finishes by itself. It uses
// the raw pointer on each round, so the component has to outlive it; here the keeper runs its own
// routine.
engine::Routine Tick(Keeper* k) {
    for (;;) {
        ++k->ticks;
        co_await engine::WaitFrame();
    }
}
}  // namespace

TEST_F(FrameworkTest, ShutdownClosesFormsStopsProceduresAndSparesKeptObjects) {
    HeadlessApp h;
    h.app().Scenes().Register("Next", [](engine::Scene&) { engine::GameObject::Create("next-root"); });
    h.BootFramework();
    h.Procedure()->AddProcedure<First>();
    h.Procedure()->AddProcedure<Second>();
    h.Procedure()->SetEntrance<First>();
    h.Step();
    h.UI()->OpenUIForm("Assets/UI/A.prefab", "UI");
    engine::GameObject* keptObject = engine::GameObject::Create("Keeper (Singleton)");
    // Marked before the shutdown and the scene load, which would otherwise take the object along.
    engine::GameObject::DontDestroyOnLoad(keptObject);
    auto* keeper = keptObject->AddComponent<Keeper>();
    keeper->StartCoroutine(Tick(keeper));
    log.clear();
    h.Base()->Shutdown(fw::ShutdownType::None);
    h.app().Scenes().LoadScene("Next");
    // The procedure leaves first, then the form is covered and closed. Both get the shutdown flag,
    // and it is Second that leaves because First has already handed over.
    EXPECT_EQ(log, (std::vector<std::string>{"second:leave-shutdown", "A:cover", "A:close-shutdown"}));
    h.Step();
    h.Step();
    EXPECT_EQ(fw::Registry::Get<fw::UIComponent>(), nullptr) << "the framework's components are gone";
    EXPECT_NE(engine::GameObject::Find("next-root"), nullptr);
    // Read after the scene change has settled, so that one more step must add exactly one.
    int ticks = keeper->ticks;
    h.Step();
    EXPECT_EQ(keeper->ticks, ticks + 1) << "kept objects and their routines survive";
    EXPECT_FALSE(h.app().IsQuitting());
}
