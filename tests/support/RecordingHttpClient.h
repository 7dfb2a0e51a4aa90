#pragma once

#include <mutex>
#include <vector>

#include "platform/http/CurlHttpClient.h"
#include "platform/http/HttpClient.h"

namespace testing_support {

// Records each request as the app built it, then sends it for real through
// libcurl, so end-to-end tests can check both the wire and the reply.
class RecordingHttpClient final : public platform::HttpClient {
public:
    explicit RecordingHttpClient(engine::MainThreadQueue& queue) : inner_(queue) {}

    platform::HttpRequestHandle Send(platform::HttpClientRequest request, Callback onDone) override {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        return inner_.Send(std::move(request), std::move(onDone));
    }

    std::vector<platform::HttpClientRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    platform::HttpClientRequest Last() const {
        std::lock_guard lock(mutex_);
        return requests_.empty() ? platform::HttpClientRequest{} : requests_.back();
    }
    size_t Count() const {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    // Requests whose callback has not run yet.
    size_t Pending() const { return inner_.PendingCount(); }

private:
    platform::CurlHttpClient inner_;
    mutable std::mutex mutex_;
    std::vector<platform::HttpClientRequest> requests_;
};

}  // namespace testing_support
