#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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
    // The key of the operator route that adds a message (header
    // "X-Operator-Key"); empty: a random one, read it with OperatorKey.
    std::string operatorKey;
};

// A message for every user, sent now.
struct NewMessage {
    std::string typeUuid = "mt-system";
    std::string title;
    std::string picturePath;  // may hold "{serve}" for the server's address
    std::string content;      // empty: a message without a detail
    int contentType = 0;      // 0 HTML, 1 web address, 2 course JSON
};

// Stores the message and tells the listener (the push socket sends type
// "4" to every logged-in connection). None when the type is unknown or the
// store fails. Thread-safe; also what the operator route calls.
std::optional<std::string> AddMessage(BackendServer& server, const NewMessage& message);
// Told the uuid of each added message; one listener per server, set it
// before clients come (null removes it).
void OnMessageAdded(BackendServer& server, std::function<void(const std::string& messageUuid)> listener);
// The operator route's key of that server ("" before RegisterMessageRoutes).
std::string OperatorKey(const BackendServer& server);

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
// POST /operator/message/add (header "X-Operator-Key"; fields typeUuid,
// title, content, contentType, picturePath) adds a message as AddMessage
// does. /activity/<name> serves the activity pages the seeds name.
// Share pictures are PNG cards drawn from the caller's workouts (the records
// module's play_logs), sent as Base64.
void RegisterMessageRoutes(BackendServer& server, MessageRoutesOptions options = {});

}  // namespace servers
