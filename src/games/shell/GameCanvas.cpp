/*
 * Supplies the building blocks the game scenes share: the scaled canvas, placed rectangles and
 * labels, the play panel's common parts, the summary card and the end controls. A scene starts
 * with MakeGameSceneCanvas and hangs its panels under the canvas returned; the larger builders use
 * PlaceRect and PlaceLabel for most of their layout. Pointers to the parts a game must update
 * later are returned or written into the panel passed in. The remaining functions convert view
 * units to pixels, format a clock and run the hold-progress widget.
 */
#include "games/shell/GameCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/CanvasScaler.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Screen.h"
#include "engine/core/App.h"
#include "shell/GameEntry.h"
#include "ui/theme/PageKit.h"

engine::GameObject& MakeGameCanvas(const std::string& name) {
    auto* go = engine::GameObject::Create(name);
    // A canvas and its children are laid out as rectangles, so the plain transform is swapped for
    // a RectTransform before the canvas components are added.
    go->ReplaceTransform<engine::RectTransform>();
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->set_sortingOrder(500);
    auto* scaler = go->AddComponent<engine::CanvasScaler>();
    scaler->set_uiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->set_referenceResolution({1920, 1080});
    scaler->set_matchWidthOrHeight(0.5f);
    go->AddComponent<engine::GraphicRaycaster>();
    return *go;
}

engine::GameObject& MakeGameSceneCanvas(const std::string& name, engine::Color background,
                                        std::vector<EPosePoint> points) {
    // The reference stays usable after the return, because it names the created object and not a
    // local one.
    auto& canvas = MakeGameCanvas(name);
    auto* bg = theme::AddRect(canvas, "Background");
    bg->Stretch();
    bg->gameObject()->AddComponent<engine::Image>()->set_color(background);
    auto* poseRect = theme::AddRect(canvas, "PoseRect");
    poseRect->Stretch();
    // The pose setting sits on the canvas object itself and gets both the rectangle and the list
    // of points to follow; the list is moved in, as it isn't needed here again.
    auto* setting = canvas.AddComponent<GamePoseSetting>();
    setting->PoseRectTransform = poseRect;
    setting->EPosePoints = std::move(points);
    return canvas;
}

GamePoseControl* AddEndControls(engine::GameObject& parent, float buttonsY) {
    using namespace theme;
    auto* control = parent.AddComponent<GamePoseControl>();
    control->MatchPoseReplay = parent.AddComponent<MatchPose>();
    // The replay pose already occupies the parent, so the back pose gets a child object of its
    // own. That keeps the two MatchPose components on separate objects.
    control->MatchPoseBack = AddRect(parent, "BackPose")->gameObject()->AddComponent<MatchPose>();
    auto* bones = AddRect(parent, "Hint");
    // `buttonsY` is an offset from the centre with up as positive, so lower places are negative.
    // The summary card passes -380, which puts the hint at -180.
    bones->SetPlacement({0.5f, 0.5f}, {0.5f, 0.5f}, {300, 200}, {0, buttonsY + 200});
    control->DrawBonesTipsUGUI = bones->gameObject()->AddComponent<Morvexa::DrawBonesTipsUGUI>();
    // The buttons are 480 wide with 560 between their centres, which leaves a gap of 80.
    control->replayButton = AddPrimaryButton(parent, "Replay", GameEntry::GetLocalText("Play again"), {-280, buttonsY},
                                             {480, size::ButtonHeight});
    control->backButton = AddSecondaryButton(parent, "BackToGames", GameEntry::GetLocalText("Back to games"),
                                             {280, buttonsY}, {480, size::ButtonHeight});
    return control;
}

float PixelsPerViewUnit() {
    // The tangent takes half of the view angle, converted to radians. The view is about 115.5
    // units high, so a screen 1080 pixels high gives about 9.35 pixels per unit. The height is
    // read on each call, so a resized screen is taken into account.
    const float viewHeight = 2 * 100 * std::tan(30.0f * 3.14159265f / 180.0f);
    return static_cast<float>(engine::Screen::height()) / viewHeight;
}

std::string GameClockText(int seconds) {
    // Clamped first, so that neither part of the text can turn negative.
    seconds = std::max(seconds, 0);
    char buffer[16];
    // There is no hours part: 125 gives "02:05" and 3600 gives "60:00". Even the largest int needs
    // only 11 characters here, so the buffer is big enough.
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", seconds / 60, seconds % 60);
    return buffer;
}

