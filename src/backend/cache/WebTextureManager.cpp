/*
 * Fetches pictures by address and hands them to callbacks, with null for a failure. GetTexture2D
 * queues an ImageRoutine on GlobalCoroutine; the routine looks in the memory cache, then for a
 * file named by the MD5 of the address, and otherwise starts a Download, which fills the memory
 * cache and has the picture written to disk. GetSprite adds a sprite cache on top of that path.
 * The static caches belong to one app: EnsureSetUp empties them when the app changes and registers
 * TearDown for its end. They have no lock, so file jobs work only on what they captured.
 */
#include "backend/cache/WebTextureManager.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "backend/cache/GlobalCoroutine.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/io/DataFolder.h"
#include "engine/media/ImageCodec.h"
#include "platform/crypto/Crypto.h"
#include "platform/http/CurlHttpClient.h"

namespace {

constexpr const char* kLog = "image-cache";

// The app the caches were filled for; null before the first use and after TearDown, which makes
// the next call set up afresh.
engine::App* g_setUpFor = nullptr;
std::shared_ptr<platform::HttpClient> g_http;
std::shared_ptr<platform::HttpClient> g_httpOverride;

// Answers on the main thread later, also when no host can run the routine.
void CallBackLater(WebTextureManager::TextureCallback callback) {
    // Without a current app there is no queue to post to, and the callback is not called.
    if (!callback) return;
    if (engine::App* app = engine::App::Current()) {
        app->Queue().Post([callback = std::move(callback)] { callback(nullptr); });
    }
}

struct FileLoad {
    // Guards the other two members: the file thread fills them before it stores true, and the
    // waiting routine reads them only after it has seen true, so they need no lock.
    std::atomic<bool> done{false};
    engine::TexturePtr texture;
    std::string error;
};

// Reads and decodes a cache file on the file thread; null without a host.
std::shared_ptr<FileLoad> StartFileLoad(const std::filesystem::path& path) {
    GlobalCoroutine* host = GlobalCoroutine::Instance();
    if (!host) return nullptr;
    auto load = std::make_shared<FileLoad>();
    // The job and the waiting routine share ownership of the load, so either may end first.
    host->FileWorker().Post([load, path] {
        try {
            load->texture = engine::LoadImageFile(path, &load->error);
        } catch (const std::exception& e) {
            load->texture = nullptr;  // the worker waiting on this must still hear back
            load->error = e.what();
        }
        if (!load->texture) {
            // A damaged file would block the picture for good; the next
            // request downloads it again.
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
        load->done.store(true);
    });
    return load;
}

}  // namespace

void WebTextureManager::EnsureSetUp() {
    engine::App* app = engine::App::Current();
    // Without a current app this never returns early, so the caches are emptied on each call.
    if (app && g_setUpFor == app) return;
    CacheTexture2D.clear();
    CacheSprite.clear();
    CacheMD5.clear();
    CacheTextureDirPath = engine::DataFolder::Path().string();
    g_setUpFor = app;
    if (app) app->destroyHooks.push_back([] { TearDown(); });
}

void WebTextureManager::TearDown() {
    // The client goes first: downloads still in flight answer (with none)
    // while the caches are still there.
    g_http.reset();
    CacheTexture2D.clear();
    CacheSprite.clear();
    CacheMD5.clear();
    g_setUpFor = nullptr;
}

void WebTextureManager::SetHttpClient(std::shared_ptr<platform::HttpClient> client) {
    // Takes precedence over the client built in Http and is kept across TearDown; passing null
    // goes back to the built one.
    g_httpOverride = std::move(client);
}

std::shared_ptr<platform::HttpClient> WebTextureManager::Http() {
    if (g_httpOverride) return g_httpOverride;
    if (!g_http) {
        engine::App* app = engine::App::Current();
        if (!app) return nullptr;
        // Tied to the queue of the current app, so it is built only once an app exists and is
        // dropped with it in TearDown.
        g_http = std::make_shared<platform::CurlHttpClient>(app->Queue());
    }
    return g_http;
}

std::string WebTextureManager::GetStringMD5(const std::string& str, bool cacheMD5) {
    EnsureSetUp();
    // The flag decides only whether a new result is stored; a stored one is used either way.
    if (auto it = CacheMD5.find(str); it != CacheMD5.end()) return it->second;
    std::string md5 = platform::crypto::Md5Hex(std::string_view(str));
    if (cacheMD5) CacheMD5[str] = md5;
    return md5;
}

std::string WebTextureManager::GetLocalFilePathFromURL(const std::string& url) {
    EnsureSetUp();
    // The file name is the hex digest without an extension, so slashes and query characters of the
    // address never reach the file system.
    return (std::filesystem::path(CacheTextureDirPath) / GetStringMD5(url, true)).string();
}

bool WebTextureManager::TextureExistsLocal(const std::string& url) {
    std::error_code ec;
    return std::filesystem::is_regular_file(GetLocalFilePathFromURL(url), ec);
}

void WebTextureManager::SaveLocalTexture(const engine::Texture& texture2D, const std::string& url) {
    if (url.empty() || texture2D.Empty()) return;
    std::string error;
    // Encoding happens on the calling thread, so the write job needs only the bytes and not the
    // texture. They are held by shared pointer because std::function needs a copyable job.
    auto bytes = std::make_shared<std::vector<uint8_t>>(engine::EncodePng(texture2D, &error));
    if (bytes->empty()) {
        engine::Log::Warning("picture not cached, PNG encoding failed: " + error, kLog);
        return;
    }
    std::filesystem::path path = GetLocalFilePathFromURL(url);
    auto write = [bytes, path] {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::string err;
        if (!engine::WriteFileAtomically(path, *bytes, &err))
            engine::Log::Warning("picture not cached: " + err, kLog);
    };
    if (GlobalCoroutine* host = GlobalCoroutine::Instance()) {
        host->FileWorker().Post(std::move(write));
    } else {
        write();  // the app is quitting: no thread to hand it to
    }
}

void WebTextureManager::FlushFileWrites() {
    // Reads share the same thread, so this waits for queued loads as well.
    if (GlobalCoroutine* host = GlobalCoroutine::Instance()) host->FileWorker().WaitIdle();
}

void WebTextureManager::GetTexture2D(const std::string& url, TextureCallback callback) {
    EnsureSetUp();
    GlobalCoroutine* host = GlobalCoroutine::Instance();
    if (!host) {
        CallBackLater(std::move(callback));
        return;
    }
    // Requests for one address are not merged; those queued before the first has finished each run
    // their own routine.
    host->AddTextureRequest(ImageRoutine(url, std::move(callback)));
}

// Takes its arguments by value because the routine runs on after GetTexture2D has returned, when
// references to the caller's strings could be dead.
engine::Routine WebTextureManager::ImageRoutine(std::string url, TextureCallback callback) {
    auto answer = [&callback](engine::TexturePtr t) {
        if (callback) callback(std::move(t));
    };
    if (url.empty()) {
        engine::Log::Error("Get webTexture url is null", kLog);
        answer(nullptr);
        co_return;
    }
    if (auto it = CacheTexture2D.find(url); it != CacheTexture2D.end()) {
        answer(it->second);
        co_return;
    }
    std::filesystem::path path = GetLocalFilePathFromURL(url);
    if (TextureExistsLocal(url)) {
        // Read and decode on the file thread; the worker waits meanwhile.
        std::shared_ptr<FileLoad> load = StartFileLoad(path);
        if (!load) {
            answer(nullptr);
            co_return;
        }
        // A named awaitable: GCC 12 mishandles a lambda temporary inside co_await.
        engine::WaitUntil loaded([load] { return load->done.load(); });
        co_await loaded;
        if (!load->texture) {
            engine::Log::Warning("cached picture unreadable, removed: " + load->error, kLog);
            answer(nullptr);
            co_return;
        }
        // Another routine may have loaded the same address during the wait. The cache then keeps
        // the first texture, and this caller still gets the one it loaded.
        if (!CacheTexture2D.count(url)) CacheTexture2D[url] = load->texture;
        answer(load->texture);
        co_return;
    }
    // The worker does not wait for downloads.
    Download(url, std::move(callback));
}

namespace {

// Shares the done flag with the reply handler in Download; whichever comes first sets it, so the
// callback runs once.
engine::Routine DownloadWatchdog(double seconds, std::shared_ptr<bool> done, platform::HttpRequestHandle handle,
                                 WebTextureManager::TextureCallback callback) {
    co_await engine::WaitSecondsRealtime(seconds);
    if (*done) co_return;
    *done = true;
    // The flag is already set at this point, so a reply caused by the abort is ignored.
    handle.Abort();
    if (callback) callback(nullptr);
}

}  // namespace

void WebTextureManager::Download(const std::string& url, TextureCallback callback) {
    auto http = Http();
    if (!http) {
        CallBackLater(std::move(callback));
        return;
    }
    platform::HttpClientRequest request;
    request.method = platform::HttpMethod::Get;
    request.url = url;
    request.timeoutSeconds = TimeOutSeconds;
    auto done = std::make_shared<bool>(false);
    // The callback is copied, not moved, because the watchdog below needs it too.
    auto handle = http->Send(std::move(request), [url, callback, done](const platform::HttpOutcome& outcome) {
        if (*done) return;
        *done = true;
        engine::TexturePtr texture;
        if (outcome.IsSuccessStatus()) {
            std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(outcome.body.data()), outcome.body.size());
            try {
                texture = engine::DecodeImage(bytes, url);
                if (texture) {
                    CacheTexture2D[url] = texture;
                    SaveLocalTexture(*texture, url);
                }
            } catch (const std::exception& e) {
                engine::Log::Warning(std::string("picture could not be decoded: ") + e.what(), kLog);
                texture = nullptr;
            }
        }
        if (callback) callback(texture);
    });
    // The client's own time-out runs on the wall clock; this one on the
    // app's, so a download that never answers ends in every run mode.
    if (GlobalCoroutine* host = GlobalCoroutine::Instance())
        host->StartCoroutine(DownloadWatchdog(TimeOutSeconds, done, handle, callback));
}

