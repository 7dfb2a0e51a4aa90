/*
 * Watches one folder with inotify on a thread of its own and hands finished files to the main
 * thread's queue. The constructor sets up the watch and the stop event and starts the thread only
 * when both succeed; otherwise error_ says why. Main sleeps in poll until either descriptor wakes
 * it. The destructor signals the stop event, joins the thread and then closes the descriptors.
 */
#include "platform/system/ScreenshotWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/core/MainThreadQueue.h"
#include "platform/system/XdgUserDir.h"

namespace platform {

std::filesystem::path DefaultScreenshotFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* own = std::getenv("MORVEXA_SCREENSHOTS"); own && *own) return own;
    return XdgUserDir("XDG_PICTURES_DIR", "Pictures") / "Screenshots";
}

ScreenshotWatcher::ScreenshotWatcher(std::filesystem::path folder, engine::MainThreadQueue& queue, OnShot onShot)
    : folder_(std::move(folder)), queue_(queue), onShot_(std::make_shared<OnShot>(std::move(onShot))) {
    std::error_code ec;
    // A failure here is not reported itself; the watch below then fails and sets error_.
    std::filesystem::create_directories(folder_, ec);
    inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd_ < 0) {
        error_ = std::string("inotify: ") + std::strerror(errno);
        return;
    }
    // A file being created is not reported yet, as it may still be incomplete; the move event
    // covers tools that write elsewhere and rename.
    if (inotify_add_watch(inotifyFd_, folder_.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        error_ = "cannot watch " + folder_.string() + ": " + std::strerror(errno);
        return;
    }
    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopFd_ < 0) {
        error_ = std::string("eventfd: ") + std::strerror(errno);
        return;
    }
    thread_ = std::thread([this] { Main(); });
}

ScreenshotWatcher::~ScreenshotWatcher() {
    // Calls still waiting in the queue see this flag and skip the callback.
    alive_->store(false);
    if (stopFd_ >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] auto n = write(stopFd_, &one, sizeof one);
    }
    // Main uses both descriptors, so they are closed only after the join.
    if (thread_.joinable()) thread_.join();
    if (stopFd_ >= 0) close(stopFd_);
    if (inotifyFd_ >= 0) close(inotifyFd_);
}

void ScreenshotWatcher::Main() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        ssize_t n = read(inotifyFd_, buffer, sizeof buffer);
        if (n <= 0) continue;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // The offset moves on before any check can skip the record. With a 16-byte header and
            // len 16, the next record starts 32 bytes further.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (at > n) break;
            if (e->len == 0 || (e->mask & IN_ISDIR)) continue;
            // The kernel pads names with null bytes, so len can exceed the real length.
            const std::string name(e->name, strnlen(e->name, e->len));
            // Hidden and partial files are the screenshot tool's work in progress.
            if (name.empty() || name[0] == '.' || name.ends_with(".part") || name.ends_with("~")) continue;
            auto file = folder_ / name;
            queue_.Post([alive = alive_, onShot = onShot_, file] {
                if (alive->load() && *onShot) (*onShot)(file);
            });
        }
    }
}

}  // namespace platform