engine::RectTransform* PlaceRect(engine::GameObject& parent, const std::string& name, engine::Vec2 size, engine::Vec2 pos,
                      engine::Vec2 anchor) {
    auto* rect = theme::AddRect(parent, name);
    // The same anchor serves as both minimum and maximum, so the rectangle keeps its given size
    // whatever the size of its parent.
    rect->SetPlacement(anchor, anchor, size, pos);
    return rect;
}

engine::Text* PlaceLabel(engine::GameObject& parent, const std::string& name, const std::string& text, theme::TextRole role,
                    engine::Vec2 size, engine::Vec2 pos, engine::Color colour,
                    engine::Vec2 anchor) {
    auto* label = theme::AddLabel(parent, name, text, role, colour, engine::TextAnchor::MiddleCenter);
    label->rectTransform()->SetPlacement(anchor, anchor, size, pos);
    return label;
}

std::vector<engine::Text*> AddSummaryCard(engine::GameObject& root, SummaryPanelBase& panel,
                                          const std::vector<std::string>& countLabels,
                                          const std::vector<std::string>& countNames) {
    using namespace theme;
    auto* card = PlaceRect(root, "Card", {1560, 900}, {0, 0});
    MakeRounded(*card->gameObject(), color::Surface, radius::Large);
    auto& c = *card->gameObject();
    PlaceLabel(c, "Title", GameEntry::GetLocalText("Game over"), TextRole::Title, {800, 90}, {0, -60}, color::TextPrimary,
          {0.5f, 1});
    panel.scoreText = PlaceLabel(c, "Score", "0", TextRole::Display, {400, 120}, {-420, -190}, color::Warning, {0.5f, 1});
    panel.countDownText = PlaceLabel(c, "CountDown", "9", TextRole::Heading, {120, 80}, {-80, -60}, color::TextSecondary, {1, 1});

    std::vector<engine::Text*> counts;
    // More than three counts are set closer together. Three rows lie at y = -300, -380 and -460;
    // four lie at -300, -370, -440 and -510.
    const float step = countLabels.size() > 3 ? 70.0f : 80.0f;
    // Labels and names are paired by index and the loop ends with the shorter list, so an extra
    // entry in either gets no row. The returned vector has one number for each pair, in the same
    // order.
    for (size_t i = 0; i < countLabels.size() && i < countNames.size(); ++i) {
        const float y = -300.0f - step * static_cast<float>(i);
        PlaceLabel(c, countNames[i] + "Label", countLabels[i], TextRole::Body, {360, 70}, {-520, y}, color::TextSecondary,
                   {0.5f, 1});
        counts.push_back(PlaceLabel(c, countNames[i] + "Text", "0", TextRole::Heading, {160, 70}, {-260, y},
                                    color::TextPrimary, {0.5f, 1}));
    }
    // The last screen capture.
    auto* shot = PlaceRect(c, "Image", {300, 169}, {-420, countLabels.size() > 3 ? -650.0f : -620.0f}, {0.5f, 1});
    MakeRounded(*shot->gameObject(), color::SurfaceHigh, radius::Small);
    auto* capture = AddRect(*shot->gameObject(), "RawImage");
    // The margin of 8 on each side lets the rounded frame show around the picture.
    capture->Stretch(8, 8, 8, 8);
    panel.ScreenCap = capture->gameObject()->AddComponent<engine::RawImage>();

    for (int i = 0; i < 3; ++i) {
        // The rows are 120 high and 140 apart, at y = -200, -340 and -480, so 20 units stay free
        // between them.
        auto* row = PlaceRect(c, "Rank" + std::to_string(i), {820, 120}, {300, -200.0f - 140.0f * static_cast<float>(i)},
                           {0.5f, 1});
        MakeRounded(*row->gameObject(), color::SurfaceHigh, radius::Medium);
        auto& r = *row->gameObject();
        auto* border = PlaceRect(r, "HeadPhotoBorder", {96, 96}, {70, 0}, {0, 0.5f});
        MakeRounded(*border->gameObject(), color::Divider, 48);
        AddRect(*border->gameObject(), "HeadPhotoImg")->gameObject()->AddComponent<engine::RawImage>();
        PlaceLabel(r, "NameText", "", TextRole::Body, {300, 60}, {290, 18}, color::TextPrimary, {0, 0.5f});
        PlaceLabel(r, "DateText", "", TextRole::Caption, {300, 50}, {290, -30}, color::TextSecondary, {0, 0.5f});
        PlaceLabel(r, "ScoreText", "", TextRole::Heading, {200, 80}, {-120, 0}, color::Warning, {1, 0.5f});
        // Only the row object is passed on, not the photo or labels inside it, so the names given
        // to those children above are part of what a reader of the row relies on.
        panel.rankUIs.emplace_back(&r);
    }
    AddEndControls(c, -380);
    return counts;
}


