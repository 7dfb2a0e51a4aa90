#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace servers {

class BackendServer;

struct AccountRoutesOptions {
    // Seconds of the wall clock (unset: the server's, BackendServer::Now);
    // tests step their own.
    std::function<int64_t()> nowSeconds;
    // A phone number gets at most one SMS code in this many seconds.
    int resendIntervalSeconds = 60;
    // How long step 1 of a phone change stays valid for steps 2 and 3.
    int phoneChangeWindowSeconds = 600;
    // Partner channels the login accepts, uuid -> signing secret; empty =
    // DefaultPartnerChannels() (PartnerTokens.h).
    std::map<std::string, std::string> partnerChannels;
};

// Sign-in, SMS codes, country codes, account closing and phone change under
// /vask-api/vask/. Tables:
//   accounts (uuid, mobile_code, mobile, created_at, closed_at): one row per
//       account; a closed account keeps its row with closed_at set, and its
//       number may sign up again as a new account. Other modules find the
//       signed-in user's number here by uuid.
//   sms_sends (mobile_code, mobile, purpose, sent_at): the last code sent to
//       a number and what it is for (0 login, 1 closing, 2 phone change,
//       3 new number); a code only confirms what it was sent for.
//   phone_changes, partner_accounts: the phone change in progress, the
//       accounts of the partner platform's logins (by channel and partner
//       user; the login takes only tokens the channel signed).
// The code itself is written only to the server's SMS outbox line.
void RegisterAccountRoutes(BackendServer& server, AccountRoutesOptions options = {});

}  // namespace servers
