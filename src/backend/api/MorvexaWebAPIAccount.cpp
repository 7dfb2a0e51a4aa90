/*
 * Puts together the requests for signing in and out, SMS codes, closing the account and changing
 * the phone number, and hands them to HttpRequest::SendRequest along with the caller's callbacks.
 * Sign-in and the login page's SMS code go without headers, as there is no token yet; the calls
 * for a signed-in user take theirs from TokenHeader. Two of the calls also write a last-send stamp
 * into MorvexaWebAPIBase, and the pages hand such a stamp back to the two wait helpers to learn
 * whether another code may be asked for. The phone change runs through three calls, in the order
 * of the digits that end their names.
 */
#include "backend/api/MorvexaWebAPIAccount.h"

#include "backend/api/MorvexaWebAPIBase.h"
#include "engine/core/App.h"

namespace {

using Method = platform::HttpMethod;
// Both login calls send this fixed text as "loginEquipment". It is not derived from
// CurrentMobileSystem, so changing that constant leaves the logins as they are.
constexpr const char* kLoginEquipment = "Android";

// An empty result means that no server address could be chosen; the base class has logged the
// error line by then.
std::string Url(std::string_view path) { return MorvexaWebAPIBase::SplicingServeAddressFullApiURL(path); }

}  // namespace

std::string MorvexaWebAPIAccount::LoginURL() { return Url("/vask-api/vask/login"); }
std::string MorvexaWebAPIAccount::DulmEduLoginURL() { return Url("/vask-api/vask/dulmEduLogin"); }
std::string MorvexaWebAPIAccount::LoginOutURL() { return Url("/vask-api/vask/loginOut"); }
// Same endpoint as SendVerificationCodeURL. The two calls that use it differ in their headers and
// reply type, so a change of the path has to be made in both.
std::string MorvexaWebAPIAccount::VerificationCodeURL() { return Url("/vask-api/vask/sendVerificationCode"); }
std::string MorvexaWebAPIAccount::SendVerificationCodeURL() { return Url("/vask-api/vask/sendVerificationCode"); }
std::string MorvexaWebAPIAccount::GetALLMobileCodeURL() { return Url("/vask-api/vask/getALLMobileCode"); }
std::string MorvexaWebAPIAccount::CheckUserStatusURL() { return Url("/vask-api/vask/checkUserStatus"); }
std::string MorvexaWebAPIAccount::UserLogoutURL() { return Url("/vask-api/vask/userLogged"); }
std::string MorvexaWebAPIAccount::UserReplaceMobileVerifyURL() { return Url("/vask-api/vask/userReplaceMobileVerify"); }
std::string MorvexaWebAPIAccount::UserReplaceNewMobileVerifyURL() {
    return Url("/vask-api/vask/userReplaceNewMobileVerify");
}
std::string MorvexaWebAPIAccount::UpdateUserLoginMobileURL() { return Url("/vask-api/vask/updateUserLoginMobile"); }

// Without a current App the clock reads 0 instead of failing, so a stamp taken at that point is 0
// as well.
float MorvexaWebAPIAccount::SecondsSinceStartup() {
    const engine::App* app = engine::App::Current();
    return app ? static_cast<float>(app->time().realtimeSinceStartup) : 0.0f;
}

// The comparison is strict: with an interval of 60 and a stamp of 100, the answer is still no at
// 160 and becomes yes just after. The stamps start at -60, so the first request is open as soon as
// the clock has passed 0. The send calls do not test this themselves; the page has to ask first.
bool MorvexaWebAPIAccount::CanRequestVerificationCode(float lastSendTime) {
    return SecondsSinceStartup() - lastSendTime > MorvexaWebAPIBase::VerificationCodeInterval;
}

// With a stamp of 100 and the clock at 130.5, 60 - 30.5 leaves 29.5, which is returned as 29.
// During the last second the result is already 0 while CanRequestVerificationCode still says no,
// so use this number for display and the other method for the decision.
int MorvexaWebAPIAccount::VerificationCodeWaitSeconds(float lastSendTime) {
    float left = MorvexaWebAPIBase::VerificationCodeInterval - (SecondsSinceStartup() - lastSendTime);
    return left > 0 ? static_cast<int>(left) : 0;
}

// The form's field names differ from the parameter names: the phone number in `userName` goes out
// as "mobile" and the SMS code in `password` as "messageCode".
void MorvexaWebAPIAccount::Login(const std::string& userName, const std::string& password,
                                 const std::string& mobileCode, LoginMode loginMode, Success<backend::JLogin> ok,
                                 Failure fail) {
    (void)loginMode;  // the server has a single login kind
    WWWForm form;
    form.AddField("mobileCode", mobileCode);
    form.AddField("mobile", userName);
    form.AddField("messageCode", password);
    form.AddField("loginEquipment", kLoginEquipment);
    HttpRequest::SendRequest<backend::JLogin>(LoginURL(), Method::Post, &form, nullptr, std::move(ok),
                                              std::move(fail), true);
}

void MorvexaWebAPIAccount::DulmEduLogin(const std::string& channelUuid, const std::string& dulmEduToken,
                                        const std::string& operatorCode, Success<backend::ResponseData> ok,
                                        Failure fail) {
    // The form lives on this stack frame and is passed by pointer, so it is valid only until
    // SendRequest returns. The same holds for the forms and headers of the other calls.
    WWWForm form;
    form.AddField("channelUuid", channelUuid);
    form.AddField("loginEquipment", kLoginEquipment);
    form.AddField("dulmEduToken", dulmEduToken);
    form.AddField("operatorCode", operatorCode);
    HttpRequest::SendRequest<backend::ResponseData>(DulmEduLoginURL(), Method::Post, &form, nullptr, std::move(ok),
                                                    std::move(fail), true);
}

