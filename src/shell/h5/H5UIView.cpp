#include "shell/h5/H5UIView.h"

#include <array>

#include "backend/api/MorvexaWebAPI.h"
#include "engine/canvas/Button.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/popup/PopupKit.h"
#include "shell/GameEntry.h"
#include "shell/UIFormAssetNames.h"

H5UIView::OpenH5Data::OpenH5Data(std::string content)
    : OpenH5Data(OpenH5Type::HTMLString, GameEntry::GetLocalText("Course Introduction"), std::move(content)) {}

platform::WebViewFrame H5UIView::FrameOf(const engine::RectTransform& rect) {
    // World space of an overlay canvas is screen pixels with y up; the web
    // view is placed from the top-left corner.
    engine::Rect r = rect.WorldRect();
    return {r.x, static_cast<float>(engine::Screen::height()) - (r.y + r.height), r.width, r.height};
}

void H5UIView::SyncFrame() {
    if (!webView) return;
    auto* rect = webViewRect.Get();
    if (!rect) return;
    // After a turn or a resize the canvases catch up only at the end of the
    // frame; bring them up to date first so the frame is not one behind.
    if (engine::Screen::revision() != syncedScreenRevision_) {
        engine::Canvas::ForceUpdateCanvases();
        syncedScreenRevision_ = engine::Screen::revision();
    }
    const platform::WebViewFrame frame = FrameOf(*rect);
    if (syncedFrame_ && *syncedFrame_ == frame) return;
    syncedFrame_ = frame;
    webView->SetFrame(frame);
}

void H5UIView::OnOpen(const std::any& userData) {
    // (The screen sleep time-out is the system's on the desktop; nothing to
    // give back.)
    auto* holder = engine::GameObject::Create("WebView", gameObject());
    holder->transform()->localScale = {1, 1, 1};
    auto* keeper = holder->AddComponent<WebViewHolder>();
    keeper->view = platform::CreateWebView();
    webViewHolder = engine::Weak<engine::GameObject>(holder);
    webView = keeper->view.get();
    syncedFrame_.reset();

    if (!PermissionTrustHost.empty()) webView->AddPermissionTrustDomain(PermissionTrustHost);
    webView->SetBackButtonEnabled(false);
    SyncFrame();
    webView->OnMessageReceived([this](const platform::WebViewMessage& m) { OnMessage(m); });
    platform::WebView* view = webView;
    webView->OnPageFinished([view](int, const std::string&) { view->AddUrlScheme(AppScheme); });

    const auto* data = std::any_cast<OpenH5Data>(&userData);
    if (!data) return;

    if (auto* title = Title.Get()) title->set_text(data->Title);
    webView->CleanCache();
    switch (data->OpenType) {
        case OpenH5Type::HTMLString:
            webView->LoadHTMLString(HtmlPreString + data->Content + HtmlEndString, "");
            break;
        case OpenH5Type::URL:
            webView->Load(data->Content);
            if (RecordSkipWebPage)
                RecordSkipWebPage();
            else
                MorvexaWebAPI::RecordSkipWebPage(nullptr, nullptr);
            break;
    }
    UIViewForm::OnOpen(userData);
}

void H5UIView::OnMessage(const platform::WebViewMessage& m) {
    if (m.Path == "morvexa" || m.Path == "back") Back();
}

void H5UIView::OnClose(bool isShutdown, const std::any& userData) {
    if (auto* holder = webViewHolder.Get()) {
        if (webView) {
            webView->CleanCache();
            webView->Hide(0);  // at once: the object itself goes at the end of the frame
        }
        engine::GameObject::Destroy(holder);
    }
    webViewHolder = {};
    webView = nullptr;
    UIViewForm::OnClose(isShutdown, userData);
}

void H5UIView::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewForm::OnUpdate(elapseSeconds, realElapseSeconds);
    // The native view does not follow the canvas by itself: an orientation
    // switch after the open, a resized window or a moving form all change
    // the rectangle, so it is followed on every update while shown.
    if (Visible() || _updateWebFrame) SyncFrame();
}

void H5UIView::InternalSetVisible(bool visible) {
    // The native view sits above the canvas: it must go whenever the form
    // is covered.
    if (webView) {
        if (visible)
            webView->Show(FadeSeconds);
        else
            webView->Hide(FadeSeconds);
    }
    UIViewForm::InternalSetVisible(visible);
}

void H5UIView::RegisterTemplate() {
    engine::Templates::Register(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5), [](engine::GameObject& root) {
        auto* rootRect = root.ReplaceTransform<engine::RectTransform>();
        rootRect->set_anchorMin({0, 0});
        rootRect->set_anchorMax({1, 1});
        rootRect->set_sizeDelta({0, 0});
        root.AddComponent<engine::Image>()->set_color(UIViewForm::bgBlue);
        auto* form = root.AddComponent<H5UIView>();
        form->UIDirection = ::UIDirection::Vertical;
        form->HtmlPreString =
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
            "content=\"width=device-width, initial-scale=1\"></head><body>";
        form->HtmlEndString = "</body></html>";

        auto* bar = engine::GameObject::Create("TitleBar", &root);
        auto* barRect = bar->ReplaceTransform<engine::RectTransform>();
        barRect->SetPlacement({0, 1}, {1, 1}, {0, 140}, {0, -70});
        auto* title = engine::GameObject::Create("Title", bar);
        auto* titleRect = title->ReplaceTransform<engine::RectTransform>();
        titleRect->SetPlacement({0, 0}, {1, 1}, {-300, 0}, {0, 0});
        auto* text = title->AddComponent<engine::Text>();
        text->set_fontSize(40);
        text->set_alignment(engine::TextAnchor::MiddleCenter);
        text->set_color(engine::Color::White());
        form->Title = engine::Weak<engine::Text>(text);

        auto* back = engine::GameObject::Create(engine::PopupKit::backButtonName, bar);
        back->ReplaceTransform<engine::RectTransform>()->SetPlacement({0, 0.5f}, {0, 0.5f}, {120, 120}, {80, 0});
        back->AddComponent<engine::Image>()->set_color(engine::Color(1, 1, 1, 0.15f));
        back->AddComponent<engine::Button>();

        auto* web = engine::GameObject::Create("WebRect", &root);
        auto* webRect = web->ReplaceTransform<engine::RectTransform>();
        webRect->SetPlacement({0, 0}, {1, 1}, {0, -140}, {0, -70});
        web->AddComponent<H5RectImage>()->set_color(engine::Color(1, 1, 1, 1));
        form->webViewRect = engine::Weak<engine::RectTransform>(webRect);
    });
}

int H5RectImage::SubscribeDimensionsChange(std::function<void()> fn) {
    int key = nextKey_++;
    listeners_.emplace(key, std::move(fn));
    return key;
}

void H5RectImage::UnsubscribeDimensionsChange(int key) { listeners_.erase(key); }

void H5RectImage::LateUpdate() {
    engine::Image::LateUpdate();
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    if (!rect) return;
    engine::Vec2 size{rect->rect().width, rect->rect().height};
    bool changed = seen_ && (size.x != lastSize_.x || size.y != lastSize_.y);
    seen_ = true;
    lastSize_ = size;
    if (!changed) return;
    auto copy = listeners_;
    for (auto& [key, fn] : copy)
        if (fn) fn();
}
