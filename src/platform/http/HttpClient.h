#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/http/HttpTypes.h"

namespace platform {

// What a client offers a handle; implementations keep it alive as long as
// they run, handles only hold it weakly.
class HttpRequestControl {
public:
    virtual ~HttpRequestControl() = default;
    virtual void Abort(uint64_t id) = 0;
    // True until the completion callback of `id` has been called.
    virtual bool IsPending(uint64_t id) const = 0;
};

// Lets a caller abort a request it no longer needs. Copyable; a default or
// outlived handle does nothing.
class HttpRequestHandle {
public:
    HttpRequestHandle() = default;
    HttpRequestHandle(std::weak_ptr<HttpRequestControl> control, uint64_t id)
        : control_(std::move(control)), id_(id) {}

    // The request ends as Aborted: its callback still comes (once, on the
    // main thread), with kind Aborted, even if a reply had already arrived
    // but was not delivered yet. Does nothing once the callback has run.
    void Abort() const;
    bool IsPending() const;
    uint64_t Id() const { return id_; }
    bool IsValid() const { return id_ != 0; }

private:
    std::weak_ptr<HttpRequestControl> control_;
    uint64_t id_ = 0;
};

// An HTTP client whose completions arrive on the main thread. Every sent
// request gets its callback exactly once (reply, failure, abort or the
// client's shutdown), never from inside Send.
class HttpClient {
public:
    using Callback = std::function<void(const HttpOutcome&)>;

    virtual ~HttpClient() = default;

    virtual HttpRequestHandle Send(HttpClientRequest request, Callback onDone) = 0;
};

}  // namespace platform
