/*
 * Runs HTTP requests on one worker thread with libcurl's multi interface and hands results back
 * through the main-thread queue. Send records an entry and queues the request; the worker starts
 * it, drives it and calls Complete, which stores the outcome and posts Deliver, where the callback
 * runs. Core's mutex guards the state both sides share, and callbacks run with it released. An
 * entry stays until its callback is taken, so an accepted request is answered once: by Deliver, or
 * by the destructor if it is still left then.
 */
#include "platform/http/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "platform/http/UrlEncoding.h"

namespace platform {
namespace {

constexpr std::string_view kChannel = "http";
constexpr long kMaxHostConnections = 6;

// Exceptions stop here: they would otherwise unwind into the queue, or out of the client's
// destructor, where they would end the process. An empty callback is allowed and skipped.
void RunCallback(const HttpClient::Callback& cb, const HttpOutcome& outcome) {
    if (!cb) return;
    try {
        cb(outcome);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("HTTP completion callback threw: ") + e.what(), kChannel);
    } catch (...) {
        engine::Log::Error("HTTP completion callback threw an unknown exception", kChannel);
    }
}

// The size test keeps std::equal inside b, and the casts are needed because tolower is undefined
// for negative char values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// One transfer as the worker sees it; lives from curl_multi_add_handle to
// the removal of its easy handle.
struct Transfer {
    uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    std::string response;
    std::string reason;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The easy handle must have left the multi handle by now, which finish and the end of
    // RunWorker see to. When StartTransfer gives up, it was never added.
    ~Transfer() {
        if (mime) curl_mime_free(mime);
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }
};

// The largest reply body the app takes (course videos are streamed, not
// read into memory); a larger one ends the transfer as an error.
constexpr size_t kMaxReplyBytes = size_t{256} << 20;

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Taking fewer bytes than offered makes libcurl end the transfer with a write error, which
    // reaches the caller as ConnectionError. The limit is 268,435,456 bytes; a reply of exactly
    // that size still passes.
    if (t->response.size() + n > kMaxReplyBytes) return 0;  // aborts this transfer
    try {
        t->response.append(data, n);
    } catch (...) {
        return 0;  // no exception may cross libcurl's C frames
    }
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // "HTTP/1.1 404 Not Found\r\n": the reason is what follows the code.
        // Interim lines (100 Continue) are overwritten by the final one.
        t->reason.clear();
        size_t first = line.find(' ');
        // For "HTTP/1.1 404 Not Found" first is 8 and second is 12, so rest starts at "Not Found".
        // A status line without a second space leaves the reason empty.
        size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second != std::string_view::npos) {
            std::string_view rest = line.substr(second + 1);
            while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
            t->reason = std::string(rest);
        }
    }
    return size * count;
}

// libcurl's global set-up has to come before its other calls, so the constructor runs this before
// it starts the worker.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Owned through shared_ptr so that queued closures can hold a weak reference and do nothing once
// it is gone.
struct CurlHttpClient::Core final : HttpRequestControl, std::enable_shared_from_this<Core> {
    // outcome stays empty until Complete fills it. aborted outranks it, even when a reply has
    // already come in.
    struct Entry {
        HttpClient::Callback callback;
        std::optional<HttpOutcome> outcome;
        bool aborted = false;
    };

    explicit Core(engine::MainThreadQueue& q) : queue(q) {}

    engine::MainThreadQueue& queue;
    mutable std::mutex mutex;
    std::map<uint64_t, Entry> entries;  // every request whose callback has not run
    std::deque<std::pair<uint64_t, HttpClientRequest>> incoming;
    std::vector<uint64_t> abortRequests;
    bool stopping = false;
    bool alive = true;
    uint64_t nextId = 1;
    CURLM* multi = nullptr;  // set by the worker; woken under `mutex`

    // Call with mutex held, so the worker cannot clean up multi during the wakeup. Before multi is
    // set there is nothing to wake: the worker finds the queued work on its first pass.
    void Wake() {
        if (multi) curl_multi_wakeup(multi);
    }

    void Abort(uint64_t id) override {
        std::lock_guard lock(mutex);
        auto it = entries.find(id);
        if (it == entries.end() || it->second.aborted) return;
        it->second.aborted = true;
        // With an outcome already stored the transfer is over, and Deliver swaps in Aborted by
        // itself.
        if (!it->second.outcome) {
            abortRequests.push_back(id);
            Wake();
        }
    }

    bool IsPending(uint64_t id) const override {
        std::lock_guard lock(mutex);
        return entries.count(id) != 0;
    }

    // Worker side: records the outcome and posts its delivery.
    void Complete(uint64_t id, HttpOutcome outcome) {
        {
            std::lock_guard lock(mutex);
            auto it = entries.find(id);
            // The first outcome wins. An aborted request may come here twice, once from its own
            // end and once from the abort list.
            if (it == entries.end() || it->second.outcome) return;
            if (it->second.aborted) outcome = HttpOutcome::NoReply(HttpOutcomeKind::Aborted, "aborted");
            it->second.outcome = std::move(outcome);
        }
        std::weak_ptr<Core> weak = weak_from_this();
        queue.Post([weak, id] {
            if (auto core = weak.lock()) core->Deliver(id);
        });
    }

