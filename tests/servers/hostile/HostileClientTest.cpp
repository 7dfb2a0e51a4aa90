// The stand-in servers against clients that do not play by the rules: slow
// or silent senders, oversized bodies, floods and forged values. Everything
// runs on loopback, with small limits so each case stays short and bounded.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "platform/crypto/Crypto.h"
#include "platform/websocket/BeastWebSocketClient.h"
#include "servers/backend/AccountRoutes.h"
#include "servers/backend/ProfileRoutes.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/BattleRoutes.h"
#include "servers/backend/CatalogueRoutes.h"
#include "servers/backend/MessageRoutes.h"
#include "servers/backend/PartnerTokens.h"
#include "servers/backend/PushVendorRoutes.h"
#include "servers/backend/RecordsRoutes.h"
#include "servers/push/PushServer.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
using Form = std::vector<std::pair<std::string, std::string>>;

// Polls `done` (real sockets and threads are at work) for at most `seconds`.
bool WaitUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so one that already holds succeeds at once. The
    // deadline is looked at only between calls; a slow `done` can overrun it.
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

// A plain TCP connection to a loopback port, written byte by byte as a
// hostile client would.
class RawClient {
public:
    // Nothing is thrown on failure; callers ask Connected() or see Send() fail. A loopback connect
    // succeeds as soon as the kernel has queued the connection, so Connected() does not show that
    // the server has accepted it.
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice. Tests that keep many clients therefore hold
    // them by unique_ptr.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }
    bool Send(std::string_view bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            // send() may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL,
            // writing to a connection the server has closed would raise SIGPIPE and end the whole
            // test process.
            ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // One reply: what arrives until a whole reply (head plus its
    // Content-Length) is in, else until the peer closes; at most `seconds`.
    // Bytes of a next reply stay for the next call.
    std::string ReadReply(double seconds = 10) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        size_t length = 0;
        // `pending_` is examined before the socket is, so a second reply that came in with the
        // first is returned without waiting for more bytes.
        while (!(length = Complete(pending_))) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            pending_.append(chunk, static_cast<size_t>(n));
        }
        // No whole reply came: hand out whatever is there, perhaps nothing. StatusOf then gives 0
        // for an empty text.
        if (length == 0) length = pending_.size();
        std::string reply = pending_.substr(0, length);
        pending_.erase(0, length);
        return reply;
    }
    // True once the server has closed its end, within `seconds`.
    bool ClosedByPeer(double seconds = 10) {
        // Reads and drops what still arrives until the connection ends, so replies must be taken
        // with ReadReply first. A reset counts as closed just like an orderly end, since recv()
        // gives 0 or less for both.
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return true;
        }
    }

private:
    // The size of the first whole reply in `got`; 0 while it is not in, or
    // has no length (then it ends with the connection).
    static size_t Complete(const std::string& got) {
        // With the blank line at 40 and a Content-Length of 5, the reply is 40 + 4 + 5 = 49 bytes
        // long. The header is matched with this exact spelling, and a match after the head is body
        // text and does not count.
        auto head = got.find("\r\n\r\n");
        if (head == std::string::npos) return 0;
        auto at = got.find("Content-Length: ");
        if (at == std::string::npos || at > head) return 0;
        // 16 is the length of "Content-Length: "; stoul stops at the line end after the digits.
        size_t length = head + 4 + std::stoul(got.substr(at + 16));
        return got.size() >= length ? length : 0;
    }
    // Bytes received but not yet returned. It can hold the start of the next reply, or all of it.
    std::string pending_;
    int fd_ = -1;
    bool connected_ = false;
};

int StatusOf(const std::string& reply) {
    // "HTTP/1.1 " takes 9 characters and the status 3 more, so anything shorter than 12 has no
    // status to read and gives 0.
    return reply.rfind("HTTP/1.1 ", 0) == 0 && reply.size() >= 12 ? std::stoi(reply.substr(9, 3)) : 0;
}

// The reply's JSON body; an empty object when there is none.
json BodyOf(const std::string& reply) {
    auto head = reply.find("\r\n\r\n");
    // The non-throwing parse gives a discarded value for bad JSON. That is no object either, so
    // callers can use value() with a default on any result.
    json body = head == std::string::npos ? json() : json::parse(reply.substr(head + 4), nullptr, false);
    return body.is_object() ? body : json::object();
}

// Small HTTP calls through cpp-httplib's client; status 0 when no reply came.
struct Reply {
    int status = 0;
    json body;
};

