#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backend/records/ProfileRecords.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

// The partner login carried by a deep link, and the start-up link handling
// of the login scene. One instance for the whole run, kept across scene
// loads; made by the login form on the first visit of the scene.
//
// A partner-login link ("...?Login&channelUuid=..&dulmEduToken=..&
// operatorCode=..") logs the user out of "Main", then signs in with the
// partner's token. Neither a link, nor its parameters, nor a token is ever
// written to the log.
class DeepLinkLogin : public engine::Component {
public:
    std::string deeplinkURL;
    // Run when the start-up link handling is over, and for every plain link
    // received while "Login" is active. They must not hold a form: they
    // live as long as this object.
    std::vector<std::function<void()>> deeplinkLoadOver;
    backend::UserLoginData userLoginData;

    static DeepLinkLogin* Instance();
    // The instance when there is one; never makes it.
    static DeepLinkLogin* Existing();

    void Start() override;
    void OnDestroy() override;

    void OnDeepLinkActivated(const std::string& url);
    // Pieces "key=value": a piece without "=" is skipped; the value is all
    // the text after the first "=" (a Base64 value keeps its padding). A
    // key that occurs twice rejects the whole link: none.
    static std::optional<std::map<std::string, std::string>> ToDataMap(std::span<const std::string> parts);
    void DulmEduLogin(const std::string& channelUuid, const std::string& dulmEduToken,
                      const std::string& operatorCode);
    // The stored-token probe (as CheckToken's).
    static void CheckTokenBoolean(std::function<void(bool)> callback);

    // Whether the run's start-up handling has happened (tests).
    static bool StartupDone();

private:
    engine::Routine StartRoutine();
    engine::Routine StoreAndEnter(std::string token);
    void RunLoadOver();
    int subscription_ = 0;
};
