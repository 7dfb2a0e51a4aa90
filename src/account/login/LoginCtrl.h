#pragma once

#include <functional>
#include <string>

#include "backend/records/ProfileRecords.h"

// The ways in and out of a login, for every page that needs them.
class LoginCtrl {
public:
    using Message = std::function<void(const std::string&)>;

    // Only in the scene "Main": leaves the account (the online-time record
    // closed with "1", the push alias cleared), tells the server, stores the
    // "0" login record, shuts the framework down and loads "Login". In any
    // other scene it does nothing at all.
    static void LogOut();
    // Shuts the framework down and loads "Main".
    static void LoginSuccess();
    // Stores the "0" record (token, area and number "0", no version); the
    // token header becomes "0", so a later stored-token probe fails.
    static void ClearUserData();

    // A login SMS code for the record's number: message("OK") then success
    // when the server sent it; message(msg) otherwise (a failure also shows
    // its toast).
    static void SendVerificationCode(const backend::UserLoginData& data, std::function<void()> success,
                                     Message message);
    // A login with the code: on success the record is stored with the new
    // token, message("OK") and success run; a refused code gives
    // message(msg); a failed request shows its toast. The token itself never
    // reaches `message`.
    static void Login(const std::string& verificationCode, const backend::UserLoginData& userData,
                      std::function<void()> success, Message message);
};
