/*
 * Fills the results views with a finished workout's figures and plays its replay clips. The
 * summary and clip views copy a typed record out of the std::any they are given, while the heart
 * view ignores that argument and reads a shared data node. SetData has to come before Show on a
 * clip view, because Show plays the path stored by SetData. Parts are held weakly, and one that is
 * unset or destroyed is skipped.
 */
#include "training/results/ResultViews.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/Layout.h"
#include "engine/canvas/LayoutGroup.h"
#include "engine/core/Log.h"
#include "framework/DataNodeComponent.h"
#include "shell/BrakmoorTool.h"
#include "shell/GameEntry.h"
#include "training/results/ResultsText.h"
#include "training/video/VideoManager.h"

namespace {
constexpr const char* kChannel = "results";

void SetText(const engine::Weak<engine::Text>& text, const std::string& value) {
    if (auto* t = text.Get()) t->set_text(value);
}

// The pages always pass the view's own record; anything else is logged and
// leaves the view as it was.
template <class T>
bool Take(const std::any& input, T& out, const char* what) {
    // The pointer form of any_cast yields null for an empty or differently typed value instead of
    // throwing. The type must match exactly.
    const auto* given = std::any_cast<T>(&input);
    if (!given) {
        engine::Log::Error(std::string("the ") + what + " view was given no " + what, kChannel);
        return false;
    }
    // Written only after the check, so a wrong input leaves the earlier record whole.
    out = *given;
    return true;
}
}  // namespace

void PlayReplayOver::SetData(engine::Component* page, const std::any& input) {
    owner = page;
    if (!Take(input, data, "summary")) return;
    SetText(DurationText, results_text::Hms(data.Duration));
    SetText(ScoreText, results_text::Fixed(data.Score, 0));
    SetText(CaloriesText, results_text::Fixed(data.Calories, 0));
    // Without a value from RankText the label keeps the text it had.
    if (auto rank = results_text::RankText(data.SaveLogData.rank, GameEntry::GetLocalText("No ranking")))
        SetText(RankText, *rank);
    if (auto* mark = NewRank.Get()) mark->SetActive(true);
    // The mark depends on a string, not a number: anything but exactly "1" hides it.
    if (auto* mark = NewScore.Get()) mark->SetActive(data.SaveLogData.newScoreRecord == "1");
    int quantity = 0;
    std::string food;
    // Converting NaN or infinity to int is undefined in C++, so both count as 0. The fraction is
    // cut off: 250.9 becomes 250.
    const int calories = std::isfinite(data.Calories) ? static_cast<int>(data.Calories) : 0;
    // The callback takes its own weak reference rather than `this`, because the picture may arrive
    // after the view is gone; it then finds no image and does nothing.
    engine::Weak<engine::Image> icon = CaloriesIcon;
    Brakmoor::Tool::Calories2FoodSprite(calories, quantity, food, [icon](std::shared_ptr<engine::Sprite> sprite) {
        // The icon stays clear until its picture has loaded (no white box).
        if (auto* image = icon.Get()) {
            image->set_sprite(std::move(sprite));
            image->set_color(engine::Color(1, 1, 1, 1));
        }
    });
    // Read straight after the call, so the quantity has to be filled in before Calories2FoodSprite
    // returns, whereas the picture may come later.
    SetText(CaloriesHamburgerText, "X" + std::to_string(quantity));
}

void PlayReplayHeart::SetData(engine::Component* page, const std::any&) {
    owner = page;
    ShowHeartData();
}

void PlayReplayHeart::ShowHeartData() {
    auto* nodes = GameEntry::DataNode.Get();
    // A missing data node component and a missing entry end the same way: a warning and a default
    // record.
    auto* var = nodes ? nodes->GetData<fw::VarT<D06_HeartData>>(VarD06_HeartData::VarName) : nullptr;
    if (!var) engine::Log::Warning("no heart data was handed over; showing zeros", kChannel);
    ShowHeartData(var ? var->Value : D06_HeartData{});
}