// There is no form, so the headers are all that can tell the server who is signing out. They are
// read at the moment of the call; clear the stored login record only afterwards.
void MorvexaWebAPIAccount::LoginOut(Success<backend::ResponseData> ok, Failure fail) {
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::ResponseData>(LoginOutURL(), Method::Post, nullptr, &headers, std::move(ok),
                                                    std::move(fail), true);
}

// Unlike SendVerificationCode, this writes no last-send stamp, so a page that wants the resend
// wait after this call has to keep the time itself. `type` is sent as the plain number given.
void MorvexaWebAPIAccount::SendVerificationCodeW(int type, const std::string& userMobileCode,
                                                 const std::string& userMobile,
                                                 Success<backend::SendVerificationCode> ok, Failure fail) {
    WWWForm form;
    form.AddField("type", type);
    form.AddField("userMobileCode", userMobileCode);
    form.AddField("userMobile", userMobile);
    HttpRequest::SendRequest<backend::SendVerificationCode>(VerificationCodeURL(), Method::Get, &form, nullptr,
                                                            std::move(ok), std::move(fail), true);
}

void MorvexaWebAPIAccount::SendVerificationCode(VerificationCodeType type, const std::string& userMobile,
                                                const std::string& userMobileCode,
                                                Success<backend::ResponseData> ok, Failure fail) {
    // Stamped before sending: a failed request still makes the page wait.
    MorvexaWebAPIBase::LastSendVerificationCodeTime = SecondsSinceStartup();
    WWWForm form;
    // The enumerator's number is what the server receives, for example 2 for ChangePhoneNumber, so
    // renumbering VerificationCodeType would change the request.
    form.AddField("type", static_cast<int>(type));
    form.AddField("userMobile", userMobile);
    form.AddField("userMobileCode", userMobileCode);
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::ResponseData>(SendVerificationCodeURL(), Method::Get, &form, &headers,
                                                    std::move(ok), std::move(fail), true);
}

void MorvexaWebAPIAccount::GetALLMobileCode(Success<backend::AreaCodeData> ok, Failure fail) {
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::AreaCodeData>(GetALLMobileCodeURL(), Method::Get, nullptr, &headers,
                                                    std::move(ok), std::move(fail), true);
}

void MorvexaWebAPIAccount::SendCheckUserStatus(const std::string& userMobileCode, const std::string& userMobile,
                                               Success<backend::SendcheckUserStatus> ok, Failure fail) {
    WWWForm form;
    form.AddField("userMobileCode", userMobileCode);
    form.AddField("userMobile", userMobile);
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::SendcheckUserStatus>(CheckUserStatusURL(), Method::Get, &form, &headers,
                                                           std::move(ok), std::move(fail), true);
}

// `url` must be complete, since it does not pass through Url(). Both callbacks are null, so the
// caller learns of neither success nor failure.
void MorvexaWebAPIAccount::SendCheckUserStatusTrue(const std::string& url) {
    HttpRequest::SendRequest<backend::ResponseData>(url, Method::Get, nullptr, nullptr, nullptr, nullptr, true);
}

// Not the counterpart of Login, which is LoginOut: this one ends the account itself. The code has
// to be requested beforehand through SendVerificationCode with type Logout.
void MorvexaWebAPIAccount::UserLogout(const std::string& verificationCode, Success<backend::ResponseData> ok,
                                      Failure fail) {
    WWWForm form;
    form.AddField("verificationCode", verificationCode);
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::ResponseData>(UserLogoutURL(), Method::Get, &form, &headers, std::move(ok),
                                                    std::move(fail), true);
}

void MorvexaWebAPIAccount::UserReplaceMobileVerify1(const std::string& verificationCode,
                                                    Success<backend::ResponseData> ok, Failure fail) {
    WWWForm form;
    form.AddField("verificationCode", verificationCode);
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::ResponseData>(UserReplaceMobileVerifyURL(), Method::Get, &form, &headers,
                                                    std::move(ok), std::move(fail), true);
}

// Uses a stamp of its own so that the waits for the current and the new number run apart. With
// stamps of 100 and 120 and the clock at 165, the first has 65 seconds behind it and is open
// again, while the second still has 15 to go.
void MorvexaWebAPIAccount::UserReplaceNewMobileVerify2(const std::string& newMobile, const std::string& newMobileCode,
                                                       Success<backend::ResponseData> ok, Failure fail) {
    MorvexaWebAPIBase::LastSendVerificationCodeTime2 = SecondsSinceStartup();
    WWWForm form;
    form.AddField("newMobile", newMobile);
    form.AddField("newMobileCode", newMobileCode);
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::ResponseData>(UserReplaceNewMobileVerifyURL(), Method::Get, &form, &headers,
                                                    std::move(ok), std::move(fail), true);
}

// Number and calling code are sent again because step 2 keeps neither of them on this side; the
// caller has to hold them between the steps.
void MorvexaWebAPIAccount::UpdateUserLoginMobile3(const std::string& newMobile, const std::string& newMobileCode,
                                                  const std::string& verificationCode,
                                                  Success<backend::ResponseData> ok, Failure fail) {
    WWWForm form;
    form.AddField("newMobile", newMobile);
    form.AddField("newMobileCode", newMobileCode);
    form.AddField("verificationCode", verificationCode);
    auto headers = MorvexaWebAPIBase::TokenHeader();
    HttpRequest::SendRequest<backend::ResponseData>(UpdateUserLoginMobileURL(), Method::Get, &form, &headers,
                                                    std::move(ok), std::move(fail), true);
}
