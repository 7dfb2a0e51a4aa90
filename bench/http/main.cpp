// Small GETs against the stand-in backend on loopback: CurlHttpClient (multi
// interface, worker thread, completions through the main-thread queue)
// against the same loop written directly on libcurl's easy interface.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "platform/http/CurlHttpClient.h"
#include "servers/backend/BackendServer.h"

namespace {

// Measures how many small requests per second each way of sending reaches, one at a time and in
// batches. main starts the shared server before the benchmarks, so its start-up stays out of the
// timings. Each benchmark times its whole loop and stores a rate under a key ending in "client" or
// "easy". After the run, main pairs the keys and prints both rates with their ratio, so the key
// texts in the benchmarks and in main have to match.
constexpr int kSequential = 1000;
constexpr int kConcurrent = 100;

// The server is created on first use and kept by pointer with no delete, so no destructor runs at
// exit and main stops it explicitly. A failed start is only printed; the benchmarks then report it
// through their failure counts.
servers::BackendServer& Server() {
    static auto* server = [] {
        servers::BackendServerOptions o;
        // Above kConcurrent, 128 against 100, so a full batch has no more requests open than the
        // server has threads.
        o.threads = 128;
        auto* s = new servers::BackendServer(o);
        s->Get("/vask-api/bench/ping", servers::TokenRule::Public, [](servers::BackendCall& c) { c.Ok("pong"); });
        std::string error;
        if (!s->Start(&error)) std::fprintf(stderr, "bench_http: %s\n", error.c_str());
        return s;
    }();
    return *server;
}

std::string PingUrl() { return Server().BaseUrl() + "/vask-api/bench/ping"; }

// The library may call a benchmark several times while it settles on an iteration count. Each call
// overwrites its entry, so the summary shows the last one.
std::map<std::string, double>& Rates() {
    static std::map<std::string, double> rates;
    return rates;
}

// kIsRate divides the total by the measured time: 3 iterations of 1000 requests in 1.5 s show as
// 2000 req/s.
void Report(benchmark::State& state, int perIteration) {
    state.SetItemsProcessed(state.iterations() * perIteration);
    state.counters["req/s"] = benchmark::Counter(static_cast<double>(state.iterations() * perIteration),
                                                 benchmark::Counter::kIsRate);
}

// The callbacks run inside Drain on this thread, which is why done can be a plain int. There is no
// time limit, so every counted Send must end in a callback.
void WaitFor(engine::MainThreadQueue& queue, const int& done, int target) {
    while (true) {
        queue.Drain();
        if (done >= target) return;
        std::this_thread::yield();
    }
}

// libcurl takes any count other than the full size as a write error, and without a callback it
// would print the body to stdout.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

void BM_ClientSequential(benchmark::State& state) {
    engine::MainThreadQueue queue;
    platform::CurlHttpClient client(queue);
    platform::HttpClientRequest request;
    request.url = PingUrl();
    int failures = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kSequential; ++i) {
            // The callback holds a reference to this local, so WaitFor has to see the completion
            // before the loop body ends.
            int done = 0;
            client.Send(request, [&](const platform::HttpOutcome& o) {
                failures += o.status != 200;
                ++done;
            });
            WaitFor(queue, done, 1);
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Rates()["sequential client"] = static_cast<double>(state.iterations()) * kSequential / seconds;
    if (failures) state.SkipWithError("requests failed");
    Report(state, kSequential);
}

void BM_EasySequential(benchmark::State& state) {
    // One handle serves all requests, which lets libcurl reuse an open connection instead of
    // connecting each time.
    CURL* easy = curl_easy_init();
    std::string url = PingUrl();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    int failures = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kSequential; ++i) {
            long status = 0;
            // A transfer that gets no response leaves status at 0 and counts twice. Only zero or
            // non-zero matters below.
            if (curl_easy_perform(easy) != CURLE_OK) ++failures;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            failures += status != 200;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Rates()["sequential easy"] = static_cast<double>(state.iterations()) * kSequential / seconds;
    curl_easy_cleanup(easy);
    if (failures) state.SkipWithError("requests failed");
    Report(state, kSequential);
}

void BM_ClientConcurrent(benchmark::State& state) {
    engine::MainThreadQueue queue;
    platform::CurlHttpClient client(queue);
    platform::HttpClientRequest request;
    request.url = PingUrl();
    int failures = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int done = 0;
        // All 100 requests are sent before the queue is first drained here, so they overlap.
        for (int i = 0; i < kConcurrent; ++i)
            client.Send(request, [&](const platform::HttpOutcome& o) {
                failures += o.status != 200;
                ++done;
            });
        WaitFor(queue, done, kConcurrent);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Rates()["concurrent client"] = static_cast<double>(state.iterations()) * kConcurrent / seconds;
    if (failures) state.SkipWithError("requests failed");
    Report(state, kConcurrent);
}

// One thread per request, each with its own easy handle: the plain way to
// run requests side by side without the multi interface.
void BM_EasyConcurrent(benchmark::State& state) {
    std::string url = PingUrl();
    // Atomic because the request threads add to it at the same time.
    std::atomic<int> failures{0};
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Starting the threads and opening a connection per new handle are part of the timed work.
        std::vector<std::thread> threads;
        threads.reserve(kConcurrent);
        for (int i = 0; i < kConcurrent; ++i)
            threads.emplace_back([&] {
                CURL* easy = curl_easy_init();
                curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
                curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
                curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
                long status = 0;
                if (curl_easy_perform(easy) != CURLE_OK) ++failures;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
                if (status != 200) ++failures;
                curl_easy_cleanup(easy);
            });
        // Joining must come before the vector goes, since destroying a joinable thread ends the
        // program.
        for (auto& t : threads) t.join();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Rates()["concurrent easy"] = static_cast<double>(state.iterations()) * kConcurrent / seconds;
    if (failures) state.SkipWithError("requests failed");
    Report(state, kConcurrent);
}

// Wall time is used because much of the work happens on other threads, which the benchmark
// thread's CPU time would miss.
BENCHMARK(BM_ClientSequential)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EasySequential)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientConcurrent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EasyConcurrent)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    // Runs before the benchmarks start threads, as global initialisation is not thread-safe in
    // every libcurl build.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Server();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& r = Rates();
    for (const char* kind : {"sequential", "concurrent"}) {
        auto c = r.find(std::string(kind) + " client");
        auto e = r.find(std::string(kind) + " easy");
        // A command-line filter can leave one half of a pair unmeasured; that pair is then not
        // printed.
        if (c != r.end() && e != r.end() && e->second > 0)
            std::printf("%s: CurlHttpClient %.0f req/s, easy interface %.0f req/s, ratio %.2f\n", kind, c->second,
                        e->second, c->second / e->second);
    }
    Server().Stop();
    return 0;
}
