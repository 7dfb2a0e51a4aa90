/*
 * Splits followed links into messages, hands view events to subscribers, and provides the
 * recording view used when no native one is available. Subscribers are kept by key in the base
 * class; a view raises an event and the handlers run in key order. The factory and the list of
 * living fakes are shared by the whole process.
 */
#include "platform/webview/WebView.h"

#include <algorithm>

namespace platform {

WebViewMessage WebViewMessage::Parse(std::string_view url) {
    WebViewMessage m;
    m.RawMessage = std::string(url);
    size_t colon = url.find(':');
    if (colon == std::string_view::npos) return m;
    m.Scheme = std::string(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    size_t q = rest.find_first_of("?#");
    std::string_view path = rest.substr(0, q);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    m.Path = std::string(path);
    // When '#' comes before '?', the question mark belongs to the fragment and no arguments are
    // read.
    if (q != std::string_view::npos && rest[q] == '?') {
        std::string_view query = rest.substr(q + 1);
        query = query.substr(0, query.find('#'));
        while (!query.empty()) {
            size_t amp = query.find('&');
            std::string_view pair = query.substr(0, amp);
            // The first '=' splits the pair, so "a=b=c" gives a the value "b=c".
            size_t eq = pair.find('=');
            if (!pair.empty())
                m.Args[std::string(pair.substr(0, eq))] =
                    eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
            if (amp == std::string_view::npos) break;
            query.remove_prefix(amp + 1);
        }
    }
    return m;
}

int WebView::OnMessageReceived(MessageHandler h) {
    int key = nextKey_++;
    messageHandlers_.emplace(key, std::move(h));
    return key;
}

int WebView::OnPageFinished(PageFinishedHandler h) {
    int key = nextKey_++;
    finishedHandlers_.emplace(key, std::move(h));
    return key;
}

// Both maps draw keys from one counter, so a key is in at most one of them and the other erase
// does nothing.
void WebView::RemoveHandler(int key) {
    messageHandlers_.erase(key);
    finishedHandlers_.erase(key);
}

// Handlers may close the form that owns this view, which destroys the view:
// each call works on copies and stops once the view is gone.
void WebView::RaiseMessage(const WebViewMessage& m) {
    // A handler removed by an earlier one still receives this event, since the loop walks the
    // copy.
    auto handlers = messageHandlers_;
    for (auto& [key, fn] : handlers)
        if (fn) fn(m);
}

void WebView::RaisePageFinished(int statusCode, const std::string& url) {
    auto handlers = finishedHandlers_;
    for (auto& [key, fn] : handlers)
        if (fn) fn(statusCode, url);
}

namespace {
std::vector<FakeWebView*>& LiveList() {
    static std::vector<FakeWebView*> live;
    return live;
}
WebViewFactory& Factory() {
    static WebViewFactory factory;
    return factory;
}
}  // namespace

FakeWebView::FakeWebView() { LiveList().push_back(this); }
FakeWebView::~FakeWebView() { std::erase(LiveList(), this); }
const std::vector<FakeWebView*>& FakeWebView::Live() { return LiveList(); }

void FakeWebView::Load(const std::string& url) { loads.push_back({false, url, {}}); }
void FakeWebView::LoadHTMLString(const std::string& html, const std::string& baseUrl) {
    loads.push_back({true, html, baseUrl});
}
void FakeWebView::AddUrlScheme(const std::string& scheme) {
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) schemes.push_back(scheme);
}

void FakeWebView::FinishLoading(int statusCode) {
    // A page given as HTML has no address, so it finishes with an empty URL, as does a view that
    // loaded nothing.
    std::string url = loads.empty() || loads.back().isHtml ? std::string() : loads.back().text;
    RaisePageFinished(statusCode, url);
}

void FakeWebView::ClickLink(const std::string& url) {
    auto m = WebViewMessage::Parse(url);
    if (std::find(schemes.begin(), schemes.end(), m.Scheme) != schemes.end())
        RaiseMessage(m);
    else
        Load(url);
}

std::unique_ptr<WebView> CreateWebView() {
    // An unset factory, or one that returns null, falls through to the fake, so callers get a view
    // either way.
    if (Factory()) {
        if (auto view = Factory()()) return view;
    }
    return std::make_unique<FakeWebView>();
}

void SetWebViewFactory(WebViewFactory factory) { Factory() = std::move(factory); }

}  // namespace platform
