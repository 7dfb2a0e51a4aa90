/*
 * Issues and verifies signed text tokens of the form prefix, base64url JSON claims, dot, hex
 * HMAC-SHA256. SignMediaToken serialises the claims and signs the prefix together with the encoded
 * claims. CheckMediaToken goes the other way, and tests the signature before it decodes or parses
 * anything. Both sides must use the same secret. No state is kept between calls: the caller passes
 * in the secret and the current time, and a refusal gives nullopt with a short reason.
 */
#include "servers/backend/MediaTokens.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/crypto/Crypto.h"

namespace servers {
namespace {

namespace crypto = platform::crypto;

constexpr std::string_view kPrefix = "mvx1.";
// Development default; deployments set $MORVEXA_MEDIA_TOKEN_SECRET.
constexpr const char* kBuiltInSecret = "morvexa-stand-in-media-token-secret";

// HMAC built from two SHA-256 passes. A key over 64 bytes is first replaced by its 32-byte digest,
// and every key is then zero-padded to 64. The inner pass hashes the padded key XOR 0x36 followed
// by the message; the outer pass hashes the key XOR 0x5c followed by the inner digest, 96 bytes in
// total.
std::array<uint8_t, 32> HmacSha256(std::string_view key, std::string_view message) {
    constexpr size_t kBlock = 64;
    std::vector<uint8_t> k(key.begin(), key.end());
    if (k.size() > kBlock) {
        auto digest = crypto::Sha256(key);
        k.assign(digest.begin(), digest.end());
    }
    k.resize(kBlock, 0);
    std::vector<uint8_t> inner(kBlock + message.size()), outer(kBlock + 32);
    for (size_t i = 0; i < kBlock; ++i) {
        inner[i] = k[i] ^ 0x36;
        outer[i] = k[i] ^ 0x5c;
    }
    std::copy(message.begin(), message.end(), inner.begin() + kBlock);
    auto innerDigest = crypto::Sha256(std::span<const uint8_t>(inner));
    std::copy(innerDigest.begin(), innerDigest.end(), outer.begin() + kBlock);
    return crypto::Sha256(std::span<const uint8_t>(outer));
}

std::string Signature(const std::string& secret, std::string_view signedPart) {
    auto mac = HmacSha256(secret, signedPart);
    return crypto::ToHex(mac);
}

// The URL alphabet has no dot, so the encoded claims can never be mistaken for a separator when
// the token is split.
std::string ToBase64Url(std::string_view bytes) {
    std::string b = crypto::Base64Encode(bytes);
    while (!b.empty() && b.back() == '=') b.pop_back();
    for (char& ch : b) ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
    return b;
}

// Characters that belong only to the standard alphabet, and padding, are refused, since
// ToBase64Url never writes them. The padding is then restored for the decoder: 10 characters get
// two equals signs to reach 12.
std::optional<std::string> FromBase64Url(std::string_view text) {
    std::string b(text);
    for (char& ch : b) {
        if (ch == '+' || ch == '/' || ch == '=') return std::nullopt;
        ch = ch == '-' ? '+' : ch == '_' ? '/' : ch;
    }
    while (b.size() % 4 != 0) b.push_back('=');
    auto decoded = crypto::Base64Decode(b);
    if (!decoded) return std::nullopt;
    const auto& bytes = decoded.Value();
    return std::string(bytes.begin(), bytes.end());
}

// Compares without stopping at the first difference.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned diff = 0;
    // Each differing byte leaves bits set in diff, which no later byte can clear, so it ends at 0
    // only when all bytes match.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return diff == 0;
}

std::optional<MediaTokenClaims> Fail(std::string* why, const char* reason) {
    if (why) *why = reason;
    return std::nullopt;
}

}  // namespace

std::string DefaultMediaTokenSecret() {
    const char* env = std::getenv("MORVEXA_MEDIA_TOKEN_SECRET");
    // A variable that is set but empty counts as unset.
    return env && *env ? std::string(env) : std::string(kBuiltInSecret);
}

std::string SignMediaToken(const std::string& secret, const MediaTokenClaims& claims) {
    nlohmann::ordered_json j = {{"kind", claims.kind},
                                {"userUuid", claims.userUuid},
                                {"userAccount", claims.userAccount},
                                {"channelName", claims.channelName},
                                {"uid", claims.uid},
                                {"roleCode", claims.roleCode},
                                {"privilegeExpiredTs", claims.privilegeExpiredTs},
                                {"issuedAt", claims.issuedAt},
                                {"nonce", claims.nonce}};
    // The replace handler swaps invalid UTF-8 in a claim for the replacement character, where the
    // default handler would throw. Signing the prefix too ties the signature to this token format.
    const std::string signedPart =
        std::string(kPrefix) + ToBase64Url(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return signedPart + "." + Signature(secret, signedPart);
}

std::optional<MediaTokenClaims> CheckMediaToken(const std::string& secret, std::string_view token, int64_t nowSeconds,
                                                std::string* why) {
    if (token.substr(0, kPrefix.size()) != kPrefix) return Fail(why, "not a media token");
    const size_t dot = token.rfind('.');
    // The prefix itself ends in a dot at index 4. For "mvx1.abc", which has no signature, rfind
    // finds that dot, and 4 is below the prefix length of 5, so the token is refused.
    if (dot == std::string_view::npos || dot < kPrefix.size()) return Fail(why, "not a media token");
    const std::string_view signedPart = token.substr(0, dot);
    // The signature is computed over the received text, not over claims written out again, so key
    // order and spacing in the JSON do not matter to the check.
    if (!SameText(token.substr(dot + 1), Signature(secret, signedPart))) return Fail(why, "bad signature");
    auto payload = FromBase64Url(signedPart.substr(kPrefix.size()));
    if (!payload) return Fail(why, "unreadable claims");
    // With exceptions turned off, malformed JSON yields a discarded value, which the object test
    // below refuses.
    auto j = nlohmann::json::parse(*payload, nullptr, false);
    if (!j.is_object()) return Fail(why, "unreadable claims");
    MediaTokenClaims c;
    // A missing claim takes its default, but one of the wrong type throws: a uid sent as the text
    // "7" ends as "unreadable claims".
    try {
        c.kind = j.value("kind", "");
        c.userUuid = j.value("userUuid", "");
        c.userAccount = j.value("userAccount", "");
        c.channelName = j.value("channelName", "");
        c.uid = j.value("uid", 0);
        c.roleCode = j.value("roleCode", 0);
        c.privilegeExpiredTs = j.value("privilegeExpiredTs", int64_t{0});
        c.issuedAt = j.value("issuedAt", int64_t{0});
        c.nonce = j.value("nonce", "");
    } catch (const nlohmann::json::exception&) {
        return Fail(why, "unreadable claims");
    }
    // SignMediaToken signs whatever kind it is given, so this is where other kinds, or a missing
    // one, are refused.
    if (c.kind != "rtm" && c.kind != "rtc") return Fail(why, "unknown token kind");
    // Zero means no expiry. The limit itself is still accepted: with an expiry of 1000, the token
    // passes at 1000 and fails at 1001.
    if (c.privilegeExpiredTs != 0 && nowSeconds > c.privilegeExpiredTs) return Fail(why, "expired");
    return c;
}

}  // namespace servers
