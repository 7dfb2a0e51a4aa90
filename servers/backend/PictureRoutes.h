#pragma once

#include <string>

#include "servers/backend/BackendServer.h"

namespace servers {

// Pictures drawn in code for the stand-in's catalogue (covers, coaches,
// avatars, segment covers, message pictures, banners, label groups,
// training-purpose tiles): GET /static/pictures/<name>.png, public like a
// CDN. The name picks the colours, so every name has its own
// picture and the same one each time; names starting "avatar" or "coach"
// are square portraits, "purpose-<n>-bg" rounded tiles and "purpose-<n>-on"
// their clear chosen-mark overlays, the others 16:9 covers.
void RegisterPictureRoutes(BackendServer& server);

// The address of picture `name` on `server`.
std::string PictureUrl(const BackendServer& server, const std::string& name);

}  // namespace servers
