#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Screen rectangle of a web view in pixels, origin top-left.
struct WebViewFrame {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WebViewFrame&) const = default;
};

// A link of a registered scheme, caught instead of loaded:
// "morvexa://back?x=1" gives scheme "morvexa", path "back", args {x: 1}.
struct WebViewMessage {
    std::string RawMessage;
    std::string Scheme;
    std::string Path;
    std::map<std::string, std::string> Args;

    static WebViewMessage Parse(std::string_view url);
};

// A native web view laid over the app's window. Calls come from the main
// thread; its events are raised on the main thread.
class WebView {
public:
    using MessageHandler = std::function<void(const WebViewMessage&)>;
    using PageFinishedHandler = std::function<void(int statusCode, const std::string& url)>;

    virtual ~WebView() = default;

    virtual void Load(const std::string& url) = 0;
    virtual void LoadHTMLString(const std::string& html, const std::string& baseUrl) = 0;
    virtual void CleanCache() = 0;
    // Links of `scheme` arrive as messages instead of being loaded.
    virtual void AddUrlScheme(const std::string& scheme) = 0;
    // Hosts whose pages may ask for permissions (camera and the like).
    virtual void AddPermissionTrustDomain(const std::string& host) = 0;
    // Whether the system back key steps back in the page's history.
    virtual void SetBackButtonEnabled(bool enabled) = 0;
    virtual void SetFrame(const WebViewFrame& frame) = 0;
    // Fades in or out over `seconds` (0: at once).
    virtual void Show(float seconds) = 0;
    virtual void Hide(float seconds) = 0;

    int OnMessageReceived(MessageHandler h);
    int OnPageFinished(PageFinishedHandler h);
    void RemoveHandler(int key);

protected:
    // For implementations: raise the events.
    void RaiseMessage(const WebViewMessage& m);
    void RaisePageFinished(int statusCode, const std::string& url);

private:
    std::map<int, MessageHandler> messageHandlers_;
    std::map<int, PageFinishedHandler> finishedHandlers_;
    int nextKey_ = 1;
};

// A web view that only records what it was asked to do; the tests and the
// headless runs use it. Pages "load" when the script calls FinishLoading,
// and ClickLink plays a link the user follows in the page.
class FakeWebView final : public WebView {
public:
    struct Load_ {
        bool isHtml = false;
        std::string text;     // URL or HTML
        std::string baseUrl;  // HTML only
    };

    FakeWebView();
    ~FakeWebView() override;

    void Load(const std::string& url) override;
    void LoadHTMLString(const std::string& html, const std::string& baseUrl) override;
    void CleanCache() override { ++cacheCleans; }
    void AddUrlScheme(const std::string& scheme) override;
    void AddPermissionTrustDomain(const std::string& host) override { trustedHosts.push_back(host); }
    void SetBackButtonEnabled(bool enabled) override { backButtonEnabled = enabled; }
    void SetFrame(const WebViewFrame& f) override {
        frame = f;
        ++frameSets;
    }
    void Show(float seconds) override {
        visible = true;
        lastFadeSeconds = seconds;
    }
    void Hide(float seconds) override {
        visible = false;
        lastFadeSeconds = seconds;
    }

    // The current page finished loading (status 200 unless given).
    void FinishLoading(int statusCode = 200);
    // A link followed inside the page: a registered scheme becomes a message,
    // anything else loads as the next page.
    void ClickLink(const std::string& url);

    std::vector<Load_> loads;
    std::vector<std::string> schemes;
    std::vector<std::string> trustedHosts;
    int cacheCleans = 0;
    int frameSets = 0;
    bool backButtonEnabled = true;
    bool visible = false;
    float lastFadeSeconds = -1;
    WebViewFrame frame;

    // Every fake alive in the process, oldest first (tests look views up here).
    static const std::vector<FakeWebView*>& Live();
};

// Makes the web views the app opens. The default makes FakeWebViews; the
// desktop build puts its native view in here.
using WebViewFactory = std::function<std::unique_ptr<WebView>()>;
std::unique_ptr<WebView> CreateWebView();
void SetWebViewFactory(WebViewFactory factory);

}  // namespace platform
