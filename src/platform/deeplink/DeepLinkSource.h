#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Where deep links reach the app: the URL the process was launched with
// (kept for the whole run) and a notification for URLs that arrive while it
// runs. Subscribers are called on the main thread, in subscription order.
class DeepLinkSource {
public:
    using Listener = std::function<void(const std::string& url)>;

    virtual ~DeepLinkSource() = default;

    // Empty when the app was started without a link.
    const std::string& AbsoluteURL() const { return launchUrl_; }

    // Returns a key for Unsubscribe.
    int Subscribe(Listener listener);
    void Unsubscribe(int key);
    size_t SubscriberCount() const { return listeners_.size(); }

    // Hands `url` to every subscriber (main thread only). A subscriber may
    // unsubscribe itself or others while it runs.
    void Deliver(const std::string& url);

protected:
    std::string launchUrl_;

private:
    std::map<int, Listener> listeners_;
    int nextKey_ = 1;
};

// A source whose launch URL and arriving links the caller scripts (tests and
// headless runs).
class ScriptedDeepLinkSource : public DeepLinkSource {
public:
    explicit ScriptedDeepLinkSource(std::string launchUrl = {}) { launchUrl_ = std::move(launchUrl); }
    void SetLaunchURL(std::string url) { launchUrl_ = std::move(url); }
    void Arrive(const std::string& url) { Deliver(url); }
};

// The process-wide source the app reads. Never null: until one is set, an
// empty scripted source answers.
DeepLinkSource& DeepLinks();
void SetDeepLinks(std::shared_ptr<DeepLinkSource> source);

// The first command-line argument that starts with "<scheme>:" (the form a
// desktop entry passes as %u), else empty.
std::string LaunchURLFromArgs(int argc, const char* const* argv, std::string_view scheme);

// The link without its query and fragment, for log lines: a partner-login
// link carries a token in its query.
std::string LinkForLog(std::string_view url);

}  // namespace platform
