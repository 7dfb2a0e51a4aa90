/*
 * Checks how GetSSIModel obtains a scoring model: a raw GET whose body is the model itself,
 * followed in some cases by a POST that returns it in an envelope. Ask starts one call, counts its
 * callbacks, keeps the reply or failure and waits until no request is pending, after which a test
 * compares the recorded requests and raised events. The second fixture puts its own route in front
 * of the GET, so a test can choose status, body or silence, while the POST is still served from
 * the model file written by CoursesDir. Requests and events pile up, so loops clear both before
 * each Ask.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "StandInApiFixture.h"
#include "engine/core/GameObject.h"

namespace standin_test {
namespace {

using Method = platform::HttpMethod;

// A small scoring model: one block, one feedback unit, one replay unit with
// two coach frames.
constexpr const char* kModel = R"({"rateAngle":1,"detectBlockRediss":[{"sortNo":1,"blockId":7,
 "feedbacks":[{"unitId":1,"startTime":0,"endTime":2}],
 "replays":[{"unitId":1,"startTime":0,"endTime":2,"ssiModel":{
   "00:00:00:000":{"gravity":[320,240],"keypoints":[[320,100,0.9],[300,120,0.8]]},
   "00:00:00:100":{"gravity":[322,241],"keypoints":[[321,101,0.9],[301,121,0.8]]}}}]}]})";

class PoseModelApiTest : public StandInApiTest {
protected:
    // The streams are temporaries that close at the end of their statements, so both files are
    // complete on disk when the path is returned. The video holds plain text because these tests
    // read the model alone.
    std::filesystem::path CoursesDir() override {
        auto dir = folder.File("courses");
        std::filesystem::create_directories(dir / "sample");
        std::ofstream(dir / "sample" / "model.json") << kModel;
        std::ofstream(dir / "sample" / "video_640.mp4") << "not really a video";
        return dir;
    }

    void SetUp() override {
        StandInApiTest::SetUp();
        // A failed ASSERT in the base SetUp just returns from that function, so without this check
        // the sign-in would run on a half-built fixture.
        if (HasFatalFailure()) return;
        SignIn("13600000001");
        // Leftovers of the setup are dropped here, so that a test can count its own requests and
        // events from zero.
        client->Clear();
        events.clear();
    }

    // Asks for the model of `video` and waits for the first callback and
    // for every request to end.
    void Ask(const std::string& video) {
        // Just the counters start afresh; `reply` and `failure` keep their values from an earlier
        // Ask, so they mean something only when the matching counter is 1.
        oks = fails = 0;
        MorvexaWebAPI::GetSSIModel(
            video,
            [this](const backend::SSIResponeData& r) {
                ++oks;
                reply = r;
            },
            [this](const backend::ResponseData& f) {
                ++fails;
                failure = f;
            });
        // Waiting for both conditions lets a second callback or a further request show up in the
        // counts, instead of ending at the first answer.
        Wait([this] { return oks + fails > 0 && client->Pending() == 0; });
        // One more frame delivers events that were queued together with the last reply.
        h.Step();
    }

    std::vector<Method> Methods() {
        std::vector<Method> out;
        for (const auto& r : client->Requests()) out.push_back(r.method);
        return out;
    }

    int oks = 0, fails = 0;
    backend::SSIResponeData reply;
    backend::ResponseData failure;
};

TEST_F(PoseModelApiTest, TheRawGetBodyIsTheModelItself) {
    engine::LogCapture log;
    Ask("video-sample");
    ASSERT_EQ(oks, 1);
    EXPECT_EQ(fails, 0);
    // The model text has neither a code nor a msg, so a raw reply reports 0 and an empty text.
    EXPECT_EQ(reply.code, 0);
    EXPECT_EQ(reply.msg, "");
    ASSERT_TRUE(reply.data);
    ASSERT_EQ(reply.data->detectBlockRediss.size(), 1u);
    EXPECT_EQ(reply.data->detectBlockRediss[0].blockId, 7);
    ASSERT_EQ(reply.data->detectBlockRediss[0].replays.size(), 1u);
    EXPECT_EQ(reply.data->detectBlockRediss[0].replays[0].ssiModel.size(), 2u);

    auto requests = client->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, Method::Get);
    EXPECT_EQ(requests[0].url, MorvexaWebAPI::GetSSIModelURL() + "?videoUuid=video-sample");
    EXPECT_EQ(requests[0].headers, (platform::HttpHeaders{{"token", token}}));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Debug, "____GetSSIModel____"));
    // The logged length is that of the whole model text, line breaks included, so it shows that
    // the body arrived at full size.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Debug, "SSIDataLenght: " + std::to_string(std::string(kModel).size())));
    EXPECT_EQ(engine::GameObject::Find("Coroutine"), nullptr) << "the routine host goes when the download ends";
}

TEST_F(PoseModelApiTest, RefusedTokenUnknownVideoAndMissingModelReachTheFailureCallback) {
    struct Case {
        const char* name;
        std::string token;
        std::string video;
        std::vector<Method> methods;
        int code;
        std::vector<int> events;
    };
    // Copied first because the loop overwrites `token`, and the later cases need the signed-in one
    // back.
    const std::string good = token;
    const std::vector<Case> cases = {
        // A 401 is none of the fallback statuses: the page hears it at once.
        {"no token", "", "video-sample", {Method::Get}, 401, {401}},
        {"unknown video", good, "video-none", {Method::Get}, 404, {404}},
        // No model yet: an empty body, then the envelope call says why.
        {"no model", good, "video-arms", {Method::Get, Method::Post}, 2003, {200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        token = c.token;
        client->Clear();
        events.clear();
        Ask(c.video);
        EXPECT_EQ(oks, 0);
        EXPECT_EQ(fails, 1);
        // The callback and the event can carry different numbers. For "no model" the callback gets
        // 2003 from the envelope, while the event gets 200, the HTTP status of the POST.
        EXPECT_EQ(failure.code, c.code);
        EXPECT_EQ(Methods(), c.methods);
        EXPECT_EQ(events, c.events);
    }
}

// The raw GET answered by the test; the envelope POST by the catalogue.
class PoseModelFallbackTest : public PoseModelApiTest {
protected:
    struct RawReply {
        int status = 200;
        std::string body;
        bool hang = false;
    };

    void RegisterOverrides(servers::BackendServer& s) override {
        // The route is public, so a request is not turned away before the handler runs and the
        // test alone decides when a 401 is sent.
        s.Get("/vask-api/detect/getSSIModel", servers::TokenRule::Public, [this](servers::BackendCall& c) {
            RawReply r;
            {
                // The reply is copied under the lock and the lock is released before any waiting,
                // so a hanging request does not block SetRaw.
                std::lock_guard lock(rawMutex);
                r = raw;
            }
            // Holds the answer back far longer than the client waits, but ends early when the
            // server stops, so shutdown need not sit out the 20 seconds.
            if (r.hang) c.server.WaitForStop(std::chrono::seconds(20));
            c.Raw(r.status, r.body);
        });
    }
    void SetRaw(RawReply r) {
        std::lock_guard lock(rawMutex);
        raw = std::move(r);
    }

    // Guards `raw`, which the test writes while the server's handler reads it.
    std::mutex rawMutex;
    RawReply raw;
};

TEST_F(PoseModelFallbackTest, EmptyBodyAndTheListedStatusesAskOnceMoreByPost) {
    const RawReply cases[] = {
        {200, ""}, {400, "bad request"}, {405, "no GET here"}, {500, "oops"},
        {404, "see error 500 in the log"},  // the check reads the whole status text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        SetRaw(c);
        client->Clear();
        events.clear();
        engine::LogCapture log;
        Ask("video-sample");
        EXPECT_EQ(oks, 1);
        EXPECT_EQ(fails, 0);
        ASSERT_TRUE(reply.data);
        EXPECT_EQ(reply.data->detectBlockRediss.size(), 1u) << "the POST's envelope";
        auto requests = client->Requests();
        // Asserted, not expected, because requests[1] is read next and exists only if the POST was
        // sent.
        ASSERT_EQ(Methods(), (std::vector<Method>{Method::Get, Method::Post}));
        EXPECT_EQ(requests[1].url, MorvexaWebAPI::GetSSIModelURL());
        ASSERT_EQ(requests[1].body.fields.size(), 1u);
        EXPECT_EQ(requests[1].body.fields[0].name, "videoUuid");
        EXPECT_EQ(requests[1].body.fields[0].value, "video-sample");
        EXPECT_EQ(requests[1].headers, (platform::HttpHeaders{{"token", token}}));
        // The failed GET stays silent when the POST succeeds: the page sees one success, and the
        // log one warning.
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "解析失败，嘗試旧方法"));
    }
}

TEST_F(PoseModelFallbackTest, OtherStatusesAndUnreadableBodiesReachTheFailureCallback) {
    struct Case {
        RawReply raw;
        std::string msgStart;
    };
    // The counterpart of the fallback list: a plain 404 does not post, though a 404 whose text
    // contains "500" does. A 200 with a body that is not a model does not post either; of the 200
    // replies, just the empty one does.
    const Case cases[] = {
        {{404, "nothing here"}, "nothing here"},
        {{503, "busy"}, "busy"},
        {{401, R"({"code":401,"msg":"sign in"})"}, R"({"code":401)"},
        {{200, "not a model"}, "data error:not a model"},
        {{200, "[1,2]"}, "data error:[1,2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.raw.status) + " " + c.raw.body);
        SetRaw(c.raw);
        client->Clear();
        events.clear();
        Ask("video-sample");
        EXPECT_EQ(oks, 0);
        EXPECT_EQ(fails, 1);
        EXPECT_EQ(failure.code, c.raw.status);
        // rfind with position 0 looks for the text at the very start, so this is a prefix check
        // and the rest of the message may vary.
        EXPECT_EQ(failure.msg.rfind(c.msgStart, 0), 0u) << failure.msg;
        EXPECT_EQ(Methods(), std::vector<Method>{Method::Get}) << "no fallback";
        EXPECT_EQ(events, std::vector<int>{c.raw.status});
    }
    // After the loop `failure` still holds the last case, the array "[1,2]": valid JSON but not a
    // model, and the message names the type it could not become.
    EXPECT_NE(failure.msg.find("ToType:DetectRedis"), std::string::npos);
}

TEST_F(PoseModelFallbackTest, ATimedOutDownloadRaisesMinusOneAndThenPosts) {
    RawReply hang;
    hang.hang = true;
    SetRaw(hang);
    // Shortened after SetUp, so signing in still ran with the normal limit and just the hanging
    // GET runs into this one.
    HttpRequest::SetTimeoutSeconds(0.5);
    Ask("video-sample");
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(fails, 0);
    EXPECT_EQ(Methods(), (std::vector<Method>{Method::Get, Method::Post}));
    // Unlike a fallback caused by a status, a timeout does raise an event, even though the POST
    // then succeeds and the caller hears no failure.
    EXPECT_EQ(events, std::vector<int>{-1});
}

}  // namespace
}  // namespace standin_test
