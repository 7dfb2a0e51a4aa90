/*
 * Fetches a video's scoring model in up to two tries: a raw download whose bytes are parsed here,
 * then a form POST through the request layer. GetSSIModel puts the address, form, headers and
 * callbacks into one ModelCall, which the download's three handlers share. Body takes the bytes,
 * Status reads the progress and error texts, and the failure handler goes straight to the second
 * try. The flags fellBack and ended are the shared state: Fallback and Fail test both, so a late
 * report from the download starts neither a second POST nor a second failure.
 */
#include "backend/api/MorvexaWebAPIPoseModel.h"

#include <cstdlib>
#include <exception>
#include <memory>

#include "backend/api/MorvexaWebAPIBase.h"
#include "engine/core/Log.h"

namespace {

using Method = platform::HttpMethod;
constexpr std::string_view kChannel = "http";
constexpr std::string_view kTryOldWay = "解析失败，嘗試旧方法";
// RunDownload's status text for a reply with an error status.
constexpr std::string_view kErrorStatusText =
    "Request finished Successfully, but the server sent an error. Status Code: ";
constexpr std::string_view kMessageMark = " Message: ";
// How much of an unreadable model goes into the failure text: the page shows
// it, and a broken model can be megabytes long.
constexpr size_t kBodyExcerpt = 256;

// The state of one GetSSIModel call, shared by the download's handlers.
struct ModelCall {
    std::string url;
    WWWForm form;
    HeaderDictionary headers;
    HttpRequest::Success<backend::SSIResponeData> ok;
    HttpRequest::Failure fail;
    // Set once the POST is on its way; from then on its outcome goes from SendRequest to ok or
    // fail, and Fail stays silent.
    bool fellBack = false;
    bool ended = false;  // ok or fail was reached without the fallback

    // Resends the same url, form and headers as a POST. Body, Status and the download's failure
    // handler can each ask for it, so the flags let only the first request through.
    void Fallback() {
        if (fellBack || ended) return;
        fellBack = true;
        engine::Log::Warning(kTryOldWay, kChannel);
        HttpRequest::SendRequest<backend::SSIResponeData>(url, Method::Post, &form, &headers, ok, fail, false);
    }

    // Marks the call ended before running the callback, so reports that arrive during or after it
    // are dropped. RaiseFail comes last and runs even when no callback is set.
    void Fail(int status, std::string msg) {
        if (fellBack || ended) return;
        ended = true;
        backend::ResponseData data;
        data.code = status;
        data.msg = std::move(msg);
        if (fail) {
            try {
                // A throwing callback is logged and swallowed here, otherwise RaiseFail below
                // would be skipped.
                fail(data);
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("failure callback of the pose model threw: ") + e.what(), kChannel);
            } catch (...) {
                engine::Log::Error("failure callback of the pose model threw", kChannel);
            }
        }
        HttpRequest::RaiseFail(status);
    }

    void Body(const std::string& bytes) {
        engine::Log::Debug("SSIDataLenght: " + std::to_string(bytes.size()), kChannel);
        if (bytes.empty()) {
            Fallback();
            return;
        }
        std::string error;
        std::shared_ptr<Morvexa::DetectRedis> model;
        try {
            model = Morvexa::DetectRedis::Parse(bytes, &error);
        } catch (const std::exception& e) {
            // The model stays null after a throw, so this case joins the unreadable-model path
            // below with its own error text.
            error = e.what();
        }
        if (!model) {
            engine::Log::Error("Request Fail! Data Error:" + platform::UrlWithoutQuery(url) + "\n" + error, kChannel);
            // substr clamps to the length: a 1000-byte body gives its first 256 bytes, a 40-byte
            // body all 40.
            Fail(200, "data error:" + bytes.substr(0, kBodyExcerpt) + "ToType:DetectRedis" + error);
            return;
        }
        // Set before ok runs, and even without an ok, so a later status text or failure report
        // cannot start the fallback.
        ended = true;
        if (!ok) return;
        backend::SSIResponeData reply;
        reply.data = std::move(model);
        try {
            ok(reply);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("success callback of the pose model threw: ") + e.what(), kChannel);
        } catch (...) {
            engine::Log::Error("success callback of the pose model threw", kChannel);
        }
    }

    void Status(const std::string& text) {
        engine::Log::Debug(text, kChannel);
        if (text.rfind(kErrorStatusText, 0) != 0) return;  // progress dots or the success line
        if (text.find("405") != std::string::npos || text.find("400") != std::string::npos ||
            text.find("500") != std::string::npos) {
            Fallback();
            return;
        }
        // Any other error status would leave the page waiting: tell it, as
        // the request layer tells an error status.
        int status = std::atoi(text.c_str() + kErrorStatusText.size());
        size_t mark = text.find(kMessageMark);
        std::string body = mark == std::string::npos ? std::string() : text.substr(mark + kMessageMark.size());
        engine::Log::Error(platform::UrlWithoutQuery(url) + "\n" + body, kChannel);
        Fail(status, std::move(body));
    }
};

}  // namespace

std::string MorvexaWebAPIPoseModel::GetSSIModelURL() {
    return MorvexaWebAPIBase::SplicingServeAddressFullApiURL("/vask-api/detect/getSSIModel");
}

void MorvexaWebAPIPoseModel::GetSSIModel(const std::string& videoUuid, Success<backend::SSIResponeData> ok,
                                         Failure fail) {
    // Each handler holds this shared pointer, so the state lives until the last of them is
    // released.
    auto call = std::make_shared<ModelCall>();
    call->url = GetSSIModelURL();
    call->form.AddField("videoUuid", videoUuid);
    call->headers = MorvexaWebAPIBase::TokenHeader();
    call->ok = std::move(ok);
    call->fail = std::move(fail);
    engine::Log::Debug("____GetSSIModel____", kChannel);
    CoroutineNotBehavior::StartCoroutine(
        HttpRequest::RunDownload(
            call->url, Method::Get, call->form, call->headers, [call](const std::string& bytes) { call->Body(bytes); },
            [call](const backend::ResponseData&) { call->Fallback(); },
            [call](const std::string& status) { call->Status(status); }),
        false);
}
