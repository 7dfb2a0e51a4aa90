// The stand-in backend's latency for signed-in requests from 100 clients,
// alone and while 200 slow clients hold connections by sending a request
// head one line at a time. Reports the p99 of both and their ratio.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "servers/backend/BackendServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 100;
constexpr int kRequestsPerClient = 50;
constexpr int kSlowClients = 200;

int Connect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Holds `count` connections open, each sending one header line every 200 ms
// and never the end of its head; a connection the server cuts is opened again.
class SlowClients {
public:
    SlowClients(int port, int count) : port_(port), fds_(static_cast<size_t>(count), -1) {
        thread_ = std::thread([this] { Run(); });
    }
    ~SlowClients() {
        stop_ = true;
        thread_.join();
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }

private:
    void Run() {
        while (!stop_) {
            for (int& fd : fds_) {
                if (fd < 0) {
                    fd = Connect(port_);
                    if (fd >= 0) ::send(fd, "GET /slow HTTP/1.1\r\nHost: x\r\n", 29, MSG_NOSIGNAL);
                    continue;
                }
                if (::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL) <= 0) {
                    ::close(fd);
                    fd = -1;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    int port_;
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Latencies in ms of kClients clients each sending kRequestsPerClient
// signed-in requests over a kept-alive connection.
std::vector<double> Measure(servers::BackendServer& server, const std::string& token) {
    std::vector<std::vector<double>> per(kClients);
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", server.Port());
            client.set_keep_alive(true);
            client.set_read_timeout(30);
            for (int i = 0; i < kRequestsPerClient; ++i) {
                const auto start = Clock::now();
                auto res = client.Get("/signed", httplib::Headers{{"token", token}});
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                per[static_cast<size_t>(c)].push_back(res && res->status == 200 ? ms : 30000.0);
            }
        });
    }
    for (auto& t : threads) t.join();
    std::vector<double> all;
    for (auto& v : per) all.insert(all.end(), v.begin(), v.end());
    return all;
}

double P99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

void BM_SignedInP99WithSlowClients(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    servers::BackendServer server;
    server.Get("/signed", servers::TokenRule::SignedIn, [](servers::BackendCall& c) { c.Ok({{"user", *c.userUuid}}); });
    if (!server.Start()) {
        state.SkipWithError("the backend did not start");
        return;
    }
    const std::string token = server.IssueToken("bench-user");
    double alone = 0, beside = 0;
    for (auto _ : state) {
        alone = P99(Measure(server, token));
        SlowClients slow(server.Port(), kSlowClients);
        // Let them all connect and start their heads.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        beside = P99(Measure(server, token));
    }
    state.counters["p99_ms_alone"] = alone;
    state.counters["p99_ms_with_slow"] = beside;
    state.counters["p99_ratio"] = alone > 0 ? beside / alone : 0;
}
BENCHMARK(BM_SignedInP99WithSlowClients)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
