/*
 * Signs users in by SMS code or partner token, and lets a signed-in user close the account or move
 * it to another phone number. One shared AccountModule handles the routes and keeps its state in
 * the server's database, so a flow that spans several calls continues from table rows. SendCode
 * records what a number's latest code is for, and CheckCode compares that purpose before the
 * server compares the code itself. A phone change runs in order: VerifyCurrentNumber opens a timed
 * window, SendToNewNumber stores the wanted number, and UpdateLoginNumber moves the account to it.
 */
#include "servers/backend/AccountRoutes.h"

#include <ctime>
#include <memory>
#include <random>
#include <string>

#include "engine/core/Log.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/PartnerTokens.h"

namespace servers {
namespace {

// Envelope codes of refused account calls (the HTTP status stays 200).
constexpr int kBadInput = 1001;
constexpr int kWrongCode = 1002;
constexpr int kTooSoon = 1003;
constexpr int kNotAllowed = 1004;
constexpr int kNumberTaken = 1005;

// These numbers are stored in sms_sends.purpose, so renumbering them would change the meaning of
// rows already in a database. The int64_t base lets them be compared directly with what
// Database::Int reads.
enum Purpose : int64_t { kLogin = 0, kClose = 1, kChangePhone = 2, kNewNumber = 3 };

// Runs at each registration, so every statement must tolerate a database that already has its
// tables. IF NOT EXISTS leaves an old table as it is: a column added here does not reach an
// existing database. OR IGNORE likewise keeps a stored country row whose sort_no is already taken.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    uuid TEXT PRIMARY KEY,
    mobile_code TEXT NOT NULL DEFAULT '',
    mobile TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    closed_at INTEGER
);
CREATE INDEX IF NOT EXISTS accounts_by_mobile ON accounts (mobile_code, mobile);
CREATE TABLE IF NOT EXISTS sms_sends (
    mobile_code TEXT NOT NULL,
    mobile TEXT NOT NULL,
    purpose INTEGER NOT NULL,
    sent_at INTEGER NOT NULL,
    PRIMARY KEY (mobile_code, mobile)
);
CREATE TABLE IF NOT EXISTS phone_changes (
    user_uuid TEXT PRIMARY KEY,
    verified_at INTEGER NOT NULL,
    new_mobile_code TEXT NOT NULL DEFAULT '',
    new_mobile TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS partner_accounts (
    channel_uuid TEXT NOT NULL,
    partner_token TEXT NOT NULL,
    account_uuid TEXT NOT NULL,
    PRIMARY KEY (channel_uuid, partner_token)
);
CREATE TABLE IF NOT EXISTS mobile_country_codes (
    sort_no INTEGER PRIMARY KEY,
    country_code TEXT NOT NULL,
    country_chinese TEXT NOT NULL,
    country_english TEXT NOT NULL,
    phone_code TEXT NOT NULL
);
INSERT OR IGNORE INTO mobile_country_codes VALUES
    (1, 'CN', '中国', 'China', '86'),
    (2, 'HK', '中国香港', 'Hong Kong, China', '852'),
    (3, 'MO', '中国澳门', 'Macao, China', '853'),
    (4, 'TW', '中国台湾', 'Taiwan, China', '886'),
    (5, 'SG', '新加坡', 'Singapore', '65'),
    (6, 'JP', '日本', 'Japan', '81'),
    (7, 'GB', '英国', 'United Kingdom', '44'),
    (8, 'US', '美国', 'United States', '1');
)sql";

bool AllDigits(const std::string& s) {
    // A missing parameter arrives as an empty string, and without this line the loop would accept
    // it as digits.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Calling codes come with or without "+".
std::string CallingCode(std::string code) {
    // One plus is dropped, so "+86" and "86" find the same rows. "++86" keeps a plus and then
    // fails ValidNumber.
    if (!code.empty() && code.front() == '+') code.erase(0, 1);
    return code;
}

// Expects a calling code that has already been through CallingCode, because a leading plus fails
// the digit test. "86" with an 11-digit number passes; a five-digit calling code or a three-digit
// number does not.
bool ValidNumber(const std::string& mobileCode, const std::string& mobile) {
    return AllDigits(mobileCode) && mobileCode.size() <= 4 && AllDigits(mobile) && mobile.size() >= 4 &&
           mobile.size() <= 15;
}

// Builds 32 hex digits without dashes, each from the low four bits of one random draw: a draw
// ending in 0x2b gives 11, which is 'b'.
std::string NewUuid() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device rd;
    std::string out;
    for (int i = 0; i < 32; ++i) out.push_back(kHex[rd() & 15]);
    return out;
}

// An open account as the lookups below return it. Both number fields are empty for an account that
// PartnerLogin created and that has no phone number yet.
struct Account {
    std::string uuid;
    std::string mobileCode;
    std::string mobile;
};

// Holds nothing that belongs to a single call: that lives in the BackendCall and in locals, while
// anything that must last until a later call goes into the tables.
class AccountModule {
public:
    AccountModule(BackendServer& server, AccountRoutesOptions options) : s_(server), o_(std::move(options)) {
        // The server's own clock unless the module has one: a test that
        // steps the server's steps the codes' too.
        if (!o_.nowSeconds) o_.nowSeconds = [&server] { return server.Now(); };
        if (o_.partnerChannels.empty()) o_.partnerChannels = DefaultPartnerChannels();
    }

