/*
 * Shows web pages in GTK pop-up windows that follow the app's SDL window. Installing sets the view
 * factory and adds a hook that, at the start of a frame, handles pending GTK events and then ticks
 * the living views, which moves their windows and advances their fades. WebKit signals come in
 * through static callbacks that turn registered links into messages, report finished pages and
 * answer permission requests. A shared list of living views lets the hook skip one that has been
 * destroyed.
 */
#include <SDL.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "platform/webview/WebView.h"
#include "platform/webview/webkit/WebKitWebViews.h"

namespace platform {

// Declared ahead because the list of living views stores pointers to it.
class GtkWebView;

namespace {

constexpr const char* kChannel = "webview";

std::vector<GtkWebView*>& LiveViews() {
    static std::vector<GtkWebView*> views;
    return views;
}

// Top-left corner of the app's window on the desktop (the first SDL window).
bool AppWindowOrigin(int& x, int& y) {
    // The lowest id from 1 to 15 that has a window wins. When none does, x and y stay as the
    // caller set them.
    for (Uint32 id = 1; id < 16; ++id) {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) {
            SDL_GetWindowPosition(w, &x, &y);
            return true;
        }
    }
    return false;
}

double Now() {
    using namespace std::chrono;
    // The steady clock keeps a fade even when the system time is changed.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string HostOf(const char* uri) {
    if (!uri) return {};
    std::string s(uri);
    size_t start = s.find("://");
    if (start == std::string::npos) return {};
    start += 3;
    size_t end = s.find_first_of(":/?#", start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// One borderless pop-up window holding a WebKit view, kept over the frame.
class GtkWebView final : public WebView {
public:
    GtkWebView() {
        window_ = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
        view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        // The signals carry a raw pointer to this view, so they must be disconnected before it
        // goes away.
        g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkWebView::OnDecidePolicy), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkWebView::OnLoadChanged), this);
        g_signal_connect(view_, "permission-request", G_CALLBACK(&GtkWebView::OnPermission), this);
        LiveViews().push_back(this);
    }
    ~GtkWebView() override {
        std::erase(LiveViews(), this);
        // Disconnected before the window is destroyed, so that no signal sent during teardown
        // reaches a half-destroyed object.
        g_signal_handlers_disconnect_by_data(view_, this);
        gtk_widget_destroy(window_);
    }

    void Load(const std::string& url) override { webkit_web_view_load_uri(view_, url.c_str()); }
    void LoadHTMLString(const std::string& html, const std::string& baseUrl) override {
        // With a null base WebKit uses about:blank for the page.
        webkit_web_view_load_html(view_, html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
    }
    void CleanCache() override {
        WebKitWebContext* context = webkit_web_view_get_context(view_);
        WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context);
        // A time span of 0 clears entries of every age. The clearing runs asynchronously and
        // nothing waits for it.
        webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_MEMORY_CACHE, 0, nullptr, nullptr, nullptr);
        webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_DISK_CACHE, 0, nullptr, nullptr, nullptr);
    }
    void AddUrlScheme(const std::string& scheme) override { schemes_.insert(scheme); }
    void AddPermissionTrustDomain(const std::string& host) override { trusted_.insert(host); }
    void SetBackButtonEnabled(bool) override {}  // a desktop has no system back key
    void SetFrame(const WebViewFrame& frame) override {
        frame_ = frame;
        Place();
    }
    void Show(float seconds) override { FadeTo(1, seconds, true); }
    void Hide(float seconds) override { FadeTo(0, seconds, false); }

    // Once per app frame: keeps the window over the app's and runs the fade.
    void Tick() {
        Place();
        // No fade is running and the opacity has arrived, so only the placement needed work.
        if (fadeSeconds_ <= 0 && opacity_ == target_) return;
        // A fade from 0 to 1 over 0.5 seconds has t = 0.4 after 0.2 seconds, and so opacity 0.4. A
        // duration of zero or less jumps straight to the end.
        double t = fadeSeconds_ <= 0 ? 1 : std::clamp((Now() - fadeStart_) / fadeSeconds_, 0.0, 1.0);
        opacity_ = static_cast<float>(from_ + (target_ - from_) * t);
        gtk_widget_set_opacity(window_, opacity_);
        if (t >= 1) {
            fadeSeconds_ = 0;
            // The window is hidden only once the fade out has ended; hiding it earlier would cut
            // the fade short.
            if (target_ <= 0) gtk_widget_hide(window_);
        }
    }

