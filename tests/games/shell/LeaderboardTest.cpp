// The stored leaderboards and the summary panel they feed.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/canvas/Image.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Text.h"
#include "engine/core/GameObject.h"
#include "engine/io/PlayerPrefs.h"
#include "games/shell/IconManager.h"
#include "games/shell/SaveHelper.h"
#include "games/shell/SummaryPanel.h"
#include "games/shell/UserNameManager.h"
#include "support/HeadlessApp.h"

namespace {
using namespace std::chrono;

// Turns a local date and minute into game ticks. local_days names no time zone, so the value
// handed to FromLocal is the same whatever zone the machine is set to.
std::int64_t Ticks(int y, unsigned m, unsigned d, int hh, int mm) {
    return GameTicks::FromLocal(local_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm});
}

// Puts a player name and a clock of its own behind the static hooks the leaderboard code reads.
// The hooks capture the fixture itself, so a test that assigns `player` or `now` changes what the
// next call returns, with no need to install them again.
class Leaderboard : public ::testing::Test {
protected:
    void SetUp() override {
        UserNameManager::NameSource = [this] { return player; };
        GameTicks::Now = [this] { return now; };
    }
    void TearDown() override {
        // These hooks are static and outlive the fixture. Left set, they would read members of a
        // destroyed object in the next test.
        UserNameManager::NameSource = nullptr;
        GameTicks::Now = nullptr;
        WallGame::SummaryPanel::WallScore = nullptr;
        IconManager::LastScreen = nullptr;
    }
    static std::string Stored() { return engine::PlayerPrefs::Store().GetString(SaveHelper::Key_WallGameRecord); }
    static std::vector<int> StoredScores() {
        std::vector<int> out;
        for (auto& p : SaveHelper::GetWallGamePlayers()) out.push_back(p.Score);
        return out;
    }
    // A panel with `rows` row objects, hidden until a run ends.
    WallGame::SummaryPanel* Panel(int rows) {
        auto* go = engine::GameObject::Create("SummaryPanel");
        // Made inactive before the component is added, so the texts and rows below are in place by
        // the time Run() activates the panel.
        go->SetActive(false);
        auto* panel = go->AddComponent<WallGame::SummaryPanel>();
        panel->scoreText = engine::GameObject::Create("Score", go)->AddComponent<engine::Text>();
        panel->countDownText = engine::GameObject::Create("CountDown", go)->AddComponent<engine::Text>();
        engine::GameObject::Create("RawImage", engine::GameObject::Create("Image", go))->AddComponent<engine::RawImage>();
        for (int i = 0; i < rows; ++i) {
            auto* row = engine::GameObject::Create("Row" + std::to_string(i), go);
            for (const char* t : {"NameText", "ScoreText", "DateText"})
                engine::GameObject::Create(t, row)->AddComponent<engine::Text>();
            engine::GameObject::Create("HeadPhotoImg", engine::GameObject::Create("HeadPhotoBorder", row))
                ->AddComponent<engine::RawImage>();
            panel->rankUIs.push_back(row);
        }
        return panel;
    }
    // Shows the panel of a run set up now that scored `score`.
    WallGame::SummaryPanel* Run(float score, int rows = 5) {
        // Has to be set before the panel is activated, since showing it is what reads the score.
        // The score is captured by value because the hook outlives this call.
        WallGame::SummaryPanel::WallScore = [score] { return score; };
        auto* panel = Panel(rows);
        panel->gameObject()->SetActive(true);
        return panel;
    }
    static std::string Text(engine::GameObject* row, const char* child) {
        return row->FindChild(child)->GetComponent<engine::Text>()->text();
    }

    testing_support::HeadlessApp host;
    std::string player = "Ann";
    std::int64_t now = Ticks(2026, 3, 3, 9, 5);
};

