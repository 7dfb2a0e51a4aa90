#pragma once

#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// The stand-in servers as a child process, started as a user starts them:
// ephemeral ports, a database file, the address files for the app. Its
// output lines are collected on a reader thread (the SMS outbox is one of
// them).
class ServersProcess {
public:
    struct Ports {
        int backend = 0, push = 0, rooms = 0;
    };
    ServersProcess(std::filesystem::path folder, std::filesystem::path db) : folder_(std::move(folder)), db_(std::move(db)) {}
    ~ServersProcess() { Stop(); }

    // Starts the program and waits (wall time) until it printed its
    // addresses. `ports` fixes them (a restart on the same ports).
    bool Start(const Ports& ports, std::string* error);
    // SIGTERM and wait for the end.
    void Stop();
    bool running() const { return pid_ > 0; }

    std::filesystem::path addressFile() const { return folder_ / "servers.json"; }
    std::filesystem::path roomFile() const { return folder_ / "room_service.json"; }
    const Ports& ports() const { return ports_; }
    std::string backendUrl() const;

    // The latest code the outbox printed for that number ("+886 0912345678").
    std::string SmsCode(const std::string& areaAndNumber) const;
    std::vector<std::string> Lines() const;

private:
    std::filesystem::path folder_, db_;
    pid_t pid_ = -1;
    int out_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    Ports ports_;
};

}  // namespace e2e
