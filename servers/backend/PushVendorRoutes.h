#pragma once

#include <string>

namespace servers {

class BackendServer;

// The push vendor's create-push call, answered by the stand-in so that the
// app's push creation can be tried end to end: POST /v3/push/createPush
// with headers "key" (an app key the stand-in knows) and "sign" (MD5 of the
// body followed by that app's secret). Accepted pushes are kept in the
// table vendor_pushes. App keys come from AddPushVendorApp, and at start
// from MORVEXA_PUSH_APP_KEY / MORVEXA_PUSH_APP_SECRET when both are set.
void RegisterPushVendorRoutes(BackendServer& server);
bool AddPushVendorApp(BackendServer& server, const std::string& appKey, const std::string& appSecret);

}  // namespace servers