// Each case stores the earlier scores, shows a panel and compares both the visible rows and the
// whole stored list. With seven stored runs and a new 65, eight scores are stored but five fit on
// the panel, so 30, 20 and 10 are kept without being shown.
TEST_F(Leaderboard, RunsAreAppendedSortedBestFirstShownAndStoredWhole) {
    struct Case {
        const char* what;
        std::vector<int> before;  // stored scores, in their order
        float score;
        int rows;
        std::vector<int> shown;
        std::vector<int> stored;
    };
    const std::vector<Case> cases{
        {"first run ever", {}, 40, 5, {40}, {40}},
        {"30, 80, 50 stored in that order", {30, 80}, 50, 5, {80, 50, 30}, {80, 50, 30}},
        {"seven runs, five rows", {10, 70, 20, 60, 30, 50, 40}, 65, 5, {70, 65, 60, 50, 40},
         {70, 65, 60, 50, 40, 30, 20, 10}},
        {"a fraction is stored truncated", {}, 86.7f, 3, {86}, {86}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one store, so the records of the case before have to go first.
        engine::PlayerPrefs::Store().DeleteKey(SaveHelper::Key_WallGameRecord);
        // An empty `before` leaves the key missing instead of saving an empty list, which is the
        // state of a first run.
        if (!c.before.empty()) {
            std::vector<WallGamePlayer> list;
            for (int s : c.before) list.push_back({s, "Old", now});
            SaveHelper::SaveWallGamePlayers(list);
        }
        auto* panel = Run(c.score, c.rows);
        std::vector<int> shown;
        // Rows without a record are hidden and must be skipped, because std::stoi throws on text
        // that holds no number.
        for (auto& row : panel->rankUIs)
            if (row->activeSelf()) shown.push_back(std::stoi(Text(row.Get(), "ScoreText")));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(StoredScores(), c.stored);
        engine::GameObject::DestroyImmediate(panel->gameObject());
    }
}

TEST_F(Leaderboard, ThePanelShowsTheRunsScoreNameAndDateAndCountsDownPastZero) {
    auto* panel = Run(86.7f, 2);
    // The run's own score keeps its fraction here, while the stored record is cut to a whole
    // number, 86.
    EXPECT_EQ(panel->scoreText->text(), "86.7");
    engine::GameObject* first = panel->rankUIs[0].Get();
    EXPECT_EQ(Text(first, "NameText"), "Ann");
    EXPECT_EQ(Text(first, "DateText"), "03.03 09:05");
    EXPECT_FALSE(panel->rankUIs[1]->activeSelf());
    // Stored members in their written order, as plain numbers and strings.
    auto stored = nlohmann::ordered_json::parse(Stored());
    ASSERT_TRUE(stored.is_array());
    // ordered_json keeps members in the order they were written. Plain json would sort them by
    // key, giving DateTimeTicks, Name, Score, and the order could not be checked.
    std::vector<std::string> keys;
    for (auto& [k, v] : stored[0].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"Score", "Name", "DateTimeTicks"}));
    EXPECT_EQ(stored[0]["DateTimeTicks"].get<std::int64_t>(), now);
    // The countdown does not stop at zero: after 10.5 virtual seconds the text and the counter
    // both stand at -1.
    host.RunFor(10.5);
    EXPECT_EQ(panel->countDownText->text(), "-1");
    EXPECT_EQ(panel->CountDownRemainderTime, -1);
}

TEST_F(Leaderboard, TheNameFieldShowsThePlayersNameReadAnew) {
    auto* go = engine::GameObject::Create("Name");
    auto* field = go->AddComponent<engine::InputField>();
    go->AddComponent<UserNameManager>();
    // The field is filled while the app runs a frame, not when the component is added.
    host.Step();
    EXPECT_EQ(field->text(), "Ann");
    player = "Bo";
    // UserName() asks the name source on each call, so the new name shows at once.
    EXPECT_EQ(UserNameManager::UserName(), "Bo");
}

TEST(GameRecords, MembersReadByNameAndBadStoredTextReadsEmpty) {
    auto torch = SaveHelper::FromJson<TorchGamePlayer>(
        R"([{"Score": 12, "DateTimeTicks": 5, "Name": "B"}, 7, {"Name": 3, "Score": "x"}])", "t");
    // Three elements go in and two come out: the bare 7 is no object and is dropped, while the
    // object with mistyped members is kept with defaults.
    ASSERT_EQ(torch.size(), 2u);
    EXPECT_EQ(torch[0].Name, "B");
    EXPECT_EQ(torch[0].Score, 12);
    EXPECT_EQ(torch[0].DateTimeTicks, 5);
    EXPECT_EQ(torch[1].Name, "");  // wrong types read as defaults
    EXPECT_EQ(torch[1].Score, 0);
    // Empty text, an object instead of an array, text that is not JSON, and a JSON string whose
    // content merely looks like an array.
    for (const char* bad : {"", "{}", "not json", "\"[]\""})
        EXPECT_TRUE(SaveHelper::FromJson<WallGamePlayer>(bad, "w").empty()) << bad;
    // The member order belongs to each record type: here Score leads and Hearts follows, while the
    // reaction flow record below begins with Name.
    EXPECT_EQ(SaveHelper::ToJson(std::vector<MoleGamePlayer>{{7, 2, "M", 9}}),
              R"([{"Score":7,"Hearts":2,"Name":"M","DateTimeTicks":9}])");
    EXPECT_EQ(SaveHelper::ToJson(std::vector<ReactionFlowGamePlayer>{{"R", 4, 1}}),
              R"([{"Name":"R","Score":4,"DateTimeTicks":1}])");
}

// A tick is 100 ns, so a day has 864,000,000,000 of them. From 0001-01-01 to 1970-01-01 there are
// 719,162 days, and the product is the constant below.
TEST(GameRecords, TicksCountFromYearOneOfTheLocalClock) {
    // 1970-01-01 00:00 is 621355968000000000 ticks.
    EXPECT_EQ(GameTicks::FromLocal(local_seconds{}), 621355968000000000LL);
    // MM is the month and mm the minute; 12 and 59 differ, so swapping them would show. HH runs to
    // 23.
    EXPECT_EQ(GameTicks::Format(Ticks(2026, 12, 31, 23, 59), "yyyy-MM-dd HH:mm:ss"), "2026-12-31 23:59:00");
}

}  // namespace
