#pragma once

// The reply envelope every endpoint answers with: {"code", "msg"} plus the
// endpoint's own members; code 0 is success.

#include <nlohmann/json.hpp>
#include <string>

namespace servers {

// {"code":0,"msg":msg,"data":data}; no "data" member when `data` is null.
nlohmann::ordered_json OkEnvelope(nlohmann::ordered_json data = nullptr, const std::string& msg = "success");
// {"code":code,"msg":msg}
nlohmann::ordered_json FailEnvelope(int code, const std::string& msg);
// A paged list: {"code":0,"msg","totalPage","pageNum","total","data":list}.
nlohmann::ordered_json PageEnvelope(nlohmann::ordered_json list, int pageNum, int pageSize, int total);

}  // namespace servers