    // Dereferences without a check because RegisterAccountRoutes creates the module only after it
    // has found a database and run the schema on it.
    Database& Db() { return *s_.Db(); }
    int64_t Now() { return o_.nowSeconds(); }

    // Closed accounts do not count, which is what lets their number sign up again. The index on
    // mobile_code and mobile serves this lookup.
    std::optional<Account> ActiveAccountOfNumber(const std::string& mobileCode, const std::string& mobile) {
        auto rows = Db().Query(
            "SELECT uuid FROM accounts WHERE mobile_code = ? AND mobile = ? AND closed_at IS NULL LIMIT 1",
            {mobileCode, mobile});
        if (!rows || rows->empty()) return std::nullopt;
        return Account{Database::Text(rows->front()[0]), mobileCode, mobile};
    }

    // Also filters out closed accounts, so the handlers that start here refuse a user whose
    // account has been closed even if the uuid is still known.
    std::optional<Account> AccountOf(const std::string& uuid) {
        auto rows = Db().Query("SELECT mobile_code, mobile FROM accounts WHERE uuid = ? AND closed_at IS NULL",
                               {uuid});
        if (!rows || rows->empty()) return std::nullopt;
        return Account{uuid, Database::Text(rows->front()[0]), Database::Text(rows->front()[1])};
    }

    // Does not look for an existing account with the number; the callers do that first. The table
    // has no unique rule on the number, since a closed account keeps its row beside the new one.
    std::string CreateAccount(const std::string& mobileCode, const std::string& mobile) {
        std::string uuid = NewUuid();
        Db().Run("INSERT INTO accounts (uuid, mobile_code, mobile, created_at) VALUES (?, ?, ?, ?)",
                 {uuid, mobileCode, mobile, Now()});
        return uuid;
    }

