#include "servers/backend/GuardedHttpServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace servers {

using Clock = std::chrono::steady_clock;

namespace {

// A complete request head is looked for in this many bytes; a longer head is
// passed on for the library to refuse.
constexpr size_t kHeadPeek = 16 * 1024;
constexpr size_t kReadChunk = 16 * 1024;
// Per wait while writing a reply (the client does not read).
constexpr std::chrono::milliseconds kWriteLimit{5000};
// Reading what a refused client still sends before closing, so the close does
// not reset the connection under the reply.
constexpr std::chrono::milliseconds kDrainLimit{200};
constexpr size_t kDrainBytes = 1024 * 1024;
// Chunk framing on top of a body limit.
constexpr size_t kChunkSlack = 64 * 1024;

// The accepted socket goes straight to the watcher: accepting never waits.
class InlineQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

bool WaitSocket(int fd, short events, Clock::time_point until) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

void AddressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                 : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    if (r != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

}  // namespace

struct GuardedHttpServer::Connection {
    int fd = -1;
    std::string buffer;  // received, not yet read by the library
    size_t offset = 0;
    Clock::time_point deadline;
    bool idle = false;  // kept alive, no byte of the next request yet
    int served = 0;
    size_t budget = SIZE_MAX;  // bytes the library may still read
    bool closeAfter = false;

    size_t Buffered() const { return buffer.size() - offset; }
};

namespace {

thread_local GuardedHttpServer::Connection* tCurrent = nullptr;

// The library's view of one connection: reads from what was received first,
// every wait bounded by the request's deadline.
class DeadlineStream : public httplib::Stream {
public:
    explicit DeadlineStream(GuardedHttpServer::Connection& c) : c_(c) {}

    bool is_readable() const override { return c_.Buffered() > 0 || WaitSocket(c_.fd, POLLIN, c_.deadline); }
    bool is_writable() const override { return WaitSocket(c_.fd, POLLOUT, Clock::now() + kWriteLimit); }

    ssize_t read(char* ptr, size_t size) override {
        if (c_.budget == 0) return -1;
        size = std::min(size, c_.budget);
        if (c_.Buffered() == 0) {
            c_.buffer.clear();
            c_.offset = 0;
            for (;;) {
                if (!WaitSocket(c_.fd, POLLIN, c_.deadline)) return -1;
                char chunk[kReadChunk];
                ssize_t n = ::recv(c_.fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n > 0) {
                    c_.buffer.assign(chunk, static_cast<size_t>(n));
                    break;
                }
                if (n == 0) return 0;
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
            }
        }
        size_t n = std::min(size, c_.Buffered());
        std::memcpy(ptr, c_.buffer.data() + c_.offset, n);
        c_.offset += n;
        if (c_.budget != SIZE_MAX) c_.budget -= n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::send(c_.fd, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                if (!is_writable()) return -1;
            } else {
                return -1;
            }
        }
        return static_cast<ssize_t>(done);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(c_.fd, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(c_.fd, false, ip, port); }
    socket_t socket() const override { return c_.fd; }

private:
    GuardedHttpServer::Connection& c_;
};

// True when what was received (buffered and still in the socket) holds a
// whole request head, or more than a head may be; false while it may still
// be coming. `closed` tells that the peer is gone without one.
bool HeadArrived(GuardedHttpServer::Connection& c, bool& gotBytes, bool& closed) {
    std::string seen = c.buffer.substr(c.offset);
    char chunk[kHeadPeek];
    ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_PEEK | MSG_DONTWAIT);
    gotBytes = n > 0 || !seen.empty();
    if (n == 0) {
        closed = seen.empty();
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        closed = true;
    }
    if (n > 0) seen.append(chunk, static_cast<size_t>(n));
    return seen.find("\r\n\r\n") != std::string::npos || seen.size() >= kHeadPeek;
}

}  // namespace

GuardedHttpServer::GuardedHttpServer(GuardedHttpOptions options) : options_(options) {
    new_task_queue = [] { return new InlineQueue; };
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    workers_ = std::make_unique<httplib::ThreadPool>(std::max<size_t>(1, options_.workers));
    watcher_ = std::thread([this] { WatchLoop(); });
}

GuardedHttpServer::~GuardedHttpServer() {
    StopConnections();
    ::close(epoll_);
    ::close(wake_);
}

void GuardedHttpServer::StopConnections() {
    if (stopping_.exchange(true)) return;
    Wake();
    if (watcher_.joinable()) watcher_.join();
    std::vector<std::unique_ptr<Connection>> left;
    for (auto& [fd, conn] : waiting_) left.push_back(std::move(conn));
    waiting_.clear();
    waitingCount_ = 0;
    {
        std::lock_guard lock(incomingMutex_);
        for (auto& conn : incoming_) left.push_back(std::move(conn));
        incoming_.clear();
    }
    for (auto& conn : left) Close(std::move(conn), false);
    // Runs what is queued (each closes at once while stopping) and waits for
    // the requests in hand, which their deadlines bound.
    workers_->shutdown();
}

