#pragma once

#include <string>

#include "backend/api/HttpRequest.h"
#include "backend/records/PlayLogRecords.h"

// The scoring model (pose track) of a course video. Reached as
// MorvexaWebAPI::GetSSIModel(...).
class MorvexaWebAPIPoseModel {
public:
    template <class T>
    using Success = HttpRequest::Success<T>;
    using Failure = HttpRequest::Failure;

    static std::string GetSSIModelURL();

    // Downloads the model as a raw GET whose body is the DetectRedis itself
    // (form field videoUuid in the query, token header), on a routine host
    // that dies with the scene. An empty body, an error status whose status
    // text holds "400", "405" or "500", or no reply at all asks once more by
    // form POST on the same path, whose reply is the usual SSIResponeData
    // envelope; both ways end in `ok`.
    //
    // Every other end reaches `fail`, followed by WebRequestFailEvent with
    // the HTTP status, so the asking page never waits for ever: any other
    // error status ({status, reply text}) and a body that is no readable
    // model ({status, "data error:..."}).
    static void GetSSIModel(const std::string& videoUuid, Success<backend::SSIResponeData> ok, Failure fail);
};
