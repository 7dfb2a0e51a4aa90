/*
 * Runs a BackendServer on a loopback port and checks its token rules, reply envelopes, SMS codes,
 * echo routes, shutdown and stored tokens. The fixture registers its routes before it starts the
 * server, because a running server refuses new ones. Most checks go through a real HTTP client,
 * and one test compares those answers with in-process dispatch. The fixture's store is in memory,
 * so nothing carries over between its tests; the database test at the end uses files in the temp
 * directory instead, to see tokens persist and a corrupt store fail.
 */
#include "servers/backend/BackendServer.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/Log.h"
#include "servers/backend/EchoRoutes.h"
#include "servers/backend/ReplyEnvelope.h"

namespace servers {
namespace {

using nlohmann::json;

// A module as later endpoint files write one: schema, seed data, routes.
void RegisterSampleRoutes(BackendServer& server) {
    // The database has to be usable before Start, since modules seed their tables while
    // registering. The second row belongs to another user, so a route that forgot the owner filter
    // would return two notes instead of one.
    server.Db()->Exec(R"(CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY, owner TEXT, text TEXT);
                         INSERT INTO notes (owner, text) VALUES ('u-1', 'first'), ('u-2', 'other');)");
    server.Get("/vask-api/notes/public", TokenRule::Public, [](BackendCall& c) { c.Ok("hello"); });
    // SignedIn turns a caller without a valid token away with 401 before the handler runs, which
    // is why userUuid is dereferenced here without a check.
    server.Get("/vask-api/notes/mine", TokenRule::SignedIn, [](BackendCall& c) {
        auto rows = c.server.Db()->Query("SELECT text FROM notes WHERE owner = ?", {*c.userUuid});
        auto list = nlohmann::ordered_json::array();
        for (auto& r : *rows) list.push_back(Database::Text(r[0]));
        // The arguments after the list are page number, page size and total, so one matching note
        // gives pageNum 1, total 1 and totalPage 1.
        c.Page(list, 1, 6, static_cast<int>(list.size()));
    });
    // With TokenOptional the handler must test userUuid, because it is empty when no token came. A
    // token that was sent but is not valid still gets 401 and does not reach this code.
    server.Get("/vask-api/notes/codes", TokenRule::TokenOptional, [](BackendCall& c) {
        c.Ok(c.userUuid ? nlohmann::ordered_json(*c.userUuid) : nlohmann::ordered_json("anonymous"));
    });
    // Throws on purpose, so that tests can see an escaping exception turned into a 500 reply and a
    // log line.
    server.Get("/vask-api/notes/broken", TokenRule::Public,
               [](BackendCall&) -> void { throw std::runtime_error("handler bug"); });
}

// Members are built in declaration order and destroyed in reverse, so sms_ must stay above
// server_: the server's callback writes to it through the captured this.
class BackendServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSampleRoutes(server_);
        RegisterEchoRoutes(server_);
        std::string error;
        ASSERT_TRUE(server_.Start(&error)) << error;
        // The options ask for port 0, which lets the system pick a free one. Port() must report
        // the real number after Start, because the clients here connect with it.
        ASSERT_GT(server_.Port(), 0);
    }

    // Status and parsed body of a GET, with the given token header (none when empty).
    std::pair<int, json> Get(const std::string& path, const std::optional<std::string>& token = std::nullopt) {
        httplib::Client client("127.0.0.1", server_.Port());
        httplib::Headers headers;
        // Only a missing optional leaves the header out. An empty string is sent as an empty token
        // header, which the token table treats as a case of its own.
        if (token) headers.emplace("token", *token);
        auto res = client.Get(path.c_str(), headers);
        // A failed connection becomes status 0, which no HTTP reply has, so it fails the caller's
        // comparison rather than crashing on a null result. The false passed to parse gives a
        // discarded value for a body that is not JSON, where the default would throw.
        if (!res) return {0, json()};
        return {res->status, json::parse(res->body, nullptr, false)};
    }

    std::string sms_;
    BackendServer server_{BackendServerOptions{"127.0.0.1", 0, ":memory:", 8,
                                               [this](const std::string&, const std::string&, const std::string& code) {
                                                   sms_ = code;
                                               }}};
};

