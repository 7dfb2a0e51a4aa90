#include "servers/backend/Modules.h"

#include "servers/backend/BackendServer.h"

namespace servers {

void RegisterBackendModules(BackendServer& server) {
    // Endpoint modules are added here, one call each, as they are written.
    (void)server;
}

}  // namespace servers
