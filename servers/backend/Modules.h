#pragma once

namespace servers {

class BackendServer;

// Registers every endpoint module of the stand-in backend, in order. Each
// module lives in its own file as `void Register<Area>Routes(BackendServer&)`:
// it creates its tables, inserts its seed data (through server.Db()) and
// registers its routes. A new module adds its call here.
void RegisterBackendModules(BackendServer& server);

}  // namespace servers
