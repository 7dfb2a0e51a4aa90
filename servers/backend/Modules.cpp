/*
 * Sets up one server by handing it to each endpoint module in turn; a module's setup ends before
 * the next begins.
 */
#include "servers/backend/Modules.h"

#include "servers/backend/AccountRoutes.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/BattleRoutes.h"
#include "servers/backend/CatalogueRoutes.h"
#include "servers/backend/MessageRoutes.h"
#include "servers/backend/PictureRoutes.h"
#include "servers/backend/ProfileRoutes.h"
#include "servers/backend/PushVendorRoutes.h"
#include "servers/backend/RecordsRoutes.h"
#include "servers/backend/ResourceRoutes.h"

namespace servers {

// The calls report nothing back, so a module that cannot set itself up does not stop those after
// it.
void RegisterBackendModules(BackendServer& server) {
    // Endpoint modules are added here, one call each, as they are written.
    RegisterProfileRoutes(server);
    RegisterAccountRoutes(server);
    RegisterCatalogueRoutes(server);
    RegisterPictureRoutes(server);
    RegisterRecordsRoutes(server);
    // The profile module queries the uploads table made here only while answering requests.
    RegisterMessageRoutes(server);
    RegisterBattleRoutes(server);
    RegisterResourceRoutes(server);
    RegisterPushVendorRoutes(server);
}

}  // namespace servers
