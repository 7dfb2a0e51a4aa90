/*
 * Sends HTTP requests, sorts their outcomes into success or failure callbacks, and hosts routines
 * started from static code. Build shapes the request, Send adds the timeout and hands it to the
 * shared client, and the client's callback runs Handle with the Reply that travelled along.
 * Downloads share Build and the client but skip Handle: RunDownload polls a flag set by its own
 * callback. Client and timeout live in one function-local state without a lock, so calls belong on
 * the main thread.
 */
#include "backend/api/HttpRequest.h"

#include <exception>

#include "backend/api/WebRequestFailEvent.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "framework/EventComponent.h"
#include "platform/http/CurlHttpClient.h"
#include "shell/MorvexaConfig.h"

namespace {

// boundApp is null for a client given through SetClient, which tells the destroy hook whether the
// client is its to drop.
struct ClientState {
    std::shared_ptr<platform::HttpClient> client;
    engine::App* boundApp = nullptr;  // the App a default client posts to
    double timeout = MorvexaConfig::WebRequestimeOut;
};

ClientState& State() {
    static ClientState state;
    return state;
}

constexpr size_t kMultipartThreshold = 256;
constexpr const char* kTextPart = "text/plain; charset=utf-8";

// Exceptions stop here so that the RaiseFail that follows in the callers still runs.
void SafeFail(const HttpRequest::Failure& fail, const backend::ResponseData& data, const std::string& url) {
    if (!fail) return;
    try {
        fail(data);
    } catch (const std::exception& e) {
        engine::Log::Error("failure callback of " + platform::UrlWithoutQuery(url) + " threw: " + e.what(), "http");
    } catch (...) {
        engine::Log::Error("failure callback of " + platform::UrlWithoutQuery(url) + " threw", "http");
    }
}

}  // namespace

// The list a, 1, b, 2 gives the fields a=1 and b=2; three strings give none, and an empty list
// gives an empty form.
std::optional<WWWForm> MorvexaWebAPIUtility::CreateWWWForm(const std::vector<std::string>* texts) {
    if (!texts || texts->size() % 2 != 0) return std::nullopt;
    WWWForm form;
    for (size_t i = 0; i < texts->size(); i += 2) form.AddField((*texts)[i], (*texts)[i + 1]);
    return form;
}

void HttpRequest::SetClient(std::shared_ptr<platform::HttpClient> client) {
    auto& s = State();
    s.client = std::move(client);
    // With no bound App, a hook left by an earlier default client does not match the running App
    // and leaves this client in place.
    s.boundApp = nullptr;
}

platform::HttpClient& HttpRequest::Client() {
    auto& s = State();
    if (!s.client) {
        engine::App* app = engine::App::Current();
        if (!app) throw std::logic_error("HttpRequest needs a running engine::App or a client set");
        s.client = std::make_shared<platform::CurlHttpClient>(app->Queue());
        s.boundApp = app;
        // The client posts to this App's queue, so it must not outlive the App. The hook checks
        // boundApp again because SetClient may have replaced the client since.
        app->destroyHooks.push_back([] {
            auto& st = State();
            if (st.boundApp == engine::App::Current()) {
                st.client.reset();
                st.boundApp = nullptr;
            }
        });
    }
    return *s.client;
}

void HttpRequest::SetTimeoutSeconds(double seconds) { State().timeout = seconds; }
double HttpRequest::TimeoutSeconds() { return State().timeout; }

void HttpRequest::SetHeader(platform::HttpClientRequest& request, const HeaderDictionary* headers) {
    if (!headers) return;
    for (const auto& [name, value] : *headers) request.headers.emplace_back(name, value);
}

std::string HttpRequest::FormFiledsToString(const std::vector<platform::HttpFormField>* fields) {
    std::string out;
    if (!fields) return out;
    for (const auto& f : *fields) out += f.name + ":" + f.value + "\n";
    return out;
}

// A GET carries its fields in the query and has no body; the other methods carry them in the body,
// or send none when form is null.
platform::HttpClientRequest HttpRequest::Build(const std::string& url, Method method, const WWWForm* form,
                                               const HeaderDictionary* headers) {
    platform::HttpClientRequest request;
    request.method = method;
    request.url = url;
    if (method == Method::Get) {
        if (form && !form->Empty()) request.url = platform::AppendQuery(url, platform::EncodeForm(form->Fields()));
    } else if (form) {
        if (platform::HasValueLongerThan(form->Fields(), kMultipartThreshold)) {
            // Copied because each part needs its content type set and the form is const.
            auto fields = form->Fields();
            for (auto& f : fields) f.contentType = kTextPart;
            request.body = platform::HttpBody::Multipart(std::move(fields));
        } else {
            request.body = platform::HttpBody::UrlEncoded(form->Fields());
        }
    }
    SetHeader(request, headers);
    return request;
}

platform::HttpRequestHandle HttpRequest::Send(platform::HttpClientRequest request, Reply reply) {
    // Read at send time, so a changed timeout applies to later requests only.
    request.timeoutSeconds = TimeoutSeconds();
    return Client().Send(std::move(request),
                         [reply = std::move(reply)](const platform::HttpOutcome& outcome) { Handle(outcome, reply); });
}

void HttpRequest::RaiseFail(int code) {
    if (auto* bus = fw::Registry::Get<fw::EventComponent>()) bus->Fire(nullptr, WebRequestFailEvent::Create(code));
}

