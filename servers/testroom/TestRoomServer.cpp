/*
 * Runs a small loopback HTTP server that parses each posted record, logs it and sends it back.
 * Start binds the port, then listens on its own thread; Stop ends both, as does the destructor.
 */
#include "servers/testroom/TestRoomServer.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace servers {

TestRoomServer::TestRoomServer(int port) : port_(port) {}

TestRoomServer::~TestRoomServer() { Stop(); }

bool TestRoomServer::Start(std::string* error) {
    server_ = std::make_unique<httplib::Server>();
    server_->set_payload_max_length(kMaxBody);
    server_->set_read_timeout(5, 0);
    // One request per connection: a stop never waits on an idle keep-alive.
    server_->set_keep_alive_max_count(1);
    server_->Post("/room", [](const httplib::Request& request, httplib::Response& response) {
        // With exceptions off, bad JSON comes back as a discarded value; arrays and plain values
        // parse but are refused too.
        auto record = nlohmann::ordered_json::parse(request.body, nullptr, false);
        if (record.is_discarded() || !record.is_object()) {
            response.status = 400;
            response.set_content(R"({"code":400,"msg":"not a JSON object"})", "application/json");
            return;
        }
        engine::Log::Info("test room: " + record.dump(), "servers");
        response.set_content(record.dump(), "application/json; charset=UTF-8");
    });
    // Binding happens before the thread starts, so Port() is valid once Start returns; -1 marks a
    // failed fixed port.
    boundPort_ = port_ == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port_) ? port_ : -1);
    if (boundPort_ <= 0) {
        if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(port_);
        server_.reset();
        boundPort_ = 0;
        return false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void TestRoomServer::Stop() {
    if (server_) server_->stop();
    // The thread uses server_, so it must be joined before the reset.
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

}  // namespace servers
