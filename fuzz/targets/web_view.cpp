// The in-app web page: what the page sends back as app-scheme links, read by
// the web view layer (WebViewMessage::Parse) and acted on by H5UIView. The
// first byte picks how the page opens (a URL, or HTML from outside such as a
// course introduction); then the page's content, a NUL, and the links the
// page follows, split at NULs.

#include <algorithm>

#include "FuzzInput.h"
#include "ShellHarness.h"
#include "platform/webview/WebView.h"
#include "shell/UIFormAssetNames.h"

static const bool quiet = fuzz::QuietLogs();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the framework's statics may go first at exit.
    static fuzz::ShellHarness& shell = *new fuzz::ShellHarness;
    fuzz::FuzzInput in(data, size);
    uint8_t how = in.Byte();
    std::string content = in.Piece();
    auto data5 = (how & 1) ? H5UIView::OpenH5Data(content)
                           : H5UIView::OpenH5Data(H5UIView::OpenH5Type::URL, "Page", content, (how & 2) != 0);
    GameEntry::UIStack->PushAndOpen(UIFormAssetNames::GetAssetBundleName(UIFormAssetNames::H5), data5);
    shell.Settle(1);
    const auto& live = platform::FakeWebView::Live();
    auto* view = live.empty() ? nullptr : live.back();
    if (view) view->FinishLoading();
    while (!in.Empty()) {
        std::string link = in.Piece();
        (void)platform::WebViewMessage::Parse(link);
        // A link may close the page and with it the view.
        const auto& now = platform::FakeWebView::Live();
        if (view && std::find(now.begin(), now.end(), view) != now.end()) view->ClickLink(link);
    }
    shell.Settle(1);
    shell.CloseEverything();
    return 0;
}
