#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/Object.h"
#include "platform/webview/WebView.h"
#include "shell/UIViewForm.h"

// Keeps a native web view alive as long as its object; the form destroys the
// object to remove the view.
class WebViewHolder : public engine::Component {
public:
    std::unique_ptr<platform::WebView> view;
    void OnDestroy() override { view.reset(); }
};

// The page form that shows web content over a rectangle of itself: help and
// activity pages, agreements, banner targets, message details and course
// introductions. Pages open it on UIFormAssetNames::GetAssetBundleName("View_H5")
// with an OpenH5Data.
class H5UIView : public UIViewForm {
public:
    enum class OpenH5Type { URL = 0, HTMLString = 1 };

    struct OpenH5Data {
        OpenH5Type OpenType = OpenH5Type::URL;
        std::string Title;
        std::string Content;  // the URL or the HTML body
        bool multi_language = false;

        OpenH5Data(OpenH5Type type, std::string title, std::string content, bool multiLanguage)
            : OpenType(type), Title(std::move(title)), Content(std::move(content)), multi_language(multiLanguage) {}
        OpenH5Data(OpenH5Type type, std::string title, std::string content)
            : OpenH5Data(type, std::move(title), std::move(content), false) {}
        // A course's introduction text, as HTML.
        explicit OpenH5Data(std::string content);
    };

    // Links of this scheme whose path is "back" or "morvexa" close the form.
    static constexpr const char* AppScheme = "morvexa";
    static constexpr float FadeSeconds = 0.4f;
    // Host whose pages may ask for permissions; a setting of the app (empty:
    // none).
    static inline std::string PermissionTrustHost;

    engine::Weak<engine::GameObject> webViewHolder;
    engine::Weak<engine::RectTransform> webViewRect;
    platform::WebView* webView = nullptr;
    engine::Weak<engine::Text> Title;
    std::string HtmlPreString;
    std::string HtmlEndString;
    bool _updateWebFrame = false;

    void OnOpen(const std::any& userData) override;
    void OnClose(bool isShutdown, const std::any& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void InternalSetVisible(bool visible) override;
    void OnInit(const std::any& userData) override { UIViewForm::OnInit(userData); }
    void OnStartShowUI() override { _updateWebFrame = true; }
    void OnFinishedShowUI() override { _updateWebFrame = true; }
    void OnStartHideUI() override { _updateWebFrame = true; }
    void OnFinishedHideUI() override { _updateWebFrame = true; }

    // The web view's frame for the rectangle: screen pixels, origin top-left.
    static platform::WebViewFrame FrameOf(const engine::RectTransform& rect);

    // Sends the "web page opened" usage record; the shell points it at the
    // server call (default: MorvexaWebAPI::RecordSkipWebPage without callbacks).
    static inline std::function<void()> RecordSkipWebPage;

    // Registers a plain template of the form under its asset path (title
    // bar, back button, web rectangle below it).
    static void RegisterTemplate();

private:
    // Sets the web view's frame to the rectangle's when it differs from the
    // last one set.
    void SyncFrame();
    std::optional<platform::WebViewFrame> syncedFrame_;
    std::uint64_t syncedScreenRevision_ = 0;
    void OnMessage(const platform::WebViewMessage& m);
};

// An image that reports each change of its rectangle's size.
class H5RectImage : public engine::Image {
public:
    int SubscribeDimensionsChange(std::function<void()> fn);
    void UnsubscribeDimensionsChange(int key);
    void LateUpdate() override;

private:
    std::map<int, std::function<void()>> listeners_;
    int nextKey_ = 1;
    bool seen_ = false;
    engine::Vec2 lastSize_{};
};
