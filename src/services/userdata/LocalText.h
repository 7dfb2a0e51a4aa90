#pragma once

#include <memory>
#include <string>

#include "engine/canvas/Text.h"
#include "engine/core/Component.h"

// Localises the text label on its own object once, when the object is
// created: the label's text (or `KeyWord`, when set) is the key looked up
// in the user data store's localisation table. Later language changes
// restart the scene, which creates the labels anew.
class LocalText : public engine::Component {
public:
    std::string orgKey;   // the key last used
    std::string KeyWord;  // the key set on the label; empty: the label's text is the key
    engine::Text* Text = nullptr;

    void Awake() override { ChangeText(); }
    void ChangeText();

    std::unique_ptr<engine::Component> Clone() const override;
};