    // Main-thread side.
    void Deliver(uint64_t id) {
        HttpClient::Callback cb;
        HttpOutcome outcome;
        {
            std::lock_guard lock(mutex);
            if (!alive) return;
            auto it = entries.find(id);
            if (it == entries.end() || !it->second.outcome) return;
            outcome = it->second.aborted ? HttpOutcome::NoReply(HttpOutcomeKind::Aborted, "aborted")
                                         : std::move(*it->second.outcome);
            // Taken out and erased before the call, so the callback can send or abort without a
            // deadlock and finds this request no longer pending.
            cb = std::move(it->second.callback);
            entries.erase(it);
        }
        RunCallback(cb, outcome);
    }

    void RunWorker();
    std::unique_ptr<Transfer> StartTransfer(uint64_t id, const HttpClientRequest& request, std::string& error);
};

std::unique_ptr<Transfer> CurlHttpClient::Core::StartTransfer(uint64_t id, const HttpClientRequest& request,
                                                              std::string& error) {
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->easy = curl_easy_init();
    if (!t->easy) {
        error = "could not create a transfer";
        return nullptr;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Lets RunWorker get from a finished handle back to its Transfer. The address stays good
    // because moving the unique_ptr does not move the object.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request.timeoutSeconds > 0) {
        // libcurl reads 0 as no limit, so tiny values are raised to 1 ms: 0.0004 s would be cut to
        // 0 but gives 1, and 2.5 s gives 2500.
        auto ms = static_cast<long>(std::max(1.0, request.timeoutSeconds * 1000.0));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms);
    }

    bool callerContentType = false;
    for (const auto& [name, value] : request.headers) {
        // A bad header is dropped and the request still goes out. A line break, or a ':' in the
        // name, would change how the header line is split.
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos) {
            engine::Log::Warning("dropped a malformed request header", kChannel);
            continue;
        }
        if (EqualsNoCase(name, "Content-Type")) callerContentType = true;
        // "Name;" is libcurl's way to send a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    // The caller's Content-Type wins over the one that fits the body. A bare "Content-Type:" tells
    // libcurl to leave out the header it would add itself.
    auto addOwnContentType = [&](const std::string& type) {
        if (callerContentType) return;
        std::string line = type.empty() ? std::string("Content-Type:") : "Content-Type: " + type;
        t->headers = curl_slist_append(t->headers, line.c_str());
    };
    // Bodies are small; waiting for 100-continue only adds a round trip.
    t->headers = curl_slist_append(t->headers, "Expect:");

    if (request.method == HttpMethod::Get) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        if (request.method == HttpMethod::Post) curl_easy_setopt(e, CURLOPT_POST, 1L);
        else curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
        const HttpBody& body = request.body;
        switch (body.kind) {
            case HttpBody::Kind::None:
                // An explicit empty body; without it, a POST would make libcurl read one through
                // its default read callback.
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
                curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, "");
                addOwnContentType("");  // no body, so no content type
                break;
            case HttpBody::Kind::UrlEncodedForm: {
                std::string encoded = EncodeForm(body.fields);
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(encoded.size()));
                curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, encoded.c_str());
                addOwnContentType("application/x-www-form-urlencoded");
                break;
            }
            case HttpBody::Kind::Raw:
                // The size goes first because COPYPOSTFIELDS uses it for its copy, so zero bytes
                // inside the body survive. Without it the body would end at the first one.
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.raw.size()));
                curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.raw.c_str());
                addOwnContentType(body.rawContentType);
                break;
            case HttpBody::Kind::MultipartForm: {
                // No Content-Type is added for this kind: libcurl writes one that carries the part
                // boundary.
                t->mime = curl_mime_init(e);
                for (const auto& f : body.fields) {
                    curl_mimepart* part = curl_mime_addpart(t->mime);
                    curl_mime_name(part, f.name.c_str());
                    curl_mime_data(part, f.value.data(), f.value.size());
                    if (!f.contentType.empty()) curl_mime_type(part, f.contentType.c_str());
                }
                for (const auto& file : body.files) {
                    curl_mimepart* part = curl_mime_addpart(t->mime);
                    curl_mime_name(part, file.name.c_str());
                    curl_mime_data(part, file.bytes.data(), file.bytes.size());
                    curl_mime_filename(part, file.fileName.c_str());
                    curl_mime_type(part, file.contentType.empty() ? "application/octet-stream"
                                                                  : file.contentType.c_str());
                }
                curl_easy_setopt(e, CURLOPT_MIMEPOST, t->mime);
                break;
            }
        }
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    // Done last, when the options are in place. On failure t goes out of scope and frees the
    // handle, headers and form.
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        error = "could not start the transfer";
        return nullptr;
    }
    return t;
}

