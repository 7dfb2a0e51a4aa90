/*
 * Checks a fake HTTP client that records requests and ends them when told to, or through an
 * automatic answer function. Outcomes pass through the MainThreadQueue, so a callback runs only
 * once the queue is drained.
 */
#include "platform/http/FakeHttpClient.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/MainThreadQueue.h"

namespace platform {
namespace {

TEST(FakeHttpClient, RecordsAndAnswersOnlyWhenTold) {
    engine::MainThreadQueue queue;
    FakeHttpClient fake(queue);
    std::optional<HttpOutcome> first, second;
    HttpClientRequest a;
    a.url = "http://x/a";
    HttpClientRequest b;
    b.url = "http://x/b";
    b.method = HttpMethod::Post;
    fake.Send(a, [&](const HttpOutcome& o) { first = o; });
    HttpRequestHandle hb = fake.Send(b, [&](const HttpOutcome& o) { second = o; });

    ASSERT_EQ(fake.Requests().size(), 2u);
    EXPECT_EQ(fake.LastRequest()->url, "http://x/b");
    EXPECT_EQ(fake.PendingCount(), 2u);
    queue.Drain();
    EXPECT_FALSE(first || second);

    // The later request is answered first, by its handle. AnswerNext then takes the one still
    // open, and a further call finds none and returns false.
    EXPECT_TRUE(fake.Answer(hb, HttpOutcome::Reply(500, "boom")));
    EXPECT_TRUE(fake.AnswerNext(HttpOutcome::Reply(200, "{}")));
    EXPECT_FALSE(fake.AnswerNext(HttpOutcome::Reply(200, "{}")));
    EXPECT_FALSE(first || second) << "answers come through the queue";
    queue.Drain();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(second->status, 500);
    // Reply was given only a status and a body; the reason text follows from the 500.
    EXPECT_EQ(second->reason, "Internal Server Error");
}

TEST(FakeHttpClient, AbortAndAutoAnswer) {
    engine::MainThreadQueue queue;
    FakeHttpClient fake(queue);
    std::optional<HttpOutcome> got;
    HttpRequestHandle h = fake.Send({}, [&](const HttpOutcome& o) { got = o; });
    h.Abort();
    queue.Drain();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, HttpOutcomeKind::Aborted);
    // An aborted request is no longer pending, so an answer for it is refused.
    EXPECT_FALSE(fake.Answer(h, HttpOutcome::Reply(200, "")));

    fake.SetAutoAnswer([](const HttpClientRequest& r) -> std::optional<HttpOutcome> {
        // Returning no outcome leaves the request open, which is why one is still pending at the
        // end.
        if (r.url.find("wait") != std::string::npos) return std::nullopt;
        return HttpOutcome::Reply(200, "auto");
    });
    // Still holds the aborted outcome; cleared so that the next check sees the new one.
    got.reset();
    fake.Send({HttpMethod::Get, "http://x/now", {}, {}, 1}, [&](const HttpOutcome& o) { got = o; });
    fake.Send({HttpMethod::Get, "http://x/wait", {}, {}, 1}, [&](const HttpOutcome&) {});
    queue.Drain();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, "auto");
    EXPECT_EQ(fake.PendingCount(), 1u);
}

}  // namespace
}  // namespace platform
