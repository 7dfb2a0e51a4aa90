/*
 * Tests HttpRequest over real HTTP against a server started inside the test, whose routes either
 * echo the request or answer with a chosen code, status or text. The fixture's Send waits for one
 * of the two callbacks and then steps once more, because failure events come through the event bus
 * and not with the callback. Callbacks and the event handler leave their results in fixture fields
 * that the tests read afterwards. The last test stands apart and checks how addresses from a file
 * become full URLs.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "backend/api/MorvexaWebAPI.h"
#include "backend/api/WebRequestFailEvent.h"
#include "servers/backend/BackendServer.h"
#include "shell/MorvexaConfig.h"
#include "servers/backend/EchoRoutes.h"
#include "support/HeadlessApp.h"

using testing_support::HeadlessApp;
using Method = platform::HttpMethod;

namespace {

// What the echo route saw, read as a generic record.
struct EchoReply : backend::ResponseData {
    static constexpr const char* kTypeName = "EchoReply";
    nlohmann::json data;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        // The base fields are visited first, so the reply's common part is read along with `data`.
        backend::ResponseData::Fields(self, v);
        v("data", self.data);
    }
};

// Holds the running server, the headless app that is stepped by hand, and the outcome of the
// latest request. `events` is not reset by Send, so a test that sends several requests clears it
// itself.
class HttpRequestTest : public ::testing::Test {
protected:
    // The framework has to be booted before its event component can be subscribed to, and the
    // server started before its base address is read.
    void SetUp() override {
        server = std::make_unique<servers::BackendServer>(servers::BackendServerOptions{});
        servers::RegisterEchoRoutes(*server);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        h.BootFramework();
        h.Step();
        h.Event()->Subscribe(WebRequestFailEvent::EventId(),
                             fw::EventHandler(this, [this](const void*, fw::GameEventArgs& e) {
                                 // The cast is valid because the handler is subscribed under
                                 // WebRequestFailEvent's own id.
                                 events.push_back(static_cast<WebRequestFailEvent&>(e).ResopnCode);
                             }));
        base = server->BaseUrl();
    }
    void TearDown() override {
        // The client and the timeout are static and outlive the fixture; without this reset, the
        // short timeout of one test would carry over into the next.
        HttpRequest::SetClient(nullptr);
        HttpRequest::SetTimeoutSeconds(MorvexaConfig::WebRequestimeOut);
    }

    // Sends and steps until a callback came and the event bus delivered.
    template <class T = EchoReply>
    void Send(const std::string& path, Method method, const WWWForm* form, const HeaderDictionary* headers = nullptr,
              bool jsonUtility = false) {
        // Cleared before sending, or the result of an earlier request would end the wait at once.
        done = false;
        handle = HttpRequest::SendRequest<T>(
            base + path, method, form, headers,
            [this](const T& r) {
                // Other reply types have no `data` field, so this line must not even be compiled
                // for them.
                if constexpr (std::is_same_v<T, EchoReply>) echo = r.data;
                ok = true;
                done = true;
            },
            [this](const backend::ResponseData& f) {
                failure = f;
                ok = false;
                done = true;
            },
            jsonUtility);
        // A failed ASSERT here leaves Send but not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(h.PumpUntil([this] { return done; }, 30));
        h.Step();
    }

    // Members are destroyed in reverse order, so the request handle goes first, then the server,
    // and the app last.
    HeadlessApp h;
    std::unique_ptr<servers::BackendServer> server;
    std::string base;
    std::vector<int> events;
    bool done = false, ok = false;
    nlohmann::json echo;
    backend::ResponseData failure;
    platform::HttpRequestHandle handle;
};

}  // namespace

TEST_F(HttpRequestTest, GetSendsTheFormAsAnEncodedQueryAndNoBody) {
    WWWForm form;
    form.AddField("a", "1");
    form.AddField("b", "x y");
    HeaderDictionary headers{{"token", "t-123"}};
    Send("/echo", Method::Get, &form, &headers);
    ASSERT_TRUE(ok);
    EXPECT_EQ(echo["method"], "GET");
    // A space is written as %20, not as the plus sign that form encoding also allows.
    EXPECT_EQ(echo["query"], "a=1&b=x%20y");
    EXPECT_EQ(echo["body"], "");
    EXPECT_EQ(echo["headers"]["token"], "t-123");
    EXPECT_TRUE(events.empty());
}

// A repeated field name is kept and both values are sent in order. A field value of 257
// characters, one above the limit, turns the whole form into multipart, including the short id
// field.
TEST_F(HttpRequestTest, PostIsAFormBodyAndSwitchesToMultipartAbove256Characters) {
    WWWForm small;
    small.AddField("name", "Li Lei");
    small.AddField("name", "second");
    Send("/echo", Method::Post, &small);
    ASSERT_TRUE(ok);
    // rfind with position 0 is a "starts with" test, so a suffix such as a charset or boundary
    // does not matter.
    EXPECT_EQ(echo["contentType"].get<std::string>().rfind("application/x-www-form-urlencoded", 0), 0u);
    EXPECT_EQ(echo["body"], "name=Li%20Lei&name=second");

    WWWForm large;
    large.AddField("accuracyMap", std::string(257, 'x'));
    large.AddField("id", "7");
    Send("/echo", Method::Post, &large);
    ASSERT_TRUE(ok);
    EXPECT_EQ(echo["contentType"].get<std::string>().rfind("multipart/form-data", 0), 0u);
    ASSERT_EQ(echo["parts"].size(), 2u);
    EXPECT_EQ(echo["parts"][0]["name"], "accuracyMap");
    EXPECT_EQ(echo["parts"][0]["contentType"], "text/plain; charset=utf-8");
    EXPECT_EQ(echo["parts"][1]["content"], "7");

    Send("/echo", Method::Put, nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ(echo["method"], "PUT");
    EXPECT_EQ(echo["body"], "");
}

// Covers the two other ways to send: a ready-made JSON body, and values appended to the path.
TEST_F(HttpRequestTest, JsonRequestsPathRequestsAndTheRefusedGet) {
    done = false;
    HeaderDictionary headers{{"token", "abc"}};
    auto h1 = HttpRequest::SendJsonRequest<EchoReply>(
        base + "/echo", Method::Post, R"({"roomName":"r"})", &headers,
        [this](const EchoReply& r) {
            echo = r.data;
            done = true;
        },
        nullptr, false);
    // The handle is optional: it is empty when the request is refused before sending, as with the
    // GET below.
    ASSERT_TRUE(h1.has_value());
    ASSERT_TRUE(h.PumpUntil([this] { return done; }, 30));
    EXPECT_EQ(echo["contentType"], "application/json; charset=UTF-8");
    EXPECT_EQ(echo["body"], R"({"roomName":"r"})");
    EXPECT_EQ(echo["headers"]["token"], "abc");

    engine::LogCapture log;
    EXPECT_FALSE(HttpRequest::SendJsonRequest<EchoReply>(base + "/echo", Method::Get, "{}", nullptr, nullptr, nullptr,
                                                         false));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "This func not sup Get"));

    // A root with a trailing slash and one without must both give a single slash before the first
    // segment: "/echo/member" with r1 and u2 becomes "/echo/member/r1/u2".
    for (auto [root, expected] : {std::pair{"/echo/room/", "/echo/room/r1/u2"}, std::pair{"/echo/member", "/echo/member/r1/u2"}}) {
        done = false;
        std::vector<std::string> segments{"r1", "u2"};
        HttpRequest::SendPathRequest<EchoReply>(
            base + root, &segments, nullptr,
            [this](const EchoReply& r) {
                echo = r.data;
                done = true;
            },
            nullptr, false);
        ASSERT_TRUE(h.PumpUntil([this] { return done; }, 30));
        EXPECT_EQ(echo["path"], expected);
    }
}

TEST_F(HttpRequestTest, FailurePathsGiveTheirCodesAndRaiseTheEventAfterTheCallback) {
    // `code` is what the failure callback gets, `eventCode` what the event carries. They differ
    // when the server answers normally but reports an error in the body: code 5 arrives with event
    // 200.
    struct Case {
        std::string path;
        int code;
        std::string msgStart;
        int eventCode;
    };
    // Replies that can't be read as a record give the HTTP status as their code and a message
    // starting with "data error:". The percent-encoded rows are small JSON objects whose code is a
    // string, a fraction, a boolean, null or 1e12; even the string "0" does not count as success.
    const std::vector<Case> cases = {
        {"/reply/code/5?msg=busy", 5, "busy", 200},
        {"/reply/status/404?body=nothing%20here", 404, "nothing here", 404},
        {"/reply/raw?text=plain%20words", 200, "data error:plain words", 200},
        // A code that is no whole number is no success code.
        {"/reply/raw?text=%7B%22code%22%3A%220%22%7D", 200, "data error:{\"code\":\"0\"}", 200},
        {"/reply/raw?text=%7B%22code%22%3A%225%22%7D", 200, "data error:", 200},
        {"/reply/raw?text=%7B%22code%22%3A5.5%7D", 200, "data error:", 200},
        {"/reply/raw?text=%7B%22code%22%3Atrue%7D", 200, "data error:", 200},
        {"/reply/raw?text=%7B%22code%22%3Anull%7D", 200, "data error:", 200},
        {"/reply/raw?text=%7B%22code%22%3A1e12%7D", 200, "data error:", 200},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so the comparison below also proves that a failure raises exactly
        // one event.
        events.clear();
        Send<backend::ResponseData>(c.path, Method::Get, nullptr);
        EXPECT_FALSE(ok) << c.path;
        EXPECT_EQ(failure.code, c.code) << c.path;
        EXPECT_EQ(failure.msg.rfind(c.msgStart, 0), 0u) << c.path << ": " << failure.msg;
        EXPECT_EQ(events, std::vector<int>{c.eventCode}) << c.path;
    }
    // `failure` still holds the last row here; its message also names the type the reply was meant
    // to become.
    EXPECT_NE(failure.msg.find("ToType:ResponseData"), std::string::npos);
}

// Both ways of ending without an answer look the same to the caller: code -1 in the callback and
// -1 in the event.
TEST_F(HttpRequestTest, AbortAndTimeOutAreTheNoReplyFailure) {
    done = false;
    auto pending = HttpRequest::SendRequest<backend::ResponseData>(
        base + "/reply/hang", Method::Get, nullptr, nullptr, nullptr,
        [this](const backend::ResponseData& f) {
            failure = f;
            done = true;
        },
        true);
    // Aborting does not silence the request: the failure callback still comes, and the test pumps
    // until it does.
    pending.Abort();
    ASSERT_TRUE(h.PumpUntil([this] { return done; }, 30));
    h.Step();
    EXPECT_EQ(failure.code, -1);
    EXPECT_EQ(failure.msg, "Request Fail!");
    EXPECT_EQ(events, std::vector<int>{-1});

    events.clear();
    // Short enough for the hanging route to run into it; TearDown restores the configured value.
    HttpRequest::SetTimeoutSeconds(0.3);
    Send<backend::ResponseData>("/reply/hang", Method::Get, nullptr);
    EXPECT_EQ(failure.code, -1);
    EXPECT_EQ(events, std::vector<int>{-1});
}

// An exception from a page's callback must not escape into the stepping loop or change the
// outcome. `done` is set before each throw, since nothing after it runs.
TEST_F(HttpRequestTest, ThrowingCallbacksAreContainedAndLogsCarryNoQuery) {
    engine::LogCapture log;
    int failures = 0;
    done = false;
    HttpRequest::SendRequest<backend::ResponseData>(
        base + "/echo?code=987654", Method::Get, nullptr, nullptr,
        [this](const backend::ResponseData&) {
            done = true;
            throw std::runtime_error("page bug");
        },
        [&](const backend::ResponseData&) { ++failures; }, true);
    ASSERT_TRUE(h.PumpUntil([this] { return done; }, 30));
    h.Step();
    EXPECT_EQ(failures, 0) << "a throwing success callback is not turned into a failure";
    EXPECT_TRUE(events.empty());

    done = false;
    HttpRequest::SendRequest<backend::ResponseData>(
        base + "/reply/status/500?secret=987654", Method::Get, nullptr, nullptr, nullptr,
        [this](const backend::ResponseData&) {
            done = true;
            throw std::runtime_error("page bug");
        },
        true);
    ASSERT_TRUE(h.PumpUntil([this] { return done; }, 30));
    h.Step();
    EXPECT_EQ(events, std::vector<int>{500}) << "the event is still raised once";
    // The digits were put only in the query strings of the two requests, so finding them in a log
    // line means that a query was logged.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("987654"), std::string::npos) << line.text;
}

// Needs no server: it reads an address file and checks the joined URLs.
TEST(MorvexaWebAPIAddress, UrlsAreBuiltOncePerPath) {
    engine::TempDataFolder folder;
    auto file = folder.File("addr.json");
    std::ofstream(file) << R"({"Addrs":[{"IsEnable":false,"ServeAddress":"http://a"},)"
                           R"({"IsEnable":true,"ServeAddress":"http://b","WebSocketAddress":"ws://b/ws"}]})";
    backend::ServerAddresses addresses(file.string());
    MorvexaWebAPI::SetAddresses(&addresses);
    EXPECT_EQ(MorvexaWebAPI::SplicingServeAddressFullApiURL("/vask-api/x"), "http://b/vask-api/x");
    EXPECT_EQ(MorvexaWebAPI::WebSocketAddress(), "ws://b/ws");
    addresses.SetWebAddrIndex(0);
    EXPECT_EQ(MorvexaWebAPI::SplicingServeAddressFullApiURL("/vask-api/x"), "http://b/vask-api/x");
    // The API holds a plain pointer to the local `addresses`, so it has to be cleared before that
    // object goes out of scope.
    MorvexaWebAPI::SetAddresses(nullptr);
}
