#pragma once

#include <optional>
#include <string>

namespace platform {

// Where the room service is and the App ID of its project, as written in
// assets/config/room_service.json (and by morvexa-servers --room-config):
//   {"AppId": "<32 lower-case hex digits>", "Address": "ws://127.0.0.1:18082"}
struct RoomServiceConfig {
    std::string appId;
    std::string address;

    // The file named by $MORVEXA_ROOM_SERVICE_FILE, else the asset.
    static std::optional<RoomServiceConfig> Load(std::string* error = nullptr);
    static std::optional<RoomServiceConfig> LoadFile(const std::string& path, std::string* error = nullptr);
};

}  // namespace platform
