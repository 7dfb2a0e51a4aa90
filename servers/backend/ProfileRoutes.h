#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace servers {

class BackendServer;
class Database;

struct ProfileRoutesOptions {
    // Seconds of the wall clock; tests step their own. Dates are written in
    // the server's local time.
    std::function<int64_t()> nowSeconds;
    // Folder of the localisation tables "<code>.json" seeded into the system
    // configuration. Empty: $MORVEXA_ASSETS/localization, else the source
    // tree's assets/localization.
    std::string localizationFolder;
};

// The signed-in user's record and its edits, the system configuration, the
// weight history, the new-user evaluation and online time. Tables:
//   sys_config (config_id, config_key, config_value, ...): the items of
//       getSysConfigList, seeded once (a file database keeps later edits):
//       option lists, the language list with a localisation table per
//       language, web-page addresses (the text "{serve}" in a value is
//       replaced by the address the request came to), review mode, motto.
//   user_profiles (user_id, user_uuid, record): the user record as JSON,
//       made with defaults the first time a signed-in user asks for it.
//   user_weights (user_uuid, date, weight): one weight per day, written by
//       updateUserSigns.
//   user_evaluations (user_uuid, done_at): who finished the new-user
//       evaluation.
//   online_times (uuid, user_uuid, access, online_end_time, quit).
void RegisterProfileRoutes(BackendServer& server, ProfileRoutesOptions options = {});

// The numeric `userID` of an account, its user record made with defaults on
// first use (as the user-info call does); none when the profile tables are
// missing or the store fails. Other modules bind identities to it.
std::optional<int> UserIdOfAccount(Database& db, const std::string& userUuid, int64_t nowSeconds);

}  // namespace servers
