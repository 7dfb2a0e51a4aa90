#pragma once

namespace servers {

class BackendServer;

// Routes for testing a client against the server, public (no token check):
//   GET/POST/PUT /echo[/...]         envelope whose data reports what came:
//       {method, path, query (raw text), queryFields [[name, value]...],
//        headers {name: value}, token (or null), contentType, body,
//        formFields [[name, value]...] (url-encoded body),
//        parts [{name, filename, contentType, content, size}] (multipart)}
//   GET/POST/PUT /reply/status/<n>   status n, body = field "body" or "error <n>"
//   GET/POST/PUT /reply/code/<n>     status 200, {"code": n, "msg": field "msg"}
//   GET/POST/PUT /reply/raw          status 200, body = field "text" as is
//   GET/POST/PUT /reply/hang         answers only when the server stops (60 s at most)
// Not part of the served API: tests register it on their own server.
void RegisterEchoRoutes(BackendServer& server);

}  // namespace servers
