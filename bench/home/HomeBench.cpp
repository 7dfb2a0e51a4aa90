// The home page from its replies in hand to its first rendered frame (3
// areas of 7 courses, 6 banners, favourites and history), and the course
// list page with 60 cards: one scrolling frame (the frame's update and
// layout, a pointer raycast, the render) and one appended page of 6.
// Replies come from a scripted request layer answering at once. Arg 0 of
// the first two leaves the software render out (the pages' own share);
// the scrolling frame of 6 cards shows what the render costs without rows
// outside the view.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/api/HttpRequest.h"
#include "backend/api/MorvexaWebAPIBase.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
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
#include "training/course/CourseToShowItemUI.h"
#include "training/fitness/FitnessC03UIForm.h"
#include "training/fitness/ShowSearchCourseUI.h"
#include "training/home/HomePageEntry.h"

namespace {

using nlohmann::json;

// Wraps data in the envelope that the scripted answers share. The total follows from the page
// count at 6 a page, so 1000 pages give 6000.
std::string Ok(json data, int pageNum = 1, int totalPage = 1) {
    return json{{"code", 0}, {"msg", "ok"}, {"data", std::move(data)}, {"pageNum", pageNum}, {"totalPage", totalPage},
                {"total", totalPage * 6}}
        .dump();
}

// Makes n cards numbered on from `from`, so successive pages carry different ids: Courses(6, 12)
// yields c12 to c17, named "Course 13" to "Course 18". The "Hot" label goes to numbers divisible
// by 3.
json Courses(int n, int from = 0) {
    json cards = json::array();
    for (int i = from; i < from + n; ++i)
        cards.push_back({{"courseUuid", "c" + std::to_string(i)},
                         {"courseName", "Course " + std::to_string(i + 1)},
                         {"teacherNickName", "Coach"},
                         {"operationCustomLabel", i % 3 == 0 ? "Hot" : ""},
                         {"courseShowLabels", {"Full body", "Cardio"}}});
    return cards;
}

// The 8 is the length of "pageNum=". atoi stops at the first character that is not a digit, so
// "pageNum=12&x=1" gives 12; an address without the parameter counts as page 1.
int PageOf(const std::string& url) {
    auto at = url.find("pageNum=");
    return at == std::string::npos ? 1 : std::atoi(url.c_str() + at + 8);
}

// Picks the body by the first matching part of the address. It keeps no state, so the same request
// gets the same answer each time, and refreshes and reopened lists see identical data.
std::optional<platform::HttpOutcome> Answer(const platform::HttpClientRequest& r) {
    platform::HttpOutcome o;
    o.kind = platform::HttpOutcomeKind::Success;
    o.status = 200;
    const std::string& url = r.url;
    auto has = [&](const char* part) { return url.find(part) != std::string::npos; };
    if (has("/special/show/list")) {
        json areas = json::array();
        for (int i = 0; i < 3; ++i)
            areas.push_back({{"uuid", "a" + std::to_string(i)}, {"areaType", "1"}, {"sortNo", std::to_string(i)},
                             {"areaName", "专区 " + std::to_string(i + 1)},
                             {"areaEnglishName", "Area " + std::to_string(i + 1)}});
        o.body = Ok(areas);
    } else if (has("/rotation/list")) {
        json banners = json::array();
        for (int i = 0; i < 6; ++i)
            banners.push_back({{"picId", i + 1}, {"picType", 6}, {"picTitle", "Banner " + std::to_string(i + 1)},
                               {"sortNo", i}, {"skipType", 1}, {"skipId", "c0"}});
        o.body = Ok(banners);
    } else if (has("getHomePageCourse")) {
        o.body = Ok(Courses(7), 1, 2);
    } else if (has("getUserCollectCourse") || has("getUserHistoryCourse")) {
        o.body = Ok(Courses(3));
    } else if (has("getCourseLabelList")) {
        json subsets = json::array();
        for (int i = 0; i < 4; ++i)
            subsets.push_back({{"uuid", "l" + std::to_string(i)}, {"codeName", "Label " + std::to_string(i)},
                               {"isOptFor", 0}, {"parentCode", "p"}, {"sort", i}});
        // The four labels name "p" as their parentCode, which is the uuid of the one group that
        // holds them.
        o.body = Ok(json::array({{{"uuid", "p"}, {"codeName", "Body part"}, {"subsets", subsets}}}));
    } else if (has("getCourseListByPage")) {
        const int page = PageOf(url);
        // Page 3 starts at course (3 - 1) * 6 = 12. Announcing 1000 pages keeps a next page
        // available for as long as the benchmarks ask for one.
        o.body = Ok(Courses(6, (page - 1) * 6), page, 1000);
    } else {
        // Any other request still succeeds, with false as its data.
        o.body = Ok(false);
    }
    return o;
}

// The app's pages on the headless harness with the scripted request layer.
struct Pages {
    testing_support::HeadlessApp h;
    engine::TempDataFolder folder;
    // Owned here because the API keeps using these addresses after the constructor; the destructor
    // detaches them before this member is destroyed.
    std::unique_ptr<backend::ServerAddresses> addresses;
    std::shared_ptr<platform::FakeHttpClient> fake;
    engine::OffscreenRenderer renderer{1080, 1920};