void WebTextureManager::GetSprite(const std::string& url, SpriteCallback callback) {
    if (url.empty()) {
        if (callback) callback(nullptr);
        return;
    }
    EnsureSetUp();
    if (auto it = CacheSprite.find(url); it != CacheSprite.end()) {
        if (callback) callback(it->second);
        return;
    }
    // A failure is not remembered, so the next call for this address tries again.
    GetTexture2D(url, [url, callback](engine::TexturePtr texture) {
        if (!texture) {
            if (callback) callback(nullptr);
            return;
        }
        // The rectangle covers the whole picture: a 640 by 480 texture gives Rect(0, 0, 640, 480).
        auto sprite = engine::Sprite::Create(texture, engine::Rect(0, 0, static_cast<float>(texture->Width()),
                                                                   static_cast<float>(texture->Height())),
                                             engine::Vec2(0, 0), 100);
        // Overlapping requests can each build a sprite; the first one stays in the cache.
        if (!CacheSprite.count(url)) CacheSprite[url] = sprite;
        if (callback) callback(sprite);
    });
}

// Leaves the MD5 texts and the files on disk, so a picture with a cache file is read back without
// a new download.
void WebTextureManager::Application_lowMemory() {
    CacheTexture2D = {};
    CacheSprite = {};
}
