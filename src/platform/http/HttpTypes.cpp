/*
 * Turns enum values and status codes into text, builds request bodies and outcomes in a consistent
 * state, and forwards handle calls to the client that issued them. The body factories set the kind
 * together with the members that kind uses and leave the others at their defaults. Reply and
 * NoReply do the same for outcomes: one fills status, reason and body, the other only the error.
 * The text lookups return views of string literals, so their results stay valid for the whole run.
 */
#include "platform/http/HttpTypes.h"

#include "platform/http/HttpClient.h"

namespace platform {

std::string_view HttpMethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get: return "GET";
        case HttpMethod::Post: return "POST";
        case HttpMethod::Put: return "PUT";
    }
    // Reached only by a value outside the enumerators, for instance one made by a cast.
    return "GET";
}

std::string_view HttpOutcomeKindName(HttpOutcomeKind kind) {
    switch (kind) {
        case HttpOutcomeKind::Success: return "success";
        case HttpOutcomeKind::ConnectionError: return "connection error";
        case HttpOutcomeKind::Aborted: return "aborted";
        case HttpOutcomeKind::TimedOut: return "timed out";
    }
    return "?";
}

HttpBody HttpBody::UrlEncoded(std::vector<HttpFormField> fields) {
    HttpBody b;
    b.kind = Kind::UrlEncodedForm;
    b.fields = std::move(fields);
    return b;
}

HttpBody HttpBody::Multipart(std::vector<HttpFormField> fields, std::vector<HttpFilePart> files) {
    HttpBody b;
    b.kind = Kind::MultipartForm;
    b.fields = std::move(fields);
    b.files = std::move(files);
    return b;
}

HttpBody HttpBody::Raw(std::string bytes, std::string contentType) {
    HttpBody b;
    b.kind = Kind::Raw;
    b.raw = std::move(bytes);
    b.rawContentType = std::move(contentType);
    return b;
}

HttpOutcome HttpOutcome::Reply(int status, std::string body, std::string reason) {
    HttpOutcome o;
    o.kind = HttpOutcomeKind::Success;
    o.status = status;
    // A missing reason is filled from the table: Reply(404, "") gets "Not Found", while Reply(299,
    // "") keeps an empty reason because the table has no 299.
    o.reason = reason.empty() ? std::string(HttpStandardReason(status)) : std::move(reason);
    o.body = std::move(body);
    return o;
}

HttpOutcome HttpOutcome::NoReply(HttpOutcomeKind kind, std::string error) {
    HttpOutcome o;
    // Success here would make HasReply true with status 0, so it is turned into ConnectionError.
    o.kind = kind == HttpOutcomeKind::Success ? HttpOutcomeKind::ConnectionError : kind;
    o.error = std::move(error);
    return o;
}

std::string_view HttpStandardReason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 413: return "Payload Too Large";
        case 415: return "Unsupported Media Type";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "";
    }
}

void HttpRequestHandle::Abort() const {
    // The locked pointer keeps the control alive during the call; a default handle, or one whose
    // client is gone, locks to null.
    if (auto c = control_.lock()) c->Abort(id_);
}

bool HttpRequestHandle::IsPending() const {
    auto c = control_.lock();
    return c && c->IsPending(id_);
}

}  // namespace platform
