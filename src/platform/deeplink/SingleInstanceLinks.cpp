/*
 * Lets later starts of the app pass their link to the running one over a Unix stream socket.
 * StartDesktopDeepLinks first tries to forward a launch link; failing that it calls Claim, which
 * binds the socket and starts the Serve thread, and installs the result as the process-wide
 * source. Serve reads one link per connection and posts it to the main-thread queue, so
 * subscribers do not run on the socket thread. A pipe wakes Serve for shutdown, and alive_ keeps
 * closures still in the queue from reaching a destroyed source.
 */
#include "platform/deeplink/SingleInstanceLinks.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace platform {

namespace {

bool FillAddress(const std::filesystem::path& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string s = path.string();
    // sun_path is a fixed array that must also hold the closing NUL; on Linux it has 108 bytes, so
    // 107 characters fit. A longer path is refused, since cutting it would name another socket.
    if (s.empty() || s.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return true;
}

int ConnectTo(const std::filesystem::path& path) {
    sockaddr_un addr;
    if (!FillAddress(path, addr)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a peer that has closed into an error return; otherwise SIGPIPE could
        // end the process. send may take just part of the data, hence the loop.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads one link (up to a newline or the end) with a short time limit, so a
// client that never writes cannot hold the listener.
std::string ReadLink(int fd) {
    std::string out;
    char buf[1024];
    // The <= allows one more read after exactly 8192 bytes, so a link of full length still gets
    // its newline. The text can overshoot by up to one buffer, which is why the size is tested
    // again after trimming.
    while (out.size() <= SingleInstanceLinks::kMaxLinkBytes) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (out.find('\n') != std::string::npos) break;
    }
    if (size_t nl = out.find('\n'); nl != std::string::npos) out.resize(nl);
    if (!out.empty() && out.back() == '\r') out.pop_back();
    if (out.size() > SingleInstanceLinks::kMaxLinkBytes) return {};
    return out;
}

}  // namespace

std::filesystem::path SingleInstanceLinks::DefaultSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::filesystem::path(runtime) / "morvexa-links.sock";
    // The temp folder may be shared between users, so the user id keeps their sockets apart.
    return std::filesystem::temp_directory_path() / ("morvexa-links-" + std::to_string(::getuid()) + ".sock");
}

bool SingleInstanceLinks::ForwardToRunningInstance(const std::filesystem::path& socketPath, const std::string& url) {
    int fd = ConnectTo(socketPath);
    if (fd < 0) return false;
    // Links can carry login data: hand them only to our own user's process.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return false;
    }
    std::string line = url;
    line.push_back('\n');
    bool ok = WriteAll(fd, line.data(), line.size());
    ::shutdown(fd, SHUT_WR);
    // Wait for the owner to close, so the link is read before we exit.
    char c;
    pollfd p{fd, POLLIN, 0};
    // The owner's Serve writes nothing back, so readable here means it closed its end. After 2
    // seconds the wait is given up, and the link still counts as handed over.
    if (ok && ::poll(&p, 1, 2000) > 0) (void)::recv(fd, &c, 1, 0);
    ::close(fd);
    return ok;
}

std::unique_ptr<SingleInstanceLinks> SingleInstanceLinks::Claim(const std::filesystem::path& socketPath,
                                                                 std::string launchUrl, engine::MainThreadQueue& queue,
                                                                 std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<SingleInstanceLinks> {
        if (error) *error = why;
        return nullptr;
    };
    sockaddr_un addr;
    if (!FillAddress(socketPath, addr)) return fail("socket path too long or empty");
    // A successful connect shows a live owner. Its Serve sees this probe as a connection that
    // closes without text and ignores it.
    if (int probe = ConnectTo(socketPath); probe >= 0) {
        ::close(probe);
        return fail("another instance is running");
    }
    std::error_code ec;
    std::filesystem::remove(socketPath, ec);  // stale socket of a run that died

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(std::strerror(errno));
    // umask is process-wide, so it is restored right after bind has created the socket file.
    mode_t old = ::umask(077);  // only this user may hand us links
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (rc != 0 || ::listen(fd, 8) != 0) {
        // Taken before close, which may change errno.
        std::string why = std::strerror(errno);
        ::close(fd);
        return fail(why);
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        std::string why = std::strerror(errno);
        ::close(fd);
        std::filesystem::remove(socketPath, ec);
        return fail(why);
    }
    return std::unique_ptr<SingleInstanceLinks>(
        new SingleInstanceLinks(socketPath, fd, wake, std::move(launchUrl), queue));
}

SingleInstanceLinks::SingleInstanceLinks(std::filesystem::path path, int listenFd, int wakeFd[2],
                                         std::string launchUrl, engine::MainThreadQueue& queue)
    : path_(std::move(path)),
      listenFd_(listenFd),
      wakeRead_(wakeFd[0]),
      wakeWrite_(wakeFd[1]),
      queue_(queue),
      alive_(std::make_shared<SingleInstanceLinks*>(this)) {
    launchUrl_ = std::move(launchUrl);
    // Started last, since Serve uses the members set above.
    thread_ = std::thread([this] { Serve(); });
}

SingleInstanceLinks::~SingleInstanceLinks() {
    // Order matters: first make queued closures miss, then wake and join the thread, and close the
    // descriptors after that, as Serve uses them until it returns. The closures lock just the
    // pointer cell, not this object, so destruction belongs on the thread that runs the queue.
    alive_.reset();
    char c = 1;
    (void)!::write(wakeWrite_, &c, 1);
    if (thread_.joinable()) thread_.join();
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

void SingleInstanceLinks::Serve() {
    std::weak_ptr<SingleInstanceLinks*> alive = alive_;
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        // The wake pipe is looked at before the listener, so shutdown wins over waiting clients.
        if (n < 0 || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::string url = ReadLink(client);
        ::close(client);
        if (url.empty()) continue;
        queue_.Post([alive, url] {
            if (auto self = alive.lock()) (*self)->Deliver(url);
        });
    }
}

}  // namespace platform

namespace platform {

bool StartDesktopDeepLinks(int argc, const char* const* argv, engine::MainThreadQueue& queue) {
    std::string launch = LaunchURLFromArgs(argc, argv, "morvexa");
    auto path = SingleInstanceLinks::DefaultSocketPath();
    // Without a launch link nothing is forwarded: Claim then fails if another instance is running,
    // and this one carries on with the plain source.
    if (!launch.empty() && SingleInstanceLinks::ForwardToRunningInstance(path, launch)) {
        engine::Log::Info("link handed to the running app: " + LinkForLog(launch), "DeepLink");
        return false;
    }
    std::string error;
    // launch is copied, not moved, because the fallback below still needs it.
    auto owned = SingleInstanceLinks::Claim(path, launch, queue, &error);
    if (owned) {
        SetDeepLinks(std::shared_ptr<DeepLinkSource>(std::move(owned)));
    } else {
        engine::Log::Warning("no deep-link socket (" + error + "); links reach this run only at launch", "DeepLink");
        SetDeepLinks(std::make_shared<ScriptedDeepLinkSource>(launch));
    }
    return true;
}

}  // namespace platform
