/*
 * Anchors a rect to the screen's safe area at start and again whenever the screen revision
 * changes.
 */
#include "shell/SafeAreaFitter.h"

#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"

void SafeAreaFitter::Apply() {
    seenRevision_ = engine::Screen::revision();
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    if (!rect) return;
    float w = static_cast<float>(engine::Screen::width());
    float h = static_cast<float>(engine::Screen::height());
    engine::Rect safe = engine::Screen::safeArea();
    if (w <= 0 || h <= 0) return;
    // On a 1000 by 2000 screen, a safe area starting at y 100 gives a lower anchor of 0.05.
    rect->set_anchorMin({safe.x / w, safe.y / h});
    rect->set_anchorMax({safe.xMax() / w, safe.yMax() / h});
}

void SafeAreaFitter::Update() {
    if (engine::Screen::revision() != seenRevision_) Apply();
}
