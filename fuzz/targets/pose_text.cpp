// The text-to-value conversions of the pose core: time keys, saved poses,
// scoring offsets and the simple pose-track format. Each must give a value or
// a default for any text.

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "FuzzInput.h"
#include "pose/core/EngineUtils.h"
#include "pose/core/OffsetData.h"
#include "pose/core/PhotoSSIData.h"
#include "pose/core/SSIData.h"

static const bool quiet = fuzz::QuietLogs();

using Morvexa::EngineUtils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    switch (in.Byte() % 6) {
        case 0: {  // a time key read back after being written
            std::string key = in.Rest();
            auto span = EngineUtils::CvtTime2TimeSpan(key);
            (void)EngineUtils::CvtTime2Float(key);
            std::string written = EngineUtils::CvtTime2String(span);
            (void)EngineUtils::FloorTimeSpan(span);
            (void)EngineUtils::NormalizeTimeSpan(span);
            (void)EngineUtils::CvtTime2TimeSpan(written);
            break;
        }
        case 1: {  // seconds, any bit pattern, to keys
            float seconds = in.Value<float>();
            (void)EngineUtils::CvtTime2TimeSpan(seconds);
            (void)EngineUtils::CvtTime2String(seconds);
            (void)EngineUtils::CvtTime2StringFloor(seconds);
            (void)EngineUtils::CvtTime2StringNormalize(seconds);
            break;
        }
        case 2: {
            if (auto pose = Morvexa::PhotoSSIData::Parse(in.Rest())) {
                (void)pose->GetTime();
                (void)pose->ToJsonString();
            }
            break;
        }
        case 3: (void)Morvexa::OffsetData::GetOffsetData(in.Rest()).ToJsonString(); break;
        case 4: {
            auto track = Morvexa::SSIData::CreateSSIData(in.Rest());
            (void)Morvexa::SSIData::Serialize(track);
            break;
        }
        default: {
            for (const auto& [key, frame] : Morvexa::SSIData::Deserialize(in.Rest()))
                (void)Morvexa::SSIData::CvtSerializablelDataToInternalData(frame);
            break;
        }
    }
    return 0;
}
