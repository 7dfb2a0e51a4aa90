#pragma once

#include "backend/records/PlayLogRecords.h"

// The one way a workout page posts a play log itself (an early exit); the
// results page posts the log of a finished workout. Answers are not awaited:
// a failure is logged.
void PostPlayLog(const backend::TMorvexaUserVideoPlayLog& log);
