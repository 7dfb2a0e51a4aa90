/*
 * Shows live workout feedback: pops for scores, bars for held poses and a heart-rate text. A score
 * enters at SetScore, which sorts it into a level, keeps a streak count and starts that level's
 * item; the item then moves and fades itself in Update until Finish puts it back. The progress
 * widgets work by subscription instead: in Awake they look for a matcher on their own object, and
 * its events fill or empty their images.
 */
#include "training/workout/WorkoutWidgets.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/canvas/CanvasGroup.h"
#include "engine/canvas/Image.h"
#include "engine/canvas/Text.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "pose/workout/MatchPose.h"
#include "ui/behaviours/DisplayBehaviours.h"

namespace {

float OutQuart(float t) { return 1.0f - std::pow(1.0f - t, 4.0f); }

float FrameSeconds() {
    auto* app = engine::App::Current();
    return app ? static_cast<float>(app->time().deltaTime) : 0.0f;
}

template <class Images>
void Fill(Images& images, float amount) {
    for (engine::Image* image : images)
        if (image) image->set_fillAmount(amount);
}

// The callbacks hold `images` by reference, and it is a member of the widget, so each must test
// the weak `self` before touching it. A total of 0 or less shows full instead of dividing by zero.
// Without a matcher nothing is subscribed.
template <class Widget, class Images>
void FollowMatcher(Widget& widget, engine::Weak<MatchPoseBase>& matcher, Images& images) {
    matcher = widget.gameObject()->template GetComponent<MatchPoseBase>();
    if (!matcher) return;
    engine::Weak<Widget> self(&widget);
    matcher->OnMatchProgressEvent.Subscribe([self, &images](float elapsed, float total) {
        if (self) Fill(images, total > 0 ? std::clamp(elapsed / total, 0.0f, 1.0f) : 1.0f);
    });
    matcher->OnEndMatchEvent.Subscribe([self, &images](bool) {
        if (self) Fill(images, 0.0f);
    });
}

}  // namespace

void ScoreAnimationItem::Start() {
    startPosition_ = transform()->localPosition;
    started_ = true;
    if (Group && !playing()) Group->set_alpha(0);
}

void ScoreAnimationItem::ShowScore() {
    // A pop can come before the first Start, and the place to return to must be read before
    // anything moves the item.
    if (!started_) Start();
    // A new pop restarts one still running from its own start.
    transform()->localPosition = startPosition_;
    elapsed_ = 0;
    if (Group) Group->set_alpha(0);
}

void ScoreAnimationItem::ShowScore(int count) {
    const bool show = count >= 2;
    const std::string text = "X" + std::to_string(count);
    for (engine::Text* t : {ScoreText, ScoreTmpText}) {
        if (!t) continue;
        t->gameObject()->SetActive(show);
        if (show) t->set_text(text);
    }
    ShowScore();
}

void ScoreAnimationItem::Update() {
    if (!playing()) return;
    elapsed_ += FrameSeconds();
    const float t = std::min(1.0f, elapsed_ / Duration);
    // The curve is fast first: at 0.35 s t is 0.5 and eased is 1 - 0.5^4 = 0.9375, so from y 0 the
    // item is already at about 252 of 269.
    const float eased = OutQuart(t);
    if (Group) Group->set_alpha(eased);
    auto position = startPosition_;
    position.y = startPosition_.y + (TopHeight - startPosition_.y) * eased;
    transform()->localPosition = position;
    if (t >= 1.0f) Finish();
}

void ScoreAnimationItem::Finish() {
    elapsed_ = -1;
    if (Group) Group->set_alpha(0);
    transform()->localPosition = startPosition_;
}

FeedbackLevel ScoreAnimation::LevelOf(float score) {
    score = std::min(score, 100.0f);
    // Written as a negation so that NaN, which std::min passes on here, also lands on Miss.
    if (!(score > 50.0f)) return FeedbackLevel::Miss;
    if (score <= 60.0f) return FeedbackLevel::Good;
    if (score <= 80.0f) return FeedbackLevel::Great;
    return FeedbackLevel::Excellent;
}

void ScoreAnimation::SetScore(float score) {
    const FeedbackLevel level = LevelOf(score);
    // Streaks are counted for each level, though only Excellent shows its count: 90, 95, 70, 85
    // gives Excellent without a number, Excellent X2, Great, then Excellent without a number
    // again.
    if (lastLevel_ == level) {
        ++lastScoreCount_;
    } else {
        lastLevel_ = level;
        lastScoreCount_ = 1;
    }
    switch (level) {
        case FeedbackLevel::Miss:
            if (Miss) Miss->ShowScore();
            break;
        case FeedbackLevel::Good:
            if (Good) Good->ShowScore();
            break;
        case FeedbackLevel::Great:
            if (Great) Great->ShowScore();
            break;
        case FeedbackLevel::Excellent:
            if (Excellent) Excellent->ShowScore(lastScoreCount_);
            break;
    }
}

void MatchPoseProgressImage::Awake() {
    matcher_ = gameObject()->GetComponent<MatchPoseBase>();
    if (!matcher_) return;
    engine::Weak<MatchPoseProgressImage> self(this);
    matcher_->OnMatchProgressEvent.Subscribe([self](float elapsed, float total) {
        if (self && self->MatchProgressImage)
            self->MatchProgressImage->set_fillAmount(total > 0 ? std::clamp(elapsed / total, 0.0f, 1.0f) : 1.0f);
    });
    matcher_->OnEndMatchEvent.Subscribe([self](bool) {
        if (self && self->MatchProgressImage) self->MatchProgressImage->set_fillAmount(0);
    });
}

void MatchPoseProgressMultipleImage::Awake() { FollowMatcher(*this, matcher_, MatchProgressImage); }

void MotionData::Update() {
    if (BlueTooth) BlueTooth->set_text(HeartRateDisplay::Text(HeartRateDisplay::RawHeartRate()));
}
