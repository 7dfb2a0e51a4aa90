#pragma once

// The network for fuzz targets: a scripted client that answers every
// request at once with status 200 and `body`. The scripted client keeps
// every request it saw, which over millions of inputs would fill the
// memory, so Tick (once per input) swaps in a fresh one now and then.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/MainThreadQueue.h"
#include "platform/http/FakeHttpClient.h"

namespace fuzz {

class ScriptedHttp {
public:
    using Install = std::function<void(std::shared_ptr<platform::HttpClient>)>;

    ScriptedHttp(engine::MainThreadQueue& queue, Install install, std::string initialBody = {})
        : body(std::move(initialBody)), queue_(queue), install_(std::move(install)) {
        Renew();
    }

    void Tick() {
        if (++inputs_ % 2000 == 0) Renew();
    }

    std::string body;

private:
    void Renew() {
        client_ = std::make_shared<platform::FakeHttpClient>(queue_);
        client_->SetAutoAnswer([this](const platform::HttpClientRequest&) {
            return std::optional(platform::HttpOutcome::Reply(200, body));
        });
        install_(client_);
    }

    engine::MainThreadQueue& queue_;
    Install install_;
    std::shared_ptr<platform::FakeHttpClient> client_;
    long inputs_ = 0;
};

}  // namespace fuzz
