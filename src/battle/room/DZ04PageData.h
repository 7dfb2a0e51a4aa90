#pragma once

// What the room page and the battle page hand each other when one opens
// the other. One object travels back and forth (held by a shared pointer),
// so the battle page's changes to the room record reach the room page.

#include <memory>

#include "backend/records/BattleRecords.h"

struct DZ04PageData {
    // The room page joins the room's channels when it opens; the battle
    // page clears it before reopening the room page after a battle.
    bool needJoinRoom = true;
    // Set for a battle page opened straight into a room already started (a
    // watcher coming late): it joins the channels itself and seeks the video.
    bool DZ04NeedJoinRoom = false;
    // 0 a room just created, 1 an existing room joined.
    int status = 0;
    backend::battle::RoomDataItem roomData;
};

using DZ04PageDataPtr = std::shared_ptr<DZ04PageData>;