// "GET" puts the form in the query; any other method is sent as a POST. A non-empty `rawBody` goes
// out as JSON and `form` is then ignored, otherwise the form is the URL-encoded body.
Reply Call(int port, const std::string& method, const std::string& path, const Form& form,
           const std::string& token = "", const std::string& rawBody = "") {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("token", token);
    httplib::Params params(form.begin(), form.end());
    httplib::Result res = method == "GET"    ? client.Get(path.c_str(), params, headers)
                          : !rawBody.empty() ? client.Post(path.c_str(), headers, rawBody, "application/json")
                                             : client.Post(path.c_str(), headers, params);
    // An object rather than null, so that value("code", -1) gives -1 after a lost reply instead of
    // throwing.
    if (!res) return {0, json::object()};
    json body = json::parse(res->body, nullptr, false);
    return {res->status, body.is_object() ? body : json::object()};
}

// The multipart counterpart of Call, with the same rules for the token, a lost reply and a body
// that is no object.
Reply PostMultipart(int port, const std::string& path, const httplib::MultipartFormDataItems& items,
                    const std::string& token = "") {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("token", token);
    auto res = client.Post(path.c_str(), headers, items);
    if (!res) return {0, json::object()};
    json body = json::parse(res->body, nullptr, false);
    return {res->status, body.is_object() ? body : json::object()};
}

// ---- slow senders, body limits ----

class SlowClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        servers::BackendServerOptions options;
        options.threads = 4;
        options.requestTimeLimit = std::chrono::milliseconds(400);
        options.keepAliveIdle = std::chrono::milliseconds(400);
        server = std::make_unique<servers::BackendServer>(options);
        server->Get("/ping", servers::TokenRule::Public, [](servers::BackendCall& c) { c.Ok("pong"); });
        // Answers with the number of body bytes only, so a test can see that a large body came in
        // whole without getting it back.
        server->Post("/echo", servers::TokenRule::Public,
                     [](servers::BackendCall& c) { c.Ok(static_cast<int64_t>(c.request.body.size())); });
        server->Post("/private", servers::TokenRule::SignedIn, [](servers::BackendCall& c) { c.Ok(); });
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    std::unique_ptr<servers::BackendServer> server;
};

TEST_F(SlowClientsTest, SlowAndIdleSocketsLeaveTheWorkersToOthersAndAreCutOff) {
    // Ten times the workers: half have sent part of a head, half nothing.
    std::vector<std::unique_ptr<RawClient>> slow;
    // 40 sockets against 4 workers. The even ones send a request line and a header but never the
    // blank line that ends the head, so their requests stay unfinished.
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<RawClient>(server->Port()));
        ASSERT_TRUE(slow.back()->Connected());
        if (i % 2 == 0) {
            ASSERT_TRUE(slow.back()->Send("GET /ping HTTP/1.1\r\nHost: x\r\n"));
        }
    }
    // Made while the slow sockets have just been opened. A request that gets no reply within the
    // client's 10 s comes back as status 0 and fails here.
    for (int i = 0; i < 8; ++i) {
        auto r = Call(server->Port(), "GET", "/ping", {});
        EXPECT_EQ(r.status, 200) << "request " << i << " waited behind the slow clients";
    }
    // Each of them is closed once its time is up.
    for (auto& s : slow) EXPECT_TRUE(s->ClosedByPeer());
    // Polled, because the server's own count may drop a little after the client has seen the
    // close.
    EXPECT_TRUE(WaitUntil([&] { return server->WaitingConnections() == 0; }));
}

