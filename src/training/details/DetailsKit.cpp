/*
 * Builds the body of a selectable list row and connects play and pause buttons to the course video
 * player.
 */
#include "training/details/DetailsKit.h"

#include "engine/canvas/LayoutGroup.h"
#include "engine/canvas/RectTransform.h"
#include "shell/GameEntry.h"
#include "training/video/VideoManager.h"
#include "ui/theme/PageKit.h"

namespace details_kit {

engine::Toggle* MakeSelectableRow(engine::GameObject& root, float height) {
    using namespace theme;
    auto* rect = root.ReplaceTransform<engine::RectTransform>();
    rect->set_sizeDelta({984, height});
    auto* le = root.AddComponent<engine::LayoutElement>();
    // Minimum and preferred height are equal, so a crowded list cannot squash the row.
    le->set_preferredHeight(height);
    le->set_minHeight(height);
    auto* toggleRect = engine::GameObject::Create("Toggle", &root)->ReplaceTransform<engine::RectTransform>();
    toggleRect->Stretch();
    MakeRounded(*toggleRect->gameObject(), color::Surface, radius::Medium);
    auto* ring = AddOutline(*toggleRect->gameObject(), "Selected", color::Primary, radius::Medium, 4);
    auto* toggle = toggleRect->gameObject()->AddComponent<engine::Toggle>();
    // As the toggle's graphic, the ring shows only while the toggle is on, and with no transition
    // it switches at once.
    toggle->graphic = engine::Weak<engine::Graphic>(ring);
    toggle->toggleTransition = engine::Toggle::ToggleTransition::None;
    return toggle;
}

// The player is looked up at each click, so buttons may be bound before it exists. The ids are
// overwritten, so remove earlier listeners before binding the same buttons again.
void BindPlayPause(engine::Button* play, engine::Button* pause, engine::ListenerId& playId,
                   engine::ListenerId& pauseId) {
    playId = play ? play->onClick.AddListener([] {
        if (auto* v = GameEntry::Video.Get()) v->PlayVideo();
    })
                  : 0;
    pauseId = pause ? pause->onClick.AddListener([] {
        if (auto* v = GameEntry::Video.Get()) v->PauseVideo();
    })
                    : 0;
}

}  // namespace details_kit
