#include "shell/helpers/BrakmoorExtension.h"

#include <algorithm>
#include <cctype>

#include "backend/cache/WebTextureManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

void BrakmoorExtension::ResetVerticalPosition(engine::ScrollRect* scrollRect) {
    if (scrollRect) scrollRect->set_verticalNormalizedPosition(1);
}

void BrakmoorExtension::SetWebImage(engine::Image* image, const std::string& url) {
    bool blank = std::all_of(url.begin(), url.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    if (!image || blank) {
        engine::Log::Error("image or url is null!", "BrakmoorExtension");
        // A row rebound to a record without a picture must not take the
        // picture of the record it showed before when that one lands late.
        if (auto* pending = image ? image->gameObject()->GetComponent<WebImageRequest>() : nullptr) {
            pending->url.clear();
            ++pending->serial;
        }
        return;
    }
    auto* go = image->gameObject();
    auto* request = go->GetComponent<WebImageRequest>();
    if (!request) request = go->AddComponent<WebImageRequest>();
    request->url = url;
    // The serial tells a late answer for this same address apart from the
    // latest ask (the same address asked twice answers twice, harmlessly).
    unsigned long long serial = ++request->serial;
    engine::Weak<engine::Image> target(image);
    engine::Weak<WebImageRequest> ticket(request);
    WebTextureManager::GetSprite(url, [target, ticket, url, serial](engine::SpritePtr sprite) {
        auto* img = target.Get();
        auto* req = ticket.Get();
        if (!img || !req || req->url != url || req->serial != serial) return;
        // The answer is the picture, none included: keeping the old one
        // would show the previous record's picture on a reused row.
        img->set_sprite(std::move(sprite));
    });
}