TEST_F(SlowClientsTest, KeptAliveConnectionsServeAgainAndPipelinedRequestsAreAnswered) {
    RawClient c(server->Port());
    ASSERT_TRUE(c.Send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(StatusOf(c.ReadReply()), 200);
    // Two requests in one write. The server must keep the bytes behind the first one, and
    // ReadReply splits the two answers by their Content-Length.
    ASSERT_TRUE(c.Send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\nGET /ping HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(StatusOf(c.ReadReply()), 200);
    EXPECT_EQ(StatusOf(c.ReadReply()), 200) << "the second request came in the same packet";
}

TEST_F(SlowClientsTest, BodiesOverTheLimitOrWithoutTheTokenAreRefusedBeforeTheyAreRead) {
    struct Case {
        const char* head;
        int status;
    };
    // Only heads are sent, so each status has to follow from the head alone. The size limit holds
    // even for a path without a route (413, not 404), and a missing or unknown token gives 401.
    // With Expect: 100-continue the first status line must already be the 413, as an interim 100
    // would fail the comparison.
    for (const auto& k : {Case{"POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 524288000\r\n\r\n", 413},
                          Case{"POST /nowhere HTTP/1.1\r\nHost: x\r\nContent-Length: 524288000\r\n\r\n", 413},
                          Case{"POST /private HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n", 401},
                          Case{"POST /private HTTP/1.1\r\nHost: x\r\ntoken: forged\r\nContent-Length: 10\r\n\r\n", 401},
                          Case{"POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                               "Content-Length: 524288000\r\n\r\n",
                               413}}) {
        RawClient c(server->Port());
        ASSERT_TRUE(c.Send(k.head));
        // The body never comes: the reply must not wait for it.
        const std::string reply = c.ReadReply();
        EXPECT_EQ(StatusOf(reply), k.status) << k.head;
        EXPECT_EQ(BodyOf(reply).value("code", 0), k.status) << "the usual envelope: " << k.head << " -> " << reply;
        // After such a refusal the connection cannot be reused, since body bytes sent late would
        // be read as the start of a new request.
        EXPECT_TRUE(c.ClosedByPeer()) << "the unread body is not taken for a next request";
    }

    // A chunked body has no length to look at: it is cut off as it passes
    // the limit.
    RawClient c(server->Port());
    ASSERT_TRUE(c.Send("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // Eight chunks of 64 KiB make 512 KiB, which must be refused, while the plain 200 KiB body at
    // the end passes.
    const std::string chunk(64 * 1024, 'a');
    char size[16];
    // Each chunk is its size in hex, a line end, the data and another line end: 65536 is written
    // as "10000". A chunk of size 0 ends the body.
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    for (int i = 0; i < 8; ++i)
        if (!c.Send(size + chunk + "\r\n")) break;
    c.Send("0\r\n\r\n");
    // The server may close while chunks are still being sent, and the reset can lose its reply.
    // Status 0 is therefore as good as an error status; only a success would be wrong.
    const int status = StatusOf(c.ReadReply());
    EXPECT_TRUE(status == 0 || status >= 400) << status;

    // Within the limits all is as before.
    EXPECT_EQ(Call(server->Port(), "POST", "/echo", {}, "", std::string(200 * 1024, 'b')).body.value("data", 0),
              200 * 1024);
}

// ---- uploads, rooms, play logs ----

std::string Png(size_t bytes) {
    // The explicit 8 takes exactly the PNG signature. The rest is filled with 'p' up to `bytes`,
    // which must be at least 8 or the signature itself is cut.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png.resize(bytes, 'p');
    return png;
}

TEST(HostileUploads, PastTheQuotaUploadsAreRefusedWith413AndEarlierOnesStay) {
    servers::BackendServer server;
    servers::MessageRoutesOptions options;
    // Room for exactly three pictures of 1000 bytes: the third still fits at 3000, and the next
    // one, of only 10 bytes, goes over.
    options.uploadQuotaBytes = 3 * 1000;
    servers::RegisterMessageRoutes(server, options);
    ASSERT_TRUE(server.Start());
    std::vector<std::string> urls;
    for (int i = 0; i < 3; ++i) {
        auto r = PostMultipart(server.Port(), "/vask-backstage/homepage/upload/dfs/1",
                               {{"file", Png(1000), "icon.png", "image/png"}});
        ASSERT_EQ(r.body.value("code", -1), 0) << r.body.dump();
        urls.push_back(r.body.value("url", ""));
    }
    auto full = PostMultipart(server.Port(), "/vask-backstage/homepage/upload/dfs/1",
                              {{"file", Png(10), "icon.png", "image/png"}});
    EXPECT_EQ(full.status, 413);
    EXPECT_EQ(full.body.value("code", 0), 413);
    httplib::Client client("127.0.0.1", server.Port());
    // A refused upload must not push out older ones, so every address given out earlier is fetched
    // again.
    for (const auto& url : urls) {
        auto res = client.Get(url.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << url;
    }
}

TEST(HostileUploads, AnOversizedUploadIsRefusedBeforeItsBodyIsRead) {
    servers::BackendServer server;
    servers::MessageRoutesOptions options;
    // The limit is on the picture and not on the request around it: 4096 bytes are stored although
    // the multipart body is larger, and 4097 are refused.
    options.maxUploadBytes = 4 * 1024;
    servers::RegisterMessageRoutes(server, options);
    ASSERT_TRUE(server.Start());
    RawClient c(server.Port());
    ASSERT_TRUE(c.Send("POST /vask-backstage/homepage/upload/dfs/1 HTTP/1.1\r\nHost: x\r\n"
                       "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 524288000\r\n\r\n"));
    const std::string reply = c.ReadReply();  // the body never comes
    EXPECT_EQ(StatusOf(reply), 413) << reply;
    EXPECT_TRUE(c.ClosedByPeer());
    // Just above the limit, sent whole: refused too; just below: stored.
    EXPECT_EQ(PostMultipart(server.Port(), "/vask-backstage/homepage/upload/dfs/1",
                            {{"file", Png(4 * 1024 + 1), "a.png", "image/png"}})
                  .status,
              413);
    EXPECT_EQ(PostMultipart(server.Port(), "/vask-backstage/homepage/upload/dfs/1",
                            {{"file", Png(4 * 1024), "a.png", "image/png"}})
                  .body.value("code", -1),
              0);
}

// Rooms with a clock that stands still unless a test moves it, so all creates of a test fall into
// the same minute and the limit of three applies exactly.
class HostileRoomsTest : public ::testing::Test {
protected:
    void SetUp() override {
        servers::BattleRoutesOptions options;
        options.nowSeconds = [this] { return now.load(); };
        options.createsPerMinute = 3;
        // Room members are the callers' own profile ids.
        servers::RegisterProfileRoutes(server, {[this] { return now.load(); }, {}});
        servers::RegisterBattleRoutes(server, options);
        ASSERT_TRUE(server.Start());
        owner = server.IssueToken("owner");
        other = server.IssueToken("other");
    }
    Reply Create(const std::string& token) {
        // The form stays empty because the room goes as raw JSON. The user who creates it is known
        // by the token alone.
        return Call(server.Port(), "POST", "/vask-pk/room", {}, token,
                    R"({"course":{"name":"Core","video":{"uuid":"v1"}},"memberList":[{"roleCode":1}],)"
                    R"("name":"","scoreList":[],"status":1})");
    }
    // Asks with the owner's token whatever the room, also after the owner has left it.
    json Room(const std::string& uuid) {
        return Call(server.Port(), "GET", "/vask-pk/room/" + uuid, {}, owner).body["data"];
    }
    std::atomic<int64_t> now{1'715'000'000};
    servers::BackendServer server;
    std::string owner, other;
};

TEST_F(HostileRoomsTest, ACreateFloodIsRefusedWithACodeAndPassesAfterAMinute) {
    // The clock does not move here, so three creates use up the owner's minute and the fourth is
    // refused. The second user's create still passes.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Create(owner).body.value("code", -1), 0) << i;
    auto refused = Create(owner);
    EXPECT_EQ(refused.status, 200) << "never a status the app takes for a logout";
    EXPECT_NE(refused.body.value("code", 0), 0);
    EXPECT_EQ(Create(other).body.value("code", -1), 0) << "the limit is per user";
    // A full minute later the earlier creates no longer count against the owner.
    now += 60;
    EXPECT_EQ(Create(owner).body.value("code", -1), 0);
    // Five creates succeeded, four by the owner and one by the other user. Each new room takes its
    // creator out of the one before, which ends when empty, so two are left in status 1 or 2.
    auto live = server.Db()->Query("SELECT COUNT(*) FROM battle_rooms WHERE status IN (1, 2)");
    EXPECT_EQ(servers::Database::Int((*live)[0][0]), 2) << "one live room per creator";
}

TEST_F(HostileRoomsTest, ASecondCreateLeavesTheFirstRoomWhichEndsOnlyWhenEmpty) {
    const std::string alone = Create(owner).body["data"].value("uuid", "");
    // Creating this room takes the owner out of `alone`, who was its only member.
    const std::string shared = Create(owner).body["data"].value("uuid", "");
    EXPECT_EQ(Room(alone)["status"], 3) << "left empty, it ended and freed its code";
    // The second member has to join before the third create; otherwise `shared` would be empty and
    // end like `alone`. With `third` the owner has used all three creates of the minute.
    EXPECT_EQ(Call(server.Port(), "POST", "/vask-pk/room/join/" + shared, {}, other, R"({"roleCode":2})")
                  .body.value("code", -1),
              0);
    const std::string third = Create(owner).body["data"].value("uuid", "");
    auto kept = Room(shared);
    EXPECT_EQ(kept["status"], 1) << "the other member still holds it";
    for (const auto& m : kept["memberList"]) EXPECT_NE(m.value("userUuid", ""), "owner");
    EXPECT_EQ(Room(third)["status"], 1);
}

// Play logs on a server that also has the catalogue routes, so that a log can be held against the
// video it names, its existence and its length.
class HostilePlayLogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        servers::RegisterCatalogueRoutes(server);
        servers::RegisterRecordsRoutes(server);
        ASSERT_TRUE(server.Start());
        token = server.IssueToken("player");
    }
    // The sample video is 10 s long.
    static Form Log(const std::string& style, int score, int seconds, int calories) {
        // One score fills the accuracy, difficulty and total fields, and one calorie value fills
        // all three calorie fields, so the log agrees with itself.
        const std::string s = std::to_string(score), c = std::to_string(calories);
        return {{"accuracyScore", s},     {"calorieDevice", c}, {"calorieScore", c},
                {"calorieVideo", c},      {"courseUuid", "course-sample"}, {"deviceCode", "deviceCode"},
                {"difficultyScore", s},   {"isComplete", "1"},  {"playStyle", style},
                {"playTime", std::to_string(seconds)}, {"totalScore", s},
                {"videoUuid", "video-sample"}, {"amountExercise", "0"}, {"accuracyMap", "{}"}};
    }
    static Form With(Form form, const std::string& name, const std::string& value) {
        for (auto& [k, v] : form)
            if (k == name) v = value;
        return form;
    }
    // Gives the envelope's code. A lost reply gives -1, which matches neither the expected 0 nor
    // the expected 400.
    int Save(const Form& form) {
        return Call(server.Port(), "POST", "/vask-api/userVideoPlayLog/save", form, token).body.value("code", -1);
    }
    servers::BackendServer server;
    std::string token;
};

TEST_F(HostilePlayLogsTest, ForgedLogsAreRefusedBesideRealOnesOfEveryPageKind) {
    const Form real = Log("1", 87, 10, 2);
    // Every row changes one field of a log that is otherwise accepted below: scores above 100, an
    // unknown video, a day of play for a 10 s video, and calories far beyond what 10 s can burn.
    for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
             {"totalScore", "2147483647"}, {"accuracyScore", "101"}, {"difficultyScore", "500"},
             {"videoUuid", "no-such-video"}, {"playTime", "86400"}, {"calorieVideo", "2000000000"},
             {"calorieDevice", "5000"}}) {
        EXPECT_EQ(Save(With(real, field, value)), 400) << field << "=" << value;
    }
    // Normal, smart, AR and battle workouts as their pages send them; the
    // smart one with an accuracy map long enough to go as multipart.
    EXPECT_EQ(Save(Log("0", 0, 10, 1)), 0);
    EXPECT_EQ(Save(Log("2", 0, 7, 1)), 0);
    EXPECT_EQ(Save(Log("3", 64, 10, 1)), 0);
    std::string map = "{";
    // Builds {"0.0":90,"1.0":90, ... ,"99.0":90}; the comma is put before every entry but the
    // first.
    for (int i = 0; i < 100; ++i) map += (i ? "," : "") + std::string("\"") + std::to_string(i) + ".0\":" + "90";
    map += "}";
    httplib::MultipartFormDataItems items;
    // An empty file name makes each part a plain form field, so the save route has to read its
    // fields from multipart as well as from a URL-encoded body.
    for (const auto& [k, v] : With(real, "accuracyMap", map)) items.push_back({k, v, "", "text/plain; charset=utf-8"});
    EXPECT_EQ(PostMultipart(server.Port(), "/vask-api/userVideoPlayLog/save", items, token).body.value("code", -1), 0);
    // Three direct saves and the multipart one make 4 rows. A stored forgery would raise the
    // count, and the score of 2147483647 would also show up as the maximum instead of 87.
    auto rows = server.Db()->Query("SELECT COUNT(*), MAX(total_score) FROM play_logs");
    EXPECT_EQ(servers::Database::Int((*rows)[0][0]), 4);
    EXPECT_EQ(servers::Database::Int((*rows)[0][1]), 87);
}

// ---- SMS codes and partner logins ----

class HostileLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        servers::BackendServerOptions options;
        options.nowSeconds = [this] { return now.load(); };
        // Stands in for sending the SMS: the code is caught here. The server may call this on one
        // of its own threads, hence the lock.
        options.smsOutbox = [this](const std::string&, const std::string&, const std::string& code) {
            std::lock_guard lock(mutex);
            lastCode = code;
        };
        server = std::make_unique<servers::BackendServer>(options);
        servers::AccountRoutesOptions account;
        // The same clock as the server's own, so both agree on how old a code is when a test moves
        // `now`.
        account.nowSeconds = [this] { return now.load(); };
        servers::RegisterAccountRoutes(*server, account);
        ASSERT_TRUE(server->Start());
    }
    std::string SendCode(const std::string& mobile) {
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The code is read after the reply, so it relies on the outbox having
        // been called by then.
        EXPECT_EQ(Call(server->Port(), "GET", "/vask-api/vask/sendVerificationCode",
                       {{"type", "0"}, {"userMobileCode", "86"}, {"userMobile", mobile}})
                      .body.value("code", -1),
                  0);
        std::lock_guard lock(mutex);
        return lastCode;
    }
    int Login(const std::string& mobile, const std::string& code) {
        return Call(server->Port(), "POST", "/vask-api/vask/login",
                    {{"mobileCode", "86"}, {"mobile", mobile}, {"messageCode", code}, {"loginEquipment", "Android"}})
            .body.value("code", -1);
    }
    // Logs in with a partner token instead of a mobile code; 0 is success, and -1 means that no
    // code came back.
    int Partner(const std::string& channel, const std::string& partnerToken) {
        return Call(server->Port(), "POST", "/vask-api/vask/dulmEduLogin",
                    {{"channelUuid", channel}, {"loginEquipment", "Android"}, {"dulmEduToken", partnerToken},
                     {"operatorCode", "op"}})
            .body.value("code", -1);
    }
    std::atomic<int64_t> now{1'715'000'000};
    std::mutex mutex;
    std::string lastCode;
    // Declared last, so it is destroyed first: its callbacks use the clock, the mutex and
    // `lastCode` above.
    std::unique_ptr<servers::BackendServer> server;
};

std::string Wrong(const std::string& code, int i) {
    // Never the real code for the small `i` used here, and different for each `i`. For "123456"
    // and 0 it is "123457"; "999999" wraps round to 0, which the padding turns into "000000".
    std::string w = std::to_string((std::stoi(code) + 1 + i) % 1000000);
    return std::string(6 - w.size(), '0') + w;
}

TEST_F(HostileLoginTest, ACodeExpiresAfterFiveMinutesAndDiesAtTheFifthWrongTry) {
    std::string code = SendCode("13700000001");
    // Exactly 300 s later the code is already dead, so the limit itself counts as expired.
    now += 300;
    EXPECT_EQ(Login("13700000001", code), 1002) << "expired, answered as a wrong code";

    code = SendCode("13700000001");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Login("13700000001", Wrong(code, i)), 1002);
    EXPECT_EQ(Login("13700000001", code), 0) << "four wrong tries still leave the code";

    now += 60;
    code = SendCode("13700000001");
    // A new code starts with a fresh count of tries. After the fifth wrong one even the right code
    // gets 1002, the same answer as a wrong code.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Login("13700000001", Wrong(code, i)), 1002);
    EXPECT_EQ(Login("13700000001", code), 1002) << "the fifth wrong try killed it";
}

