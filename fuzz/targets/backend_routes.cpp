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

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent escapes and '+' as cpp-httplib decodes a query or a form.
std::string Decode(std::string_view text, bool plusIsSpace) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 && Hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2])));
            i += 2;
        } else if (plusIsSpace && text[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

void AddParams(std::string_view text, httplib::Params& params) {
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        size_t eq = pair.find('=');
        if (!pair.empty())
            params.emplace(Decode(pair.substr(0, eq), true),
                           eq == std::string_view::npos ? std::string() : Decode(pair.substr(eq + 1), true));
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
}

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
    request.path = Decode(target.substr(0, q), false);
    if (q != std::string::npos) AddParams(std::string_view(target).substr(q + 1), request.params);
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
            AddParams(request.body, request.params);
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
