#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace servers {

class BackendServer;

struct MessageRoutesOptions {
    // Seconds of the wall clock; tests step their own.
    std::function<int64_t()> nowSeconds;
    // Uploads above this many bytes are refused with HTTP 413.
    size_t maxUploadBytes = 10 * 1024 * 1024;
    // The newest version of the version list; empty: the app's build
    // version (GameVersion of the build information asset).
    std::string appVersion;
    // Uploads need no sign-in, so their total is capped: past it a new one
    // is refused with HTTP 413 (the stored ones stay: avatars and feedback
    // point at them).
    size_t uploadQuotaBytes = 256 * 1024 * 1024;
};

// The message centre, help and feedback, share pictures, activities, the
// version check and the picture upload. Tables:
//   message_types, messages (seeded; a message's uuid is its messageTaskUuid)
//       and message_reads (user_uuid, message_uuid): what each user has read.
//   faq_types, faq_infos (seeded), feedback_types (seeded), feedbacks,
//       feedback_screenshots, feedback_choices: stored feedback.
//   activities (uuid, url): the web address of each activity, seeded.
//   app_versions (seeded, newest = the app's build version): the version
//       list; selectVersion answers the newest of the asked mobile system.
//   uploads (uuid, file_name, content_type, bytes): stored pictures, served
//       back under "/vask-backstage/files/<uuid>".
// Share pictures are PNG cards drawn from the caller's workouts (the records
// module's play_logs), sent as Base64.
void RegisterMessageRoutes(BackendServer& server, MessageRoutesOptions options = {});

}  // namespace servers
