/*
 * Fans incoming links out to subscribers and holds the process-wide source behind DeepLinks().
 * Current() creates an empty scripted source on first use, so a source exists before SetDeepLinks
 * runs. Nothing here locks, so subscribing, delivering and replacing the source belong on one
 * thread.
 */
#include "platform/deeplink/DeepLinkSource.h"

#include <vector>

namespace platform {

int DeepLinkSource::Subscribe(Listener listener) {
    // Keys grow with each call, so the ordered map walks listeners in subscription order.
    int key = nextKey_++;
    listeners_.emplace(key, std::move(listener));
    return key;
}

void DeepLinkSource::Unsubscribe(int key) { listeners_.erase(key); }

void DeepLinkSource::Deliver(const std::string& url) {
    // Walk a snapshot of the keys so a listener may (un)subscribe while called.
    std::vector<int> keys;
    keys.reserve(listeners_.size());
    // A listener added during the walk is not in the snapshot and first hears the next link.
    for (const auto& [key, fn] : listeners_) keys.push_back(key);
    for (int key : keys) {
        auto it = listeners_.find(key);
        if (it == listeners_.end()) continue;
        Listener fn = it->second;  // a copy: the entry may go while it runs
        if (fn) fn(url);
    }
}

namespace {
std::shared_ptr<DeepLinkSource>& Current() {
    static std::shared_ptr<DeepLinkSource> source = std::make_shared<ScriptedDeepLinkSource>();
    return source;
}
}  // namespace

// The reference does not keep the source alive; SetDeepLinks may destroy the old one.
DeepLinkSource& DeepLinks() { return *Current(); }

void SetDeepLinks(std::shared_ptr<DeepLinkSource> source) {
    Current() = source ? std::move(source) : std::make_shared<ScriptedDeepLinkSource>();
}

std::string LaunchURLFromArgs(int argc, const char* const* argv, std::string_view scheme) {
    std::string prefix = std::string(scheme) + ":";
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        std::string_view arg(argv[i]);
        // A bare "scheme:" with nothing after it does not count as a link.
        if (arg.size() > prefix.size() && arg.compare(0, prefix.size(), prefix) == 0) return std::string(arg);
    }
    return {};
}

std::string LinkForLog(std::string_view url) {
    size_t cut = url.find_first_of("?#");
    return std::string(url.substr(0, cut));
}

}  // namespace platform
