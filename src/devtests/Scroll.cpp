/*
 * Turns pointer and wheel input into a clamped vertical position for the content. A press starts a
 * fresh history, each drag adds a step and moves the content by it, and the release averages the
 * recent steps into a velocity. LateUpdate then spends that velocity frame by frame and clamps
 * again when a rectangle changes size. Drags, wheel steps and the glide all go through
 * OffsetContent, which keeps the range and tells listeners.
 */
#include "devtests/Scroll.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/canvas/FastCast.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace devtests {

namespace {
// Exact float comparison suits this use: a rectangle is compared with a stored copy of itself.
bool Same(const engine::Rect& a, const engine::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}  // namespace

void Scroll::Awake() {
    if (auto* cam = engine::GameObject::Find("Main Camera")) mainCamera = cam->GetComponent<engine::Camera>();
    engine::Transform* root = transform();
    while (root->parent()) root = root->parent();
    canvasRect = engine::FastCast<engine::RectTransform>(root);
}

engine::Vec2 Scroll::ToCanvas(engine::Vec2 pixels) const {
    // The camera renders the whole screen here, so its pixel size is the
    // screen's.
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // Without a canvas the scale is 1 and pixels pass through. On a screen 1000 high with a canvas
    // 500 high, pixel y 200 becomes 100.
    const engine::Rect canvas = canvasRect ? canvasRect->rect() : engine::Rect{0, 0, w, h};
    return {pixels.x / w * canvas.width, pixels.y / h * canvas.height};
}

// Content 1500 high in a viewport of 600 gives a range of 900; content that fits gives 0.
float Scroll::CaculateDeltaSize() const {
    if (!viewport || !content) return 0;
    return std::max(content->rect().height - viewport->rect().height, 0.0f);
}

// 1 is the top and 0 the bottom: y 225 in a range of 900 reads 0.75. An empty range reads 0, which
// also avoids the division by zero.
float Scroll::verticalNormalizedPosition() const {
    const float range = CaculateDeltaSize();
    if (range == 0 || !content) return 0;
    return 1 - content->anchoredPosition().y / range;
}

void Scroll::set_verticalNormalizedPosition(float value) {
    if (!content) return;
    const float before = verticalNormalizedPosition();
    auto p = content->anchoredPosition();
    p.y = std::max((1 - std::clamp(value, 0.0f, 1.0f)) * CaculateDeltaSize(), 0.0f);
    content->set_anchoredPosition(p);
    // Compared after the write, so listeners hear only of a real change, unlike OffsetContent,
    // which notifies on every call.
    if (verticalNormalizedPosition() != before) onValueChanged.Invoke();
}

// A step of 0 is useful too: it pulls the content back into range after a resize.
void Scroll::OffsetContent(float step) {
    if (content) {
        auto p = content->anchoredPosition();
        const float y = std::max(std::min(CaculateDeltaSize(), p.y + step), 0.0f);
        if (y != p.y) {
            p.y = y;
            content->set_anchoredPosition(p);
        }
    }
    onValueChanged.Invoke();
}

void Scroll::AddStep(float step) {
    offsets.push_back(step);
    // Drops the oldest step, so a release reflects only the latest movement.
    if (static_cast<int>(offsets.size()) > offsetsAveraged) offsets.erase(offsets.begin());
}

void Scroll::DragTo(engine::Vec2 pixels) {
    const engine::Vec2 point = ToCanvas(pixels);
    const float step = dragCoordinates.empty() ? 0 : point.y - dragCoordinates.back().y;
    dragCoordinates.push_back(point);
    AddStep(step);
    OffsetContent(step);
}

void Scroll::OnPointerDown(engine::PointerEventData& eventData) {
    velocity = 0;
    dragCoordinates.clear();
    offsets.clear();
    dragCoordinates.push_back(ToCanvas(eventData.position));
}

void Scroll::OnDrag(engine::PointerEventData& eventData) { DragTo(eventData.position); }

void Scroll::OnPointerUp(engine::PointerEventData& eventData) {
    // The release point counts as a last step. Steps of 10, 20, 30 and 40 give a velocity of 25;
    // 10 and 10 alone give 5.
    DragTo(eventData.position);
    // Divided by the list's capacity whatever it holds, as the view was
    // tuned with.
    velocity = std::accumulate(offsets.begin(), offsets.end(), 0.0f) / static_cast<float>(offsetsAveraged);
    dragCoordinates.clear();
    offsets.clear();
}

void Scroll::OnScroll(engine::PointerEventData& eventData) {
    const float step = ToCanvas(eventData.scrollDelta).y * scrollSensitivity;
    AddStep(step);
    OffsetContent(step);
}

void Scroll::LateUpdate() {
    if (viewport && !Same(viewport->rect(), viewportOld)) {
        viewportOld = viewport->rect();
        changesMade = true;
    }
    if (content && !Same(content->rect(), contentOld)) {
        contentOld = content->rect();
        changesMade = true;
    }
    if (velocity != 0) {
        changesMade = true;
        const float sign = velocity > 0 ? 1.0f : -1.0f;
        // Rounding down the magnitude makes the glide end: 10 becomes 8, and 1 becomes 0. The sign
        // is kept apart because floor would push a negative velocity away from zero.
        velocity = sign * std::floor(std::fabs(velocity) * (1 - decelration));
        offset = velocity;
    }
    if (changesMade) {
        OffsetContent(offset);
        changesMade = false;
        offset = 0;
    }
}

}  // namespace devtests
