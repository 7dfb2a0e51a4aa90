#include "platform/websocket/WebSocketClient.h"

#include <algorithm>
#include <cctype>

namespace platform {

std::string_view WebSocketStateName(WebSocketState state) {
    switch (state) {
        case WebSocketState::None: return "None";
        case WebSocketState::Connecting: return "Connecting";
        case WebSocketState::Open: return "Open";
        case WebSocketState::Closing: return "Closing";
        case WebSocketState::Closed: return "Closed";
    }
    return "Unknown";
}

bool WebSocketUrl::Parse(const std::string& url, WebSocketUrl& out, std::string& error) {
    constexpr std::string_view scheme = "ws://";
    std::string lower = url.substr(0, std::min(url.size(), scheme.size() + 1));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.rfind("wss://", 0) == 0) {
        error = "secure websocket addresses (wss://) are not supported";
        return false;
    }
    if (lower.rfind(scheme, 0) != 0) {
        error = "not a ws:// address";
        return false;
    }
    std::string rest = url.substr(scheme.size());
    size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    out.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (!out.target.empty() && out.target[0] == '?') out.target = "/" + out.target;
    if (authority.empty()) {
        error = "the address names no host";
        return false;
    }
    std::string host;
    std::string port;
    if (authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) {
            error = "unterminated IPv6 host";
            return false;
        }
        host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                error = "bad host";
                return false;
            }
            port = authority.substr(close + 2);
        }
    } else {
        size_t colon = authority.rfind(':');
        // Without a colon the position is npos, so the whole authority becomes the host.
        host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (host.empty()) {
        error = "the address names no host";
        return false;
    }
    if (port.empty()) port = "80";
    // Length and digits are tested before std::stoi runs, so it can neither throw nor overflow;
    // "65536" passes both and fails the range.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) ||
        std::stoi(port) < 1 || std::stoi(port) > 65535) {
        error = "bad port";
        return false;
    }
    out.host = host;
    out.port = port;
    return true;
}

}  // namespace platform
