// The course pose track: the fast reader behind DetectRedis::Parse and the
// general JSON reader behind DetectRedis::FromJson must agree on every input
// both accept; the fast one is what the app uses on a downloaded track.

#include <cstdlib>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "FuzzInput.h"
#include "pose/core/DetectRedis.h"
#include "pose/core/DetectRedisReader.h"

static const bool quiet = fuzz::QuietLogs();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto text = fuzz::Text(data, size);
    std::string error;
    auto fast = Morvexa::DetectRedis::Parse(text, &error);

    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    std::shared_ptr<Morvexa::DetectRedis> general;
    if (!value.is_discarded()) general = Morvexa::DetectRedis::FromJson(value, &error);

    if (fast && general) {
        std::string a = fast->ToJsonString();
        std::string b = general->ToJsonString();
        if (a != b) {
            std::fprintf(stderr, "readers disagree:\nfast:    %s\ngeneral: %s\n", a.c_str(), b.c_str());
            std::abort();
        }
    }
    return 0;
}
