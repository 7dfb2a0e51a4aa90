/*
 * Builds the JSON bodies of replies in ordered objects, so members are written in the order given
 * here.
 */
#include "servers/backend/ReplyEnvelope.h"

namespace servers {

nlohmann::ordered_json OkEnvelope(nlohmann::ordered_json data, const std::string& msg) {
    nlohmann::ordered_json out = {{"code", 0}, {"msg", msg}};
    if (!data.is_null()) out["data"] = std::move(data);
    return out;
}

nlohmann::ordered_json FailEnvelope(int code, const std::string& msg) { return {{"code", code}, {"msg", msg}}; }

nlohmann::ordered_json PageEnvelope(nlohmann::ordered_json list, int pageNum, int pageSize, int total) {
    // Rounds up: total 21 with pageSize 10 gives (21 + 9) / 10 = 3. A pageSize of 0 or less means
    // one page, or none when total is 0.
    int totalPage = pageSize > 0 ? (total + pageSize - 1) / pageSize : (total > 0 ? 1 : 0);
    if (!list.is_array()) list = nlohmann::ordered_json::array();
    return {{"code", 0},         {"msg", "success"}, {"totalPage", totalPage},
            {"pageNum", pageNum}, {"total", total},   {"data", std::move(list)}};
}

}  // namespace servers
