/*
 * Runs a single worker thread that alternates between queued tasks and D-Bus traffic, sleeping in
 * poll when neither has work. Other threads hand over work through a mutex-guarded queue and then
 * bump an eventfd, which ends the sleep. The connection itself has no lock, so it must be set and
 * used on the loop thread alone.
 */
#include "platform/ble/bluez/DbusLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <exception>
#include <string>

#include <sdbus-c++/sdbus-c++.h>

#include "engine/core/Log.h"

namespace platform::ble {

namespace {
constexpr const char* kChannel = "bluetooth";
}

DbusLoop::DbusLoop() {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { Main(); });
}

DbusLoop::~DbusLoop() {
    // The flag is set before the wake-up; in the other order the loop could wake, still see false
    // and sleep again. The descriptor is closed after the join because the loop polls it until
    // then.
    stop_ = true;
    Wake();
    if (thread_.joinable()) thread_.join();
    if (wakeFd_ >= 0) close(wakeFd_);
}

void DbusLoop::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    Wake();
}

void DbusLoop::Run(const std::function<void()>& task) {
    if (IsLoopThread()) {
        task();
        return;
    }
    struct Wait {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    // Shared with the task, so the mutex outlives a waiter that returns while the signalling side
    // is still unlocking it.
    auto wait = std::make_shared<Wait>();
    Post([wait, task] {
        struct Signal {
            Wait& w;
            // Signalling from a destructor releases the waiter even if the task throws. RunTasks
            // then logs the error and Run returns normally, whereas a call made on the loop thread
            // lets the exception reach the caller.
            ~Signal() {
                std::lock_guard lock(w.m);
                w.done = true;
                w.cv.notify_one();
            }
        } signal{*wait};
        task();
    });
    std::unique_lock lock(wait->m);
    wait->cv.wait(lock, [&] { return wait->done; });
}

void DbusLoop::SetConnection(std::unique_ptr<sdbus::IConnection> connection) { connection_ = std::move(connection); }

void DbusLoop::Wake() {
    if (wakeFd_ < 0) return;
    uint64_t one = 1;
    [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
}

void DbusLoop::RunTasks() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        // Swapping lets tasks run without the lock, so a task may call Post; what it adds runs in
        // the next pass.
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) {
        if (stop_) return;
        try {
            task();
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("D-Bus task failed: ") + e.what(), kChannel);
        } catch (...) {
            engine::Log::Warning("D-Bus task failed", kChannel);
        }
    }
}

void DbusLoop::Main() {
    while (!stop_) {
        RunTasks();
        if (stop_) break;
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, 0, 0}};
        int timeout = -1;
        if (connection_) {
            try {
                // Replies and signals; each may queue more work.
                while (!stop_ && connection_ && connection_->processPendingRequest()) {
                }
                if (connection_) {
                    auto data = connection_->getEventLoopPollData();
                    fds[1] = {data.fd, data.events, 0};
                    timeout = data.getPollTimeout();
                }
            } catch (const std::exception& e) {
                engine::Log::Warning(std::string("D-Bus connection lost: ") + e.what(), kChannel);
                if (onConnectionLost) {
                    try {
                        // Runs before the reset, so connection() is still non-null inside the
                        // callback.
                        onConnectionLost();
                    } catch (...) {
                    }
                }
                connection_.reset();
                continue;
            }
        }
        {
            // Work posted while the requests were processed must not wait
            // for the next wake-up.
            std::lock_guard lock(mutex_);
            if (!tasks_.empty()) timeout = 0;
        }
        poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            // Reading resets the counter: three wake-ups read as 3 and leave 0. Without it poll
            // would return at once every time.
            [[maybe_unused]] auto n = read(wakeFd_, &count, sizeof count);
        }
    }
    // The connection and its slots go on this thread, as they were used here.
    connection_.reset();
}

}  // namespace platform::ble
