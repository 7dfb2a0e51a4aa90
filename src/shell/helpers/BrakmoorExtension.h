#pragma once

#include <string>

#include "engine/canvas/Image.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/core/Component.h"

// Scroll and web picture conveniences of the pages.
class BrakmoorExtension {
public:
    // Back to the top of a vertical list.
    static void ResetVerticalPosition(engine::ScrollRect* scrollRect);
    // Fills the image from the web image cache when the picture arrives.
    // The image keeps its sprite until then; a picture that arrives after
    // the image was destroyed, or after the image asked for another address
    // (a recycled list row), is dropped.
    static void SetWebImage(engine::Image* image, const std::string& url);
};

// The address an image control last asked for; rides on the image's object
// so that it goes with it.
class WebImageRequest : public engine::Component {
public:
    std::string url;
    unsigned long long serial = 0;
};
