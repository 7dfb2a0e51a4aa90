/*
 * Reads the room service's address and App ID from a JSON file, named by an environment variable
 * or else taken from the assets, and returns them only when both are non-empty. Failures give an
 * empty optional and, if asked for, a message.
 */
#include "platform/room/RoomServiceConfig.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/io/Resources.h"

namespace platform {

std::optional<RoomServiceConfig> RoomServiceConfig::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON gives a discarded value, which is no object and so ends in the
    // missing-fields error.
    auto j = nlohmann::json::parse(text.str(), nullptr, false);
    RoomServiceConfig c;
    if (j.is_object()) {
        if (auto it = j.find("AppId"); it != j.end() && it->is_string()) c.appId = it->get<std::string>();
        if (auto it = j.find("Address"); it != j.end() && it->is_string()) c.address = it->get<std::string>();
    }
    if (c.appId.empty() || c.address.empty()) {
        if (error) *error = path + " names no AppId and Address";
        return std::nullopt;
    }
    return c;
}

std::optional<RoomServiceConfig> RoomServiceConfig::Load(std::string* error) {
    // An empty variable counts as unset. A file named here is final: if it fails, the asset is not
    // tried.
    if (const char* file = std::getenv("MORVEXA_ROOM_SERVICE_FILE"); file && *file) return LoadFile(file, error);
    return LoadFile((engine::Resources::DefaultRoot() / "config" / "room_service.json").string(), error);
}

}  // namespace platform