// Can be called repeatedly: both series are cleared before they are filled, so new values replace
// the old ones instead of being appended.
void PlayReplayHeart::ShowHeartData(const D06_HeartData& heart) {
    const float zones[5] = {heart.ExerciseIntensityInterval1, heart.ExerciseIntensityInterval2,
                            heart.ExerciseIntensityInterval3, heart.ExerciseIntensityInterval4,
                            heart.ExerciseIntensityInterval5};
    // The same index links a zone's minutes to its label, so both arrays must keep the same order.
    const engine::Weak<engine::Text>* zoneTexts[5] = {&HeartText1, &HeartText2, &HeartText3, &HeartText4, &HeartText5};
    if (auto* chart = lianchart1.Get()) {
        chart->ClearSerieData(0);
        // A bar of at least 0.001 keeps every zone in the chart.
        for (float minutes : zones) chart->AddData(0, std::max(0.001, static_cast<double>(minutes)));
        chart->AnimationFadeIn();
    }
    // The labels show the unraised minutes: a zone of 0 has a bar of 0.001 but still reads as
    // zero.
    for (int i = 0; i < 5; ++i) SetText(*zoneTexts[i], results_text::Fixed(zones[i], 1));
    if (auto* chart = lianchart2.Get()) {
        chart->ClearSerieData(0);
        // Axis labels are kept apart from the series; left in place, they would pile up with every
        // refill.
        chart->ClearXAxisLabels();
        for (float rate : heart.ExerciseHeartRateCurve) {
            // One blank label per sample gives each point its own place on the axis without
            // printing text there.
            chart->AddXAxisData("");
            chart->AddData(0, rate);
        }
        chart->AnimationFadeIn();
    }
    // The ring draws the part not reached over a coloured ring, so the
    // share reached shows in colour.
    auto ring = [](const engine::Weak<charts::RingChart>& weak, float fraction) {
        if (auto* chart = weak.Get()) {
            // Item 0 is the part not reached: a fraction of 0.75 stores 0.25, leaving three
            // quarters of the coloured ring visible.
            chart->UpdateData(0, 0, 0, 1.0 - static_cast<double>(fraction));
            // The second value is the full circle the first is measured against. It is set to 1
            // only when not positive, so a maximum already configured stays.
            if (chart->GetData(0, 0, 1) <= 0) chart->UpdateData(0, 0, 1, 1.0);
            chart->AnimationFadeIn();
        }
    };
    ring(lianchart3, heart.MaxHeartRatePercentage);
    ring(lianchart4, heart.AvgHeartRatePercentage);
    SetText(maxHeartText, results_text::Fixed(heart.MaxHeartRate, 0));
    SetText(maxHeartPText, results_text::Percent(heart.MaxHeartRatePercentage));
    SetText(avgHeartText, results_text::Fixed(heart.AvgHeartRate, 0));
    SetText(avgHeartPText, results_text::Percent(heart.AvgHeartRatePercentage));
}

void PlayReplayVideo::SetData(engine::Component* page, const std::any& input) {
    owner = page;
    if (!Take(input, data, "clip")) return;
    SetText(AccuracyText, results_text::Fixed(data.Accuracy, 0));
    SetText(StartTimeText, results_text::TimeSpanText(data.StartTime));
    SetText(EndTimeText, results_text::TimeSpanText(data.EndTime));
}

void PlayReplayVideo::Show() {
    // The player is shared through GameEntry, so showing another clip goes through the same one,
    // and Hide stops whatever it is playing.
    if (auto* video = GameEntry::Video.Get()) video->PlayVideo(data.RecordVideoPath, true);
    if (auto* go = gameObject())
        for (auto* group : go->GetComponentsInChildren<engine::LayoutGroup>(true))
            if (auto* rt = group->rectTransform()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
}

void PlayReplayVideo::Hide() {
    if (auto* video = GameEntry::Video.Get()) video->Stop();
}
