// The calorie details page filled from a reply of 366 days and one of 100
// workouts, laid out and drawn at 720 x 1280: the requests' answers (from a
// scripted request layer), the chart, the label bar, the 100 rows sorted, the
// layout and one off-screen render.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "account/records/RecordPages.h"
#include "backend/address/ServerAddresses.h"
#include "backend/api/HttpRequest.h"
#include "backend/api/MorvexaWebAPIBase.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Templates.h"
#include "engine/io/DataFolder.h"
#include "engine/popup/PopupKit.h"
#include "engine/render/Offscreen.h"
#include "platform/http/FakeHttpClient.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"
#include "support/PageFramework.h"

namespace {

using namespace std::chrono;

// Opens the real page in a headless app, then times refilling it from canned JSON, laying it out
// and, if asked, drawing it. This fixed noon is both the app's clock and the base of the chart
// data, so the results do not depend on the day of the run. A fake client picks a reply by URL,
// and the page's reply counters show when the answers have come in. Clock, client and addresses
// are global state, set before the page opens and cleared at the end.
const RecordClock::DateTime kNow = local_days(year(2025) / June / 15) + hours(12);

std::string ChartReply() {
    nlohmann::json rows = nlohmann::json::array();
    // Both ends are included, so 365 days back up to today makes 366 rows.
    for (local_days d = floor<days>(kNow) - days(365); d <= floor<days>(kNow); d += days(1)) {
        const year_month_day ymd{d};
        char key[16];
        // Zero padding keeps the key at eight digits, which fits the buffer with its terminator.
        std::snprintf(key, sizeof key, "%04d%02u%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        // The day number modulo 300 gives values from 100 to 399 that change from day to day.
        rows.push_back({{"totalCalorie", 100 + static_cast<int>(d.time_since_epoch().count() % 300)}, {"createdTime", key}});
    }
    return nlohmann::json{{"code", 0}, {"msg", "ok"}, {"rows", rows}, {"pageNum", 1}, {"totalPage", 1}}.dump();
}

std::string LogReply() {
    nlohmann::json list = nlohmann::json::array();
    // The fields vary by row so that sorting has work to do. Calories wrap at 400: row 31 gives
    // 403 % 400 = 3, so 23. The dates repeat every five rows, so 20 rows share each one, and all
    // of them lie in the seven days requested below.
    for (int i = 0; i < 100; ++i)
        list.push_back({{"videoName", "Round " + std::to_string(i + 1)},
                        {"playTime", 300 + i * 7 % 900},
                        {"calorieVideo", std::to_string(20 + i * 13 % 400)},
                        {"createdTime", "2025-06-1" + std::to_string(i % 5) + " 08:00:00"},
                        {"uuid", "log-" + std::to_string(i)},
                        {"playStyle", std::to_string(i % 4)}});
    return nlohmann::json{{"code", 0},
                          {"msg", "ok"},
                          {"data",
                           {{"completeNum", 100}, {"totalCalorie", 20000}, {"logList", list}, {"cumulativeNum", 100},
                            {"playTime", 60000}}}}
        .dump();
}

std::string LabelReply() {
    nlohmann::json labels = nlohmann::json::array();
    for (const char* name : {"Lose weight", "Body shaping", "Keep fit"})
        labels.push_back({{"codeName", name}, {"uuid", std::string("tg-") + name}, {"sort", 1}});
    return nlohmann::json{{"code", 0}, {"msg", "ok"}, {"data", labels}}.dump();
}

void BM_CaloriePageFromAYearAnd100Rows(benchmark::State& state) {
    engine::Screen::Reset();
    engine::Screen::SetResolution(720, 1280);
    RecordClock::Override = [] { return kNow; };
    testing_support::HeadlessApp h;
    engine::TempDataFolder folder;
    auto addresses = testing_support::PointApiAt(folder.File("server_address.json"), "http://127.0.0.1:1");
    UIStack::RegisterPopupTemplates();
    RegisterRecordListTemplates();
    testing_support::BuildPageFramework();
    h.Step();
    GameEntry::PublishAll();
    GameEntry::UI->AddUIGroup(MorvexaConfig::UIGroupName);
    auto fake = std::make_shared<platform::FakeHttpClient>(h.app().Queue());
    const std::string chart = ChartReply(), logs = LogReply(), labels = LabelReply();
    // The lambda refers to the three local strings, so the client must not be asked again once
    // this function has returned. A URL that matches neither name gets the label reply.
    fake->SetAutoAnswer([&](const platform::HttpClientRequest& r) -> std::optional<platform::HttpOutcome> {
        platform::HttpOutcome o;
        o.kind = platform::HttpOutcomeKind::Success;
        o.status = 200;
        if (r.url.find("selectUserMotionGraphics") != std::string::npos) o.body = chart;
        else if (r.url.find("selectUserPlayLog") != std::string::npos) o.body = logs;
        else o.body = labels;
        return o;
    });
    // Has to be set before the page is opened, because opening it already sends requests.
    HttpRequest::SetClient(fake);
    auto* stack = GameEntry::UIStack.Get();
    stack->PushAndOpen(UIFormAssetNames::GetAssetBundleNameMy(UIFormAssetNames::UIView_F02_ConsumeDetails),
                       std::string("1300"));
    // Waits until the first chart, labels and rows have all arrived, so the loop starts with a
    // filled page.
    h.PumpUntil([&] {
        auto* p = dynamic_cast<F02_ConsumeDetails*>(stack->CurrentPanel());
        return p && p->chartReplies > 0 && p->labelReplies > 0 && p->playLogReplies > 0;
    }, 10);
    auto* page = dynamic_cast<F02_ConsumeDetails*>(stack->CurrentPanel());
    if (!page) {
        state.SkipWithError("the calorie page did not open");
        return;
    }
    engine::OffscreenRenderer renderer(720, 1280);
    size_t rows = 0, days = 0;
    for (auto _ : state) {
        // Noted before the requests so that the check below can tell that this iteration brought
        // exactly one new chart and one new list.
        const int charts = page->chartReplies, logsIn = page->playLogReplies;
        page->Init();
        page->GetUserPlayLog(RecordClock::MinusDays(kNow, 7), kNow, "");
        h.Step();  // the three answers arrive: chart, labels, rows
        // Forces the layout inside the timed part, so that Arg 0 includes it even though nothing
        // is drawn.
        engine::Canvas::ForceUpdateCanvases();
        // Arg 0 stops at the laid-out canvases: the page's own share, apart
        // from the software raster of the frame.
        if (state.range(0) != 0) {
            renderer.Render(engine::Color::Black());
            benchmark::DoNotOptimize(renderer.ReadPixels());
        }
        // The checks, the counts and the removal of old rows are kept out of the time. Removing
        // them here also keeps that work out of the next iteration.
        state.PauseTiming();
        if (page->chartReplies != charts + 1 || page->playLogReplies != logsIn + 1)
            state.SkipWithError("the answers did not arrive in one frame");
        rows = page->myDetailss.size();
        days = page->lineChart->xAxisLabels.size();
        h.Step();  // the replaced rows go
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["days"] = static_cast<double>(days);
    // Undoes the global set-up, since the function runs again for the other argument and the
    // client's answers refer to locals that are about to go.
    HttpRequest::SetClient(nullptr);
    MorvexaWebAPIBase::SetAddresses(nullptr);
    RecordClock::Override = nullptr;
    GameEntry::ClearAll();
    engine::Templates::Clear();
    engine::PopupKit::Clear();
}

}  // namespace

// Arg 1 includes the render and Arg 0 stops after layout, so the difference between them is the
// cost of drawing.
BENCHMARK(BM_CaloriePageFromAYearAnd100Rows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK_MAIN();