void GuardedHttpServer::LimitBodyOfCurrentRequest(size_t bytes) {
    if (tCurrent) tCurrent->budget = bytes > SIZE_MAX - kChunkSlack ? SIZE_MAX : bytes + kChunkSlack;
}

void GuardedHttpServer::CloseCurrentConnectionAfterReply() {
    if (tCurrent) tCurrent->closeAfter = true;
}

size_t GuardedHttpServer::WaitingConnections() const {
    std::lock_guard lock(incomingMutex_);
    return waitingCount_ + incoming_.size();
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    auto conn = std::make_unique<Connection>();
    conn->fd = sock;
    conn->deadline = Clock::now() + options_.requestTimeLimit;
    Watch(std::move(conn));
    return true;
}

void GuardedHttpServer::Watch(std::unique_ptr<Connection> conn) {
    if (stopping_) return Close(std::move(conn), false);
    {
        std::lock_guard lock(incomingMutex_);
        incoming_.push_back(std::move(conn));
    }
    Wake();
}

void GuardedHttpServer::Wake() {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
}

void GuardedHttpServer::WatchLoop() {
    constexpr int kTick = 50;  // ms between deadline sweeps at the latest
    std::vector<epoll_event> events(256);
    auto lastSweep = Clock::now();

    // Hands a connection whose head is here to a worker; closes one that
    // left. The connection is in waiting_.
    auto check = [&](int fd) {
        auto it = waiting_.find(fd);
        if (it == waiting_.end()) return;
        Connection& c = *it->second;
        bool gotBytes = false, closed = false;
        bool ready = HeadArrived(c, gotBytes, closed);
        if (gotBytes && c.idle) {
            c.idle = false;
            c.deadline = Clock::now() + options_.requestTimeLimit;
        }
        if (!ready && !closed) return;
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        auto conn = std::move(it->second);
        waiting_.erase(it);
        --waitingCount_;
        if (!ready) {
            ::close(conn->fd);
            return;
        }
        Connection* raw = conn.release();
        workers_->enqueue([this, raw] { Serve(std::unique_ptr<Connection>(raw)); });
    };

    while (!stopping_) {
        int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), kTick);
        if (stopping_) break;
        std::deque<std::unique_ptr<Connection>> arrived;
        {
            std::lock_guard lock(incomingMutex_);
            arrived.swap(incoming_);
            // Counted as waiting before they leave incoming_'s count.
            waitingCount_ += arrived.size();
        }
        while (!arrived.empty()) {
            auto conn = std::move(arrived.front());
            arrived.pop_front();
            int fd = conn->fd;
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
            ev.data.fd = fd;
            waiting_[fd] = std::move(conn);
            if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
                ::close(fd);
                waiting_.erase(fd);
                --waitingCount_;
                continue;
            }
            // Bytes kept from the previous request, or sent before the watch
            // began, raise no new event.
            check(fd);
        }
        for (int i = 0; i < n; ++i) {
            int fd = events[static_cast<size_t>(i)].data.fd;
            if (fd == wake_) {
                uint64_t count = 0;
                [[maybe_unused]] auto r = ::read(wake_, &count, sizeof count);
                continue;
            }
            check(fd);
        }
        auto now = Clock::now();
        if (now - lastSweep >= std::chrono::milliseconds(kTick)) {
            lastSweep = now;
            for (auto it = waiting_.begin(); it != waiting_.end();) {
                if (it->second->deadline <= now) {
                    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
                    ::close(it->first);
                    it = waiting_.erase(it);
                    --waitingCount_;
                } else {
                    ++it;
                }
            }
        }
    }
}

void GuardedHttpServer::Serve(std::unique_ptr<Connection> conn) {
    if (stopping_) return Close(std::move(conn), false);
    conn->budget = SIZE_MAX;
    conn->closeAfter = false;
    const bool lastRequest = conn->served + 1 >= options_.maxRequestsPerConnection;
    bool peerClosed = false;
    DeadlineStream stream(*conn);
    tCurrent = conn.get();
    bool ok = process_request(stream, lastRequest, peerClosed, nullptr);
    tCurrent = nullptr;
    ++conn->served;
    const bool drain = conn->closeAfter;
    if (!ok || peerClosed || lastRequest || drain || stopping_) return Close(std::move(conn), drain);
    conn->idle = true;
    conn->deadline = Clock::now() + options_.keepAliveIdle;
    Watch(std::move(conn));
}

void GuardedHttpServer::Close(std::unique_ptr<Connection> conn, bool drain) {
    if (drain) {
        ::shutdown(conn->fd, SHUT_WR);
        auto until = Clock::now() + kDrainLimit;
        size_t drained = 0;
        char chunk[kReadChunk];
        while (drained < kDrainBytes && WaitSocket(conn->fd, POLLIN, until)) {
            ssize_t n = ::recv(conn->fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
            if (n > 0) drained += static_cast<size_t>(n);
        }
    } else {
        ::shutdown(conn->fd, SHUT_RDWR);
    }
    ::close(conn->fd);
}

}  // namespace servers
