/*
 * Picks the localisation key for a label, looks it up in the user data store and writes the result
 * back onto the same label.
 */
#include "services/userdata/LocalText.h"

#include <algorithm>
#include <cctype>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "services/userdata/UserDataConfigComponent.h"

void LocalText::ChangeText() {
    Text = GetComponent<engine::Text>();
    if (!Text) {
        engine::Log::Warning("LocalText on " + gameObject()->Path() + " has no text label", "userdata");
        return;
    }
    // A key of nothing but white space counts as unset, and so does an empty one, since all_of is
    // true for an empty range.
    const bool noKeyWord = std::all_of(KeyWord.begin(), KeyWord.end(),
                                       [](unsigned char c) { return std::isspace(c) != 0; });
    orgKey = noKeyWord ? Text->text() : KeyWord;
    // Without the store (no scene root yet) the key stays on the label.
    auto* store = fw::Registry::Get<UserDataConfigComponent>();
    Text->set_text(store ? store->GetLocalization(orgKey) : orgKey);
}

std::unique_ptr<engine::Component> LocalText::Clone() const {
    // The label pointer is not copied; ChangeText finds it again through GetComponent.
    auto copy = std::make_unique<LocalText>();
    copy->orgKey = orgKey;
    copy->KeyWord = KeyWord;
    return copy;
}