TEST_F(HostileLoginTest, PartnerLoginsNeedAKnownChannelAndItsSignature) {
    const std::string channel = servers::kDevPartnerChannel;
    const std::string secret = servers::DefaultPartnerChannels().at(channel);
    const std::string good = servers::SignPartnerToken(secret, channel, "pupil-7");
    EXPECT_NE(Partner(channel, "pupil-7"), 0) << "unsigned";
    // The shape is right, a user name, a dot and 64 digits, so only comparing the signature can
    // refuse it.
    EXPECT_NE(Partner(channel, "pupil-7." + std::string(64, '0')), 0) << "forged signature";
    // Both names are 7 characters long, so the replacement leaves the dot and the signature made
    // for pupil-8 in place. The signature must cover the user name for this to fail.
    EXPECT_NE(Partner(channel, servers::SignPartnerToken(secret, channel, "pupil-8").replace(0, 7, "pupil-7")), 0)
        << "another user's signature";
    // Signed correctly with a real secret, so the refusal can only come from the channel not being
    // registered.
    EXPECT_NE(Partner("another-channel", servers::SignPartnerToken(secret, "another-channel", "pupil-7")), 0)
        << "unknown channel";
    EXPECT_NE(Partner(channel, servers::SignPartnerToken("wrong-secret", channel, "pupil-7")), 0);
    EXPECT_EQ(Partner(channel, good), 0);
    EXPECT_EQ(Partner(channel, good), 0) << "the same partner user signs in again";
    // The two successful logins share one account row, and none of the refused ones left any.
    auto rows = server->Db()->Query("SELECT COUNT(*) FROM partner_accounts");
    EXPECT_EQ(servers::Database::Int((*rows)[0][0]), 1);
}

