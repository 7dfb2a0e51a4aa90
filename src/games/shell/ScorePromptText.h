#pragma once

#include <memory>

#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

// A floating score: "+6" (or "-3") that rises 100 units and fades out over
// 1 s, then hides itself. Pooled from the template "ScorePromptText".
class ScorePromptText : public engine::Component {
public:
    static constexpr float Seconds = 1;
    static constexpr float Rise = 100;
    engine::Weak<engine::Text> text;
    engine::Weak<engine::RectTransform> rectTrans;

    void Awake() override;
    void Show(engine::Vec2 anchoredPosition, int score);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ScorePromptText>(); }

private:
    engine::Routine Float(engine::Vec2 from);
    engine::RoutineHandle float_;
};

// Registers the template "ScorePromptText".
void RegisterScorePromptTemplate();
