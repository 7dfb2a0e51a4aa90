/*
 * Plays a heart icon's effect and fade each time it is enabled, and keeps a root object alive
 * across scene loads. HeartUI finds its image in Awake, which has to run before OnEnable for the
 * fade to start. FadeIn then works frame by frame and ends quietly if the image goes away.
 */
#include "games/shell/GameWidgets.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"

void HeartUI::Awake() {
    image = GetComponent<engine::Image>();
    if (auto* fx = FX.Get()) fx->SetActive(false);
}

void HeartUI::OnEnable() {
    if (auto* fx = FX.Get()) {
        fx->SetActive(false);
        fx->SetActive(true);
    }
    if (image.Get()) fade_ = StartCoroutine(FadeIn());
}

engine::Routine HeartUI::FadeIn() {
    auto* picture = image.Get();
    if (!picture) co_return;
    const float from = picture->color().a;
    float elapsed = 0;
    engine::Weak<engine::Image> weak(picture);
    while (elapsed < FadeSeconds) {
        co_await engine::WaitFrame();
        const auto* app = engine::App::Current();
        elapsed += app ? app->time().deltaTime : FadeSeconds;
        auto* img = weak.Get();
        if (!img) co_return;
        engine::Color c = img->color();
        // Starts from the opacity found at the beginning: from 0.4, after 0.15 s, it gives 0.4 +
        // 0.6 * 0.5 = 0.7. The cap stops a long last frame from passing 1.
        c.a = from + (1 - from) * std::min(elapsed / FadeSeconds, 1.0f);
        img->set_color(c);
    }
}

std::unique_ptr<engine::Component> HeartUI::Clone() const {
    auto copy = std::make_unique<HeartUI>();
    copy->FX = FX;
    return copy;
}

void DontDestory::Awake() {
    // Only a root object can be kept; a child goes with its root anyway.
    if (!gameObject()->parent()) engine::GameObject::DontDestroyOnLoad(gameObject());
}

void DontDestory::Start() { StartCoroutine(WaitTwoFrames()); }

engine::Routine DontDestory::WaitTwoFrames() {
    co_await engine::WaitFrame();
    co_await engine::WaitFrame();
}
