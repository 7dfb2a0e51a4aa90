/*
 * Checks that a reply's `code`, if present, is a whole number that fits an int.
 */
#include "backend/records/ResponseData.h"

#include <limits>

namespace backend {

bool EnvelopeCodeIsInteger(const nlohmann::json& reply, std::string& error) {
    auto it = reply.find("code");
    if (it == reply.end()) return true;
    int64_t code = 0;
    // Without the range test, 2147483648 would pass as valid.
    if (detail::ReadInt64(*it, code) && code >= std::numeric_limits<int>::min() &&
        code <= std::numeric_limits<int>::max())
        return true;
    error = "code is not an integer: " + it->dump();
    return false;
}

}  // namespace backend
