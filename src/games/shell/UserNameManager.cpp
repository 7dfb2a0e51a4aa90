/*
 * Supplies the player's name, taken from NameSource whenever that is set and otherwise from the
 * user data, or empty without either, and puts it into an input field once at Start.
 */
#include "games/shell/UserNameManager.h"

#include "services/userdata/UserDataConfigComponent.h"
#include "shell/GameEntry.h"

std::string UserNameManager::UserName() {
    if (NameSource) return NameSource();
    auto* user = GameEntry::UserData.Get();
    return user ? user->GetNickName() : std::string();
}

void UserNameManager::Start() {
    auto* field = inputField.Get();
    if (!field) field = GetComponent<engine::InputField>();
    if (field) field->set_text(UserName());
}
