#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class HttpMethod { Get, Post, Put };

// "GET", "POST" or "PUT".
std::string_view HttpMethodName(HttpMethod method);

// One named text value of a form. `contentType` is used only when the form
// travels as multipart; empty means the part carries no Content-Type line.
struct HttpFormField {
    std::string name;
    std::string value;
    std::string contentType;
};

// A file part of a multipart form.
struct HttpFilePart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string bytes;  // raw bytes, not text
};

struct HttpBody {
    enum class Kind {
        None,            // no body at all
        UrlEncodedForm,  // `fields`, application/x-www-form-urlencoded
        MultipartForm,   // `fields` then `files`, multipart/form-data
        Raw,             // `raw` sent as is with `rawContentType`
    };

    Kind kind = Kind::None;
    std::vector<HttpFormField> fields;
    std::vector<HttpFilePart> files;
    std::string raw;
    std::string rawContentType;

    static HttpBody None() { return {}; }
    static HttpBody UrlEncoded(std::vector<HttpFormField> fields);
    static HttpBody Multipart(std::vector<HttpFormField> fields, std::vector<HttpFilePart> files = {});
    static HttpBody Raw(std::string bytes, std::string contentType);
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpClientRequest {
    HttpMethod method = HttpMethod::Get;
    // Complete URL, query included. A GET never carries a body: `body` is
    // ignored for GET.
    std::string url;
    // Sent in this order. A header the client would add itself (such as
    // Content-Type of a raw body) is replaced by an entry of the same name.
    HttpHeaders headers;
    HttpBody body;
    // Whole-request limit in seconds (connect, send and receive); 0 = none.
    double timeoutSeconds = 60.0;
};

enum class HttpOutcomeKind {
    Success,          // a reply came; any HTTP status, also 4xx and 5xx
    ConnectionError,  // no reply: refused, reset, bad URL, DNS, ...
    Aborted,          // the caller aborted it (or the client shut down)
    TimedOut,         // no complete reply within the time-out
};

std::string_view HttpOutcomeKindName(HttpOutcomeKind kind);

struct HttpOutcome {
    HttpOutcomeKind kind = HttpOutcomeKind::ConnectionError;
    int status = 0;      // HTTP status; 0 without reply
    std::string reason;  // reason text of the status line ("Not Found"), or the standard one
    std::string body;    // reply bytes
    std::string error;   // what went wrong without reply; empty on Success

    bool HasReply() const { return kind == HttpOutcomeKind::Success; }
    // A reply with status 200..299 or 304.
    bool IsSuccessStatus() const { return HasReply() && ((status >= 200 && status <= 299) || status == 304); }

    static HttpOutcome Reply(int status, std::string body, std::string reason = {});
    static HttpOutcome NoReply(HttpOutcomeKind kind, std::string error);
};

// The standard reason text of an HTTP status ("OK", "Not Found"), or "" for
// codes without one.
std::string_view HttpStandardReason(int status);

}  // namespace platform