void CurlHttpClient::Core::RunWorker() {
    CURLM* m = curl_multi_init();
    // Servers that spend a thread per connection (the stand-in servers do)
    // choke on dozens of parallel keep-alive connections; queueing above a
    // few per host costs little and keeps them responsive.
    curl_multi_setopt(m, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
    {
        std::lock_guard lock(mutex);
        multi = m;
    }
    std::unordered_map<uint64_t, std::unique_ptr<Transfer>> active;

    // Takes the handle out of the multi before the Transfer is destroyed, then reports. An id no
    // longer in active is fine, as Complete drops a second outcome.
    auto finish = [&](uint64_t id, HttpOutcome outcome) {
        auto it = active.find(id);
        if (it != active.end()) {
            curl_multi_remove_handle(m, it->second->easy);
            active.erase(it);
        }
        Complete(id, std::move(outcome));
    };

    while (true) {
        std::deque<std::pair<uint64_t, HttpClientRequest>> starting;
        std::vector<uint64_t> aborting;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            starting.swap(incoming);
            aborting.swap(abortRequests);
        }
        for (auto& [id, request] : starting) {
            std::string error;
            auto t = StartTransfer(id, request, error);
            if (t) active.emplace(id, std::move(t));
            else Complete(id, HttpOutcome::NoReply(HttpOutcomeKind::ConnectionError, error));
        }
        // Comes after the starts, so a request aborted while still queued is already in active and
        // is removed before curl_multi_perform drives it.
        for (uint64_t id : aborting) finish(id, HttpOutcome::NoReply(HttpOutcomeKind::Aborted, "aborted"));

        int running = 0;
        curl_multi_perform(m, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            // Copied before finish runs, since removing the handle makes msg invalid.
            CURLcode result = msg->data.result;
            HttpOutcome outcome;
            // CURLE_OK means that a reply came in, whatever its status: a 404 is a Reply too.
            if (result == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
                outcome = HttpOutcome::Reply(static_cast<int>(status), std::move(t->response), t->reason);
            } else {
                std::string error = t->errorBuffer[0] ? std::string(t->errorBuffer) : curl_easy_strerror(result);
                outcome = HttpOutcome::NoReply(
                    result == CURLE_OPERATION_TIMEDOUT ? HttpOutcomeKind::TimedOut : HttpOutcomeKind::ConnectionError,
                    std::move(error));
            }
            finish(t->id, std::move(outcome));
        }
        // Returns on socket activity, on Wake or after 1000 ms. A Wake sent since the queues were
        // read is not lost: it makes this call return at once.
        curl_multi_poll(m, nullptr, 0, 1000, nullptr);
    }

    for (auto& [id, t] : active) curl_multi_remove_handle(m, t->easy);
    active.clear();
    {
        std::lock_guard lock(mutex);
        // Cleared under the mutex before the cleanup, so a late Wake finds null and not a freed
        // handle.
        multi = nullptr;
    }
    curl_multi_cleanup(m);
}

CurlHttpClient::CurlHttpClient(engine::MainThreadQueue& queue) : core_(std::make_shared<Core>(queue)) {
    InitCurlOnce();
    worker_ = std::thread([core = core_] { core->RunWorker(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
        core_->Wake();
    }
    if (worker_.joinable()) worker_.join();

    std::map<uint64_t, Core::Entry> left;
    {
        std::lock_guard lock(core_->mutex);
        // From here queued Deliver calls return early, so an entry taken over below cannot be
        // answered twice.
        core_->alive = false;
        left.swap(core_->entries);
        core_->incoming.clear();
    }
    // Runs on the destroying thread, in order of id. A reply that came in but was not yet
    // delivered is still handed over, unless it was aborted.
    for (auto& [id, entry] : left) {
        HttpOutcome outcome = (entry.outcome && !entry.aborted)
                                  ? std::move(*entry.outcome)
                                  : HttpOutcome::NoReply(HttpOutcomeKind::Aborted, "the HTTP client shut down");
        RunCallback(entry.callback, outcome);
    }
}

HttpRequestHandle CurlHttpClient::Send(HttpClientRequest request, Callback onDone) {
    uint64_t id = 0;
    {
        std::lock_guard lock(core_->mutex);
        if (!core_->stopping && core_->alive) {
            id = core_->nextId++;
            core_->entries.emplace(id, Core::Entry{std::move(onDone), std::nullopt, false});
            core_->incoming.emplace_back(id, std::move(request));
            core_->Wake();
        }
    }
    // 0 can mean refused because nextId starts at 1. onDone is moved from only on the accepted
    // path, so it is still usable here, and it runs before Send returns.
    if (id == 0) {
        RunCallback(onDone, HttpOutcome::NoReply(HttpOutcomeKind::Aborted, "the HTTP client shut down"));
        return {};
    }
    return HttpRequestHandle(core_, id);
}

size_t CurlHttpClient::PendingCount() const {
    std::lock_guard lock(core_->mutex);
    // Finished requests count too while their callback has not been taken.
    return core_->entries.size();
}

}  // namespace platform