    // Sends a code for `purpose` unless the number had one less than the
    // interval ago; false (with the reply written) when refused.
    bool SendCode(BackendCall& c, const std::string& mobileCode, const std::string& mobile, Purpose purpose) {
        // There is one row per number whatever the purpose, so a login code sent a moment ago also
        // delays a code for closing the account.
        auto rows = Db().Query("SELECT sent_at FROM sms_sends WHERE mobile_code = ? AND mobile = ?",
                               {mobileCode, mobile});
        if (rows && !rows->empty()) {
            int64_t passed = Now() - Database::Int(rows->front()[0]);
            // With an interval of 60, a code sent at 1000 and a request at 1045 give 45 passed
            // seconds and a reply that asks for 15 more. A negative difference means the clock was
            // set back; it lets the request through, so the number is not blocked until the old
            // time comes round again.
            if (passed >= 0 && passed < o_.resendIntervalSeconds) {
                c.Fail(kTooSoon, "Please wait " + std::to_string(o_.resendIntervalSeconds - passed) +
                                     " seconds before asking for a new code");
                return false;
            }
        }
        s_.SendSmsCode(mobileCode, mobile);
        // Replaces the row of the previous send, so the purpose on record belongs to the code that
        // SendSmsCode has just stored. An older code for another purpose is gone from both tables.
        Db().Run("INSERT OR REPLACE INTO sms_sends (mobile_code, mobile, purpose, sent_at) VALUES (?, ?, ?, ?)",
                 {mobileCode, mobile, static_cast<int64_t>(purpose), Now()});
        return true;
    }

    // True when `code` is the number's latest code and was sent for
    // `purpose`; the code is used up then.
    bool CheckCode(const std::string& mobileCode, const std::string& mobile, Purpose purpose,
                   const std::string& code) {
        auto rows = Db().Query("SELECT purpose FROM sms_sends WHERE mobile_code = ? AND mobile = ?",
                               {mobileCode, mobile});
        // The purpose is compared before the server sees the code, so a code offered for the wrong
        // action is neither used up nor counted as a wrong guess.
        if (!rows || rows->empty() || Database::Int(rows->front()[0]) != purpose) return false;
        return s_.CheckSmsCode(mobileCode, mobile, code);
    }

    // Login doubles as sign-up: a correct code for a number without an open account creates one.
    // The number is validated first, and the code is checked before an account is looked up or
    // created, so a failed login leaves no account behind.
    void Login(BackendCall& c) {
        std::string mobileCode = CallingCode(c.Param("mobileCode"));
        std::string mobile = c.Param("mobile");
        std::string code = c.Param("messageCode");
        if (!ValidNumber(mobileCode, mobile)) return c.Fail(kBadInput, "Invalid phone number");
        if (code.empty()) return c.Fail(kBadInput, "Please enter the verification code");
        if (!CheckCode(mobileCode, mobile, kLogin, code)) return c.Fail(kWrongCode, "Verification code error");
        bool first = false;
        std::string uuid;
        if (auto account = ActiveAccountOfNumber(mobileCode, mobile)) {
            uuid = account->uuid;
        } else {
            uuid = CreateAccount(mobileCode, mobile);
            first = true;
        }
        // The token travels in msg, with isFristLogin beside it at the top level of the envelope.
        c.Reply({{"code", 0}, {"msg", s_.IssueToken(uuid)}, {"isFristLogin", first}});
    }

    // Signs in a user of a partner channel without a phone number. An unknown channel and a token
    // that CheckPartnerToken rejects get the same reply.
    void PartnerLogin(BackendCall& c) {
        std::string channel = c.Param("channelUuid");
        std::string partnerToken = c.Param("dulmEduToken");
        if (channel.empty() || partnerToken.empty()) return c.Fail(kBadInput, "Partner login data missing");
        // Only a token the channel signed names a partner user; the account
        // is that user's, whatever token text the next login brings.
        auto known = o_.partnerChannels.find(channel);
        std::optional<std::string> partnerUser;
        if (known != o_.partnerChannels.end()) partnerUser = CheckPartnerToken(known->second, channel, partnerToken);
        if (!partnerUser) return c.Fail(kWrongCode, "Partner login refused");
        // From here on the variable holds the partner's user id instead of the token text, and
        // that id is what the partner_token column stores. Two different tokens for one partner
        // user therefore lead to the same account.
        partnerToken = *partnerUser;
        // The join skips a link whose account was closed. Such a user gets a new account, and the
        // INSERT OR REPLACE below points the existing link at it.
        auto rows = Db().Query(
            "SELECT p.account_uuid FROM partner_accounts p JOIN accounts a ON a.uuid = p.account_uuid "
            "WHERE p.channel_uuid = ? AND p.partner_token = ? AND a.closed_at IS NULL",
            {channel, partnerToken});
        bool first = false;
        std::string uuid;
        if (rows && !rows->empty()) {
            uuid = Database::Text(rows->front()[0]);
        } else {
            uuid = CreateAccount("", "");
            first = true;
            Db().Run("INSERT OR REPLACE INTO partner_accounts (channel_uuid, partner_token, account_uuid) "
                     "VALUES (?, ?, ?)",
                     {channel, partnerToken, uuid});
        }
        c.Reply({{"code", 0}, {"msg", s_.IssueToken(uuid)}, {"isFristLogin", first}});
    }

