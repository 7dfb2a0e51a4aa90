#pragma once

// Tokens of the partner platform's logins. The platform signs, for one of
// its users, "<partner user>.<hex HMAC-SHA256 of "<channel>:<partner user>"
// under the channel's secret>"; the backend signs the user in only for a
// known channel and a token that channel signed.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace servers {

// The development channel the stand-in knows by default.
inline constexpr const char* kDevPartnerChannel = "dulm-edu-dev";

// Channel uuid -> secret: the development channel with
// $MORVEXA_PARTNER_SECRET when set, else the stand-in's built-in
// development secret.
std::map<std::string, std::string> DefaultPartnerChannels();

std::string SignPartnerToken(const std::string& secret, const std::string& channel, const std::string& partnerUser);

// The partner user of a token the channel signed; none otherwise.
std::optional<std::string> CheckPartnerToken(const std::string& secret, const std::string& channel,
                                             std::string_view token);

}  // namespace servers
