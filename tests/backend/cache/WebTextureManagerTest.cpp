/*
 * Tests the picture cache from request to callback. A request looks in memory, then in the data
 * folder, then downloads; a good download fills both stores, while a failed one leaves neither and
 * still answers once with null. Most tests script the replies with a fake client and move the
 * app's own clock, and the last one uses the default client over a loopback server. The memory
 * caches are static but belong to one App, so a new App stands for a new start of the program.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "backend/cache/GlobalCoroutine.h"
#include "backend/cache/WebTextureManager.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/io/DataFolder.h"
#include "engine/media/ImageCodec.h"
#include "platform/http/FakeHttpClient.h"
#include "support/Pump.h"

namespace {

using platform::HttpOutcome;

// PNG bytes of a one-colour picture. Different sizes and red values let a test tell which reply a
// texture came from.
std::string Png(int w, int h, uint8_t red) {
    engine::Texture t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.SetPixel(x, y, {red, 10, 20, 255});
    auto bytes = engine::EncodePng(t);
    return std::string(bytes.begin(), bytes.end());
}

// One app run on the virtual clock with a scripted HTTP client. The App is
// on the heap: the singleton host tells runs apart by the App's address.
struct AppRun {
    // The order of these members matters: app refers to what appPtr holds, and the client is made
    // with the app's queue. The destructor takes the client out of the manager before either is
    // destroyed.
    std::unique_ptr<engine::App> appPtr = std::make_unique<engine::App>();
    engine::App& app = *appPtr;
    std::shared_ptr<platform::FakeHttpClient> http = std::make_shared<platform::FakeHttpClient>(app.Queue());
    AppRun() { WebTextureManager::SetHttpClient(http); }
    ~AppRun() { WebTextureManager::SetHttpClient(nullptr); }
};

struct Answers {
    std::vector<engine::TexturePtr> textures;
    int calls = 0;
    // The callback holds a pointer to this object, so it must outlive every request made with it.
    WebTextureManager::TextureCallback Callback() {
        return [this](engine::TexturePtr t) {
            ++calls;
            textures.push_back(std::move(t));
        };
    }
};

// Holds the temporary data folder for the whole test, so files outlast a single AppRun.
class WebTextureManagerTest : public ::testing::Test {
protected:
    engine::TempDataFolder data;
    const std::string url = "http://pictures.test/cover/1.png";
};

TEST_F(WebTextureManagerTest, FileNameIsTheMd5OfTheAddressInTheDataFolder) {
    AppRun run;
    // This is the well-known MD5 of "abc". With false as second argument the result is not kept,
    // which is why CacheMD5 is still empty.
    EXPECT_EQ(WebTextureManager::GetStringMD5("abc", false), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_TRUE(WebTextureManager::CacheMD5.empty());
    std::string path = WebTextureManager::GetLocalFilePathFromURL(url);
    EXPECT_EQ(path, data.File(WebTextureManager::GetStringMD5(url, false)).string());
    EXPECT_EQ(WebTextureManager::CacheMD5.count(url), 1u);
    EXPECT_FALSE(WebTextureManager::TextureExistsLocal(url));
}

TEST_F(WebTextureManagerTest, TwoRequestsBeforeTheFirstDownloadEachGetTheirOwnResult) {
    AppRun run;
    Answers first, second;
    WebTextureManager::GetTexture2D(url, first.Callback());
    WebTextureManager::GetTexture2D(url, second.Callback());
    EXPECT_EQ(first.calls + second.calls, 0);  // never inside the call
    run.app.Step();
    // Requests for the same address are not merged: neither had been downloaded when the other
    // began, so both go out.
    ASSERT_EQ(run.http->PendingCount(), 2u);
    EXPECT_EQ(run.http->Requests()[0].url, url);
    EXPECT_DOUBLE_EQ(run.http->Requests()[0].timeoutSeconds, 60);

    // The two replies differ in size, 2 by 3 and 4 by 1, so a mix-up between the callers would
    // show in the widths.
    ASSERT_TRUE(run.http->AnswerNext(HttpOutcome::Reply(200, Png(2, 3, 100))));
    ASSERT_TRUE(run.http->AnswerNext(HttpOutcome::Reply(200, Png(4, 1, 200))));
    run.app.Step();
    ASSERT_EQ(first.calls, 1);
    ASSERT_EQ(second.calls, 1);
    ASSERT_TRUE(first.textures[0] && second.textures[0]);
    EXPECT_EQ(first.textures[0]->Width(), 2);
    EXPECT_EQ(second.textures[0]->Width(), 4);
    // The download that finishes last is the one left in memory.
    EXPECT_EQ(WebTextureManager::CacheTexture2D.at(url), second.textures[0]);

    // Later requests are served from memory.
    Answers third;
    WebTextureManager::GetTexture2D(url, third.Callback());
    run.app.Step();
    run.app.Step();
    EXPECT_EQ(third.calls, 1);
    EXPECT_EQ(third.textures[0], second.textures[0]);
    // Still two requests, so the third caller did not touch the network.
    EXPECT_EQ(run.http->Requests().size(), 2u);
}

TEST_F(WebTextureManagerTest, FailedDownloadsAnswerNoneOnce) {
    struct Case {
        const char* label;
        HttpOutcome outcome;
    };
    // The 404 carries a real picture, so the status alone must reject it. The HTML page comes with
    // 200, so there the decoding must.
    const std::vector<Case> cases = {
        {"404", HttpOutcome::Reply(404, Png(2, 2, 1))},
        {"500", HttpOutcome::Reply(500, "oops")},
        {"not a picture", HttpOutcome::Reply(200, "<html>not a picture</html>")},
        {"no reply", HttpOutcome::NoReply(platform::HttpOutcomeKind::ConnectionError, "refused")},
    };
    AppRun run;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Answers a;
        // All cases use the same address: had one failure been cached, the next case would have no
        // request to answer.
        WebTextureManager::GetTexture2D(url, a.Callback());
        run.app.Step();
        ASSERT_TRUE(run.http->AnswerNext(c.outcome));
        run.app.RunFor(0.5);
        EXPECT_EQ(a.calls, 1);
        ASSERT_EQ(a.textures.size(), 1u);
        EXPECT_EQ(a.textures[0], nullptr);
        EXPECT_EQ(WebTextureManager::CacheTexture2D.count(url), 0u);
        EXPECT_FALSE(WebTextureManager::TextureExistsLocal(url));
    }
}

TEST_F(WebTextureManagerTest, ADownloadThatNeverAnswersEndsAfterTheTimeOut) {
    AppRun run;
    Answers a;
    WebTextureManager::GetTexture2D(url, a.Callback());
    // The limit is 60 seconds of the app's clock: nothing after 59.5, and the answer by 60.5. The
    // small steps of 0.1 let the wait be seen on both sides.
    run.app.RunFor(59.5, 0.1f);
    EXPECT_EQ(a.calls, 0);
    run.app.RunFor(1, 0.1f);
    ASSERT_EQ(a.calls, 1);
    EXPECT_EQ(a.textures[0], nullptr);
    // The request was aborted; a late answer calls nothing more.
    EXPECT_EQ(run.http->PendingCount(), 0u);
    run.http->AnswerNext(HttpOutcome::Reply(200, Png(1, 1, 1)));
    run.app.RunFor(0.5);
    EXPECT_EQ(a.calls, 1);
}

TEST_F(WebTextureManagerTest, DownloadedPictureIsWrittenAndServedFromTheFileOnTheNextRun) {
    {
        AppRun run;
        Answers a;
        WebTextureManager::GetTexture2D(url, a.Callback());
        run.app.Step();
        run.http->AnswerNext(HttpOutcome::Reply(200, Png(3, 2, 77)));
        run.app.Step();
        ASSERT_EQ(a.calls, 1);
        // The file is written apart from the callback, so the writes are flushed before looking
        // for it.
        WebTextureManager::FlushFileWrites();
        EXPECT_TRUE(WebTextureManager::TextureExistsLocal(url));
    }
    std::filesystem::path file = data.File(WebTextureManager::GetStringMD5(url, false));
    auto onDisk = engine::LoadImageFile(file);
    ASSERT_TRUE(onDisk);  // a PNG
    // The far corner of the 3 by 2 picture, so the whole image was written.
    EXPECT_EQ(onDisk->GetPixel(2, 1).r, 77);

    AppRun second;
    EXPECT_TRUE(WebTextureManager::CacheTexture2D.empty());
    Answers b;
    WebTextureManager::GetTexture2D(url, b.Callback());
    // Steps until the answer comes, up to a limit, because reading the file may take more than a
    // fixed number of frames.
    ASSERT_TRUE(testing_support::PumpUntil(second.app, [&] { return b.calls > 0; }, 5));
    ASSERT_TRUE(b.textures[0]);
    EXPECT_EQ(b.textures[0]->Width(), 3);
    EXPECT_EQ(b.textures[0]->GetPixel(0, 0).r, 77);
    // No request at all proves that the picture came from the file.
    EXPECT_TRUE(second.http->Requests().empty());
    EXPECT_EQ(WebTextureManager::CacheTexture2D.at(url), b.textures[0]);

    // After low memory the memory cache is empty, and the file serves again.
    WebTextureManager::Application_lowMemory();
    EXPECT_TRUE(WebTextureManager::CacheTexture2D.empty());
    Answers c;
    WebTextureManager::GetTexture2D(url, c.Callback());
    ASSERT_TRUE(testing_support::PumpUntil(second.app, [&] { return c.calls > 0; }, 5));
    ASSERT_TRUE(c.textures[0]);
    // The first texture is still held by b, so a different pointer means that the file was really
    // decoded again.
    EXPECT_NE(c.textures[0], b.textures[0]);
    EXPECT_TRUE(second.http->Requests().empty());
}

TEST_F(WebTextureManagerTest, DamagedCacheFileAnswersNoneAndIsDownloadedNextTime) {
    AppRun run;
    {
        // Puts a broken file where the cached picture would be. The inner block closes the stream,
        // so the text is on disk before the request.
        std::ofstream out(WebTextureManager::GetLocalFilePathFromURL(url), std::ios::binary);
        out << "not a png";
    }
    Answers a;
    WebTextureManager::GetTexture2D(url, a.Callback());
    ASSERT_TRUE(testing_support::PumpUntil(run.app, [&] { return a.calls > 0; }, 5));
    // The caller of this request gets null and no download is started for it. The damaged file is
    // removed, which lets the next request fetch the picture again.
    EXPECT_EQ(a.textures[0], nullptr);
    EXPECT_FALSE(WebTextureManager::TextureExistsLocal(url));

    Answers b;
    WebTextureManager::GetTexture2D(url, b.Callback());
    run.app.Step();
    EXPECT_EQ(run.http->Requests().size(), 1u);
    run.http->AnswerNext(HttpOutcome::Reply(200, Png(1, 1, 1)));
    run.app.Step();
    EXPECT_EQ(b.calls, 1);
}

TEST_F(WebTextureManagerTest, EmptyAddress) {
    AppRun run;
    engine::LogCapture log;
    Answers a;
    WebTextureManager::GetTexture2D("", a.Callback());
    // Even an empty address is answered in a later frame and not inside the call.
    EXPECT_EQ(a.calls, 0);
    run.app.Step();
    run.app.Step();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.textures[0], nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Get webTexture url is null"));

    log.Clear();
    int spriteCalls = 0;
    // Sprites treat an empty address differently from textures: the callback runs at once and
    // nothing is logged.
    WebTextureManager::GetSprite("", [&](engine::SpritePtr s) {
        ++spriteCalls;
        EXPECT_EQ(s, nullptr);
    });
    EXPECT_EQ(spriteCalls, 1);  // at once
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(WebTextureManagerTest, SpriteOfACachedTextureNeedsNoNetwork) {
    AppRun run;
    auto texture = std::make_shared<engine::Texture>(8, 4);
    WebTextureManager::GetStringMD5(url, true);  // sets the run up
    // Placed after the call above, because a new run starts with an empty cache and would not keep
    // a texture put in earlier.
    WebTextureManager::CacheTexture2D[url] = texture;
    engine::SpritePtr sprite;
    WebTextureManager::GetSprite(url, [&](engine::SpritePtr s) { sprite = std::move(s); });
    EXPECT_EQ(sprite, nullptr);  // one pass through the texture queue first
    run.app.Step();
    run.app.Step();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture(), texture);
    // The sprite covers the whole 8 by 4 texture, with its pivot at the corner and 100 pixels to
    // the unit.
    EXPECT_FLOAT_EQ(sprite->rect().width, 8);
    EXPECT_FLOAT_EQ(sprite->rect().height, 4);
    EXPECT_FLOAT_EQ(sprite->pivot().x, 0);
    EXPECT_FLOAT_EQ(sprite->pivot().y, 0);
    EXPECT_FLOAT_EQ(sprite->pixelsPerUnit(), 100);
    EXPECT_TRUE(run.http->Requests().empty());

    engine::SpritePtr again;
    WebTextureManager::GetSprite(url, [&](engine::SpritePtr s) { again = std::move(s); });
    // The same object, not an equal one: a finished sprite is kept and handed out again.
    EXPECT_EQ(again, sprite);  // from the sprite cache, at once
}

// The default client against a real server on loopback.
TEST_F(WebTextureManagerTest, DefaultClientDownloadsOverHttp) {
    httplib::Server server;
    const std::string png = Png(5, 5, 9);
    server.Get("/p.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    // The system picks a free port, so test runs side by side do not collide.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();  // so the stop below is not missed
    {
        auto appPtr = std::make_unique<engine::App>();
        engine::App& app = *appPtr;
        Answers a;
        WebTextureManager::GetTexture2D("http://127.0.0.1:" + std::to_string(port) + "/p.png", a.Callback());
        // Real network traffic needs real time, so the loop is bounded by the steady clock and not
        // by the app's.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (a.calls == 0 && std::chrono::steady_clock::now() < deadline) {
            app.Step();
            std::this_thread::yield();
        }
        ASSERT_EQ(a.calls, 1);
        ASSERT_TRUE(a.textures[0]);
        EXPECT_EQ(a.textures[0]->Width(), 5);
    }
    // Stopping makes the listening call return, and only then can the thread be joined.
    server.stop();
    serving.join();
}

}  // namespace