TEST_F(BackendServerTest, TokenRules) {
    std::string good = server_.IssueToken("u-1");
    std::string revoked = server_.IssueToken("u-2");
    // Revoked after being issued, so the table covers a token that was once good as well as one
    // that never existed.
    server_.RevokeToken(revoked);
    struct Case {
        const char* path;
        std::optional<std::string> token;
        int status;
    };
    // Each route rule meets the same kinds of token. The rules differ most on an empty header:
    // SignedIn answers 401, while TokenOptional treats it like no token and answers 200.
    const Case cases[] = {
        {"/vask-api/notes/public", std::nullopt, 200},
        {"/vask-api/notes/public", std::string("nonsense"), 200},  // public routes never look
        {"/vask-api/notes/mine", std::nullopt, 401},
        {"/vask-api/notes/mine", std::string(""), 401},
        {"/vask-api/notes/mine", std::string("nonsense"), 401},
        {"/vask-api/notes/mine", revoked, 401},
        {"/vask-api/notes/mine", good, 200},
        {"/vask-api/notes/codes", std::nullopt, 200},  // before login: fine without token
        {"/vask-api/notes/codes", std::string(""), 200},
        {"/vask-api/notes/codes", std::string("nonsense"), 401},
        {"/vask-api/notes/codes", good, 200},
    };
    for (const auto& c : cases) {
        auto [status, body] = Get(c.path, c.token);
        EXPECT_EQ(status, c.status) << c.path << " token " << c.token.value_or("(none)");
        // The envelope repeats the refusal: a 401 status comes with code 401 in the body, and a
        // 200 with code 0.
        EXPECT_EQ(body["code"], c.status == 200 ? 0 : 401) << c.path;
    }
    EXPECT_EQ(Get("/vask-api/notes/codes", good).second["data"], "u-1");
    EXPECT_EQ(Get("/vask-api/notes/codes").second["data"], "anonymous");
}

TEST_F(BackendServerTest, EnvelopesAndSeededModule) {
    auto [status, body] = Get("/vask-api/notes/mine", server_.IssueToken("u-1"));
    EXPECT_EQ(status, 200);
    // Comparing parsed JSON ignores the order of keys. The FailEnvelope check below compares
    // dumped text instead, and so also fixes that code comes before msg.
    EXPECT_EQ(body, json::parse(R"({"code":0,"msg":"success","totalPage":1,"pageNum":1,"total":1,"data":["first"]})"));
    EXPECT_EQ(Get("/vask-api/notes/public").second, json::parse(R"({"code":0,"msg":"success","data":"hello"})"));
    // The page count rounds up: 13 entries at 6 per page fill two pages and leave one entry for a
    // third.
    EXPECT_EQ(PageEnvelope(json::array(), 1, 6, 13)["totalPage"], 3);
    EXPECT_EQ(FailEnvelope(5, "busy").dump(), R"({"code":5,"msg":"busy"})");

    // The capture must exist before the request, or the handler's error line would be missed.
    engine::LogCapture log;
    auto broken = Get("/vask-api/notes/broken");
    EXPECT_EQ(broken.first, 500);
    EXPECT_EQ(broken.second["code"], 500);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "handler bug"));
    auto missing = Get("/vask-api/no/such/path");
    EXPECT_EQ(missing.first, 404);
    EXPECT_EQ(missing.second["code"], 404);
}

// In-process dispatch (the fuzz targets' way in) answers as the listener does.
TEST_F(BackendServerTest, DispatchAnswersAsTheListener) {
    std::string token = server_.IssueToken("u-1");
    // Builds the request by hand and, like Get, returns status and parsed body, so the two results
    // can be compared as whole pairs. An empty token leaves the header out.
    auto dispatch = [this](const std::string& method, const std::string& path, const std::string& tokenValue) {
        httplib::Request request;
        request.method = method;
        request.path = path;
        if (!tokenValue.empty()) request.headers.emplace("token", tokenValue);
        auto response = server_.Dispatch(std::move(request));
        return std::pair{response.status, json::parse(response.body, nullptr, false)};
    };
    for (const std::string path : {"/vask-api/notes/mine", "/vask-api/notes/public", "/vask-api/no/such/path",
                                   "/vask-api/notes/broken"}) {
        for (const std::string& t : {std::string(), token}) {
            SCOPED_TRACE(path + (t.empty() ? " without token" : " with token"));
            auto listener = Get(path, t.empty() ? std::nullopt : std::optional<std::string>(t));
            EXPECT_EQ(dispatch("GET", path, t), listener);
        }
    }
    EXPECT_EQ(dispatch("POST", "/vask-api/notes/public", "").first, 404);  // no POST route there
    // BREW is not an HTTP method, so it is refused as a bad request, whereas a known method
    // without a route gives 404.
    EXPECT_EQ(dispatch("BREW", "/vask-api/notes/public", "").first, 400);
}

TEST_F(BackendServerTest, RoutesAfterStartAreRefused) {
    engine::LogCapture log;
    EXPECT_FALSE(server_.Get("/late", TokenRule::Public, [](BackendCall& c) { c.Ok(); }));
    EXPECT_EQ(Get("/late").first, 404);
    // A default-constructed server starts beside the fixture's on a port of its own. Starting it a
    // second time must return false.
    BackendServer second;
    std::string error;
    EXPECT_TRUE(second.Start(&error)) << error;
    EXPECT_NE(second.Port(), server_.Port());
    EXPECT_FALSE(second.Start(&error));
    // Takes the port that second is listening on, so Start has to fail at binding and name that
    // cause in the error text.
    BackendServer clash(BackendServerOptions{"127.0.0.1", second.Port(), ":memory:", 2, {}});
    EXPECT_FALSE(clash.Start(&error));
    EXPECT_NE(error.find("cannot bind"), std::string::npos);
}

