/*
 * Checks the shared helper functions of Brakmoor::Tool: food equivalents for calories, small text
 * and log helpers, week and date arithmetic, chart buckets, spreadsheet and CSV output, and
 * loading assets by path. The calculation and file tests need no app. The loading tests boot a
 * headless one, publish the game entries, pump until the callbacks have run, and clear the global
 * registrations at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/io/DataFolder.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"
#include "support/HeadlessApp.h"

using Brakmoor::Tool;
using namespace std::chrono;

namespace {
// Builds local time without a time zone, midnight unless an hour is given, so the results do not
// depend on the machine's zone.
Brakmoor::DateTime At(int y, unsigned m, unsigned d, int h = 0) {
    return local_days{year{y} / month{m} / day{d}} + hours{h};
}
backend::RowsItem Row(std::string created, int kcal) {
    backend::RowsItem r;
    r.createdTime = std::move(created);
    r.totalCalorie = kcal;
    return r;
}
}  // namespace

TEST(BrakmoorTool, CaloriesAsFood) {
    struct Case {
        int kcal;
        const char* food;
        int count;
    };
    // The food changes at 270 and at 810, and counts are rounded up. At 30 per ham, 31 gives 2.
    // From 270 the unit is an egg at 90, so 270 gives 3 and 809 gives 9. Up to 1200 two burgers
    // are enough, and 1201 needs a third.
    const Case cases[] = {{0, "ham", 0},   {29, "ham", 1},   {30, "ham", 1},      {31, "ham", 2},
                          {269, "ham", 9}, {270, "egg", 3},  {809, "egg", 9},     {810, "burger", 2},
                          {1200, "burger", 2}, {1201, "burger", 3}, {-5, "ham", 1}};
    for (const auto& c : cases) {
        std::string food;
        // Starts at a value no case expects, so a count left unwritten is noticed.
        int count = -1;
        Tool::Calories2Food(c.kcal, food, count);
        EXPECT_EQ(food, c.food) << c.kcal;
        EXPECT_EQ(count, c.count) << c.kcal;
    }
    EXPECT_EQ(Tool::FoodDisplayName("burger"), "Burgers");
    EXPECT_EQ(Tool::GetFoodTextureAsset("egg"), "Assets/_Brakmoor/_UI/ABTexture/Food/egg.png");
}

TEST(BrakmoorTool, TextsAndColourLog) {
    EXPECT_EQ(Tool::EmptyStringToZeroNumber(nullptr), "0");
    EXPECT_EQ(Tool::EmptyStringToZeroNumber(std::string()), "0");
    EXPECT_EQ(Tool::EmptyStringToZeroNumber(std::string("12")), "12");
    // Blanks are not treated as empty and come back unchanged.
    EXPECT_EQ(Tool::EmptyStringToZeroNumber(std::string("  ")), "  ");
    engine::LogCapture log;
    Tool::Log("Request Success:http://x/a", engine::Color(0, 1, 0, 1));
    // The colour is written as red, green, blue and alpha in two hex digits each, so (0, 1, 0, 1)
    // becomes 00FF00FF.
    EXPECT_TRUE(log.Contains("<color=#00FF00FF>Request Success:http://x/a</color>"));
}

TEST(BrakmoorTool, YearWeeks) {
    // 2026-01-01 is a Thursday: week 1 starts on Monday 2025-12-29.
    EXPECT_EQ(*Tool::GetWeekStartTime("20261"), At(2025, 12, 29));
    EXPECT_EQ(*Tool::ServerDataToDataTime_Week("20261"), "12-29/01-04");
    // 2023-01-01 is a Sunday: six days back.
    EXPECT_EQ(*Tool::GetWeekStartTime("20231"), At(2022, 12, 26));
    // The text is a four-digit year followed by the week number. Week 10 starts 9 * 7 = 63 days
    // after Monday 2025-12-29, on 2026-03-02, and its end is the start of the Sunday six days
    // later.
    EXPECT_EQ(*Tool::GetWeekEndTime("202610"), At(2026, 3, 8));
    EXPECT_EQ(*Tool::ServerDataToDataTime_Week("202610"), "03-02/03-08");
    EXPECT_FALSE(Tool::GetWeekStartTime("20x61").has_value());
    EXPECT_EQ(*Tool::ServerDataToDataTime("2026-03-02", "yyyy-MM-dd"), At(2026, 3, 2));
    EXPECT_FALSE(Tool::ServerDataToDataTime("2026-3-02", "yyyy-MM-dd").has_value());
    // The shape is right, but the day does not exist, so matching the pattern alone is not enough.
    EXPECT_FALSE(Tool::ServerDataToDataTime("2026-02-30", "yyyy-MM-dd").has_value());
}

TEST(BrakmoorTool, DailyBucketsAcrossAYearBoundary) {
    auto start = At(2025, 12, 20, 14);
    auto end = At(2026, 12, 20, 14);
    auto rows = Tool::CreateRowsData({Row("2025-12-20", 100), Row("2026-12-20", 200), Row("2024-05-01", 9)}, start,
                                     end, "day", "yyyy-MM-dd");
    // Both end days get a bucket: 365 days lie between them, which makes 366.
    ASSERT_EQ(rows.size(), 366u);
    EXPECT_EQ(rows[0].totalCalorie, 100);
    EXPECT_EQ(rows[0].createdTime, "2025-12-20") << "a placed row keeps its own label";
    EXPECT_EQ(rows[1].createdTime, "12-21");
    EXPECT_EQ(rows[365].totalCalorie, 200);
    // Index 12 is twelve days after 20 December. The first day of a new year carries the full
    // date, while other empty days show only month and day.
    EXPECT_EQ(rows[12].createdTime, "2026-01-01");
    EXPECT_EQ(rows[13].createdTime, "01-02");
    int total = 0;
    for (auto& r : rows) total += r.totalCalorie;
    EXPECT_EQ(total, 300) << "the 2024 row is left out";
    EXPECT_TRUE(Tool::CreateRowsData({}, start, end, "week", "yyyy-MM-dd").empty());
    auto weeks = Tool::CreateNullRows_Week(At(2026, 3, 2), At(2026, 3, 20));
    ASSERT_EQ(weeks.size(), 3u);
    // Three weeks start in the range, on 2, 9 and 16 March. This label ends with the start of the
    // next week, unlike the week text tested above, which ends on Sunday.
    EXPECT_EQ(weeks[0].createdTime, "03/02-03/09");
    auto months = Tool::CreateNullRows_Month(At(2026, 1, 31), At(2026, 4, 1));
    ASSERT_EQ(months.size(), 3u);
    // Starting from 31 January, the step to the next month must not skip February, which has no
    // such day.
    EXPECT_EQ(months[1].createdTime, "Feb");
    EXPECT_EQ(Tool::CreateNullRows_Year(At(2024, 6, 1), At(2026, 6, 1)).back().createdTime, "2026");
}

TEST(BrakmoorTool, SpreadsheetAndCsv) {
    engine::TempDataFolder folder;
    auto xlsx = folder.File("out.xlsx").string();
    // The returned optional holds an error, so no value means success. The missing directory below
    // is the case that gives one.
    EXPECT_FALSE(Tool::CreateExcel(xlsx, "Sheet1").has_value());
    EXPECT_FALSE(Tool::WriteExcel(xlsx, "Sheet1", {{"a", "1"}, {"b", "2"}}).has_value());
    EXPECT_GT(std::filesystem::file_size(xlsx), 0u);
    EXPECT_TRUE(Tool::WriteExcel(folder.File("missing/dir/x.xlsx").string(), "S", {}).has_value());
    auto csv = folder.File("out.csv").string();
    ASSERT_TRUE(Tool::DictionaryToCSV({{"a", "1"}, {"b", "2"}}, csv));
    std::ifstream in(csv);
    std::stringstream text;
    text << in.rdbuf();
    // Each value is followed by a semicolon, and a line break stands between rows but not after
    // the last.
    EXPECT_EQ(text.str(), "a;1;\nb;2;");
}

TEST(BrakmoorTool, YearWeekTextsOutOfShapeGiveNone) {
    // In turn: no week number, a week beyond the year, too many digits, and week 0.
    for (const char* text : {"2026", "202654", "2026123456789", "20260"})
        EXPECT_FALSE(Tool::GetWeekStartTime(text).has_value()) << text;
}

TEST(BrakmoorTool, TemplatesLoadByTheirAssetPathAndUnknownAssetsCallNothing) {
    testing_support::HeadlessApp h;
    h.BootFramework();
    GameEntry::PublishAll();
    const std::string wall = "Assets/Morvexa/WallComing/SheetMusicData/Walls/W.prefab";
    // Registers a builder under the asset path, so loading that path yields a TemplateAsset, from
    // which Instantiate() makes the object.
    engine::Templates::Register(wall, [](engine::GameObject& root) { engine::GameObject::Create("Brick", &root); });

    std::vector<std::string> loaded;
    std::string failure;
    engine::GameObject* instance = nullptr;
    Tool::LoadAssest(wall, [&](const std::string& name, const std::any& asset, float, const std::any&) {
        loaded.push_back(name);
        // The pointer form of any_cast gives null for another type instead of throwing, and
        // `instance` then stays null for the assertion below.
        if (auto* t = std::any_cast<engine::TemplateAsset>(&asset)) instance = engine::Templates::Instantiate(t->assetPath);
    });
    Tool::LoadAssest(
        "Assets/Morvexa/WallComing/SheetMusicData/Walls/None.prefab",
        [&](const std::string& name, const std::any&, float, const std::any&) { loaded.push_back(name); },
        [&](const std::string& error) { failure = error; });
    // Waits for both loads because neither is assumed to finish first.
    ASSERT_TRUE(h.PumpUntil([&] { return !loaded.empty() && !failure.empty(); }));
    // The unknown asset shares this list in its success callback, so a single entry proves that
    // only its failure callback ran.
    EXPECT_EQ(loaded, std::vector<std::string>{wall});
    ASSERT_NE(instance, nullptr);
    // The object is named after the file, without folder and extension.
    EXPECT_EQ(instance->name(), "W");
    EXPECT_NE(instance->FindChild("Brick"), nullptr);
    GameEntry::ClearAll();
    engine::Templates::Clear();
}

TEST(BrakmoorTool, OggSoundsLoadAsClipsInTheMixersFormat) {
    testing_support::HeadlessApp h;
    h.BootFramework();
    GameEntry::PublishAll();
    std::shared_ptr<engine::AudioClip> clip;
    std::string failure;
    Tool::LoadAssest("Assets/resources/Sounds/upgrade.ogg",
                     [&](const std::string&, const std::any& asset, float, const std::any&) {
                         if (auto* c = std::any_cast<std::shared_ptr<engine::AudioClip>>(&asset)) clip = *c;
                     });
    Tool::LoadAssest(
        "Assets/resources/Sounds/none.ogg", [&](const std::string&, const std::any&, float, const std::any&) {},
        [&](const std::string& error) { failure = error; });
    ASSERT_TRUE(h.RunUntil([&] { return clip && !failure.empty(); }, 2));
    EXPECT_EQ(clip->name(), "upgrade");
    // The clip must already match the mixer's sample rate and channel count, whatever format the
    // file itself has.
    EXPECT_EQ(clip->frequency(), engine::Audio::mixer().format().sampleRate);
    EXPECT_EQ(clip->channels(), engine::Audio::mixer().format().channels());
    EXPECT_NEAR(clip->length(), 0.71, 0.05);
    GameEntry::ClearAll();
}