// Checks run from the transport inwards: a reply at all, the HTTP status, a readable record, then
// the record's own code. With status 200 and record code 5, the failure callback gets the record
// with 5 while the event carries 200.
void HttpRequest::Handle(const platform::HttpOutcome& outcome, const Reply& reply) {
    const std::string logUrl = platform::UrlWithoutQuery(reply.url);
    if (!outcome.HasReply()) {
        backend::ResponseData data;
        data.code = -1;
        data.msg = "Request Fail!";
        SafeFail(reply.fail, data, reply.url);
        RaiseFail(-1);
        return;
    }
    const int status = outcome.status;
    if (!outcome.IsSuccessStatus()) {
        engine::Log::Error(logUrl + "\n" + outcome.body, "http");
        backend::ResponseData data;
        data.code = status;
        data.msg = outcome.body;
        SafeFail(reply.fail, data, reply.url);
        RaiseFail(status);
        return;
    }
    std::string error;
    // Points into the record owned by the reply's closures, so it is valid as long as the reply
    // is.
    backend::ResponseData* record = nullptr;
    bool readOk = false;
    try {
        readOk = reply.read(outcome.body, error, record) && record;
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!readOk) {
        engine::Log::Error("Request Fail! Data Error:" + logUrl + "\n" + error, "http");
        engine::Log::Error("Request Fail:" + outcome.body, "http");
        backend::ResponseData data;
        data.code = status;
        data.msg = "data error:" + outcome.body + "ToType:" + reply.typeName + error;
        SafeFail(reply.fail, data, reply.url);
        RaiseFail(status);
        return;
    }
    if (record->code != 0) {
        engine::Log::Error("Request Fail:" + logUrl + "\n" + outcome.body, "http");
        SafeFail(reply.fail, *record, reply.url);
        RaiseFail(status);
        return;
    }
    engine::Log::Info("Request Success:" + logUrl, "http");
    // A throwing success callback is contained here: it is not turned into a
    // failure, so a page never hears both outcomes of one request.
    try {
        reply.success();
    } catch (const std::exception& e) {
        engine::Log::Error("success callback of " + logUrl + " threw: " + e.what(), "http");
    } catch (...) {
        engine::Log::Error("success callback of " + logUrl + " threw", "http");
    }
}

// Arguments are taken by value because the routine outlives the call that made it; references
// could dangle after the first wait. An HTTP error status is told through the status callback
// alone; fail and the event are for a missing reply.
engine::Routine HttpRequest::RunDownload(std::string url, Method method, std::optional<WWWForm> form,
                                         std::optional<HeaderDictionary> headers,
                                         std::function<void(const std::string& bytes)> success, Failure fail,
                                         std::function<void(const std::string& status)> status) {
    // Owned by both the routine and the client callback, so a late outcome still has somewhere to
    // write if the routine is gone.
    struct Shared {
        bool done = false;
        platform::HttpOutcome outcome;
    };
    auto shared = std::make_shared<Shared>();
    auto request = Build(url, method, form ? &*form : nullptr, headers ? &*headers : nullptr);
    request.timeoutSeconds = TimeoutSeconds();
    Client().Send(std::move(request), [shared](const platform::HttpOutcome& o) {
        shared->outcome = o;
        shared->done = true;
    });
    std::string text = ".";
    while (!shared->done) {
        co_await engine::WaitSeconds(0.1);
        // The outcome may have come during the wait; then no further dot is reported. Otherwise
        // the first report is two dots, as the text starts with one.
        if (shared->done) break;
        text += ".";
        if (status) status(text);
    }
    text.clear();
    const auto& o = shared->outcome;
    if (o.HasReply()) {
        if (o.IsSuccessStatus()) {
            if (success) success(o.body);
            text = "Download Scuess";
        } else {
            text = "Request finished Successfully, but the server sent an error. Status Code: " +
                   std::to_string(o.status) + "-" + o.reason + " Message: " + o.body;
        }
        if (status) status(text);
    } else {
        backend::ResponseData data;
        data.code = -1;
        data.msg = "Request Fail!";
        SafeFail(fail, data, url);
        RaiseFail(-1);
    }
}

void HttpRequest::StartDownload(std::string url, Method method, std::optional<WWWForm> form,
                                std::optional<HeaderDictionary> headers,
                                std::function<void(const std::string& bytes)> success, Failure fail,
                                std::function<void(const std::string& status)> status) {
    CoroutineNotBehavior::StartCoroutine(RunDownload(std::move(url), method, std::move(form), std::move(headers),
                                                     std::move(success), std::move(fail), std::move(status)),
                                         false);
}

namespace {
// Taking the routine by value keeps it in this frame while it runs; the host goes only after it
// has ended.
engine::Routine RunThenDestroy(engine::Routine routine, engine::GameObject* host) {
    co_await std::move(routine);
    engine::GameObject::Destroy(host);
}
}  // namespace

engine::RoutineHandle CoroutineNotBehavior::StartCoroutine(engine::Routine routine, bool persistent) {
    engine::GameObject* go = engine::GameObject::Create("Coroutine");
    auto* host = go->AddComponent<CoroutineNotBehavior>();
    if (persistent) engine::GameObject::DontDestroyOnLoad(go);
    // The static StartCoroutine of this class hides the inherited one, so the base class must be
    // named.
    return host->engine::Component::StartCoroutine(RunThenDestroy(std::move(routine), go));
}
