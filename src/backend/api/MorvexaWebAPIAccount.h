#pragma once

#include <string>

#include "backend/api/HttpRequest.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/LoginRecords.h"
#include "backend/records/ResponseData.h"

// How the login page signs in; the server is told nothing of it.
enum class LoginMode { VerificationCode = 0, PhoneNumber = 1, userName = 2 };

// What an SMS code requested inside the app is for; sent as its number.
enum class VerificationCodeType { Login = 0, Logout = 1, ChangePhoneNumber = 2 };

// Sign-in and sign-out, SMS codes, phone country codes, closing the account
// and changing the login phone number. Reached as MorvexaWebAPI::Login(...).
//
// SMS codes travel in the query of the GET calls, as the server expects;
// the request layer never writes a query into a log line, and nothing here
// logs a field value.
class MorvexaWebAPIAccount {
public:
    template <class T>
    using Success = HttpRequest::Success<T>;
    using Failure = HttpRequest::Failure;

    static std::string LoginURL();
    static std::string DulmEduLoginURL();
    static std::string LoginOutURL();
    static std::string VerificationCodeURL();
    static std::string SendVerificationCodeURL();
    static std::string GetALLMobileCodeURL();
    static std::string CheckUserStatusURL();
    static std::string UserLogoutURL();
    static std::string UserReplaceMobileVerifyURL();
    static std::string UserReplaceNewMobileVerifyURL();
    static std::string UpdateUserLoginMobileURL();

    // Phone-number login with an SMS code: `userName` is the number,
    // `mobileCode` its calling code, `password` the SMS code. `loginMode` is
    // not sent. On success the token is in `msg` of the reply, which the
    // caller stores (the user data store's SetUserLoginData).
    static void Login(const std::string& userName, const std::string& password, const std::string& mobileCode,
                      LoginMode loginMode, Success<backend::JLogin> ok, Failure fail);
    // Login with the partner platform's token; the reply's `msg` is the token.
    static void DulmEduLogin(const std::string& channelUuid, const std::string& dulmEduToken,
                             const std::string& operatorCode, Success<backend::ResponseData> ok, Failure fail);
    static void LoginOut(Success<backend::ResponseData> ok, Failure fail);

    // The login page's SMS code, asked for without a token.
    static void SendVerificationCodeW(int type, const std::string& userMobileCode, const std::string& userMobile,
                                      Success<backend::SendVerificationCode> ok, Failure fail);
    // An SMS code inside the app (closing the account, phone change). Stamps
    // LastSendVerificationCodeTime before sending, also when the call fails.
    static void SendVerificationCode(VerificationCodeType type, const std::string& userMobile,
                                     const std::string& userMobileCode, Success<backend::ResponseData> ok,
                                     Failure fail);
    static void GetALLMobileCode(Success<backend::AreaCodeData> ok, Failure fail);
    static void SendCheckUserStatus(const std::string& userMobileCode, const std::string& userMobile,
                                    Success<backend::SendcheckUserStatus> ok, Failure fail);
    // A GET of `url` as given, without header; the reply is ignored.
    static void SendCheckUserStatusTrue(const std::string& url);

    // Closes the account, confirmed by the code of a Logout SMS.
    static void UserLogout(const std::string& verificationCode, Success<backend::ResponseData> ok, Failure fail);
    // Phone change, step 1: the code sent to the current number.
    static void UserReplaceMobileVerify1(const std::string& verificationCode, Success<backend::ResponseData> ok,
                                         Failure fail);
    // Phone change, step 2: a code to the new number. Stamps
    // LastSendVerificationCodeTime2 before sending.
    static void UserReplaceNewMobileVerify2(const std::string& newMobile, const std::string& newMobileCode,
                                            Success<backend::ResponseData> ok, Failure fail);
    // Phone change, step 3: the new number becomes the login number.
    static void UpdateUserLoginMobile3(const std::string& newMobile, const std::string& newMobileCode,
                                       const std::string& verificationCode, Success<backend::ResponseData> ok,
                                       Failure fail);

    // Seconds since app start, the clock of the two last-send stamps.
    static float SecondsSinceStartup();
    // The pages' resend rule: another code of a kind may be asked for once
    // more than VerificationCodeInterval seconds passed since its last-send
    // stamp; until then the seconds still to wait, cut to a whole number.
    static bool CanRequestVerificationCode(float lastSendTime);
    static int VerificationCodeWaitSeconds(float lastSendTime);
};
