/*
 * Links travel from the platform's source to the event bus. Start waits for a short delay and then
 * for the home page, after which Init subscribes to the source and handles the launch URL.
 * OnDeepLinkActivated cuts out the query, splits it into pairs and only then unescapes the "param"
 * value. The static _inited outlives the component, so a reloaded scene subscribes again but does
 * not replay the launch link.
 */
#include "shell/deeplink/DeepLinkManager.h"

#include <exception>

#include "backend/records/JsonBinding.h"
#include "engine/core/Log.h"
#include "framework/EventComponent.h"
#include "framework/FrameworkComponent.h"
#include "platform/deeplink/DeepLinkSource.h"
#include "shell/GameEntry.h"
#include "shell/SharedEvents.h"
#include "shell/deeplink/DeepLinkParaData.h"

namespace {

constexpr const char* kChannel = "DeepLink";

// Falls back to the registry when GameEntry has no event component; the result can still be null,
// so callers test it.
fw::EventComponent* Bus() {
    if (auto* e = GameEntry::Event.Get()) return e;
    return fw::Registry::Get<fw::EventComponent>();
}

}  // namespace

void DeepLinkManager::Start() { StartCoroutine(WaitAndInit()); }

engine::Routine DeepLinkManager::WaitAndInit() {
    co_await engine::WaitSeconds(StartDelaySeconds);
    co_await engine::WaitUntil([] { return HomeViewIsOpen; });
    Init();
}

void DeepLinkManager::Init() {
    // An error here ends this routine only (it is logged); _inited is set
    // last, so after such an error a later load of "Main" deals with the
    // launch link again instead of losing it.
    try {
        auto& source = platform::DeepLinks();
        // Init can run again on the same object without subscribing twice. The pointer also
        // records which source the id belongs to, for OnDestroy.
        if (!subscribedTo_) {
            subscribedTo_ = &source;
            subscription_ = source.Subscribe([this](const std::string& url) { OnDeepLinkActivated(url); });
        }
        const std::string& launch = source.AbsoluteURL();
        // Without the query: a partner-login link carries a token there.
        engine::Log::Info("absoluteURL: " + platform::LinkForLog(launch), kChannel);
        if (!_inited) {
            if (launch.empty())
                engine::Log::Error("absoluteURL is null", kChannel);
            else
                OnDeepLinkActivated(launch);
        }
        _inited = true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("deep link start failed: ") + e.what(), kChannel);
    }
}

void DeepLinkManager::OnDestroy() {
    // Makes the next load of the scene wait until its own home page has opened.
    HomeViewIsOpen = false;
    if (subscribedTo_) {
        // The source may have been replaced meanwhile; only unsubscribe from
        // the one still current.
        if (subscribedTo_ == &platform::DeepLinks()) subscribedTo_->Unsubscribe(subscription_);
        subscribedTo_ = nullptr;
    }
}

// "a?b=1?c" gives "b=1", and "a?" gives an empty text, which is not the same as none.
std::optional<std::string> DeepLinkManager::QueryOf(const std::string& url) {
    size_t q = url.find('?');
    if (q == std::string::npos) return std::nullopt;
    size_t end = url.find('?', q + 1);
    return url.substr(q + 1, end == std::string::npos ? std::string::npos : end - q - 1);
}

std::map<std::string, std::string> DeepLinkManager::CutUrlToKeyVal(const std::string& cutUrl) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    // `<=` lets a trailing "&" through as one last empty piece, which is skipped. In "a=1&&a=2"
    // the empty middle piece is skipped too, and the second "a" does not replace the first.
    while (start <= cutUrl.size()) {
        size_t amp = cutUrl.find('&', start);
        std::string piece = cutUrl.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        if (!piece.empty()) {
            size_t eq = piece.find('=');
            std::string key = piece.substr(0, eq);
            std::string value;
            if (eq != std::string::npos) {
                size_t second = piece.find('=', eq + 1);
                value = piece.substr(eq + 1, second == std::string::npos ? std::string::npos : second - eq - 1);
            }
            out.emplace(std::move(key), std::move(value));
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

std::string DeepLinkManager::UnEscapeURL(const std::string& text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "%41" becomes 4 * 16 + 1 = 65, "A", while "%4" is
        // copied as it is. Decoded output is not read again, so "%2541" gives "%41". A "+" stays a
        // plus.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

void DeepLinkManager::OnDeepLinkActivated(const std::string& url) {
    GameEntry::Log("Deeplink URL:" + platform::LinkForLog(url));
    auto* bus = Bus();
    auto query = QueryOf(url);
    if (!query) {
        if (bus) bus->Fire(this, DeepLinkOpenEvent::Create(url, std::nullopt));
        return;
    }
    auto pairs = CutUrlToKeyVal(*query);
    auto param = pairs.find("param");
    // Copied out first, because the pairs are moved into the event on the next line.
    std::string paramValue = param == pairs.end() ? std::string() : param->second;
    if (bus) bus->Fire(this, DeepLinkOpenEvent::Create(url, std::move(pairs)));
    if (paramValue.empty()) return;

    // Unescaping comes after the split, so an escaped "&" or "=" inside the JSON cannot cut the
    // value short.
    std::string json = UnEscapeURL(paramValue);
    auto record = backend::ParseRecord<DeepLinkParaDataBase>(json, backend::JsonReader::Full);
    if (!record || record->page.empty()) {
        GameEntry::LogError("DeepLink Error URL Not Support:" + platform::LinkForLog(url));
        return;
    }
    // The whole JSON goes along with the page code, since each page handler reads its own fields
    // from it.
    if (bus) bus->Fire(this, DeepLinkActivatedEvent::Create(url, record->page, json));
}
