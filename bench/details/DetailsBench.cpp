// Opening the course details page from a reply with 30 videos and 2
// recommended courses, up to its first rendered frame: the open, the
// answers of the (scripted) request layer, the header, the 30 pooled
// section rows, the cards, the layout and one off-screen render.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/address/ServerAddresses.h"
#include "backend/api/HttpRequest.h"
#include "backend/api/MorvexaWebAPIBase.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Camera.h"
#include "engine/core/Templates.h"
#include "engine/io/DataFolder.h"
#include "engine/popup/PopupKit.h"
#include "engine/render/Offscreen.h"
#include "engine/video/FakeVideoPlayer.h"
#include "framework/Framework.h"
#include "platform/http/FakeHttpClient.h"
#include "shell/GameEntry.h"
#include "shell/MorvexaConfig.h"
#include "shell/MorvexaUIComponent.h"
#include "shell/UIFormAssetNames.h"
#include "shell/UIStack.h"
#include "support/ApiAddresses.h"
#include "support/HeadlessApp.h"
#include "support/PageFramework.h"
#include "training/course/CourseToShowItemUI.h"
#include "training/details/CourseDetailsC04.h"
#include "training/details/DetailsStandIns.h"
#include "training/video/VideoManager.h"

namespace {

// Builds the details answer as text. The 30 videos differ in a fixed pattern so that rows are not
// all alike: indices 0, 3, 6 and so on, 10 in all, get videoType "0123" and the other 20 get "01",
// while isRank alternates between "0" and "1".
std::string DetailsReply() {
    // Starting from an explicit array makes push_back append to a list, and the value would still
    // be a list with no entries.
    nlohmann::json videos = nlohmann::json::array();
    for (int i = 0; i < 30; ++i)
        videos.push_back({{"uuid", "v" + std::to_string(i)},
                          {"videoName", "Round " + std::to_string(i + 1)},
                          {"duration", "00:03:25"},
                          {"videoType", i % 3 == 0 ? "0123" : "01"},
                          {"videoFileUrl", "http://127.0.0.1:1/v" + std::to_string(i) + ".mp4"},
                          {"isRank", i % 2 == 0 ? "0" : "1"},
                          {"videoResolveTeachingList", nlohmann::json::array()}});
    nlohmann::json course = {{"uuid", "c"},          {"courseName", "Thirty rounds"}, {"courseDifficulty", "2"},
                             {"courseDesc", "Thirty short rounds for the whole body, one after the other."},
                             {"totalCalorie", 180000}, {"totalDuration", 102},         {"teacherName", "Coach"},
                             {"teacherDesc", "Certified fitness coach."}};
    return nlohmann::json{{"code", 0},
                          {"msg", "ok"},
                          {"data",
                           {{"courseInfo", course},
                            {"videoList", videos},
                            {"userAvatarUrlList", {"", "", "", ""}}}}}
        .dump();
}

// Two cards in a single-page answer: pageNum equals totalPage, so the reply announces nothing
// further to load.
std::string ListReply() {
    nlohmann::json cards = nlohmann::json::array();
    for (int i = 0; i < 2; ++i)
        cards.push_back({{"courseUuid", "r" + std::to_string(i)},
                         {"courseName", "Related " + std::to_string(i + 1)},
                         {"teacherNickName", "Coach"},
                         {"courseShowLabels", {"Full body", "Cardio"}}});
    return nlohmann::json{{"code", 0}, {"msg", "ok"}, {"data", cards}, {"pageNum", 1}, {"totalPage", 1}}.dump();
}

// Each pass opens the page, steps one frame for the answers and forces the layout; closing the
// page again is kept out of the time. The page is therefore closed at the start of every pass, and
// the open always begins from the same state.
void BM_OpenDetailsToFirstFrame(benchmark::State& state) {
    engine::Screen::Reset();
    engine::Screen::SetResolution(1080, 1920);
    testing_support::HeadlessApp h;
    engine::TempDataFolder folder;
    auto addresses = testing_support::PointApiAt(folder.File("server_address.json"), "http://127.0.0.1:1");
    // The templates are registered before the framework is built and before any page is opened, so
    // they are in place when the first open asks for them.
    UIStack::RegisterPopupTemplates();
    RegisterCourseCardTemplates();
    CourseDetailsC04::RegisterTemplate();
    DetailsStandIns::Register();
    testing_support::BuildPageFramework();
    auto* videoObject = engine::GameObject::Create("Video");
    videoObject->AddComponent<engine::FakeVideoPlayer>();
    auto* video = videoObject->AddComponent<VideoManager>();
    h.Step();
    GameEntry::PublishAll();
    GameEntry::Video = video;
    GameEntry::UI->AddUIGroup(MorvexaConfig::UIGroupName);
    auto fake = std::make_shared<platform::FakeHttpClient>(h.app().Queue());
    // Both replies are built once, ahead of the loop, so composing the JSON is not measured. The
    // answer lambda refers to these strings and copies one into each outcome, which means they
    // must live as long as requests are made.
    const std::string details = DetailsReply(), list = ListReply();
    fake->SetAutoAnswer([&](const platform::HttpClientRequest& r) -> std::optional<platform::HttpOutcome> {
        platform::HttpOutcome o;
        o.kind = platform::HttpOutcomeKind::Success;
        o.status = 200;
        // Only the details request is told apart by its address; every other request receives the
        // two cards.
        o.body = r.url.find("getCourseTransInfo") != std::string::npos ? details : list;
        return o;
    });
    HttpRequest::SetClient(fake);
    auto* stack = GameEntry::UIStack.Get();
    const std::string page = UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseDetails);
    backend::CourseToShowInfo card;
    // The same id as the uuid in the details reply, so the card and the answer describe one
    // course.
    card.courseUuid = "c";
    card.courseShowLabelUuids = {"l1"};
    engine::OffscreenRenderer renderer(1080, 1920);
    // One open outside the timing: the form instance and the pools exist.
    stack->PushAndOpen(page, card);
    // The warm-up runs the whole cycle of opening, stepping and going back, so the first measured
    // pass finds the same situation as the later ones.
    h.Step();
    h.Step();
    stack->Back();
    h.Step();