    // Types "0", "1" and "2" stand for login, closing and phone change. The code for a new number
    // is not available here; SendToNewNumber sends it after its own checks.
    void SendVerification(BackendCall& c) {
        std::string type = c.Param("type");
        std::string mobileCode = CallingCode(c.Param("userMobileCode"));
        std::string mobile = c.Param("userMobile");
        if (!ValidNumber(mobileCode, mobile)) return c.Fail(kBadInput, "Invalid phone number");
        Purpose purpose;
        if (type == "0") {
            purpose = kLogin;
        } else if (type == "1" || type == "2") {
            purpose = type == "1" ? kClose : kChangePhone;
            // In-app codes go only to the signed-in account's own number.
            if (!c.userUuid) return c.Fail(401, "Please sign in first", 401);
            // The route accepts calls without a token, so the user had to be tested first. The
            // number is compared after CallingCode, in the form accounts store it.
            auto account = AccountOf(*c.userUuid);
            if (!account) return c.Fail(kNotAllowed, "The account does not exist");
            if (account->mobileCode != mobileCode || account->mobile != mobile)
                return c.Fail(kNotAllowed, "The phone number is not the account's number");
        } else {
            return c.Fail(kBadInput, "Unknown verification code type");
        }
        // SendCode has already written the reply when it returns false, so nothing may be added
        // then.
        if (SendCode(c, mobileCode, mobile, purpose)) c.Ok();
    }

    void MobileCodes(BackendCall& c) {
        auto rows = Db().Query(
            "SELECT country_code, country_chinese, country_english, phone_code FROM mobile_country_codes "
            "ORDER BY sort_no");
        // Created as an array explicitly, so that without rows the reply carries an empty list and
        // not null.
        auto list = nlohmann::ordered_json::array();
        if (rows)
            for (const auto& r : *rows)
                list.push_back({{"countryCode", Database::Text(r[0])},
                                {"countryChinese", Database::Text(r[1])},
                                {"countryEnglish", Database::Text(r[2])},
                                {"phoneCode", Database::Text(r[3])}});
        c.Ok(std::move(list));
    }

    // Tells whether a number has an open account; a number whose accounts are all closed gives
    // false, like one that was never used.
    void CheckUserStatus(BackendCall& c) {
        std::string mobileCode = CallingCode(c.Param("userMobileCode"));
        std::string mobile = c.Param("userMobile");
        if (!ValidNumber(mobileCode, mobile)) return c.Fail(kBadInput, "Invalid phone number");
        bool active = ActiveAccountOfNumber(mobileCode, mobile).has_value();
        c.Ok({{"mobile", mobile}, {"url", ""}, {"status", active}});
    }

    void LoginOut(BackendCall& c) {
        // Ends this one session. Tokens the user holds on other devices stay valid.
        s_.RevokeToken(c.request.get_header_value("token"));
        c.Ok();
    }

