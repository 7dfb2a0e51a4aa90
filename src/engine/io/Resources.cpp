/*
 * Reads asset files below a root folder as bytes, text, JSON or textures. The loaders build on
 * ReadBytes, which has ResolveIn vet the path, and a failure is passed up as an error text. The
 * synchronous methods run on the caller's thread; the asynchronous ones queue the same functions
 * for one worker thread, which posts each result to the caller's MainThreadQueue. The destructor
 * works off the queued jobs first, so a queue passed in must outlive them.
 */
#include "engine/io/Resources.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/media/ImageCodec.h"

#ifndef MORVEXA_SOURCE_DIR
// Without a value from the build, the default root is ./assets, relative to the working directory.
#define MORVEXA_SOURCE_DIR "."
#endif

namespace engine {

namespace {

std::mutex& DefaultRootMutex() {
    static std::mutex m;
    return m;
}

// Empty means that no override is set.
std::filesystem::path& DefaultRootOverride() {
    static std::filesystem::path p;
    return p;
}

// Lexical check only: the asset folder is ours, so links inside it are
// trusted; what is refused is a caller-supplied path reaching outside.
IoResult<std::filesystem::path> ResolveIn(const std::filesystem::path& root, std::string_view assetPath) {
    if (assetPath.empty()) return IoResult<std::filesystem::path>::Failure("empty asset path");
    // System calls end a name at the first NUL, so the file opened would differ from the path
    // checked here.
    if (assetPath.find('\0') != std::string_view::npos)
        return IoResult<std::filesystem::path>::Failure("asset path contains a NUL character");
    const std::filesystem::path relative(assetPath);
    // Joining an absolute path would discard the root: "/assets" / "/tmp/x" gives "/tmp/x".
    if (relative.is_absolute() || relative.has_root_path())
        return IoResult<std::filesystem::path>::Failure("asset path must be relative: " + std::string(assetPath));
    for (const auto& part : relative) {
        // Whole components are compared, so "a..b/c" passes, while "a/../b" is refused although it
        // would stay inside.
        if (part == "..")
            return IoResult<std::filesystem::path>::Failure("asset path leaves the asset folder: " + std::string(assetPath));
    }
    return IoResult<std::filesystem::path>::Success(root / relative);
}

IoResult<std::vector<std::uint8_t>> ReadBytes(const std::filesystem::path& root, std::string_view assetPath) {
    using R = IoResult<std::vector<std::uint8_t>>;
    auto file = ResolveIn(root, assetPath);
    if (!file) return R::Failure(file.Error());
    std::error_code ec;
    // On Linux a folder can be opened as a stream, so it is caught before that.
    if (std::filesystem::is_directory(file.Value(), ec)) return R::Failure("asset is a folder: " + std::string(assetPath));
    std::ifstream in(file.Value(), std::ios::binary);
    if (!in) return R::Failure("asset not found: " + std::string(assetPath));
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives an empty vector and counts as success.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return R::Failure("cannot read asset: " + std::string(assetPath));
    return R::Success(std::move(bytes));
}

IoResult<std::string> ReadText(const std::filesystem::path& root, std::string_view assetPath) {
    auto bytes = ReadBytes(root, assetPath);
    if (!bytes) return IoResult<std::string>::Failure(bytes.Error());
    // The bytes are copied as they are, without a check of the encoding or a change of line ends.
    return IoResult<std::string>::Success(std::string(bytes.Value().begin(), bytes.Value().end()));
}

IoResult<nlohmann::json> ReadJson(const std::filesystem::path& root, std::string_view assetPath) {
    using R = IoResult<nlohmann::json>;
    auto text = ReadText(root, assetPath);
    if (!text) return R::Failure(text.Error());
    // The parser reports bad input by throwing; turning that into a failure keeps all load errors
    // in one form.
    try {
        return R::Success(nlohmann::json::parse(text.Value()));
    } catch (const std::exception& e) {
        return R::Failure("bad JSON in asset " + std::string(assetPath) + ": " + e.what());
    }
}

IoResult<TexturePtr> ReadTexture(const std::filesystem::path& root, std::string_view assetPath) {
    using R = IoResult<TexturePtr>;
    auto bytes = ReadBytes(root, assetPath);
    if (!bytes) return R::Failure(bytes.Error());
    std::string error;
    TexturePtr texture = DecodeImage(bytes.Value(), std::string(assetPath), &error);
    if (!texture) return R::Failure(error + " (asset " + std::string(assetPath) + ")");
    return R::Success(std::move(texture));
}

}  // namespace

// The default is copied now, so a later SetDefaultRoot does not affect this object.
Resources::Resources() : root_(DefaultRoot()) {}

Resources::Resources(std::filesystem::path root) : root_(std::move(root)) {}

Resources::~Resources() {
    {
        std::lock_guard lock(jobsMutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    jobsReady_.notify_all();
    // Waits until the queue is empty, as the worker leaves its loop only then. Without any
    // asynchronous load there is no thread to join.
    if (worker_.joinable()) worker_.join();
}

std::filesystem::path Resources::DefaultRoot() {
    {
        std::lock_guard lock(DefaultRootMutex());
        if (!DefaultRootOverride().empty()) return DefaultRootOverride();
    }
    if (const char* env = std::getenv("MORVEXA_ASSETS"); env && *env) return env;
    return std::filesystem::path(MORVEXA_SOURCE_DIR) / "assets";
}

void Resources::SetDefaultRoot(std::filesystem::path root) {
    std::lock_guard lock(DefaultRootMutex());
    DefaultRootOverride() = std::move(root);
}

std::filesystem::path Resources::Root() const {
    // Returns a copy, so a load keeps the root it began with even if SetRoot runs meanwhile.
    std::lock_guard lock(rootMutex_);
    return root_;
}

void Resources::SetRoot(std::filesystem::path root) {
    std::lock_guard lock(rootMutex_);
    root_ = std::move(root);
}

IoResult<std::filesystem::path> Resources::Resolve(std::string_view assetPath) const { return ResolveIn(Root(), assetPath); }

IoResult<std::string> Resources::LoadText(std::string_view assetPath) const { return ReadText(Root(), assetPath); }

IoResult<nlohmann::json> Resources::LoadJson(std::string_view assetPath) const { return ReadJson(Root(), assetPath); }

IoResult<std::vector<std::uint8_t>> Resources::LoadBytes(std::string_view assetPath) const {
    return ReadBytes(Root(), assetPath);
}

IoResult<TexturePtr> Resources::LoadTexture(std::string_view assetPath) const { return ReadTexture(Root(), assetPath); }

// The shared path of the asynchronous loads. The loader is a plain function that gets the root and
// path as arguments, so the job touches no members of this object.
template <class T>
void Resources::RunAsync(std::string_view assetPath, MainThreadQueue& queue, Callback<T> done,
                         IoResult<T> (*load)(const std::filesystem::path&, std::string_view)) {
    // The job owns copies of everything it reads, so changing the root
    // afterwards does not race with it.
    Enqueue([root = Root(), path = std::string(assetPath), &queue, done = std::move(done), load]() mutable {
        // Runs on the worker. The queue is held by reference and must still exist when the result
        // is posted.
        IoResult<T> result = load(root, path);
        queue.Post([done = std::move(done), result = std::move(result)]() mutable {
            // An empty callback is allowed; the file is still read and the result dropped.
            if (done) done(std::move(result));
        });
    });
}

void Resources::LoadTextAsync(std::string_view assetPath, MainThreadQueue& queue, Callback<std::string> done) {
    RunAsync<std::string>(assetPath, queue, std::move(done), &ReadText);
}

void Resources::LoadJsonAsync(std::string_view assetPath, MainThreadQueue& queue, Callback<nlohmann::json> done) {
    RunAsync<nlohmann::json>(assetPath, queue, std::move(done), &ReadJson);
}

void Resources::LoadBytesAsync(std::string_view assetPath, MainThreadQueue& queue,
                               Callback<std::vector<std::uint8_t>> done) {
    RunAsync<std::vector<std::uint8_t>>(assetPath, queue, std::move(done), &ReadBytes);
}

void Resources::LoadTextureAsync(std::string_view assetPath, MainThreadQueue& queue, Callback<TexturePtr> done) {
    RunAsync<TexturePtr>(assetPath, queue, std::move(done), &ReadTexture);
}

// Starting the thread under the lock keeps two first callers from both creating one.
void Resources::Enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(jobsMutex_);
        jobs_.push_back(std::move(job));
        // Started on first use: most Resources objects only ever read synchronously.
        if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
    }
    jobsReady_.notify_one();
}

// Runs jobs one at a time in the order they were queued. The lock is released before a job starts,
// so a slow load does not block Enqueue.
void Resources::WorkerLoop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(jobsMutex_);
            jobsReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and everything delivered
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // An exception that left the thread function would end the whole program, so it is logged
        // and the loop goes on.
        try {
            job();
        } catch (const std::exception& e) {
            Log::Error(std::string("asset load failed: ") + e.what(), "io");
        }
    }
}

}  // namespace engine
