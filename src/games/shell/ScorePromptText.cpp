/*
 * Runs one floating score from start to finish: Show places the label, makes it opaque and starts
 * Float, which moves and fades it frame by frame and then deactivates the object. Awake has to
 * come first, as it fills the two weak references both methods work through.
 */
#include "games/shell/ScorePromptText.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "ui/theme/PageKit.h"

void ScorePromptText::Awake() {
    // Clone copies no fields, so every pooled copy has to look these up itself.
    text = gameObject()->GetComponentInChildren<engine::Text>(true);
    rectTrans = dynamic_cast<engine::RectTransform*>(gameObject()->transform());
}

void ScorePromptText::Show(engine::Vec2 anchoredPosition, int score) {
    gameObject()->transform()->localScale = {1, 1, 1};
    if (auto* r = rectTrans.Get()) r->set_anchoredPosition(anchoredPosition);
    gameObject()->SetActive(true);
    if (auto* t = text.Get()) {
        t->set_text(score > 0 ? "+" + std::to_string(score) : std::to_string(score));
        auto c = t->color();
        c.a = 1;
        t->set_color(c);
    }
    // A prompt reused in mid-flight would otherwise have two routines moving and fading it.
    if (float_) StopCoroutine(float_);
    float_ = StartCoroutine(Float(anchoredPosition));
}

engine::Routine ScorePromptText::Float(engine::Vec2 from) {
    float elapsed = 0;
    while (elapsed < Seconds) {
        co_await engine::WaitFrame();
        const auto* app = engine::App::Current();
        // Without an app one step covers the whole second and ends the loop. After 0.25 s, k is
        // 0.25: 25 units up, alpha 0.75.
        elapsed = std::min(elapsed + (app ? app->time().deltaTime : Seconds), Seconds);
        const float k = elapsed / Seconds;
        if (auto* r = rectTrans.Get()) r->set_anchoredPosition({from.x, from.y + Rise * k});
        if (auto* t = text.Get()) {
            auto c = t->color();
            c.a = 1 - k;
            t->set_color(c);
        }
    }
    gameObject()->SetActive(false);
}

void RegisterScorePromptTemplate() {
    engine::Templates::Register("ScorePromptText", [](engine::GameObject& root) {
        auto* rect = root.ReplaceTransform<engine::RectTransform>();
        rect->set_sizeDelta({240, 100});
        theme::AddLabel(root, "Label", "", theme::TextRole::Display, theme::color::Warning,
                        engine::TextAnchor::MiddleCenter);
        root.AddComponent<ScorePromptText>();
    });
}
