/*
 * Makes and checks login tokens built from a user, a dot and a signature. The check works the
 * signature out again with the function used for signing, so nothing is stored between the two.
 */
#include "servers/backend/PartnerTokens.h"

#include <cstdlib>

#include "platform/crypto/Crypto.h"

namespace servers {
namespace {

// Development default; deployments set $MORVEXA_PARTNER_SECRET.
constexpr const char* kBuiltInSecret = "morvexa-stand-in-partner-secret";
constexpr size_t kMaxUserLength = 64;

// Neither '.' nor ':' can pass, so the separators of the token and of the signed text stay
// unambiguous.
bool PlainId(std::string_view s) {
    if (s.empty() || s.size() > kMaxUserLength) return false;
    for (char ch : s)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '-' ||
              ch == '_'))
            return false;
    return true;
}

// The channel is part of the signed text, so a token made for one channel fails in another even
// under the same secret.
std::string Signature(const std::string& secret, const std::string& channel, std::string_view partnerUser) {
    return platform::crypto::HmacSha256Hex(secret, channel + ":" + std::string(partnerUser));
}

}  // namespace

std::map<std::string, std::string> DefaultPartnerChannels() {
    const char* env = std::getenv("MORVEXA_PARTNER_SECRET");
    return {{kDevPartnerChannel, env && *env ? env : kBuiltInSecret}};
}

std::string SignPartnerToken(const std::string& secret, const std::string& channel, const std::string& partnerUser) {
    return partnerUser + "." + Signature(secret, channel, partnerUser);
}

std::optional<std::string> CheckPartnerToken(const std::string& secret, const std::string& channel,
                                             std::string_view token) {
    const size_t dot = token.find('.');
    // An empty secret accepts no token.
    if (dot == std::string_view::npos || secret.empty()) return std::nullopt;
    const std::string_view user = token.substr(0, dot);
    if (!PlainId(user)) return std::nullopt;
    if (!platform::crypto::SameSecret(token.substr(dot + 1), Signature(secret, channel, user))) return std::nullopt;
    return std::string(user);
}

}  // namespace servers
