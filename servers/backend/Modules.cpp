#include "servers/backend/Modules.h"

#include "servers/backend/BackendServer.h"
#include "servers/backend/ProfileRoutes.h"

namespace servers {

void RegisterBackendModules(BackendServer& server) {
    // Endpoint modules are added here, one call each, as they are written.
    RegisterProfileRoutes(server);
}

}  // namespace servers