    size_t rows = 0;
    for (auto _ : state) {
        stack->PushAndOpen(page, card);
        h.Step();  // the answers arrive: header, 30 rows, the cards
        auto* form = dynamic_cast<CourseDetailsC04*>(stack->CurrentPanel());
        // Forces the layout now, so that its cost is counted even when Arg 0 skips the render.
        engine::Canvas::ForceUpdateCanvases();
        // Arg 0 stops at the laid-out canvases: the page's own share, apart
        // from the software raster of a 1080 x 1920 frame.
        if (state.range(0) != 0) {
            renderer.Render(engine::Color::Black());
            benchmark::DoNotOptimize(renderer.ReadPixels());
        }
        // The checks, the row count and the closing are not part of opening a page, so the clock
        // stands still for them.
        state.PauseTiming();
        // One frame has to be enough for the answer. A page that needed a second step would be
        // timed without its content, so this is reported as an error instead of as a fast result.
        if (!form || !form->hasReply()) state.SkipWithError("the details answer did not arrive in one frame");
        // The rows are counted before Back closes the page. The counter keeps the last pass's
        // value, and a missing form counts as 0.
        rows = form ? form->SecitionGroup->gameObject()->childCount() : 0;
        stack->Back();
        h.Step();
        state.ResumeTiming();
    }
    state.counters["sections"] = static_cast<double>(rows);
    // These are static settings that outlast the function, so they are cleared while the harness
    // and the address object are still alive.
    HttpRequest::SetClient(nullptr);
    MorvexaWebAPIBase::SetAddresses(nullptr);
    GameEntry::ClearAll();
    GameEntry::Video = nullptr;
    engine::Templates::Clear();
    engine::PopupKit::Clear();
}

}  // namespace

// Arg 1 includes the software render and Arg 0 leaves it out, so the difference between the two
// results is the cost of drawing.
BENCHMARK(BM_OpenDetailsToFirstFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK_MAIN();
