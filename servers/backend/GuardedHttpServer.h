#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace servers {

struct GuardedHttpOptions {
    size_t workers = 32;
    // From the first byte of a request to the end of its body.
    std::chrono::milliseconds requestTimeLimit{10000};
    // How long a kept-alive connection may sit without a new request.
    std::chrono::milliseconds keepAliveIdle{5000};
    // Requests served on one connection before it is closed.
    int maxRequestsPerConnection = 100;
};

// cpp-httplib's server hands each accepted socket to a worker that then waits
// on it for the whole request and for every kept-alive idle period, so a few
// dozen clients that send their headers one line a second (or just hold a
// socket open) keep everyone else waiting. Here one thread watches every
// connection that has no complete request head yet, or sits idle between
// requests, and passes it to a worker only once its head has arrived; a
// connection that takes longer than the limits is closed. A worker reads the
// body under the same deadline and returns kept-alive connections to the
// watcher.
class GuardedHttpServer : public httplib::Server {
public:
    explicit GuardedHttpServer(GuardedHttpOptions options = {});
    ~GuardedHttpServer() override;

    // Closes every waiting connection and lets the workers finish the
    // requests they hold. Call after stop() so no new socket arrives.
    void StopConnections();

    // For the handlers of the request being served on this thread: caps the
    // body bytes still to be read (a chunked body past it fails to read), and
    // closes the connection after the reply (a refused body is never read).
    static void LimitBodyOfCurrentRequest(size_t bytes);
    static void CloseCurrentConnectionAfterReply();

    // Connections currently waiting for a request head (tests and benchmarks).
    size_t WaitingConnections() const;

    struct Connection;

private:
    bool process_and_close_socket(socket_t sock) override;

    void WatchLoop();
    void Watch(std::unique_ptr<Connection> conn);
    void Serve(std::unique_ptr<Connection> conn);
    void Close(std::unique_ptr<Connection> conn, bool drain);
    void Wake();

    GuardedHttpOptions options_;
    int epoll_ = -1;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    // Only the watcher thread touches waiting_; workers hand connections in
    // through incoming_, so they never wait while the watcher looks at data.
    std::unordered_map<int, std::unique_ptr<Connection>> waiting_;  // by socket
    std::atomic<size_t> waitingCount_{0};
    mutable std::mutex incomingMutex_;
    std::deque<std::unique_ptr<Connection>> incoming_;  // to add to the watch
    std::unique_ptr<httplib::ThreadPool> workers_;
    std::thread watcher_;
};

}  // namespace servers
