/*
 * Holds sent requests in memory and completes them with outcomes supplied by test code, with no
 * network involved. Send stores the callback under a fresh id, an answer or an abort marks that
 * entry and posts a task, and Deliver, run when the queue drains, removes the entry and calls the
 * callback. The entries, the request log and the script live in one core object and are guarded by
 * its mutex. Queue tasks and request handles refer to that core weakly, so they may outlast the
 * client.
 */
#include "platform/http/FakeHttpClient.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

namespace platform {

struct FakeHttpClient::Core final : HttpRequestControl, std::enable_shared_from_this<Core> {
    struct Entry {
        Callback callback;
        bool answered = false;  // posted, waiting for the drain
        // Wins over a stored outcome: a reply answered but not yet drained is delivered as
        // Aborted.
        bool aborted = false;
        HttpOutcome outcome;
    };

    explicit Core(engine::MainThreadQueue& q) : queue(q) {}

    engine::MainThreadQueue& queue;
    mutable std::mutex mutex;
    std::vector<HttpClientRequest> requests;
    // Ordered by id, and ids only grow, so iteration meets the oldest request first.
    std::map<uint64_t, Entry> entries;
    uint64_t nextId = 1;
    bool alive = true;
    std::function<std::optional<HttpOutcome>(const HttpClientRequest&)> autoAnswer;

    // Caller holds the lock.
    void PostLocked(uint64_t id, HttpOutcome outcome) {
        auto& e = entries.at(id);
        e.answered = true;
        e.outcome = std::move(outcome);
        // A strong pointer here would keep the core alive for as long as the task sat in the
        // queue.
        std::weak_ptr<Core> weak = weak_from_this();
        queue.Post([weak, id] {
            if (auto core = weak.lock()) core->Deliver(id);
        });
    }

    void Deliver(uint64_t id) {
        Callback cb;
        HttpOutcome outcome;
        {
            std::lock_guard lock(mutex);
            if (!alive) return;
            auto it = entries.find(id);
            if (it == entries.end() || !it->second.answered) return;
            outcome = it->second.aborted ? HttpOutcome::NoReply(HttpOutcomeKind::Aborted, "aborted")
                                         : std::move(it->second.outcome);
            cb = std::move(it->second.callback);
            // Erasing before the call makes delivery happen once; IsPending is already false
            // inside the callback.
            entries.erase(it);
        }
        // The lock is released by now, so the callback may call Send or Abort without deadlocking
        // on this mutex.
        if (!cb) return;
        try {
            cb(outcome);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("HTTP completion callback threw: ") + e.what(), "http");
        } catch (...) {
            engine::Log::Error("HTTP completion callback threw an unknown exception", "http");
        }
    }

    void Abort(uint64_t id) override {
        std::lock_guard lock(mutex);
        auto it = entries.find(id);
        if (it == entries.end() || it->second.aborted) return;
        it->second.aborted = true;
        // An answered entry already has a task queued, so setting the flag is enough; a post is
        // needed only when there was none.
        if (!it->second.answered) PostLocked(id, HttpOutcome::NoReply(HttpOutcomeKind::Aborted, "aborted"));
    }

    bool IsPending(uint64_t id) const override {
        std::lock_guard lock(mutex);
        return entries.count(id) != 0;
    }
};

FakeHttpClient::FakeHttpClient(engine::MainThreadQueue& queue) : core_(std::make_shared<Core>(queue)) {}

FakeHttpClient::~FakeHttpClient() {
    std::map<uint64_t, Core::Entry> left;
    {
        std::lock_guard lock(core_->mutex);
        core_->alive = false;
        // Taking the entries out under the lock lets the callbacks run without it and leaves
        // nothing for late queue tasks to find.
        left.swap(core_->entries);
    }
    for (auto& [id, e] : left) {
        if (!e.callback) continue;
        HttpOutcome o = (e.answered && !e.aborted) ? std::move(e.outcome)
                                                    : HttpOutcome::NoReply(HttpOutcomeKind::Aborted, "shut down");
        try {
            e.callback(o);
        } catch (...) {
            engine::Log::Error("HTTP completion callback threw during shutdown", "http");
        }
    }
}

HttpRequestHandle FakeHttpClient::Send(HttpClientRequest request, Callback onDone) {
    std::lock_guard lock(core_->mutex);
    uint64_t id = core_->nextId++;
    // The entry must exist before the script's answer is posted, since PostLocked looks it up by
    // id.
    core_->entries.emplace(id, Core::Entry{std::move(onDone), false, false, {}});
    core_->requests.push_back(request);
    if (core_->autoAnswer) {
        if (auto outcome = core_->autoAnswer(request)) core_->PostLocked(id, std::move(*outcome));
    }
    return HttpRequestHandle(core_, id);
}

std::vector<HttpClientRequest> FakeHttpClient::Requests() const {
    std::lock_guard lock(core_->mutex);
    return core_->requests;
}

std::optional<HttpClientRequest> FakeHttpClient::LastRequest() const {
    std::lock_guard lock(core_->mutex);
    if (core_->requests.empty()) return std::nullopt;
    return core_->requests.back();
}

size_t FakeHttpClient::PendingCount() const {
    std::lock_guard lock(core_->mutex);
    size_t n = 0;
    for (auto& [id, e] : core_->entries)
        if (!e.answered) ++n;
    return n;
}

bool FakeHttpClient::AnswerNext(HttpOutcome outcome) {
    std::lock_guard lock(core_->mutex);
    for (auto& [id, e] : core_->entries) {
        if (!e.answered) {
            core_->PostLocked(id, std::move(outcome));
            return true;
        }
    }
    return false;
}

bool FakeHttpClient::Answer(const HttpRequestHandle& handle, HttpOutcome outcome) {
    std::lock_guard lock(core_->mutex);
    auto it = core_->entries.find(handle.Id());
    if (it == core_->entries.end() || it->second.answered) return false;
    core_->PostLocked(handle.Id(), std::move(outcome));
    return true;
}

void FakeHttpClient::SetAutoAnswer(std::function<std::optional<HttpOutcome>(const HttpClientRequest&)> script) {
    std::lock_guard lock(core_->mutex);
    core_->autoAnswer = std::move(script);
}

}  // namespace platform
