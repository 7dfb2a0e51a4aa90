#pragma once

#include <cstdint>
#include <functional>

namespace servers {

class BackendServer;

struct RecordsRoutesOptions {
    // Seconds of the wall clock; tests step their own. Dates are written and
    // read in the server's local time.
    std::function<int64_t()> nowSeconds;
};

// Saved workouts and the records read from them, under
// "/vask-api/userVideoPlayLog/", "/vask-api/UserHeartLog/" and
// "/vask-api/userTransInfo/". Every route needs a signed-in user and sees only
// that user's workouts (rankings compare all users). Tables:
//   play_logs (uuid, user_uuid, created_time "yyyy-MM-dd HH:mm:ss", the
//       fourteen play-log fields): one row per saved workout; its uuid is the
//       videoPlayUuid of the later calls.
//   heart_summaries (video_play_uuid, averages, stage shares, start/stop).
//   heart_points (heart_id, video_play_uuid, heart_num_map JSON text).
//   heart_device_uses (user_uuid, heart_mac, heart_name, used_time).
// Course and video names, label filters and user names come from the
// catalogue's and profile's tables when those modules are registered too.
// The sports totals count days with a saved workout as the login days and
// the minutes trained as the login time.
void RegisterRecordsRoutes(BackendServer& server, RecordsRoutesOptions options = {});

}  // namespace servers
