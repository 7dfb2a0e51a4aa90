#include <benchmark/benchmark.h>

#include <string>

#include "engine/io/DataFolder.h"
#include "engine/io/KeyValueStore.h"

namespace {

// Changes `range(0)` values and saves them: the cost of one settings save
// (one SQLite transaction, including the sync to disk).
void BM_KeyValueWriteSave(benchmark::State& state) {
    engine::TempDataFolder folder;
    engine::KeyValueStore store;
    store.Open(folder.File("bench.sqlite"));
    const auto count = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < count; ++i) store.SetString("UserInfoKey" + std::to_string(i), "value " + std::to_string(round));
        if (!store.Save()) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_KeyValueWriteSave)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// Reads one held value by key (every getter reads from memory).
void BM_KeyValueRead(benchmark::State& state) {
    engine::KeyValueStore store;
    for (int i = 0; i < 1000; ++i) store.SetString("UserInfoKey" + std::to_string(i), std::string(64, 'v'));
    store.SetInt("SysConfigCount", 7);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetString("UserInfoKey" + std::to_string(i++ % 1000)));
        benchmark::DoNotOptimize(store.GetInt("SysConfigCount"));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeyValueRead);

// Opens a saved store of `range(0)` values: the start-up read.
void BM_KeyValueOpen(benchmark::State& state) {
    engine::TempDataFolder folder;
    const auto file = folder.File("bench.sqlite");
    {
        engine::KeyValueStore store;
        store.Open(file);
        for (int i = 0; i < state.range(0); ++i) store.SetString("UserInfoKey" + std::to_string(i), std::string(64, 'v'));
        store.Save();
    }
    for (auto _ : state) {
        engine::KeyValueStore store;
        if (!store.Open(file)) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(store.HasKey("UserInfoKey0"));
    }
}
BENCHMARK(BM_KeyValueOpen)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
