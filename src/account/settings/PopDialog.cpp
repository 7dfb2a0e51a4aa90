/*
 * Builds the shared frame of the settings pop-ups and starts the user-information reload that
 * follows an edit. The frame is made cover first, then panel, and the heading, content area and
 * save button hang under the panel.
 */
#include "account/settings/PopDialog.h"

#include "engine/canvas/RectTransform.h"
#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"
#include "ui/theme/PageKit.h"

engine::GameObject* AddPopDialog(engine::GameObject& root, const std::string& title, engine::Weak<engine::Button>& save,
                                 engine::Vec2 panelSize, const std::string& buttonName,
                                 const std::string& buttonLabel) {
    auto* cover = theme::AddPanel(root, "Cover", theme::color::Overlay, 0);
    // The cover takes the presses that miss the panel, so the page behind does not react to them.
    cover->raycastTarget = true;
    auto* panel = theme::AddPanel(root, "Panel", theme::color::Surface, theme::radius::Large, panelSize);
    auto* heading = theme::AddLabel(*panel->gameObject(), "Title", title, theme::TextRole::Heading,
                                    theme::color::TextPrimary, engine::TextAnchor::MiddleCenter);
    heading->rectTransform()->SetPlacement({0, 1}, {1, 1}, {0, 120}, {0, -70});
    auto* area = engine::GameObject::Create("List", panel->gameObject());
    area->ReplaceTransform<engine::RectTransform>()->Stretch(theme::space::L, 200, theme::space::L, 150);
    // The offset counts from the panel's middle: a height of 1400 gives -700 + 100 = -600, which
    // is 100 above the bottom edge.
    save = theme::AddPrimaryButton(*panel->gameObject(), buttonName,
                                   buttonLabel.empty() ? GameEntry::GetLocalText("Save") : buttonLabel,
                                   {0, -panelSize.y / 2 + 100});
    return area;
}

void RefreshUserInfo() {
    if (auto* user = GameEntry::UserData.Get()) user->InitUserData(nullptr, nullptr);
}
