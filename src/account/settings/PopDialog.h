#pragma once

#include <functional>
#include <string>

#include "engine/canvas/Button.h"
#include "engine/core/GameObject.h"
#include "engine/popup/PopupKit.h"
#include "engine/popup/UIPopup.h"
#include "shell/GameEntry.h"

// What the settings pages' pop-ups share: their dialog look and how a page
// takes one and a behaviour hides its own.

// The dialog: a cover over the page, a panel of `panelSize` with `title` at
// its top, the content area (returned, between title and button) and the
// save button "Panel/<buttonName>" along its bottom, labelled `buttonLabel`
// ("Save" when empty).
engine::GameObject* AddPopDialog(engine::GameObject& root, const std::string& title, engine::Weak<engine::Button>& save,
                                 engine::Vec2 panelSize = {1000, 1400}, const std::string& buttonName = "SaveBtn",
                                 const std::string& buttonLabel = {});

// A new pop-up of template `name` (hidden) and its behaviour `Pop`; null
// when either is missing.
template <class Pop>
Pop* TakePop(const std::string& name) {
    auto* popup = engine::PopupKit::Create(name);
    return popup ? popup->gameObject()->GetComponent<Pop>() : nullptr;
}

// Hides the pop-up that `behaviour` sits on.
inline void HidePopupOf(engine::Component* behaviour) {
    if (auto* popup = behaviour->gameObject()->GetComponent<engine::UIPopup>()) popup->Hide();
}

// Binds the save button of `pop` to its OnSaveBtnClick once (a pop-up may be
// filled before it starts).
template <class Pop>
void BindSave(Pop* pop, bool& bound) {
    auto* button = pop->SaveBtn.Get();
    if (bound || !button) return;
    bound = true;
    engine::Weak<Pop> self(pop);
    button->onClick.AddListener([self] {
        if (auto* me = self.Get()) me->OnSaveBtnClick();
    });
}

// Each edit of a settings pop-up is followed by a user-information refresh
// without callbacks, so the cached record follows the change.
void RefreshUserInfo();

// Registers pop-up template `name`: behaviour `Pop` on a dialog titled with
// the text of `titleKey`, whose content area `fill` fills.
template <class Pop>
void RegisterDialogPop(const std::string& name, const std::string& titleKey, engine::Vec2 panelSize,
                       std::function<void(engine::GameObject& area, Pop& pop)> fill) {
    engine::PopupTemplate pop;
    pop.build = [titleKey, panelSize, fill](engine::GameObject& root, engine::UIPopup&) {
        auto* behaviour = root.AddComponent<Pop>();
        engine::GameObject* area = AddPopDialog(root, GameEntry::GetLocalText(titleKey), behaviour->SaveBtn, panelSize);
        fill(*area, *behaviour);
    };
    engine::PopupKit::Register(name, pop);
}