PlayPanelParts AddPlayPanelParts(engine::GameObject& root, const std::string& timeText) {
    using namespace theme;
    PlayPanelParts parts;
    auto* top = AddRect(root, "TopBar");
    // Anchored from the top left to the top right corner, so the width follows the parent and the
    // 0 adds nothing to it. A height of 160 centred 80 below the edge sets the bar flush with the
    // top.
    top->SetPlacement({0, 1}, {1, 1}, {0, 160}, {0, -80});
    parts.topBar = top->gameObject();
    auto* scoreFrame = PlaceRect(*parts.topBar, "ScoreFrame", {360, 120}, {220, 0}, {0, 0.5f});
    MakeRounded(*scoreFrame->gameObject(), color::Surface, radius::Large);
    PlaceLabel(*scoreFrame->gameObject(), "Caption", GameEntry::GetLocalText("Score"), TextRole::Caption, {140, 100},
               {-100, 0}, color::TextSecondary);
    parts.scoreText = PlaceLabel(*scoreFrame->gameObject(), "Score", "0", TextRole::Display, {200, 100}, {60, 0});
    auto* timeFrame = PlaceRect(*parts.topBar, "TimeFrame", {300, 120}, {0, 0});
    // The frame's image is kept as well as the text, so a game can change the look of the time
    // frame.
    parts.timeFrame = MakeRounded(*timeFrame->gameObject(), color::Surface, radius::Large);
    parts.gameTimeText = PlaceLabel(*timeFrame->gameObject(), "GameTime", timeText, TextRole::Display, {280, 100}, {0, 0});

    auto* countdown = PlaceRect(root, "TimeDownUI", {320, 320}, {0, 40});
    MakeRounded(*countdown->gameObject(), {0, 0, 0, 0.55f}, 160);
    parts.timeDownUI = countdown->gameObject();
    parts.timeDownText = PlaceLabel(*countdown->gameObject(), "TimeDown", "3", TextRole::Display, {300, 300}, {0, 0});
    parts.timeDownText->set_fontSize(160);

    auto* progress = PlaceRect(root, "MatchPoseProgress", {560, 56}, {0, 70}, {0.5f, 0});
    MakeRounded(*progress->gameObject(), color::Surface, 28);
    auto* fill = AddPanel(*progress->gameObject(), "Fill", color::Primary, 28);
    // Horizontal filling lets the widget show progress as a share of the bar's width without
    // resizing the image.
    fill->set_type(engine::Image::Type::Filled);
    fill->set_fillMethod(engine::Image::FillMethod::Horizontal);
    parts.progress = progress->gameObject()->AddComponent<MatchPoseProgress>();
    parts.progress->ForntImg = fill;
    parts.progress->TimeText = AddLabel(*progress->gameObject(), "Seconds", "", TextRole::Button, color::OnPrimary,
                                        engine::TextAnchor::MiddleCenter);
    progress->gameObject()->SetActive(false);
    return parts;
}

// The weak reference is taken by value, so the routine holds its own copy across the waits. The
// widget may be destroyed during a wait, which is why it is looked up again before each use.
engine::Routine ShowHoldProgress(engine::Weak<MatchPoseProgress> widget, float seconds) {
    if (!widget.Get()) co_return;
    widget->Show();
    float elapsed = 0;
    // With a duration of 1 s and frames of 0.25 s the widget receives 0, 0.25, 0.5 and 0.75 and is
    // then hidden; the full value is not sent. A duration of 0 or less shows and hides it without
    // waiting.
    while (elapsed < seconds) {
        if (auto* p = widget.Get()) p->SetProseprogress(elapsed, seconds);
        co_await engine::WaitFrame();
        const auto* app = engine::App::Current();
        // Without an app there is no frame time, so the whole duration is added at once and the
        // loop ends instead of running forever.
        elapsed += app ? app->time().deltaTime : seconds;
    }
    if (auto* p = widget.Get()) p->Hide();
}
