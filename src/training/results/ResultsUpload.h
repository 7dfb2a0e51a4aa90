#pragma once

#include <functional>

#include "backend/records/PlayLogRecords.h"
#include "training/results/ResultViews.h"

// The results pages' upload on open: the play log left in the data node
// "VarTMorvexaUserVideoPlayLog" goes through the play-log outbox with the
// heart data of "VarD06_HeartData"; once stored, `summary` is filled from
// the answer (owned by `owner`), and on failure the toast "Save score
// error!" shows while the summary stays empty (the outbox keeps the log).
// Without a log nothing is posted (logged).
void PostResultsPlayLog(engine::Component* owner, engine::Weak<PlayReplayOver> summary);

// The summary input from a log and the server's answer.
PlayReplayOverData MakeSummary(const backend::TMorvexaUserVideoPlayLog& log, const backend::SaveLogRankData& answer);