    // Templates come first, then the framework, one step, the publishing of the entries and the UI
    // group. GameEntry::UI is used only after PublishAll has run. The scripted client goes in
    // last, so pages must not be opened before the constructor is done.
    Pages() {
        engine::Screen::Reset();
        engine::Screen::SetResolution(1080, 1920);
        addresses = testing_support::PointApiAt(folder.File("server_address.json"), "http://127.0.0.1:1");
        UIStack::RegisterPopupTemplates();
        RegisterCourseCardTemplates();
        RegisterHomePageTemplates();
        RegisterFitnessTemplates();
        testing_support::BuildPageFramework();
        h.Step();
        GameEntry::PublishAll();
        GameEntry::UI->AddUIGroup(MorvexaConfig::UIGroupName);
        fake = std::make_shared<platform::FakeHttpClient>(h.app().Queue());
        fake->SetAutoAnswer(&Answer);
        HttpRequest::SetClient(fake);
    }
    // The body runs before the members are destroyed, so the static settings let go of the client
    // and the addresses while both still exist.
    ~Pages() {
        HttpRequest::SetClient(nullptr);
        MorvexaWebAPIBase::SetAddresses(nullptr);
        GameEntry::ClearAll();
        engine::Templates::Clear();
        engine::PopupKit::Clear();
    }
    // Steps until `done` (at most `frames` frames); false when it never was.
    template <class Done>
    bool StepUntil(Done done, int frames = 20) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            h.Step();
        }
        return done();
    }
    void Render() {
        renderer.Render(engine::Color::Black());
        benchmark::DoNotOptimize(renderer.ReadPixels());
    }
};

// Built means that both the favourites and the history parents exist and that every live course
// module has 6 children under "Content". Blocks whose object is gone, or that carry no course
// module, are passed over.
bool HomeBuilt(HomePageEntry* home) {
    if (!home || home->FavoriteAndHistoryParents.size() != 2) return false;
    for (auto& block : home->objects)
        if (auto* go = block.Get(); go && go->GetComponent<HomePageCourseModulesData>())
            if (go->FindChild("Content")->childCount() != 6) return false;
    return true;
}

// The first build happens before the loop, so each pass measures a rebuild of an existing page,
// not its first opening.
void BM_HomePageToFirstFrame(benchmark::State& state) {
    Pages p;
    GameEntry::UIStack->OpenUIForm(UIFormAssetNames::View_HomePage);
    auto* home = dynamic_cast<HomePageEntry*>(GameEntry::UI->GetUIForm(UIFormAssetNames::View_HomePage));
    if (!p.StepUntil([&] { return HomeBuilt(home); })) return state.SkipWithError("the home page never built");
    int frames = 0;
    for (auto _ : state) {
        // A rebuild: every module goes, the replies come back in the next frames.
        home->RefreshHomePage();
        frames = 0;
        for (; frames < 20; ++frames) {
            // The step comes before the test, unlike in StepUntil, so a page that has not yet
            // reacted to the refresh is not taken for a finished one.
            p.h.Step();
            if (HomeBuilt(home)) break;
        }
        engine::Canvas::ForceUpdateCanvases();
        if (state.range(0) != 0) p.Render();
    }
    // The index at the break counts from 0: a page found built after its second step leaves frames
    // at 1 and reports 2. The value is that of the last pass.
    state.counters["frames"] = frames + 1;
}