TEST(HostilePushVendor, AnAppkeyThatIsNoTextIsABadBody) {
    servers::BackendServer server;
    servers::RegisterPushVendorRoutes(server);
    ASSERT_TRUE(servers::AddPushVendorApp(server, "key-1", "secret-1"));
    ASSERT_TRUE(server.Start());
    // `appkey` is the number 5 where text is expected; reading it as a string without a check
    // would throw in the route.
    const std::string body = R"({"appkey":5,"pushTarget":{"alias":["a"]},"pushNotify":{"content":"x"}})";
    httplib::Client client("127.0.0.1", server.Port());
    // The signature is the MD5 of the body followed by the secret and is correct here, so the
    // refusal is about the body. The error is in the JSON's `status`, while HTTP still says 200.
    auto res = client.Post("/v3/push/createPush",
                           {{"key", "key-1"}, {"sign", platform::crypto::Md5Hex(body + "secret-1")}}, body,
                           "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body, nullptr, false).value("status", 0), 400);
}

// ---- the push socket ----

struct Peer {
    Peer(engine::MainThreadQueue& q, const std::string& url) : queue(q), socket(url, q) {
        // The handlers are set before Connect(), so no event can come before there is something to
        // take it.
        socket.OnOpen = [this] { open = true; };
        socket.OnClosed = [this](uint16_t code, const std::string&) { closeCode = code; };
        socket.Connect();
    }
    // Use this and not a bare WaitUntil when waiting for `open` or `closeCode`: without draining
    // the queue the handlers never run and the wait times out.
    bool Drain(const std::function<bool()>& done) {
        return WaitUntil([&] {
            queue.Drain();
            return done();
        });
    }
    engine::MainThreadQueue& queue;
    platform::BeastWebSocketClient socket;
    bool open = false;
    int closeCode = 0;
};

// A push server that asks the account backend who a token belongs to. The limits are small, so
// timeouts and the cap on kept frames are reached quickly.
class HostilePushTest : public ::testing::Test {
protected:
    void SetUp() override {
        servers::RegisterAccountRoutes(backend);
        ASSERT_TRUE(backend.Start());
        servers::PushServerOptions options;
        options.userOfToken = [this](const std::string& token) { return backend.UserOfToken(token); };
        options.loginTimeout = std::chrono::milliseconds(200);
        options.silenceTimeout = std::chrono::milliseconds(1500);
        options.keptFrames = 64;
        options.keptFrameBytes = 16;
        options.acceptRetry = std::chrono::milliseconds(20);
        push = std::make_unique<servers::PushServer>(options);
        // Ties the two servers together: a token revoked on the backend closes the push
        // connections that logged in with it.
        backend.OnTokenRevoked([this](const std::string& token) { push->CloseConnectionsOfToken(token); });
        ASSERT_TRUE(push->Start());
    }
    // `push` is declared after `backend` and so is destroyed first. Clearing the hook keeps the
    // backend from calling into a push server that is gone.
    void TearDown() override { backend.OnTokenRevoked(nullptr); }
    std::unique_ptr<Peer> LoggedIn(const std::string& user, const std::string& token) {
        auto p = std::make_unique<Peer>(queue, push->Url());
        EXPECT_TRUE(p->Drain([&] { return p->open; }));
        p->socket.Send(R"({"userUuid":")" + user + R"(","token":")" + token + R"("})");
        // The count is the server's own and does not come through the queue, so a plain WaitUntil
        // is enough.
        EXPECT_TRUE(WaitUntil([&] { return push->LoggedInConnections(user) > 0; }));
        return p;
    }
    engine::MainThreadQueue queue;
    servers::BackendServer backend;
    std::unique_ptr<servers::PushServer> push;
};

TEST_F(HostilePushTest, ConnectionsThatNeverLogInAreClosed) {
    Peer quiet(queue, push->Url());
    // Open means that only the handshake is done. No login frame follows, so the 200 ms login
    // limit applies.
    ASSERT_TRUE(quiet.Drain([&] { return quiet.open; }));
    RawClient raw(push->Port());  // not even a handshake
    EXPECT_TRUE(quiet.Drain([&] { return quiet.closeCode != 0; }));
    // 1008 is the WebSocket code for a policy violation. The raw connection never finished a
    // handshake and so gets no close frame, only the end of the TCP connection.
    EXPECT_EQ(quiet.closeCode, 1008);
    EXPECT_TRUE(raw.ClosedByPeer());
    EXPECT_TRUE(WaitUntil([&] { return push->OpenConnections() == 0; }));
}

TEST_F(HostilePushTest, ALoggedInConnectionThatFallsSilentIsClosed) {
    auto p = LoggedIn("user-d", backend.IssueToken("user-d"));
    // Nothing is sent after the login frame, so the connection runs into the silence limit of 1500
    // ms.
    EXPECT_TRUE(p->Drain([&] { return p->closeCode != 0; }));
    EXPECT_TRUE(WaitUntil([&] { return push->LoggedInConnections("user-d") == 0; }));
}

TEST_F(HostilePushTest, AFloodOfBinaryFramesIsNotKept) {
    auto p = LoggedIn("user-a", backend.IssueToken("user-a"));
    const std::vector<uint8_t> big(8 * 1024, 0x7f);
    // 2000 frames of 8 KiB, about 16 MB in all, against a store limited to 64 frames of 16 bytes.
    for (int i = 0; i < 2000; ++i) p->socket.SendBytes(big);
    // Frames of one connection arrive in order, so once "last" is the newest kept frame the whole
    // flood has been handled. At 4 bytes it fits the 16 byte limit uncut.
    p->socket.Send("last");
    ASSERT_TRUE(push->WaitFor(
        [](const std::vector<servers::PushFrame>& f) { return !f.empty() && f.back().data == "last"; },
        std::chrono::seconds(20)));
    auto frames = push->Frames();
    EXPECT_LE(frames.size(), 64u);
    for (const auto& f : frames) EXPECT_LE(f.data.size(), 16u);
}

TEST_F(HostilePushTest, ALoggedOutTokensSocketIsClosed) {
    // Two tokens of the same user, so closing by user instead of by token would show up in the
    // last check.
    const std::string token = backend.IssueToken("user-b");
    const std::string kept = backend.IssueToken("user-b");
    auto out = LoggedIn("user-b", token);
    auto stays = LoggedIn("user-b", kept);
    httplib::Client client("127.0.0.1", backend.Port());
    // The logout goes to the backend over HTTP; the push socket closes only through the revocation
    // hook set in SetUp.
    auto res = client.Post("/vask-api/vask/loginOut", {{"token", token}}, "", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_TRUE(out->Drain([&] { return out->closeCode != 0; }));
    EXPECT_EQ(out->closeCode, 1008);
    EXPECT_EQ(push->LoggedInConnections("user-b"), 1u) << "the other token's socket stays";
}

TEST_F(HostilePushTest, AcceptingGoesOnAfterDescriptorsRanOut) {
    // Sockets made while descriptors are there, connected once none are left:
    // the server's accept then fails.
    std::vector<std::unique_ptr<RawClient>> later;
    std::vector<int> clients;
    // Making a socket takes a descriptor but connecting it does not, so these must exist before
    // the limit is lowered.
    for (int i = 0; i < 3; ++i) clients.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    std::atomic<bool> acceptFailed{false};
    // Catches the failure through the log text, so this test depends on the words "accept failed".
    // The flag is atomic as the line may come from a server thread.
    int sink = engine::Log::AddSink([&](const engine::LogLine& line) {
        if (line.text.find("accept failed") != std::string::npos) acceptFailed = true;
    });
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    // Finds the highest descriptor number in use. The listing's own descriptor is counted too and
    // is free again afterwards, one of the gaps filled below.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    rlimit low = saved;
    // The limit is one more than the highest number allowed: with 37 as the highest in use it
    // becomes 38, and no new descriptor can get a number above 37.
    low.rlim_cur = static_cast<rlim_t>(highest + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // The free numbers below the limit go too.
    std::vector<int> fillers;
    // Opens until it fails, which takes every number still free under the limit.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(push->Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel finishes these connections in the listen queue without the server's accept, which
    // then needs a descriptor and finds none.
    for (int fd : clients) ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // The result is only stored here. A fatal check at this point would leave the whole process
    // with the low limit and the fillers open.
    const bool failed = WaitUntil([&] { return acceptFailed.load(); });
    for (int fd : fillers) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    // The sink refers to a local variable, so it has to go before the test returns.
    engine::Log::RemoveSink(sink);
    EXPECT_TRUE(failed) << "the limit did not bite";
    for (int fd : clients) ::close(fd);

    // With descriptors back, a new client can log in only if the server went on accepting after
    // its failures; it retries every 20 ms here.
    auto p = LoggedIn("user-c", backend.IssueToken("user-c"));
    EXPECT_EQ(push->LoggedInConnections("user-c"), 1u);
}

}  // namespace
