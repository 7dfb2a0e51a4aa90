#pragma once

#include <string>
#include <string_view>

#include "pose/core/DetectRedis.h"

namespace Morvexa {

// The fast reader behind DetectRedis::Parse. A ten-minute course carries some
// 6,000 coach frames (several MB of numbers), which the general JSON reader
// takes well over 100 ms for; this one reads the text in a single pass over a
// compact parse tape. It follows the same lenient rules as from_json: missing
// or mistyped members keep their defaults, unknown ones are ignored, and for a
// repeated member the last one counts. False, with a reason in `error`, when
// the text is not JSON or not an object.
bool ReadDetectRedisText(std::string_view text, DetectRedis& out, std::string& error);

}  // namespace Morvexa