TEST_F(BackendServerTest, SmsCodesGoToTheOutboxNotTheLog) {
    engine::LogCapture log;
    std::string code = server_.SendSmsCode("86", "13800005678");
    EXPECT_EQ(code, sms_);
    EXPECT_EQ(code.size(), 6u);
    // Searches each captured line for the code itself. The log may name the phone number only in
    // the masked form checked next, with the first three and last four digits kept.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(code), std::string::npos) << line.text;
    EXPECT_TRUE(log.Contains("138****5678"));
    // Picks a wrong code that is sure to differ from the real one, even if that happens to be
    // 000000. The later success also shows that failed attempts do not use the code up.
    EXPECT_FALSE(server_.CheckSmsCode("86", "13800005678", code == "000000" ? "111111" : "000000"));
    // The country code is part of what is matched: the right code under another prefix fails.
    EXPECT_FALSE(server_.CheckSmsCode("44", "13800005678", code));
    EXPECT_TRUE(server_.CheckSmsCode("86", "13800005678", code));
    EXPECT_FALSE(server_.CheckSmsCode("86", "13800005678", code)) << "a code is good once";
}

TEST_F(BackendServerTest, EchoReportsWhatCame) {
    httplib::Client client("127.0.0.1", server_.Port());
    // The query appears raw in one field and decoded in another, so x%20y stays as sent in query
    // and becomes "x y" in queryFields. The repeated form key c must come back as two pairs in
    // their order, not merged into one.
    auto res = client.Post("/echo/room/r1?a=1&b=x%20y", httplib::Headers{{"token", "t"}}, "c=3&c=4",
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    json d = json::parse(res->body)["data"];
    EXPECT_EQ(d["method"], "POST");
    EXPECT_EQ(d["path"], "/echo/room/r1");
    EXPECT_EQ(d["query"], "a=1&b=x%20y");
    EXPECT_EQ(d["queryFields"], json::parse(R"([["a","1"],["b","x y"]])"));
    EXPECT_EQ(d["token"], "t");
    EXPECT_EQ(d["formFields"], json::parse(R"([["c","3"],["c","4"]])"));
    // A request without the header reports token as null, which keeps it apart from an empty one.
    EXPECT_TRUE(json::parse(client.Get("/echo")->body)["data"]["token"].is_null());

    auto status = client.Get("/reply/status/404?body=gone");
    EXPECT_EQ(status->status, 404);
    EXPECT_EQ(status->body, "gone");
    EXPECT_EQ(json::parse(client.Get("/reply/code/5?msg=busy")->body), json::parse(R"({"code":5,"msg":"busy"})"));
    EXPECT_EQ(client.Get("/reply/raw?text=plain%20words")->body, "plain words");
}

TEST_F(BackendServerTest, StopReleasesAHangingRequest) {
    // The port is copied into the lambda, so the thread does not touch the fixture while the main
    // thread stops the server.
    std::thread caller([port = server_.Port()] {
        httplib::Client client("127.0.0.1", port);
        client.Get("/reply/hang");
    });
    // Whether or not the request got in first, Stop must not wait for it.
    server_.Stop();
    // Returns only once the client's call has ended, so a Stop that left the request hanging would
    // show here. A std::thread must also be joined before it is destroyed, or the program
    // terminates.
    caller.join();
    EXPECT_FALSE(server_.IsRunning());
}

TEST(BackendServerDatabase, FileStoreAndBrokenFile) {
    std::string path = ::testing::TempDir() + "backend_server_test.db";
    // Removes what an earlier run may have left, so the token can only come from the store made
    // below.
    std::remove(path.c_str());
    std::string token;
    {
        // Each server lives in its own block, so the first is destroyed before the second opens
        // the same file. Neither is started: tokens can be issued and looked up without listening.
        BackendServer s(BackendServerOptions{"127.0.0.1", 0, path, 2, {}});
        token = s.IssueToken("u-9");
    }
    {
        BackendServer s(BackendServerOptions{"127.0.0.1", 0, path, 2, {}});
        EXPECT_EQ(s.UserOfToken(token), "u-9") << "tokens survive a restart on a file store";
    }
    std::string junk = ::testing::TempDir() + "backend_server_junk.db";
    FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("this is not a database, just text that is long enough to be looked at", f);
    std::fclose(f);
    engine::LogCapture log;
    // Construction succeeds even with an unreadable store. The failure shows later: Start returns
    // false with a message, Db() is null and token lookups find nobody.
    BackendServer bad(BackendServerOptions{"127.0.0.1", 0, junk, 2, {}});
    std::string error;
    EXPECT_FALSE(bad.Start(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(bad.Db(), nullptr);
    EXPECT_EQ(bad.UserOfToken("x"), std::nullopt);
}

}  // namespace
}  // namespace servers
