#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sdbus {
class IConnection;
}

namespace platform::ble {

// One thread that owns a D-Bus connection and does all of its work: posted
// tasks, method replies and signals run there, one at a time, so nothing
// of sdbus is touched from two threads. Tasks may throw; the error is
// logged and the loop goes on.
class DbusLoop {
public:
    DbusLoop();
    ~DbusLoop();  // stops and joins the thread; tasks still queued are dropped
    DbusLoop(const DbusLoop&) = delete;
    DbusLoop& operator=(const DbusLoop&) = delete;

    // Thread-safe; runs `task` on the loop thread.
    void Post(std::function<void()> task);
    // Runs `task` on the loop thread and waits for it (from the loop thread
    // itself it runs at once). Not while the loop is being destroyed.
    void Run(const std::function<void()>& task);

    // Loop thread only: the connection it serves (null until one is set).
    sdbus::IConnection* connection() const { return connection_.get(); }
    void SetConnection(std::unique_ptr<sdbus::IConnection> connection);
    // Called on the loop thread when the connection fails (the bus went
    // away); the connection is dropped right after.
    std::function<void()> onConnectionLost;

    bool IsLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void Main();
    void Wake();
    void RunTasks();

    int wakeFd_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::thread thread_;
};

}  // namespace platform::ble
