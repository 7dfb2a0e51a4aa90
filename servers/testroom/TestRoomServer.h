#pragma once

// The test room service of the messaging sample: POST /room takes one room
// record and answers with the record as it read it, keys in the order they
// came. It stores nothing. Loopback only.

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace servers {

class TestRoomServer {
public:
    // Requests larger than this are refused (413).
    static constexpr size_t kMaxBody = 64 * 1024;

    explicit TestRoomServer(int port);  // 0: any free port
    ~TestRoomServer();
    TestRoomServer(const TestRoomServer&) = delete;
    TestRoomServer& operator=(const TestRoomServer&) = delete;

    bool Start(std::string* error);
    void Stop();
    int Port() const { return boundPort_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(boundPort_); }

private:
    int port_;
    int boundPort_ = 0;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

}  // namespace servers