private:
    void FadeTo(float target, float seconds, bool show) {
        if (show) gtk_widget_show_all(window_);
        // Starting from the present opacity lets a fade turn round midway without a jump: Hide at
        // 0.4 fades from 0.4 down to 0.
        from_ = opacity_;
        target_ = target;
        fadeStart_ = Now();
        fadeSeconds_ = seconds;
        // Ticking here applies a fade of 0 seconds at once instead of on the next frame.
        Tick();
    }

    void Place() {
        int wx = 0, wy = 0;
        AppWindowOrigin(wx, wy);
        int x = wx + static_cast<int>(frame_.x), y = wy + static_cast<int>(frame_.y);
        // GTK needs a positive window size, so an empty frame still gets one pixel each way.
        int w = std::max(1, static_cast<int>(frame_.width)), h = std::max(1, static_cast<int>(frame_.height));
        // This runs every frame, so GTK is asked to move or resize only after a change.
        if (x == placedX_ && y == placedY_ && w == placedW_ && h == placedH_) return;
        placedX_ = x, placedY_ = y, placedW_ = w, placedH_ = h;
        gtk_window_move(GTK_WINDOW(window_), x, y);
        gtk_window_resize(GTK_WINDOW(window_), w, h);
    }

    // Returning FALSE leaves the decision to WebKit's default handling; TRUE says it was made
    // here. Links that would open a new window are checked like ordinary ones.
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) {
        auto* me = static_cast<platform::GtkWebView*>(self);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (!uri) return FALSE;
        auto message = WebViewMessage::Parse(uri);
        if (!me->schemes_.count(message.Scheme)) return FALSE;
        // The decision is settled before the message goes out, because afterwards neither the view
        // nor this object may exist.
        webkit_policy_decision_ignore(decision);
        me->RaiseMessage(message);  // may close the form and destroy this view
        return TRUE;
    }

    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
        if (event != WEBKIT_LOAD_FINISHED) return;
        const char* uri = webkit_web_view_get_uri(view);
        // The status passed on is a fixed 200, not one read from the response.
        static_cast<platform::GtkWebView*>(self)->RaisePageFinished(200, uri ? uri : "");
    }

    static gboolean OnPermission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self) {
        auto* me = static_cast<platform::GtkWebView*>(self);
        if (me->trusted_.count(HostOf(webkit_web_view_get_uri(view))))
            webkit_permission_request_allow(request);
        else
            webkit_permission_request_deny(request);
        return TRUE;
    }

    GtkWidget* window_ = nullptr;
    ::WebKitWebView* view_ = nullptr;
    std::set<std::string> schemes_, trusted_;
    WebViewFrame frame_;
    // A width or height of -1 can't match a real one, which is at least 1, so the first placement
    // always goes through.
    int placedX_ = -1, placedY_ = -1, placedW_ = -1, placedH_ = -1;
    float opacity_ = 0, from_ = 0, target_ = 0;
    double fadeStart_ = 0, fadeSeconds_ = 0;
};

bool InstallWebKitWebViews(engine::App& app) {
    if (!gtk_init_check(nullptr, nullptr)) {
        engine::Log::Warning("no GTK display: web pages show as placeholders", kChannel);
        return false;
    }
    // Events are drained without blocking, and first, since their handlers may open or close
    // views. The loop then walks a copy and looks each pointer up in the current list before using
    // it.
    app.beginFrameHooks.push_back([] {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        auto views = LiveViews();
        for (auto* v : views)
            if (std::find(LiveViews().begin(), LiveViews().end(), v) != LiveViews().end()) v->Tick();
    });
    SetWebViewFactory([]() -> std::unique_ptr<WebView> { return std::make_unique<GtkWebView>(); });
    engine::Log::Info("web pages open in WebKitGTK views", kChannel);
    return true;
}

}  // namespace platform
