/*
 * Switches between the scenes "Login" and "Main" and offers the SMS-code and login requests to
 * callers that bring their own callbacks. Both scene changes shut the framework down first. A
 * login stores its record but does not change the scene; that is left to the caller's success
 * callback, for which LoginSuccess is available.
 */
#include "account/login/LoginCtrl.h"

#include "account/login/LoginProcedure.h"
#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/App.h"
#include "framework/BaseComponent.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"
#include "shell/UIStack.h"

namespace {

bool InScene(const char* name) {
    auto* app = engine::App::Current();
    auto* scene = app ? app->Scenes().GetActiveScene() : nullptr;
    return scene && scene->name() == name;
}

void ShutdownAndLoad(const char* scene) {
    if (auto* base = GameEntry::Base.Get()) base->Shutdown(fw::ShutdownType::None);
    if (auto* app = engine::App::Current()) app->Scenes().LoadScene(scene);
}

void Toast(const std::string& msg) {
    if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop(msg);
}

}  // namespace

void LoginCtrl::LogOut() {
    // The deep-link handler calls this in whatever scene is active; a link arriving in "Login"
    // must not load that scene again.
    if (!InScene("Main")) return;
    Brakmoor::Tool::LeaveAccount();
    // Sent before ClearUserData sets the token header to "0", so that the request can still carry
    // the account's token. Nothing waits for the answer.
    MorvexaWebAPI::LoginOut(nullptr, nullptr);
    ClearUserData();
    ShutdownAndLoad("Login");
}

// The login record must be stored before this call, as StoreAndEnter does.
void LoginCtrl::LoginSuccess() { ShutdownAndLoad("Main"); }

void LoginCtrl::ClearUserData() {
    auto* store = GameEntry::UserData.Get();
    if (!store) return;
    // A local record, because the store encrypts in place what it is given.
    backend::UserLoginData cleared;
    cleared.token = "0";
    cleared.phoneArea = "0";
    cleared.phoneNumber = "0";
    store->SetUserLoginData(cleared);
}

void LoginCtrl::SendVerificationCode(const backend::UserLoginData& data, std::function<void()> success,
                                     Message message) {
    MorvexaWebAPI::SendVerificationCodeW(
        static_cast<int>(VerificationCodeType::Login), data.phoneArea, data.phoneNumber,
        [success, message](const backend::SendVerificationCode& reply) {
            // A reply can arrive and still carry a refusal: a code other than 0 gives the message
            // without a toast, and success does not run.
            if (reply.code == 0) {
                if (message) message("OK");
                if (success) success();
            } else if (message) {
                message(reply.msg);
            }
        },
        [message](const backend::ResponseData& reply) {
            Toast(reply.msg);
            if (message) message(reply.msg);
        });
}

// The callback keeps its own copy of userData, so the caller's record need not live until the
// reply.
void LoginCtrl::Login(const std::string& verificationCode, const backend::UserLoginData& userData,
                      std::function<void()> success, Message message) {
    MorvexaWebAPI::Login(
        userData.phoneNumber, verificationCode, userData.phoneArea, LoginMode::VerificationCode,
        [userData, success, message](const backend::JLogin& reply) {
            if (reply.code != 0) {
                if (message) message(reply.msg);
                return;
            }
            // The reply's msg is the login token: it goes into the store,
            // never to a caller's display.
            if (message) message("OK");
            // The captured record is const inside the callback, and the store changes what it
            // gets, so a copy is filled in.
            backend::UserLoginData record = userData;
            record.token = reply.msg;
            if (auto* store = GameEntry::UserData.Get()) store->SetUserLoginData(record);
            // Runs last, so a caller that enters "Main" from here finds the new record stored.
            if (success) success();
        },
        // The request layer hands a refused code here too: the caller hears
        // of it as of a reply with another code.
        [message](const backend::ResponseData& reply) {
            Toast(reply.msg);
            if (message) message(reply.msg);
        });
}
