/*
 * Builds a message from its kind alone: Collect and History set a title, while AreaUuid, say,
 * leaves SearchType at SearchWord.
 */
#include "shell/deeplink/SearchUIMessage.h"

#include "shell/GameEntry.h"

SearchUIMessage::SearchUIMessage(Kind type) {
    if (type == Kind::Collect) {
        SearchType = type;
        Title = GameEntry::GetLocalText("collect");
    } else if (type == Kind::History) {
        SearchType = type;
        Title = GameEntry::GetLocalText("history");
    }
}
