// The battle screens' small parts on the headless app without a room: the
// start countdown, the rate text, the member lists' operations, the rank
// list and a tile's microphone state from volume reports.

#include <gtest/gtest.h>

#include "battle/pages/BattlePages.h"
#include "battle/pages/BattleWidgets.h"
#include "battle/pages/DZ03_BattleRoom.h"
#include "battle/pages/MemberLists.h"
#include "battle/pages/RTCRank.h"
#include "engine/canvas/Canvas.h"
#include "services/analytics/DareBPM.h"
#include "support/HeadlessApp.h"
#include "ui/theme/PageKit.h"

namespace {

// Boots a headless app with one canvas before each test, calls the battle widgets directly and
// reads the outcome back from labels, list slots and active flags. The countdown test moves
// virtual time on in small fixed steps. The member list test runs its steps in order on one list,
// so each step starts from what the one before left. The rank test also goes through static fields
// of DareBPM and DZ03_BattleRoom, which outlive a test, so its cases set those fields before they
// hand over a list.
class BattleWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.BootFramework();
        canvas = engine::GameObject::Create("Canvas");
        canvas->ReplaceTransform<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
    }
    testing_support::HeadlessApp h;
    engine::GameObject* canvas = nullptr;
};

TEST_F(BattleWidgetsTest, StartCountdownShowsEachSecondAndCompletesAtZero) {
    auto* go = engine::GameObject::Create("Count", canvas);
    auto* count = go->AddComponent<StartOnlineBattleCountDown>();
    auto* text = theme::AddLabel(*go, "Text", "before", theme::TextRole::Display);
    count->CountDownTime = engine::Weak<engine::Text>(text);
    h.Step();

    int done = 0;
    // With zero seconds the callback runs inside the call, before a frame passes, and the label
    // keeps its old text.
    count->StartCountDown(0, [&] { ++done; });
    EXPECT_EQ(done, 1) << "0 completes at once";
    EXPECT_EQ(text->text(), "before");

    std::vector<std::string> shown;
    count->StartCountDown(5, [&] { ++done; });
    // 48 steps of 0.1 s make 4.8 s. The label is read before each step, so the first read sees the
    // "5" that StartCountDown wrote itself. Only changes are stored, so the list holds each second
    // once however many frames showed it.
    for (int i = 0; i < 48; ++i) {
        if (shown.empty() || shown.back() != text->text()) shown.push_back(text->text());
        h.Step(0.1f);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_EQ(done, 1) << "not before 5 s";
    // 4.8 s plus 0.3 s is 5.1 s, far enough past 5 s that rounding in the summed float steps can't
    // delay the callback. The label stays at "1", as a "0" is not shown at the end.
    h.Step(0.3f);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(text->text(), "1");
}

TEST_F(BattleWidgetsTest, RateAndCountdownTexts) {
    EXPECT_EQ(UpdateNetSpeed::Format(8192), "1.0MB/s");
    EXPECT_EQ(UpdateNetSpeed::Format(0), "0.0MB/s");
    // 8192 makes 1.0, so this is 1536 / 8192 = 0.1875. Showing 0.2 means the one decimal is
    // rounded; cutting it off would give 0.1.
    EXPECT_EQ(UpdateNetSpeed::Format(1536), "0.2MB/s");
    EXPECT_EQ(DZ03_BattleRoom::FormatCountDown(180), "03:00");
    EXPECT_EQ(DZ03_BattleRoom::FormatCountDown(59), "00:59");
    EXPECT_EQ(DZ03_BattleRoom::FormatCountDown(1), "00:01");
}

TEST_F(BattleWidgetsTest, MemberListOperations) {
    auto* content = engine::GameObject::Create("Content", canvas);
    content->ReplaceTransform<engine::RectTransform>();
    auto* grid = content->AddComponent<RTM::RTMBasicGridAdapter>();
    grid->content = engine::Weak<engine::GameObject>(content);
    grid->makeSlot = [](engine::GameObject& parent) { return MakeWatcherEntry(parent); };
    auto* list = content->AddComponent<RTMMemberList>();
    list->grid = engine::Weak<RTM::RTMBasicGridAdapter>(grid);
    list->Clear();  // not yet initialised: left alone
    h.Step();
    // The steps below need an initialised list, since Clear does nothing before that, so the test
    // stops here if one frame was not enough.
    ASSERT_TRUE(list->IsInitialized());

    using Ids = std::vector<int>;
    struct Step {
        const char* name;
        std::function<void()> act;
        Ids expected;
    };
    // Each expected list is the next step's start. RemoveUser({3}) turns {3, 1, 3, 7, 7, 2} into
    // {1, 3, 7, 7, 2}, so the second 3 stays. Both 7s went in because AddUser compares new ids
    // with those already shown, not with each other.
    const Step steps[] = {
        {"reset keeps order and repeats", [&] { list->ResetItems({3, 1, 3}); }, {3, 1, 3}},
        {"an id already shown is not added", [&] { list->AddUser({1}); }, {3, 1, 3}},
        {"the same new id twice is added twice", [&] { list->AddUser({7, 7, 2}); }, {3, 1, 3, 7, 7, 2}},
        {"remove takes the first match only", [&] { list->RemoveUser({3}); }, {1, 3, 7, 7, 2}},
        {"an unknown id changes nothing", [&] { list->RemoveUser({99}); }, {1, 3, 7, 7, 2}},
        {"reset with nothing empties", [&] { list->ResetItems({}); }, {}},
        {"clear empties an initialised grid", [&] { list->ResetItems({5}); list->Clear(); }, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(list->UserIDs(), s.expected);
        size_t shown = 0;
        // A slot may be hidden or its object gone, so only live, active ones count. The running
        // count doubles as the position in the expected ids, which checks the order as well as the
        // number.
        for (const auto& slot : grid->Slots()) {
            auto* go = slot.root.Get();
            if (go && go->activeSelf()) {
                EXPECT_EQ(slot.tile->UserID, s.expected[shown]);
                ++shown;
            }
        }
        EXPECT_EQ(shown, s.expected.size()) << "one shown slot per item";
    }
}

TEST_F(BattleWidgetsTest, RankListPlacesAndEndAnalytics) {
    auto* area = engine::GameObject::Create("Rank", canvas);
    auto* rank = area->AddComponent<RTCRank>();
    // Used both for the three fixed places and by the prefab factory below, so orders() can read
    // every row through the same component.
    auto row = [&](const char* name) {
        auto* go = engine::GameObject::Create(name, area);
        auto* item = go->AddComponent<RTCRankItem>();
        item->UserName = engine::Weak<engine::Text>(theme::AddLabel(*go, "Name", "", theme::TextRole::Body));
        item->UserScore = engine::Weak<engine::Text>(theme::AddLabel(*go, "Score", "", theme::TextRole::Body));
        item->ScoreOrder = engine::Weak<engine::Text>(theme::AddLabel(*go, "Order", "", theme::TextRole::Body));
        return go;
    };
    rank->rank1 = engine::Weak<RTCRankItem>(row("R1")->GetComponent<RTCRankItem>());
    rank->rank2 = engine::Weak<RTCRankItem>(row("R2")->GetComponent<RTCRankItem>());
    rank->rank3 = engine::Weak<RTCRankItem>(row("R3")->GetComponent<RTCRankItem>());
    auto* more = engine::GameObject::Create("More", area);
    rank->RandkList = engine::Weak<engine::GameObject>(more);
    // The row is built under the rank area and then moved under the content it is given, because
    // orders() looks for the places after the third among the children of "More".
    rank->rankItemPrefab = [&](engine::GameObject& content) {
        auto* go = row("Row");
        go->SetParent(&content);
        return go;
    };
    auto* has = engine::GameObject::Create("HasData", area);
    auto* none = engine::GameObject::Create("NoData", area);
    rank->HasData = engine::Weak<engine::GameObject>(has);
    rank->NoData = engine::Weak<engine::GameObject>(none);

    auto entry = [](const char* uuid, float score) {
        backend::battle::ScoreListItem s;
        s.userUuid = uuid;
        s.nickName = std::string("n-") + uuid;
        s.score = score;
        return s;
    };
    // Reads the three fixed places first and the scrolled rows after them, which is the order of
    // the ranking. Inactive rows are skipped, so a place without an entry adds no text.
    auto orders = [&] {
        std::vector<std::string> texts;
        for (auto* r : {rank->rank1.Get(), rank->rank2.Get(), rank->rank3.Get()})
            if (r->gameObject()->activeSelf()) texts.push_back(r->ScoreOrder->text() + " " + r->UserScore->text());
        for (const auto& c : more->children())
            if (c->activeSelf()) texts.push_back(c->GetComponent<RTCRankItem>()->ScoreOrder->text() + " " +
                                                 c->GetComponent<RTCRankItem>()->UserScore->text());
        return texts;
    };

    struct Case {
        const char* name;
        std::vector<backend::battle::ScoreListItem> list;
        int role;
        std::vector<std::string> rows;
        int ranking, score;
        bool noData;
    };
    // In the second case the scores sort to 99, 85.5, 60, 40, 10, so "me" is second. The row shows
    // 85.5 but the analytics value is 85: the fraction is cut, not rounded. A watcher (role 3)
    // gets 0 and 0 although "me" is in the list, and so does a battler who is not in it.
    const Case cases[] = {
        {"one entry", {entry("me", 85)}, 2, {"No.1 85"}, 1, 85, false},
        {"five sorted, two scroll",
         {entry("a", 10), entry("me", 85.5f), entry("c", 99), entry("d", 40), entry("e", 60)},
         1,
         {"No.1 99", "No.2 85.5", "No.3 60", "No.4 40", "No.5 10"},
         2,
         85,
         false},
        {"a watcher places nowhere", {entry("me", 70), entry("b", 90)}, 3, {"No.1 90", "No.2 70"}, 0, 0, false},
        {"a battler missing from the list", {entry("b", 90)}, 2, {"No.1 90"}, 0, 0, false},
    };
    // The case is copied, so SetRankData may reorder the list it gets without touching the table.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        // 7 is no case's expected ranking or score, so a value that was never written shows up.
        // The zeros for the watcher and the missing battler are therefore real writes.
        DareBPM::endRanking = 7;
        DareBPM::endScore = 7;
        DZ03_BattleRoom::roleCode = c.role;
        DZ03_BattleRoom::userUuid = "me";
        rank->SetRankData(c.list);
        h.Step();
        EXPECT_EQ(orders(), c.rows);
        EXPECT_EQ(DareBPM::endRanking, c.ranking);
        EXPECT_EQ(DareBPM::endScore, c.score);
        EXPECT_TRUE(has->activeSelf());
        EXPECT_FALSE(none->activeSelf());
    }

    std::vector<backend::battle::ScoreListItem> empty;
    // The last case left 0 here, so 7 is set again to tell "not written" from "written as 0".
    DareBPM::endRanking = 7;
    rank->SetRankData(empty);
    h.Step();
    EXPECT_TRUE(none->activeSelf());
    EXPECT_FALSE(has->activeSelf());
    EXPECT_EQ(DareBPM::endRanking, 7) << "no analytics for an empty list";
}

}  // namespace
