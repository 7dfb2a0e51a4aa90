// morvexa-servers: the stand-in servers the app talks to, in one process.
//
//   morvexa-servers [--port N] [--push-port N] [--room-port N] [--db FILE]
//                   [--config FILE] [--room-config FILE]
//
// --port    port of the backend REST server (default 18080; 0 = any free one)
// --push-port  port of the push socket (default 18081; 0 = any free one)
// --room-port  port of the real-time room service (default 18082; 0 = any free one)
// --db      SQLite file of the backend (default: in memory, fresh each run)
// --config  write the chosen addresses there, in the format of the app's
//           server address asset (point MORVEXA_SERVER_ADDRESS_FILE at it)
// --room-config  write the room service's address and App ID there, in the
//           format of assets/config/room_service.json (point
//           MORVEXA_ROOM_SERVICE_FILE at it)
//
// Runs until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/BattleRoutes.h"
#include "servers/backend/MessageRoutes.h"
#include "servers/backend/Modules.h"
#include "servers/backend/PartnerTokens.h"
#include "servers/push/PushServer.h"
#include "servers/rooms/RoomServer.h"

namespace {

constexpr int kDefaultPort = 18080;
constexpr int kDefaultPushPort = 18081;
constexpr int kDefaultRoomPort = 18082;

struct Options {
    int port = kDefaultPort;
    int pushPort = kDefaultPushPort;
    int roomPort = kDefaultRoomPort;
    std::string db = ":memory:";
    std::string config;
    std::string roomConfig;
};

int Usage(const char* why) {
    std::fprintf(stderr, "morvexa-servers: %s\nusage: morvexa-servers [--port N] [--push-port N] [--room-port N] [--db FILE] [--config FILE] [--room-config FILE]\n", why);
    return 2;
}

bool ParsePort(const char* text, int& port) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < 0 || v > 65535) return false;
    port = static_cast<int>(v);
    return true;
}

bool WriteConfig(const std::string& path, const std::string& serveAddress, const std::string& webSocketAddress) {
    nlohmann::ordered_json addr = {{"IsEnable", true},
                                   {"Name", "local stand-in servers"},
                                   {"ServeAddress", serveAddress},
                                   {"WebSocketAddress", webSocketAddress}};
    nlohmann::ordered_json doc = {{"SelectedAddr", 0}, {"Addrs", nlohmann::ordered_json::array({addr})}};
    std::ofstream out(path, std::ios::trunc);
    out << doc.dump(2) << "\n";
    return static_cast<bool>(out);
}

bool WriteRoomConfig(const std::string& path, const std::string& appId, const std::string& address) {
    nlohmann::ordered_json doc = {{"AppId", appId}, {"Address", address}};
    std::ofstream out(path, std::ios::trunc);
    out << doc.dump(2) << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if ((a == "--port" || a == "--push-port" || a == "--room-port" || a == "--db" || a == "--config" ||
             a == "--room-config") &&
            i + 1 >= argc)
            return Usage("missing value");
        if (a == "--port") {
            if (!ParsePort(argv[++i], opt.port)) return Usage("bad port");
        } else if (a == "--push-port") {
            if (!ParsePort(argv[++i], opt.pushPort)) return Usage("bad push port");
        } else if (a == "--room-port") {
            if (!ParsePort(argv[++i], opt.roomPort)) return Usage("bad room port");
        } else if (a == "--room-config") {
            opt.roomConfig = argv[++i];
        } else if (a == "--db") {
            opt.db = argv[++i];
        } else if (a == "--config") {
            opt.config = argv[++i];
        } else if (a == "--help" || a == "-h") {
            return Usage("stand-in servers");
        } else {
            return Usage("unknown option");
        }
    }

    // Block the stop signals in every thread; the main thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    servers::BackendServerOptions backendOptions;
    backendOptions.port = opt.port;
    backendOptions.database = opt.db;
    servers::BackendServer backend(backendOptions);
    servers::RegisterBackendModules(backend);
    std::string error;
    if (!backend.Start(&error)) {
        std::fprintf(stderr, "morvexa-servers: backend: %s\n", error.c_str());
        return 1;
    }
    // The push socket takes the logins of the backend's tokens.
    servers::PushServerOptions pushOptions;
    pushOptions.port = opt.pushPort;
    pushOptions.userOfToken = [&backend](const std::string& token) { return backend.UserOfToken(token); };
    servers::PushServer push(pushOptions);
    // A logged-out token's sockets close with it.
    backend.OnTokenRevoked([&push](const std::string& token) { push.CloseConnectionsOfToken(token); });
    // A new message is everyone's: type "4" to every logged-in connection.
    servers::OnMessageAdded(backend, [&push](const std::string& messageUuid) {
        push.SendMessage("", servers::PushServer::NewMessage, messageUuid);
    });
    if (!push.Start(&error)) {
        std::fprintf(stderr, "morvexa-servers: push: %s\n", error.c_str());
        backend.Stop();
        return 1;
    }
    // The room service takes the backend's media tokens and asks it who is
    // in a battle room.
    servers::RoomServerOptions roomOptions;
    roomOptions.port = opt.roomPort;
    roomOptions.roster = [&backend](const std::string& channel) -> std::optional<platform::room::RoomRoster> {
        auto room = servers::LookUpBattleRoom(backend, channel);
        if (!room) return std::nullopt;
        platform::room::RoomRoster roster;
        for (const auto& m : room->members)
            roster.members.push_back({static_cast<uint32_t>(m.uid), m.roleCode});
        return roster;
    };
    servers::RoomServer rooms(roomOptions);
    if (!rooms.Start(&error)) {
        std::fprintf(stderr, "morvexa-servers: rooms: %s\n", error.c_str());
        push.Stop();
        backend.Stop();
        return 1;
    }
    const bool written = (opt.config.empty() || WriteConfig(opt.config, backend.BaseUrl(), push.Url())) &&
                         (opt.roomConfig.empty() || WriteRoomConfig(opt.roomConfig, rooms.AppId(), rooms.Url()));
    if (!written) {
        std::fprintf(stderr, "morvexa-servers: cannot write the address files\n");
        rooms.Stop();
        push.Stop();
        backend.Stop();
        return 1;
    }
    std::printf("backend %s\n", backend.BaseUrl().c_str());
    std::printf("push %s\n", push.Url().c_str());
    std::printf("rooms %s\n", rooms.Url().c_str());
    // A partner login link signed for a development partner user, to open
    // with the app (`morvexa '<link>'`), like the SMS outbox's codes.
    const std::string channel = servers::kDevPartnerChannel;
    const std::string partnerToken =
        servers::SignPartnerToken(servers::DefaultPartnerChannels().at(channel), channel, "dev-partner-user");
    std::printf("[partner login] morvexa://partner?action=dulmEduLogin&channelUuid=%s&dulmEduToken=%s&operatorCode=dev\n",
                channel.c_str(), partnerToken.c_str());
    // The operator's way to add a message (pushed to every signed-in app).
    std::printf("[operator] curl -X POST -H 'X-Operator-Key: %s' -d 'title=Hello' %s/operator/message/add\n",
                servers::OperatorKey(backend).c_str(), backend.BaseUrl().c_str());
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stopSignals, &sig);
    engine::Log::Info("stopping the stand-in servers", "servers");
    backend.OnTokenRevoked(nullptr);
    servers::OnMessageAdded(backend, nullptr);
    rooms.Stop();
    push.Stop();
    backend.Stop();
    return 0;
}
