#pragma once

#include <memory>
#include <thread>

#include "platform/http/HttpClient.h"

namespace engine {
class MainThreadQueue;
}

namespace platform {

// HTTP over libcurl's multi interface, driven by one worker thread. Send may
// be called from any thread; every completion is posted to the queue given
// at construction and runs when the main loop drains it.
//
// Destroy it on the main thread. The destructor stops the worker, then calls
// every callback not delivered yet, right there: requests still in flight end
// as Aborted; replies already received but not drained keep their outcome.
// Completions still sitting in the queue then find nothing to do, so no
// callback runs after the destructor has returned. A Send made from one of
// those callbacks is answered at once with Aborted.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(engine::MainThreadQueue& queue);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpRequestHandle Send(HttpClientRequest request, Callback onDone) override;

    // Requests whose callback has not run yet.
    size_t PendingCount() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
    std::thread worker_;
};

}  // namespace platform
