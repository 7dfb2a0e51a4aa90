#pragma once

#include <string>
#include <vector>

#include "engine/canvas/Text.h"
#include "engine/core/Routine.h"

#include "engine/core/GameObject.h"
#include "games/shell/GamePose.h"
#include "games/shell/SummaryPanel.h"
#include "pose/workout/MatchPoseProgress.h"
#include "ui/theme/Theme.h"

// A landscape canvas of a game scene, above the pages' canvases (sorting
// order 500, 1920 x 1080 reference matched half by width, half by height).
engine::GameObject& MakeGameCanvas(const std::string& name);

// A game scene's canvas with its background colour and the full-screen
// rectangle "PoseRect" the pose pointer maps the body points onto.
engine::GameObject& MakeGameSceneCanvas(const std::string& name, engine::Color background,
                                        std::vector<EPosePoint> points);

// Screen pixels per world unit of the main camera's view: a 60° view of a
// plane 100 units in front is 2 * 100 * tan(30°) units high. The game
// canvases draw in screen pixels, so the games' touch distances, given in
// view units, are measured through this.
float PixelsPerViewUnit();

// Whole seconds as "mm:ss" (below zero: "00:00").
std::string GameClockText(int seconds);

// The end screen's hands-free controls under `parent`: the replay pose
// (on `parent` itself), the back pose, the pose hint and the two buttons
// "Replay" and "BackToGames" placed `buttonsY` below the centre.
GamePoseControl* AddEndControls(engine::GameObject& parent, float buttonsY);

// A child rectangle of `size` at `pos` from the anchor point `anchor`.
engine::RectTransform* PlaceRect(engine::GameObject& parent, const std::string& name, engine::Vec2 size, engine::Vec2 pos,
                                 engine::Vec2 anchor = {0.5f, 0.5f});
// A centred label placed the same way.
engine::Text* PlaceLabel(engine::GameObject& parent, const std::string& name, const std::string& text,
                         theme::TextRole role, engine::Vec2 size, engine::Vec2 pos,
                         engine::Color colour = theme::color::TextPrimary, engine::Vec2 anchor = {0.5f, 0.5f});

// A game summary's card "Card" under `root`: title, run score, countdown,
// the game's counts (a label and a number each, the numbers named
// `<countNames[i]>Text`), the last screen capture, three leaderboard rows
// and the end-screen controls; the panel's fields are filled. Returns the
// count numbers.
std::vector<engine::Text*> AddSummaryCard(engine::GameObject& root, SummaryPanelBase& panel,
                                          const std::vector<std::string>& countLabels,
                                          const std::vector<std::string>& countNames);

// What a game's play panel shares: the top bar "TopBar" with the score
// frame (left) and the time frame (centre), the countdown "TimeDownUI" and
// the hold-progress widget "MatchPoseProgress" (hidden).
struct PlayPanelParts {
    engine::GameObject* topBar = nullptr;
    engine::Text* scoreText = nullptr;
    engine::Image* timeFrame = nullptr;
    engine::Text* gameTimeText = nullptr;
    engine::GameObject* timeDownUI = nullptr;
    engine::Text* timeDownText = nullptr;
    MatchPoseProgress* progress = nullptr;
};
PlayPanelParts AddPlayPanelParts(engine::GameObject& root, const std::string& timeText);

// Shows the hold-progress widget filling over `seconds`, then hides it.
engine::Routine ShowHoldProgress(engine::Weak<MatchPoseProgress> widget, float seconds);
