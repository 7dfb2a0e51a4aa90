#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace platform {
class DeepLinkSource;
}

// Behaviour of the "Main" scene that receives deep links once the home page
// is up, announces every link as DeepLinkOpenEvent and, when its query field
// "param" holds a JSON object with a page code, DeepLinkActivatedEvent.
class DeepLinkManager : public engine::Component {
public:
    // Init() has run once in this process: the launch URL was dealt with.
    static inline bool _inited = false;
    // The home page form has opened (the home page sets it).
    static inline bool HomeViewIsOpen = false;

    static constexpr double StartDelaySeconds = 0.2;

    void Start() override;
    void OnDestroy() override;

    void Init();
    void OnDeepLinkActivated(const std::string& url);

    // Pairs of a query text ("a=1&b&c=2=3"): key and value split at the
    // first "=", a piece without one gives the empty value, text after a
    // second "=" is dropped; nothing is unescaped. A repeated key keeps its
    // first value.
    static std::map<std::string, std::string> CutUrlToKeyVal(const std::string& cutUrl);
    // The query of `url`: between the first "?" and the next one (or the
    // end); none without "?".
    static std::optional<std::string> QueryOf(const std::string& url);
    // %XX escapes decoded to bytes (UTF-8 text); a broken escape stays as it is.
    static std::string UnEscapeURL(const std::string& text);

    // For tests: the process-wide once-per-run flag back to a fresh start.
    static void ResetForTests() {
        _inited = false;
        HomeViewIsOpen = false;
    }

private:
    engine::Routine WaitAndInit();
    int subscription_ = 0;
    platform::DeepLinkSource* subscribedTo_ = nullptr;
};
