#pragma once

// The real room service on a loopback port for the backend's rooms (their
// members and roles are its roster), and the app pointed at it through the
// service file named by MORVEXA_ROOM_SERVICE_FILE.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/room/RoomServiceConfig.h"
#include "servers/backend/BattleRoutes.h"
#include "servers/rooms/RoomServer.h"

namespace testing_support {

struct RoomService {
    std::unique_ptr<servers::RoomServer> server;
    platform::RoomServiceConfig config;

    // Empty `server` (and the reason in `error`) when it cannot start.
    static RoomService Start(servers::BackendServer& backend, const std::filesystem::path& dataFolder,
                             std::string* error) {
        RoomService s;
        servers::RoomServerOptions options;
        options.roster = [&backend](const std::string& channel) -> std::optional<platform::room::RoomRoster> {
            auto r = servers::LookUpBattleRoom(backend, channel);
            if (!r) return std::nullopt;
            platform::room::RoomRoster roster;
            for (const auto& m : r->members) roster.members.push_back({uint32_t(m.uid), m.roleCode});
            return roster;
        };
        auto server = std::make_unique<servers::RoomServer>(options);
        if (!server->Start(error)) return s;
        s.config = {server->AppId(), server->Url()};
        const auto file = dataFolder / "room_service.json";
        std::ofstream(file) << nlohmann::json{{"AppId", s.config.appId}, {"Address", s.config.address}}.dump();
        setenv("MORVEXA_ROOM_SERVICE_FILE", file.c_str(), 1);
        s.server = std::move(server);
        return s;
    }
    void Stop() {
        unsetenv("MORVEXA_ROOM_SERVICE_FILE");
        if (server) server->Stop();
    }
};

}  // namespace testing_support
