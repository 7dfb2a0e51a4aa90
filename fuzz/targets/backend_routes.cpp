// The stand-in backend's request handling: every route of every module,
// fed fuzzed methods, paths, queries, headers, bodies and multipart parts
// through BackendServer::Dispatch, as the listener hands requests over.
//
// Input, split at NUL bytes: method, target (path and query), header lines
// "Name: value" up to an empty piece, then the body kind ("form", "multipart"
// or anything else for a raw body) and the body. A multipart body is groups
// of four pieces: name, file name, content type, content. A header value
// "@token" becomes the token of a signed-in user.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/Modules.h"

static const bool quiet = fuzz::QuietLogs();

namespace {

struct Harness {
    servers::BackendServer server;
    std::string token;
    Harness() {
        servers::RegisterBackendModules(server);
        token = server.IssueToken("user-fuzz");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the framework's statics may go first at exit.
    static Harness& h = *new Harness;
    fuzz::FuzzInput in(data, size);
    httplib::Request request;
    request.method = in.Piece();
    std::string target = in.Piece();
    size_t q = target.find('?');
    request.target = target;
    // Decoded as the listener decodes them.
    request.path = httplib::detail::decode_url(target.substr(0, q), false);
    if (q != std::string::npos) httplib::detail::parse_query_text(target.substr(q + 1), request.params);
    for (std::string line = in.Piece(); !line.empty(); line = in.Piece()) {
        size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (value == "@token") value = h.token;
        request.headers.emplace(name, value);
    }
    std::string kind = in.Piece();
    if (kind == "multipart") {
        while (!in.Empty()) {
            httplib::MultipartFormData part;
            part.name = in.Piece();
            part.filename = in.Piece();
            part.content_type = in.Piece();
            part.content = in.Piece();
            request.files.emplace(part.name, part);
        }
        request.headers.emplace("Content-Type", "multipart/form-data; boundary=x");
    } else {
        request.body = in.Rest();
        if (kind == "form") {
            httplib::detail::parse_query_text(request.body, request.params);
            request.headers.emplace("Content-Type", "application/x-www-form-urlencoded");
        }
    }
    httplib::Response response = h.server.Dispatch(std::move(request));
    if (response.status >= 500) {
        // A route that throws is caught and answered 500: still a fault of
        // the route, which should have refused the input plainly.
        std::fprintf(stderr, "server error %d: %s\n", response.status, response.body.c_str());
        std::abort();
    }
    return 0;
}
