/*
 * Runs the server program as a child process and reads its standard output through a pipe. Start
 * spawns the program and a reader thread, then polls the collected lines until the addresses
 * appear, the child ends or 20 seconds pass. The thread appends to lines_ under mutex_, and
 * SmsCode and Lines take the same lock to read it. Stop has to come before another Start, because
 * assigning to a std::thread that is still joinable terminates the process.
 */
#include "ServersProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>

extern char** environ;

namespace e2e {

namespace {

int PortOf(const std::string& url) {
    static const std::regex port(R"(:(\d+)(/|$))");
    std::smatch m;
    std::string rest = url.substr(url.find("//") + 2);
    return std::regex_search(rest, m, port) ? std::stoi(m[1]) : 0;
}

}  // namespace

bool ServersProcess::Start(const Ports& ports, std::string* error) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = "pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output stays open across exec, while O_CLOEXEC closes the child's
    // two original pipe ends.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<std::string> args = {MORVEXA_SERVERS_PROGRAM,
                                     "--port", std::to_string(ports.backend),
                                     "--push-port", std::to_string(ports.push),
                                     "--room-port", std::to_string(ports.rooms),
                                     "--db", db_.string(),
                                     "--config", addressFile().string(),
                                     "--room-config", roomFile().string()};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must stay unchanged until the spawn
    // returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent gives up its write end too; while it held one, the reader would never see the end
    // of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        pid_ = -1;
        *error = "cannot start " + args[0];
        return false;
    }
    out_ = pipeFds[0];
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    reader_ = std::thread([this] {
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<size_t>(n));
            // A read can stop in the middle of a line, so only finished lines move to lines_ and
            // the tail waits for the next read.
            for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
                std::lock_guard lock(mutex_);
                lines_.push_back(pending.substr(0, eol));
            }
        }
    });
    // It prints its three addresses once every server listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex_);
            std::string backend, push, rooms;
            for (const auto& line : lines_) {
                if (line.starts_with("backend ")) backend = line.substr(8);
                if (line.starts_with("push ")) push = line.substr(5);
                if (line.starts_with("rooms ")) rooms = line.substr(6);
            }
            // Only the rooms line is waited for, so the program has to print the other two before
            // it.
            if (!rooms.empty()) {
                ports_ = {PortOf(backend), PortOf(push), PortOf(rooms)};
                return true;
            }
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // waitpid has already reaped the child, so the id is forgotten and Stop won't signal
            // it.
            pid_ = -1;
            *error = "the servers ended at start";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    *error = "the servers printed no addresses";
    return false;
}

void ServersProcess::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    // The reader ends when the child's end of the pipe closes. It still uses out_ until then, so
    // the descriptor is closed after the join.
    if (reader_.joinable()) reader_.join();
    if (out_ >= 0) ::close(out_);
    out_ = -1;
}

std::string ServersProcess::backendUrl() const { return "http://127.0.0.1:" + std::to_string(ports_.backend); }

std::string ServersProcess::SmsCode(const std::string& areaAndNumber) const {
    const std::string prefix = "[sms outbox] " + areaAndNumber + ": ";
    std::lock_guard lock(mutex_);
    // Searching from the newest line makes a repeated request return the latest code.
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
        if (it->starts_with(prefix)) return it->substr(prefix.size());
    return {};
}

std::vector<std::string> ServersProcess::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

}  // namespace e2e