    void CloseAccount(BackendCall& c) {
        // The handlers that dereference userUuid depend on being registered as SignedIn, where
        // CheckToken lets a call through only with the user filled in.
        auto account = AccountOf(*c.userUuid);
        if (!account) return c.Fail(kNotAllowed, "The account does not exist");
        // The number comes from the stored account and not from the request, so the code must have
        // gone to the account's own phone.
        if (!CheckCode(account->mobileCode, account->mobile, kClose, c.Param("verificationCode")))
            return c.Fail(kWrongCode, "Verification code error");
        // The row is marked and kept. After that the user's tokens go, including the one that made
        // this call, and so does a phone change left half done.
        Db().Run("UPDATE accounts SET closed_at = ? WHERE uuid = ?", {Now(), account->uuid});
        s_.RevokeTokensOfUser(account->uuid);
        Db().Run("DELETE FROM phone_changes WHERE user_uuid = ?", {account->uuid});
        c.Ok();
    }

    void VerifyCurrentNumber(BackendCall& c) {
        auto account = AccountOf(*c.userUuid);
        if (!account) return c.Fail(kNotAllowed, "The account does not exist");
        if (!CheckCode(account->mobileCode, account->mobile, kChangePhone, c.Param("verificationCode")))
            return c.Fail(kWrongCode, "Verification code error");
        // Replacing the row restarts the window and resets the new number to its empty defaults,
        // so a number requested before this confirmation needs a new code.
        Db().Run("INSERT OR REPLACE INTO phone_changes (user_uuid, verified_at) VALUES (?, ?)",
                 {account->uuid, Now()});
        c.Ok();
    }

    // The phone change of the user whose current number was confirmed within
    // the window; none (reply written) otherwise.
    std::optional<Account> ChangeInProgress(BackendCall& c, std::string* pendingCode, std::string* pendingMobile) {
        auto account = AccountOf(*c.userUuid);
        if (!account) {
            c.Fail(kNotAllowed, "The account does not exist");
            return std::nullopt;
        }
        auto rows = Db().Query("SELECT verified_at, new_mobile_code, new_mobile FROM phone_changes WHERE user_uuid = ?",
                               {account->uuid});
        // The last second still counts: with a window of 600 and a confirmation at 1000, a call at
        // 1600 passes and one at 1601 is refused.
        if (!rows || rows->empty() || Now() - Database::Int(rows->front()[0]) > o_.phoneChangeWindowSeconds) {
            c.Fail(kNotAllowed, "Please verify the current phone number first");
            return std::nullopt;
        }
        // Both are empty until SendToNewNumber has stored a number. A caller that does not need
        // them passes null.
        if (pendingCode) *pendingCode = Database::Text(rows->front()[1]);
        if (pendingMobile) *pendingMobile = Database::Text(rows->front()[2]);
        return account;
    }

    // Writes the refusal itself when it returns false. The account's own number is tested first;
    // otherwise the lookup would find this account and report the number as another's.
    bool NumberFreeFor(BackendCall& c, const Account& account, const std::string& mobileCode,
                       const std::string& mobile) {
        if (account.mobileCode == mobileCode && account.mobile == mobile) {
            c.Fail(kBadInput, "The new number is the current number");
            return false;
        }
        if (ActiveAccountOfNumber(mobileCode, mobile)) {
            c.Fail(kNumberTaken, "The phone number is already used by another account");
            return false;
        }
        return true;
    }

    void SendToNewNumber(BackendCall& c) {
        std::string mobileCode = CallingCode(c.Param("newMobileCode"));
        std::string mobile = c.Param("newMobile");
        if (!ValidNumber(mobileCode, mobile)) return c.Fail(kBadInput, "Invalid phone number");
        auto account = ChangeInProgress(c, nullptr, nullptr);
        if (!account || !NumberFreeFor(c, *account, mobileCode, mobile)) return;
        // The wanted number is stored only after a code went out. A refused send leaves the number
        // from an earlier request, and its code, in force.
        if (!SendCode(c, mobileCode, mobile, kNewNumber)) return;
        Db().Run("UPDATE phone_changes SET new_mobile_code = ?, new_mobile = ? WHERE user_uuid = ?",
                 {mobileCode, mobile, account->uuid});
        c.Ok();
    }

