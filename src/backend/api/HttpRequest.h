#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/JsonBinding.h"
#include "backend/records/ResponseData.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "platform/http/HttpClient.h"
#include "platform/http/UrlEncoding.h"

// An ordered list of form fields; a name may repeat.
class WWWForm {
public:
    void AddField(std::string name, std::string value) { fields_.push_back({std::move(name), std::move(value), {}}); }
    void AddField(std::string name, int value) { AddField(std::move(name), std::to_string(value)); }
    const std::vector<platform::HttpFormField>& Fields() const { return fields_; }
    bool Empty() const { return fields_.empty(); }

private:
    std::vector<platform::HttpFormField> fields_;
};

using HeaderDictionary = std::map<std::string, std::string>;

struct MorvexaWebAPIUtility {
    // name, value, name, value ...: a form with one field per pair; none when
    // the list is absent or its count is odd.
    static std::optional<WWWForm> CreateWWWForm(const std::vector<std::string>* texts);
    static std::optional<WWWForm> CreateWWWForm(const std::vector<std::string>& texts) { return CreateWWWForm(&texts); }
};

// The request layer under every server call: sends through the platform HTTP
// client, reads the JSON reply into the record, and calls the success
// callback when the record's code is 0. Every other outcome calls the
// failure callback and then raises WebRequestFailEvent. Main thread only.
class HttpRequest {
public:
    using Method = platform::HttpMethod;
    template <class T>
    using Success = std::function<void(const T&)>;
    using Failure = std::function<void(const backend::ResponseData&)>;

    template <class T>
    static platform::HttpRequestHandle SendRequest(const std::string& url, Method method, const WWWForm* form,
                                                   const HeaderDictionary* headers, Success<T> success,
                                                   Failure fail, bool jsonUtility);
    static platform::HttpRequestHandle SendRequest(const std::string& url, Method method, const WWWForm* form,
                                                   const HeaderDictionary* headers,
                                                   Success<backend::ResponseData> success, Failure fail) {
        return SendRequest<backend::ResponseData>(url, method, form, headers, std::move(success), std::move(fail),
                                                  true);
    }

    // Always GET: each segment joined to the URL with exactly one "/".
    template <class T>
    static platform::HttpRequestHandle SendPathRequest(const std::string& url, const std::vector<std::string>* segments,
                                                       const HeaderDictionary* headers, Success<T> success,
                                                       Failure fail, bool jsonUtility);

    // The body is the JSON text; a GET is refused (no handle, no callback).
    template <class T>
    static std::optional<platform::HttpRequestHandle> SendJsonRequest(const std::string& url, Method method,
                                                                      const std::string& json,
                                                                      const HeaderDictionary* headers,
                                                                      Success<T> success, Failure fail,
                                                                      bool jsonUtility);

    // A raw download as a routine: status text grows by "." every 0.1 s while
    // it runs; the reply bytes go to `success`.
    static engine::Routine RunDownload(std::string url, Method method, std::optional<WWWForm> form,
                                       std::optional<HeaderDictionary> headers,
                                       std::function<void(const std::string& bytes)> success, Failure fail,
                                       std::function<void(const std::string& status)> status);
    static void StartDownload(std::string url, Method method, std::optional<WWWForm> form,
                              std::optional<HeaderDictionary> headers,
                              std::function<void(const std::string& bytes)> success, Failure fail,
                              std::function<void(const std::string& status)> status);

    static void SetHeader(platform::HttpClientRequest& request, const HeaderDictionary* headers);
    static std::string FormFiledsToString(const std::vector<platform::HttpFormField>* fields);

    // The client every request goes through. Without one set, a libcurl
    // client bound to the current App's main-thread queue is made on first
    // use and dropped with that App.
    static void SetClient(std::shared_ptr<platform::HttpClient> client);
    static platform::HttpClient& Client();
    // No reply within this many seconds is the no-reply failure.
    static void SetTimeoutSeconds(double seconds);
    static double TimeoutSeconds();

    // Internal: the reply handling shared by the three kinds of request.
    struct Reply {
        std::string url;
        std::string typeName;
        // Reads the reply text into the record (false, with the reason, when
        // it cannot be read) and hands out its envelope.
        std::function<bool(const std::string& text, std::string& error, backend::ResponseData*& record)> read;
        std::function<void()> success;  // calls the success callback with the read record
        Failure fail;
    };
    static void Handle(const platform::HttpOutcome& outcome, const Reply& reply);
    static platform::HttpRequestHandle Send(platform::HttpClientRequest request, Reply reply);
    static platform::HttpClientRequest Build(const std::string& url, Method method, const WWWForm* form,
                                             const HeaderDictionary* headers);
    static void RaiseFail(int code);
    template <class T>
    static Reply MakeReply(const std::string& url, Success<T> success, Failure fail, bool jsonUtility);
};

// Runs routines of static code on a temporary object named "Coroutine",
// destroyed when the routine ends; persistent ones survive scene loads.
class CoroutineNotBehavior : public engine::Component {
public:
    static engine::RoutineHandle StartCoroutine(engine::Routine routine, bool persistent);
};

template <class T>
HttpRequest::Reply HttpRequest::MakeReply(const std::string& url, Success<T> success, Failure fail, bool jsonUtility) {
    auto record = std::make_shared<std::optional<T>>();
    Reply reply;
    reply.url = url;
    reply.typeName = backend::JsonTypeName<T>();
    auto reader = jsonUtility ? backend::JsonReader::Engine : backend::JsonReader::Full;
    reply.read = [record, reader](const std::string& text, std::string& error, backend::ResponseData*& out) {
        *record = backend::ParseReply<T>(text, reader, &error);
        if (!record->has_value()) return false;
        out = &**record;
        return true;
    };
    reply.success = [record, success = std::move(success)] {
        if (success) success(**record);
    };
    reply.fail = std::move(fail);
    return reply;
}

template <class T>
platform::HttpRequestHandle HttpRequest::SendRequest(const std::string& url, Method method, const WWWForm* form,
                                                     const HeaderDictionary* headers, Success<T> success,
                                                     Failure fail, bool jsonUtility) {
    return Send(Build(url, method, form, headers), MakeReply<T>(url, std::move(success), std::move(fail), jsonUtility));
}

template <class T>
platform::HttpRequestHandle HttpRequest::SendPathRequest(const std::string& url,
                                                         const std::vector<std::string>* segments,
                                                         const HeaderDictionary* headers, Success<T> success,
                                                         Failure fail, bool jsonUtility) {
    std::string full = url;
    if (segments) {
        for (const auto& segment : *segments) {
            if (full.empty() || full.back() != '/') full += '/';
            full += segment;
        }
    }
    return SendRequest<T>(full, Method::Get, nullptr, headers, std::move(success), std::move(fail), jsonUtility);
}

template <class T>
std::optional<platform::HttpRequestHandle> HttpRequest::SendJsonRequest(const std::string& url, Method method,
                                                                        const std::string& json,
                                                                        const HeaderDictionary* headers,
                                                                        Success<T> success, Failure fail,
                                                                        bool jsonUtility) {
    if (method == Method::Get) {
        engine::Log::Error("This func not sup Get", "http");
        return std::nullopt;
    }
    platform::HttpClientRequest request;
    request.method = method;
    request.url = url;
    SetHeader(request, headers);
    request.headers.emplace_back("Content-Type", "application/json; charset=UTF-8");
    request.body = platform::HttpBody::Raw(json, "application/json; charset=UTF-8");
    return Send(std::move(request), MakeReply<T>(url, std::move(success), std::move(fail), jsonUtility));
}