// Opens the course list and loads pages up to `cards` cards.
FitnessC03UIForm* OpenList(Pages& p, size_t cards) {
    const std::string asset = UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::View_CourseList);
    GameEntry::UIStack->OpenUIForm(asset, std::string("g"));
    auto* list = dynamic_cast<FitnessC03UIForm*>(GameEntry::UI->GetUIForm(asset));
    // A missing form counts as 0 cards, so the first wait runs out and returns null before
    // anything below uses the pointer.
    auto count = [&] { return list ? list->_courseToShowRoot->childCount() : 0; };
    if (!p.StepUntil([&] { return count() == 6; })) return nullptr;
    while (count() < cards) {
        const size_t before = count();
        list->pager.RequestNext();
        if (!p.StepUntil([&] { return count() == before + 6; })) return nullptr;
    }
    p.h.Step();
    return list;
}

// The second argument sets the number of cards and the first switches the render. Loading is
// finished before the loop, so a pass holds just the scroll, the frame, the pointer move and the
// optional drawing.
void BM_CourseListScrollFrame(benchmark::State& state) {
    Pages p;
    auto* list = OpenList(p, static_cast<size_t>(state.range(1)));
    if (!list) return state.SkipWithError("the list never loaded its cards");
    list->pager.Detach();  // scrolling only: no more pages
    auto* scroll = list->scroll.Get();
    auto* events = engine::EventSystem::current();
    float position = 1;
    float step = -0.02f;
    for (auto _ : state) {
        position += step;
        // The position starts at 1 and moves by 0.02 a frame. The direction turns only after a
        // bound has been passed, so the value can overshoot by one step.
        if (position < 0.2f || position > 1) step = -step;
        scroll->set_verticalNormalizedPosition(position);
        p.h.Step();
        // The pointer stays at the middle of the 1080 wide screen while its height follows the
        // scroll, from 1400 at position 1 to 600 at 0.2, so the raycast does not repeat on one
        // spot.
        if (events) events->ProcessPointerMove({540, 400 + position * 1000});
        // Arg 0 leaves out the software raster of the 1080 x 1920 frame.
        if (state.range(0) != 0) p.Render();
    }
    state.counters["cards"] = static_cast<double>(list->_courseToShowRoot->childCount());
}

void BM_CourseListAppendPage(benchmark::State& state) {
    Pages p;
    auto* list = OpenList(p, 60);
    if (!list) return state.SkipWithError("the list never loaded 60 cards");
    // Captures the list pointer by reference, so the count follows the new form once the list has
    // been reopened below.
    auto count = [&] { return list->_courseToShowRoot->childCount(); };
    for (auto _ : state) {
        const size_t before = count();
        list->pager.RequestNext();
        // A single step is allowed for the answer; the count after the loop's timed part confirms
        // that all 6 cards came with it.
        p.h.Step();  // the answer: 6 pooled cards filled, the layout rebuilt
        engine::Canvas::ForceUpdateCanvases();
        state.PauseTiming();
        if (count() != before + 6) state.SkipWithError("the page did not arrive in one frame");
        // Starting from 60, each pass reaches 66, so the list is closed and reopened every time
        // with the clock stopped. Each append is thus measured on a list of the same length.
        if (count() >= 66) {  // back to 60 cards for the next page
            GameEntry::UI->CloseUIForm(list, true);
            p.h.Step();
            list = OpenList(p, 60);
            if (!list) state.SkipWithError("the list never loaded 60 cards");
        }
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_HomePageToFirstFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(30);
// The pairs are render switch and card count: 60 cards drawn, 60 cards without drawing, and 6
// cards drawn.
BENCHMARK(BM_CourseListScrollFrame)->Args({1, 60})->Args({0, 60})->Args({1, 6})->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_CourseListAppendPage)->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK_MAIN();
