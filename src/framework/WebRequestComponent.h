#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/Event.h"
#include "framework/FrameworkComponent.h"

namespace fw {

class WebRequestSuccessEventArgs : public GameEventArgs {
public:
    static int EventId() { return EventIdOf<WebRequestSuccessEventArgs>(); }
    int Id() const override { return EventId(); }
    void Clear() override { serialId = 0; webRequestUri.clear(); bytes.clear(); userData.reset(); }
    int serialId = 0;
    std::string webRequestUri;
    std::vector<uint8_t> bytes;
    std::any userData;
};

class WebRequestFailureEventArgs : public GameEventArgs {
public:
    static int EventId() { return EventIdOf<WebRequestFailureEventArgs>(); }
    int Id() const override { return EventId(); }
    void Clear() override { serialId = 0; webRequestUri.clear(); errorMessage.clear(); userData.reset(); }
    int serialId = 0;
    std::string webRequestUri;
    std::string errorMessage;
    std::any userData;
};

// The framework's simple web request queue (GET, or POST with bytes). The
// result goes out as a success or failure event on the bus. The transport is
// plugged in by the app's HTTP layer.
class WebRequestComponent : public FrameworkComponent {
public:
    struct Request {
        int serialId = 0;
        std::string uri;
        bool post = false;
        std::vector<uint8_t> postData;
        float timeoutSeconds = 30;
    };
    struct Result {
        bool ok = false;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    using Transport = std::function<void(const Request&, std::function<void(Result)> done)>;

    void SetTransport(Transport transport) { transport_ = std::move(transport); }
    void SetTimeout(float seconds) { timeout_ = seconds; }

    int AddWebRequest(const std::string& uri, const std::any& userData = {});
    int AddWebRequest(const std::string& uri, std::vector<uint8_t> postData, const std::any& userData = {});
    size_t PendingCount() const { return pending_.size(); }

    // Drops pending requests; their results are no longer reported.
    void Shutdown();

private:
    int Add(Request request, const std::any& userData);
    void Complete(int serialId, Result result);

    Transport transport_;
    float timeout_ = 30;
    int serial_ = 0;
    std::map<int, std::pair<std::string, std::any>> pending_;
};

}  // namespace fw
