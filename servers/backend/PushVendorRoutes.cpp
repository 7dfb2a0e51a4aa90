/*
 * Accepts signed push orders over HTTP and keeps them in the database. Registration creates both
 * tables and may add one app from the environment; each request is then matched to a stored app by
 * its header key, its sign is checked with that app's secret, and its JSON is checked by type
 * before a row is written. The new row's id goes back as the batch id.
 */
#include "servers/backend/PushVendorRoutes.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/Database.h"

namespace servers {

namespace {

// The vendor's own reply shape: a status and either a result or an error.
void Answer(BackendCall& c, int status, const nlohmann::ordered_json& result, const std::string& error = {}) {
    nlohmann::ordered_json body = {{"status", status}};
    if (error.empty())
        body["res"] = result;
    else
        body["error"] = error;
    // The HTTP status is 200 for refusals too; the 400, 401 or 500 travels in the body's status
    // member.
    c.Raw(200, body.dump(), "application/json; charset=utf-8");
}

bool IsTextList(const nlohmann::json& j) {
    // An empty list is refused because CreatePush reads element 0 without a further test.
    if (!j.is_array() || j.empty()) return false;
    for (const auto& v : j)
        if (!v.is_string()) return false;
    return true;
}

void CreatePush(BackendCall& c) {
    auto* db = c.server.Db();
    const std::string key = c.request.get_header_value("key");
    const std::string sign = c.request.get_header_value("sign");
    auto rows = db->Query("SELECT secret FROM push_vendor_apps WHERE appkey = ?", {key});
    if (!rows || rows->empty()) return Answer(c, 401, nullptr, "unknown appkey");
    const std::string secret = Database::Text((*rows)[0][0]);
    // The sign covers exactly the bytes that arrived.
    if (sign != platform::crypto::Md5Hex(std::string_view(c.request.body + secret)))
        return Answer(c, 401, nullptr, "sign error");
    auto body = c.JsonBody();
    if (!body || !body->is_object()) return Answer(c, 400, nullptr, "body is not JSON");
    const auto& j = *body;
    const auto target = j.find("pushTarget");
    const auto notify = j.find("pushNotify");
    // Looked at by type first: value() throws on a member of another type.
    const auto appkey = j.find("appkey");
    // The tests run left to right, so the type is known before get() is called. The body must name
    // the same app as the header whose secret checked the sign.
    if (appkey == j.end() || !appkey->is_string() || appkey->get<std::string>() != key || target == j.end() ||
        notify == j.end() || !target->is_object() || !notify->is_object())
        return Answer(c, 400, nullptr, "appkey, pushTarget and pushNotify are required");
    if (!target->contains("alias") || !IsTextList((*target)["alias"]))
        return Answer(c, 400, nullptr, "pushTarget.alias must be a list of texts");
    if (!notify->contains("content") || !(*notify)["content"].is_string())
        return Answer(c, 400, nullptr, "pushNotify.content is required");
    // Only the first alias gets a column of its own; the whole list stays in the stored body.
    const std::string alias = (*target)["alias"][0].get<std::string>();
    const std::string content = (*notify)["content"].get<std::string>();
    if (db->Run("INSERT INTO vendor_pushes (appkey, alias, content, body) VALUES (?, ?, ?, ?)",
                {key, alias, content, c.request.body}) != 1)
        return Answer(c, 500, nullptr, "push not stored");
    auto id = db->Query("SELECT max(id) FROM vendor_pushes");
    Answer(c, 200, {{"batchId", id && !id->empty() ? Database::Text((*id)[0][0]) : std::string()}});
}

}  // namespace

bool AddPushVendorApp(BackendServer& server, const std::string& appKey, const std::string& appSecret) {
    auto* db = server.Db();
    if (!db || appKey.empty() || appSecret.empty()) return false;
    // Adding a known app key again replaces its secret.
    return db->Run("INSERT OR REPLACE INTO push_vendor_apps (appkey, secret) VALUES (?, ?)", {appKey, appSecret}) == 1;
}

void RegisterPushVendorRoutes(BackendServer& server) {
    if (auto* db = server.Db()) {
        db->Exec(R"(
CREATE TABLE IF NOT EXISTS push_vendor_apps (
    appkey TEXT PRIMARY KEY,
    secret TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS vendor_pushes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    appkey TEXT NOT NULL,
    alias TEXT NOT NULL,
    content TEXT NOT NULL,
    body TEXT NOT NULL
);)");
        const char* key = std::getenv("MORVEXA_PUSH_APP_KEY");
        const char* secret = std::getenv("MORVEXA_PUSH_APP_SECRET");
        // The tables must exist by now, since this writes to one. Variables that are set but empty
        // add no app.
        if (key && secret) AddPushVendorApp(server, key, secret);
    }
    server.Post("/v3/push/createPush", TokenRule::Public, CreatePush);
}

}  // namespace servers
