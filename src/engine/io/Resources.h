#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/io/IoResult.h"
#include "engine/media/Texture.h"

namespace engine {

// Reads the app's assets: text, JSON, raw bytes and pictures by a path
// relative to the asset folder ("config/local_cipher.json"). Paths that are
// absolute or step out of the folder ("..") are refused.
//
// The asset folder is the root given to the constructor, or the default
// root: the path given to SetDefaultRoot, else the environment variable
// MORVEXA_ASSETS, else the source tree's assets/ folder.
//
// The ...Async calls read (and decode) on this object's worker thread and
// deliver the result by posting the callback to `queue`, so it runs on the
// main thread at the queue's next drain; every call delivers exactly once,
// success or failure. Destroying the object waits for the pending reads to
// be delivered to their queues, so the queues must outlive it.
class Resources {
public:
    template <class T>
    using Callback = std::function<void(IoResult<T>)>;

    Resources();
    explicit Resources(std::filesystem::path root);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    static std::filesystem::path DefaultRoot();
    // An empty path removes the override.
    static void SetDefaultRoot(std::filesystem::path root);

    std::filesystem::path Root() const;
    void SetRoot(std::filesystem::path root);

    // The file an asset path names, or why it is refused.
    IoResult<std::filesystem::path> Resolve(std::string_view assetPath) const;

    IoResult<std::string> LoadText(std::string_view assetPath) const;
    IoResult<nlohmann::json> LoadJson(std::string_view assetPath) const;
    IoResult<std::vector<std::uint8_t>> LoadBytes(std::string_view assetPath) const;
    // The texture is named after the asset path.
    IoResult<TexturePtr> LoadTexture(std::string_view assetPath) const;

    void LoadTextAsync(std::string_view assetPath, MainThreadQueue& queue, Callback<std::string> done);
    void LoadJsonAsync(std::string_view assetPath, MainThreadQueue& queue, Callback<nlohmann::json> done);
    void LoadBytesAsync(std::string_view assetPath, MainThreadQueue& queue, Callback<std::vector<std::uint8_t>> done);
    void LoadTextureAsync(std::string_view assetPath, MainThreadQueue& queue, Callback<TexturePtr> done);

private:
    template <class T>
    void RunAsync(std::string_view assetPath, MainThreadQueue& queue, Callback<T> done,
                  IoResult<T> (*load)(const std::filesystem::path& root, std::string_view assetPath));
    void Enqueue(std::function<void()> job);
    void WorkerLoop();

    mutable std::mutex rootMutex_;
    std::filesystem::path root_;

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace engine
