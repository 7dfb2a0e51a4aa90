// Costs of the main loop and the framework's event bus.
#include <benchmark/benchmark.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/DataFolder.h"
#include "framework/EventComponent.h"
#include "framework/Framework.h"

namespace {

// An empty component is enough here, since StartCoroutine only needs an owner.
struct Host : engine::Component {};

class Ping : public fw::GameEventArgsT<Ping> {
public:
    int value = 0;
    void Clear() override { value = 0; }
};

// Endless by design: n goes up once per resume, and the routine then waits for the next frame. The
// reference is kept across suspensions, so n must stay alive as long as the routine can be
// resumed.
engine::Routine Forever(int& n) {
    for (;;) {
        ++n;
        co_await engine::WaitFrame();
    }
}

void BM_EmptyFrame(benchmark::State& state) {
    engine::App app;
    for (auto _ : state) app.Step();
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameWith10000Routines(benchmark::State& state) {
    engine::App app;
    auto* host = engine::GameObject::Create("host")->AddComponent<Host>();
    int n = 0;
    // All 10000 routines share one counter, so the loop below measures resuming them, not starting
    // them.
    for (int i = 0; i < 10000; ++i) host->StartCoroutine(Forever(n));
    for (auto _ : state) app.Step();
    benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_FrameWith10000Routines)->Unit(benchmark::kMicrosecond);

void BM_FireAndDeliver(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    engine::TempDataFolder data;
    engine::App app;
    auto* bus = fw::FindFrameworkComponent<fw::EventComponent>(fw::BuildFramework());
    app.Step();
    int sum = 0;
    int key = 0;
    bus->Subscribe(Ping::EventId(), fw::EventHandler(&key, [&](const void*, fw::GameEventArgs& e) {
                       sum += static_cast<Ping&>(e).value;
                   }));
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            auto* e = fw::ReferencePool::Acquire<Ping>();
            e->value = i;
            // The loop leaves the event alone after Fire and takes a new one from the pool for
            // each send.
            bus->Fire(nullptr, e);
        }
        bus->Deliver();
    }
    // Counting events instead of passes makes the two batch sizes comparable: 1000 passes of 100
    // count as 100000 items.
    state.SetItemsProcessed(state.iterations() * batch);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_FireAndDeliver)->Arg(1)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
