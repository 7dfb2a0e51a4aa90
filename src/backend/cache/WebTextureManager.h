#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/canvas/Sprite.h"
#include "engine/core/Routine.h"
#include "engine/media/Texture.h"
#include "platform/http/HttpClient.h"
#include "shell/MorvexaConfig.h"

// Pictures by web address: first the memory cache, then the file cache in
// the persistent data folder (one PNG per address, named by the MD5 of the
// address, no extension), then the network. Every request answers in its
// callback, once, with the picture or with none. Main thread only.
//
// The caches belong to one run of the app: they are set up at the first use
// and let go when the App is destroyed.
class WebTextureManager {
public:
    using TextureCallback = std::function<void(engine::TexturePtr)>;
    using SpriteCallback = std::function<void(engine::SpritePtr)>;

    static inline std::map<std::string, engine::TexturePtr> CacheTexture2D;
    static inline std::map<std::string, engine::SpritePtr> CacheSprite;
    static inline std::map<std::string, std::string> CacheMD5;
    static inline std::string CacheTextureDirPath;

    // Queues the image routine on the routine host's texture queue; the
    // callback always comes later, never inside this call.
    static void GetTexture2D(const std::string& url, TextureCallback callback);
    // A sprite over the whole picture, pivot at its bottom left, 100 pixels
    // per unit. An empty address or a cached sprite answers at once.
    static void GetSprite(const std::string& url, SpriteCallback callback);

    // Encodes the picture as PNG now and writes it to the file of `url` on
    // the cache's file thread, replacing any file there.
    static void SaveLocalTexture(const engine::Texture& texture2D, const std::string& url);
    static std::string GetLocalFilePathFromURL(const std::string& url);
    static bool TextureExistsLocal(const std::string& url);
    // The MD5 of the UTF-8 bytes of `str` as 32 lower-case hex digits,
    // remembered when `cacheMD5` is set.
    static std::string GetStringMD5(const std::string& str, bool cacheMD5);

    // Low memory: the picture and sprite caches start empty again; the file
    // names stay. Pictures no longer shown are freed with their last user.
    static void Application_lowMemory();

    // A download that has not answered by then calls back with none.
    static inline double TimeOutSeconds = MorvexaConfig::RequestTextureTimeOut;

    // The HTTP client for downloads; unset (or null) means the libcurl
    // client on the app's queue, made at the first download of a run.
    static void SetHttpClient(std::shared_ptr<platform::HttpClient> client);

    // Blocks until the file thread has written everything queued (tests).
    static void FlushFileWrites();

private:
    static void EnsureSetUp();
    static void TearDown();
    static std::shared_ptr<platform::HttpClient> Http();
    static engine::Routine ImageRoutine(std::string url, TextureCallback callback);
    static void Download(const std::string& url, TextureCallback callback);
};
