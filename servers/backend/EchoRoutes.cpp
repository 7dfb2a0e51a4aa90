/*
 * Registers public routes that let a client see its own request or provoke a chosen reply. Echo
 * gathers the request into one JSON object, using Fields and Decode to split and unescape the
 * query and url-encoded bodies, and returns it through call.Ok. The /reply routes take the status
 * or code from the path and the text from a parameter. AllMethods binds each handler to GET, POST
 * and PUT alike.
 */
#include "servers/backend/EchoRoutes.h"

#include <string>
#include <utility>
#include <vector>

#include "servers/backend/BackendServer.h"

namespace servers {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes url-encoding: "a%20b+c" becomes "a b c". A percent sign without two hex digits after it
// is kept as it stands, so "5%" and "%zz" pass through unchanged.
std::string Decode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
            i += 2;
        } else if (s[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// name=value pairs in their order, repeats kept.
nlohmann::ordered_json Fields(std::string_view text) {
    // Splits at each ampersand and then at the first equals sign: "a=1&&b&c=x=y" gives
    // [["a","1"],["b",""],["c","x=y"]]. Empty pairs are dropped. Splitting comes before decoding,
    // so an escaped %26 or %3D stays inside its value.
    auto out = nlohmann::ordered_json::array();
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        size_t eq = pair.find('=');
        if (!pair.empty())
            out.push_back({Decode(pair.substr(0, eq)), eq == std::string_view::npos ? "" : Decode(pair.substr(eq + 1))});
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
    return out;
}

void Echo(BackendCall& call) {
    const auto& req = call.request;
    size_t q = req.target.find('?');
    std::string query = q == std::string::npos ? "" : req.target.substr(q + 1);
    auto headers = nlohmann::ordered_json::object();
    // A header repeated under the same spelling keeps only the last value met, because the object
    // holds one entry per key.
    for (const auto& [k, v] : req.headers) headers[k] = v;
    std::string contentType = req.get_header_value("Content-Type");
    auto parts = nlohmann::ordered_json::array();
    for (const auto& [name, part] : req.files)
        parts.push_back({{"name", part.name},
                         {"filename", part.filename},
                         {"contentType", part.content_type},
                         {"content", part.content},
                         {"size", part.content.size()}});
    // The form type is matched as a prefix, so a trailing "; charset=UTF-8" still counts as a
    // form. Any other type leaves formFields an empty array.
    nlohmann::ordered_json data = {
        {"method", req.method},
        {"path", req.path},
        {"query", query},
        {"queryFields", Fields(query)},
        {"headers", headers},
        {"token", req.has_header("token") ? nlohmann::ordered_json(req.get_header_value("token")) : nullptr},
        {"contentType", contentType},
        {"body", req.body},
        {"formFields", contentType.rfind("application/x-www-form-urlencoded", 0) == 0 ? Fields(req.body)
                                                                                       : nlohmann::ordered_json::array()},
        {"parts", parts},
    };
    call.Ok(std::move(data));
}

template <class Fn>
void AllMethods(BackendServer& s, const std::string& pattern, Fn fn) {
    s.Get(pattern, TokenRule::Public, fn);
    s.Post(pattern, TokenRule::Public, fn);
    s.Put(pattern, TokenRule::Public, fn);
}

}  // namespace

void RegisterEchoRoutes(BackendServer& server) {
    AllMethods(server, R"(/reply/status/(\d{3}))", [](BackendCall& c) {
        // HasParam separates a missing field from an empty one: an empty "body" gives an empty
        // reply, and only a missing one gives "error 404" for /reply/status/404.
        std::string body = c.HasParam("body") ? c.Param("body") : "error " + c.Match(1);
        c.Raw(std::stoi(c.Match(1)), body);
    });
    // Nine digits at most keep std::stoi in range: 999999999 still fits a 32-bit int.
    AllMethods(server, R"(/reply/code/(-?\d{1,9}))", [](BackendCall& c) {
        c.Reply(nlohmann::ordered_json{{"code", std::stoi(c.Match(1))}, {"msg", c.Param("msg")}});
    });
    AllMethods(server, "/reply/raw", [](BackendCall& c) { c.Raw(200, c.Param("text")); });
    AllMethods(server, "/reply/hang", [](BackendCall& c) {
        c.server.WaitForStop(std::chrono::seconds(60));
        c.Ok();
    });
    AllMethods(server, "/echo(/.*)?", Echo);
}

}  // namespace servers
