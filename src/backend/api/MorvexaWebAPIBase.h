#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "backend/address/ServerAddresses.h"

enum class MobileSystem { Android = 0, Apple = 1 };

// Class-level state of the server API client and the URLs of its endpoints.
// Each area of endpoints is a base of MorvexaWebAPI (MorvexaWebAPI.h) with
// its own header, so `MorvexaWebAPI::Login(...)` reads as one class.
class MorvexaWebAPIBase {
public:
    static std::string ServeAddress();
    static std::string WebSocketAddress();
    // The enabled server address followed by `api`, cached per path for the
    // run. Empty (with an error line) when no address could be chosen.
    static std::string SplicingServeAddressFullApiURL(std::string_view api);
    // Where the addresses come from; the process default unless a test sets
    // its own.
    static backend::ServerAddresses& Addresses();
    static void SetAddresses(backend::ServerAddresses* addresses);

    // The header dictionary of the calls made for a signed-in user: the user
    // data store's GetHeader (it holds "token" once a login record exists).
    // The store plugs itself in; without it the calls go without a token.
    static inline std::function<std::map<std::string, std::string>()> TokenHeaderSource;
    static std::map<std::string, std::string> TokenHeader() {
        return TokenHeaderSource ? TokenHeaderSource() : std::map<std::string, std::string>{};
    }

    static inline float LastSendVerificationCodeTime = -60;
    static inline float LastSendVerificationCodeTime2 = -60;
    static inline float VerificationCodeInterval = 60;
    static inline bool _NewEvaluationGet = false;
    static inline bool _popNewEvaluation = false;
    static constexpr MobileSystem CurrentMobileSystem = MobileSystem::Android;
};
