#include "training/handover/PlayLogOutbox.h"

#include <optional>

#include "services/playlog/PlayLogOutbox.h"

void PostPlayLog(const backend::TMorvexaUserVideoPlayLog& log) {
    // Through the outbox, so a log posted while offline is sent later.
    PlayLogOutbox::Post(log, std::nullopt);
}
