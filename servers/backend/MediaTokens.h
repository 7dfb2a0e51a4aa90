#pragma once

// Tokens of the real-time messaging and video services, signed by the
// stand-in backend and checked by the room service.
//
// A token is "mvx1." + base64url(claims as JSON) + "." + hex HMAC-SHA256 of
// the first two parts under the shared secret. Tokens never appear in log
// lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace servers {

struct MediaTokenClaims {
    std::string kind;         // "rtm" (messaging login) or "rtc" (one video channel)
    std::string userUuid;     // the signed-in user it was issued to
    std::string userAccount;  // rtm: the messaging account, the user's numeric id as text
    std::string channelName;  // rtc: the channel (a room's uuid)
    int uid = 0;              // rtc: the numeric user id that joins
    int roleCode = 0;         // rtc: video role, 1 broadcaster or 2 audience
    int64_t privilegeExpiredTs = 0;  // epoch seconds after which it is void; 0 = no expiry
    int64_t issuedAt = 0;            // epoch seconds
    std::string nonce;               // makes every token unique
};

// The secret both sides use: $MORVEXA_MEDIA_TOKEN_SECRET when set, else the
// stand-in's built-in development secret.
std::string DefaultMediaTokenSecret();

std::string SignMediaToken(const std::string& secret, const MediaTokenClaims& claims);

// The claims of a token signed under `secret` and not expired at
// `nowSeconds`; none, with the reason in `why`, for anything else.
std::optional<MediaTokenClaims> CheckMediaToken(const std::string& secret, std::string_view token, int64_t nowSeconds,
                                                std::string* why = nullptr);

}  // namespace servers
