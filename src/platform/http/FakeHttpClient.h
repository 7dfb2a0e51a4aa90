#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/http/HttpClient.h"

namespace engine {
class MainThreadQueue;
}

namespace platform {

// Scripted stand-in for unit tests. Records every request; nothing is
// answered until the test says so. Answers are posted to the main-thread
// queue like the real client's, so they run at the test's next drain.
class FakeHttpClient final : public HttpClient {
public:
    explicit FakeHttpClient(engine::MainThreadQueue& queue);
    ~FakeHttpClient() override;
    FakeHttpClient(const FakeHttpClient&) = delete;
    FakeHttpClient& operator=(const FakeHttpClient&) = delete;

    HttpRequestHandle Send(HttpClientRequest request, Callback onDone) override;

    // Every request sent so far, in order, answered or not.
    std::vector<HttpClientRequest> Requests() const;
    // The last request sent; none before the first.
    std::optional<HttpClientRequest> LastRequest() const;
    // Requests not answered yet.
    size_t PendingCount() const;

    // Answers the oldest unanswered request; false when none is waiting.
    bool AnswerNext(HttpOutcome outcome);
    // Answers the request with this handle's id; false when it is not waiting.
    bool Answer(const HttpRequestHandle& handle, HttpOutcome outcome);
    // From now on every new request is answered at once (still through the
    // queue) with what `script` returns; none leaves it waiting. `script`
    // runs inside Send and must not call the fake.
    void SetAutoAnswer(std::function<std::optional<HttpOutcome>(const HttpClientRequest&)> script);

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace platform
