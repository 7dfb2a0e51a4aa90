/*
 * Turns the position of a list's content into a pull state and the look of the refresh header.
 * Each frame Update reads the anchored y, Draw shows the pull, and set_statusEvent runs the
 * listeners of a newly entered state. Start must come first, as it computes the full-pull distance
 * and adds the arrow turns.
 */
#include "ui/behaviours/DownRefresh.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/TransformTweens.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Input.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/canvas/Text.h"
#include "platform/haptics/Haptics.h"
#include "shell/GameEntry.h"

float DownRefresh::FullPullDistance(int screenHeight) {
    // As a float the share lies slightly above 0.18, so 2400 px give about 432.00002. Without the
    // rounding, a content at -432 would just miss the full pull.
    double d = static_cast<double>(screenHeight) * static_cast<double>(PullShare);
    return static_cast<float>(std::round(d * 10000.0) / 10000.0);
}

float DownRefresh::PullRatio(float y) const {
    // Avoids dividing by zero while the distance is not set yet.
    if (!(PullInEnd > 0)) return y < 0 ? 1.0f : 0.0f;
    // With a distance of 432, y = -216 gives 0.5; content above its rest position gives 0.
    return std::clamp(-y / PullInEnd, 0.0f, 1.0f);
}

void DownRefresh::Start() {
    // The fields hold text keys until here and the localized texts afterwards.
    DropDown = GameEntry::GetLocalText(DropDown);
    LoosenRefresh = GameEntry::GetLocalText(LoosenRefresh);
    PullInEnd = FullPullDistance(engine::Screen::height());

    engine::Weak<DownRefresh> self(this);
    auto turnArrow = [self](float angle) {
        auto* me = self.Get();
        if (!me || !me->downImage) return;
        engine::DOLocalRotate(me->downImage->transform(), engine::Vec3(0, 0, angle), ArrowTurnSeconds);
    };
    NullStatus.push_back([] {});
    DropDowningStatus.push_back([turnArrow] { turnArrow(0); });
    DropDownEndStatus.push_back([turnArrow] { turnArrow(180); });
}

void DownRefresh::Draw(float y) {
    float ratio = PullRatio(y);
    if (auto* t = text.Get()) t->set_text(IsFullPull(y) ? LoosenRefresh : DropDown);
    if (auto* img = downImage.Get()) {
        engine::Transform* tr = img->transform();
        tr->localScale = engine::Vec3(tr->localScale.x, ratio, 0);
        engine::Color c = img->color();
        c.a = ratio;
        img->set_color(c);
        // The hint takes its colour from the arrow image, so without an image it keeps its own.
        if (auto* t = text.Get()) t->set_color(engine::Color{c.r, c.g, c.b, ratio});
    }
}

void DownRefresh::Update() {
    auto* rt = rectTransform.Get();
    if (!rt) return;
    float y = rt->anchoredPosition().y;
    Draw(y);
    // At a distance of 432, pulls up to about 43 px count as none. Letting go from about 410 px on
    // counts as a release, slightly before the hint changes at 432. As the content springs back,
    // the state returns through DropDowning, which turns the arrow back, to Null.
    float ratio = PullRatio(y);
    if (ratio <= 0.1f) {
        set_statusEvent(StatusEvent::Null);
    } else if (!engine::Input::GetMouseButton(0) && ratio >= 0.95f) {
        set_statusEvent(StatusEvent::DropDownEndRelease);
    } else {
        set_statusEvent(IsFullPull(y) ? StatusEvent::DropDownEnd : StatusEvent::DropDowning);
    }
}

void DownRefresh::set_statusEvent(StatusEvent value) {
    if (value == _statusEvent) return;
    // Stored before the listeners run, so they already see the new state.
    _statusEvent = value;
    // Copies: a listener may append to the lists while they run.
    Callbacks list;
    switch (value) {
        case StatusEvent::Null: list = NullStatus; break;
        case StatusEvent::DropDowning: list = DropDowningStatus; break;
        case StatusEvent::DropDownEnd: list = DropDownEndStatus; break;
        case StatusEvent::DropDownEndRelease: list = DropDownEndReleaseStatus; break;
    }
    engine::Weak<DownRefresh> self(this);
    for (auto& cb : list) {
        if (cb) cb();
        // A listener may destroy the header, so the loop stops before touching it again.
        if (!self) return;
    }
    if (value == StatusEvent::DropDownEnd) platform::haptics::Haptic(platform::haptics::HapticTypes::Success, false);
}
