#pragma once

#include "backend/records/PlayLogRecords.h"

// The one way a workout page posts a play log itself (an early exit); the
// results page posts the log of a finished workout. Answers are not awaited;
// the play-log outbox keeps a log that could not be sent and tries again.
void PostPlayLog(const backend::TMorvexaUserVideoPlayLog& log);
