/*
 * Posts the play log of a finished workout and fills the summary view when the answer arrives. The
 * log must be in the data node before the call, while absent heart data is replaced by a default
 * record and the log still goes out. The reply handler reaches the page and the summary through
 * weak references.
 */
#include "training/results/ResultsUpload.h"

#include "engine/core/Log.h"
#include "framework/DataNodeComponent.h"
#include "services/playlog/PlayLogOutbox.h"
#include "shell/DataNodeVariables.h"
#include "shell/GameEntry.h"
#include "shell/UIStack.h"
#include "training/results/ResultsText.h"

PlayReplayOverData MakeSummary(const backend::TMorvexaUserVideoPlayLog& log, const backend::SaveLogRankData& answer) {
    return PlayReplayOverData(static_cast<float>(log.playTime), static_cast<float>(log.totalScore),
                              static_cast<float>(log.calorieScore), answer);
}

void PostResultsPlayLog(engine::Component* owner, engine::Weak<PlayReplayOver> summary) {
    auto* nodes = GameEntry::DataNode.Get();
    auto* logVar = nodes ? nodes->GetData<fw::VarT<backend::TMorvexaUserVideoPlayLog>>(VarTMorvexaUserVideoPlayLog::VarName)
                         : nullptr;
    if (!logVar) {
        engine::Log::Error("no play log was handed over; nothing posted", "results");
        return;
    }
    // Copied, so the reply handler builds the summary from the log that was posted, whatever the
    // node holds by then.
    const backend::TMorvexaUserVideoPlayLog log = logVar->Value;
    auto* heartVar = nodes->GetData<fw::VarT<D06_HeartData>>(VarD06_HeartData::VarName);
    const D06_HeartData heart = heartVar ? heartVar->Value : D06_HeartData{};
    engine::Weak<engine::Component> page(owner);
    PlayLogOutbox::Post(
        log, results_text::MakePlayLogHeart(heart, log.calorieVideo),
        [summary, page, log](const backend::SaveLogData& reply) {
            // A summary destroyed before the reply is skipped.
            if (auto* view = summary.Get()) view->SetData(page.Get(), MakeSummary(log, reply.data));
        },
        [](const backend::ResponseData&) {
            if (auto* stack = GameEntry::UIStack.Get()) stack->ShowToastPop("Save score error!");
        });
}