    void UpdateLoginNumber(BackendCall& c) {
        std::string mobileCode = CallingCode(c.Param("newMobileCode"));
        std::string mobile = c.Param("newMobile");
        if (!ValidNumber(mobileCode, mobile)) return c.Fail(kBadInput, "Invalid phone number");
        std::string pendingCode, pendingMobile;
        auto account = ChangeInProgress(c, &pendingCode, &pendingMobile);
        if (!account) return;
        // Ties the final step to the number SendToNewNumber recorded. Before that step the stored
        // values are empty and cannot equal a valid number.
        if (pendingCode != mobileCode || pendingMobile != mobile)
            return c.Fail(kNotAllowed, "Please ask for a code for the new number first");
        // Checked again because someone else may have signed up with the number since the code was
        // sent. It comes before CheckCode, so a refusal here does not use up the code.
        if (!NumberFreeFor(c, *account, mobileCode, mobile)) return;
        if (!CheckCode(mobileCode, mobile, kNewNumber, c.Param("verificationCode")))
            return c.Fail(kWrongCode, "Verification code error");
        // The uuid stays the same, so tokens and partner links remain attached. Deleting the
        // change row means another change has to start with confirming the current number.
        Db().Run("UPDATE accounts SET mobile_code = ?, mobile = ? WHERE uuid = ?", {mobileCode, mobile, account->uuid});
        Db().Run("DELETE FROM phone_changes WHERE user_uuid = ?", {account->uuid});
        c.Ok();
    }

private:
    BackendServer& s_;
    AccountRoutesOptions o_;
};

}  // namespace

// Must run before the server starts, since routes are refused after that. If the tables cannot be
// created, none of these routes is registered.
void RegisterAccountRoutes(BackendServer& server, AccountRoutesOptions options) {
    std::string error;
    if (!server.Db() || !server.Db()->Exec(kSchema, &error)) {
        engine::Log::Error("account tables not created: " + error, "backend-server");
        return;
    }
    // Each handler made by bind holds a share of the module, which keeps it alive after this
    // function returns for as long as a route can call it.
    auto m = std::make_shared<AccountModule>(server, std::move(options));
    auto bind = [m](void (AccountModule::*fn)(BackendCall&)) { return [m, fn](BackendCall& c) { (*m.*fn)(c); }; };
    const std::string base = "/vask-api/vask/";
    // Calls of the login page come before any login: no token needed.
    server.Post(base + "login", TokenRule::Public, bind(&AccountModule::Login));
    server.Post(base + "dulmEduLogin", TokenRule::Public, bind(&AccountModule::PartnerLogin));
    // TokenOptional lets a call through without a token, but a token that is sent must still be
    // valid or the call gets a 401.
    server.Get(base + "sendVerificationCode", TokenRule::TokenOptional, bind(&AccountModule::SendVerification));
    server.Get(base + "getALLMobileCode", TokenRule::TokenOptional, bind(&AccountModule::MobileCodes));
    server.Get(base + "checkUserStatus", TokenRule::TokenOptional, bind(&AccountModule::CheckUserStatus));
    server.Post(base + "loginOut", TokenRule::SignedIn, bind(&AccountModule::LoginOut));
    // Whatever the path suggests, a GET here closes the account.
    server.Get(base + "userLogged", TokenRule::SignedIn, bind(&AccountModule::CloseAccount));
    // These three are the steps of a phone change, in the order a client must call them.
    server.Get(base + "userReplaceMobileVerify", TokenRule::SignedIn, bind(&AccountModule::VerifyCurrentNumber));
    server.Get(base + "userReplaceNewMobileVerify", TokenRule::SignedIn, bind(&AccountModule::SendToNewNumber));
    server.Get(base + "updateUserLoginMobile", TokenRule::SignedIn, bind(&AccountModule::UpdateLoginNumber));
}

}  // namespace servers
