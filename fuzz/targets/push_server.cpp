// The push stand-in's side of its connections: the upgrade request and
// every frame a client sends, over a real loopback connection (Beast is a
// header library, so its parsing is searched along with our own login and
// heartbeat handling). Input starting with 'H' is sent as it stands, upgrade
// request included; any other input follows a valid upgrade request. Client
// frames must be masked, as the seeds are.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "servers/push/PushServer.h"

static const bool quiet = fuzz::QuietLogs();

namespace {

constexpr const char* kUpgrade =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

std::unique_ptr<servers::PushServer> StartServer() {
    servers::PushServerOptions options;
    options.userOfToken = [](const std::string& token) -> std::optional<std::string> {
        if (token == "tok-1") return std::string("user-1");
        return std::nullopt;
    };
    auto server = std::make_unique<servers::PushServer>(options);
    std::string error;
    if (!server->Start(&error)) {
        std::fprintf(stderr, "push server did not start: %s\n", error.c_str());
        std::abort();
    }
    return server;
}

// Sends everything, half-closes, and reads until the server closes or goes
// quiet for a while.
void Exchange(int port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) break;
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the framework's statics may go first at exit.
    static std::unique_ptr<servers::PushServer>& server = *new std::unique_ptr<servers::PushServer>(StartServer());
    static int runs = 0;
    // The server keeps every frame it saw for its tests; a fresh one now and
    // then keeps that record small.
    if (++runs % 500 == 0) {
        server->Stop();
        server = StartServer();
    }
    auto text = fuzz::Text(data, size);
    std::string bytes = !text.empty() && text[0] == 'H' ? std::string(text.substr(1)) : kUpgrade + std::string(text);
    Exchange(server->Port(), bytes);
    return 0;
}
