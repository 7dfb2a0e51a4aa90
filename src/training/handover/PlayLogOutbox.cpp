#include "training/handover/PlayLogOutbox.h"

#include "backend/api/MorvexaWebAPI.h"
#include "engine/core/Log.h"

void PostPlayLog(const backend::TMorvexaUserVideoPlayLog& log) {
    MorvexaWebAPI::SaveLog(
        log, [](const backend::SaveLogData&) {},
        [](const backend::ResponseData& reply) {
            engine::Log::Warning("the play log was not saved: " + reply.msg, "training");
        });
}
