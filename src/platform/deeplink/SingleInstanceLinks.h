#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "platform/deeplink/DeepLinkSource.h"

namespace platform {

// The desktop deep-link source. The first instance of the app owns a local
// socket in the user's runtime folder; a second start with a link (the
// desktop's handler of the link scheme) passes the link to it and exits.
// Links that arrive on the socket are posted to the main thread and handed
// to the subscribers there.
class SingleInstanceLinks : public DeepLinkSource {
public:
    // "$XDG_RUNTIME_DIR/morvexa-links.sock", or the temp folder with the user
    // id when there is no runtime folder.
    static std::filesystem::path DefaultSocketPath();

    // Sends `url` to the instance listening on `socketPath`; false when none
    // answers (then the caller is the first instance).
    static bool ForwardToRunningInstance(const std::filesystem::path& socketPath, const std::string& url);

    // Takes the socket, replacing a stale one left by a crashed run. Null
    // (with `error`) when another live instance holds it or it cannot be made.
    static std::unique_ptr<SingleInstanceLinks> Claim(const std::filesystem::path& socketPath, std::string launchUrl,
                                                      engine::MainThreadQueue& queue, std::string* error = nullptr);

    ~SingleInstanceLinks() override;
    SingleInstanceLinks(const SingleInstanceLinks&) = delete;
    SingleInstanceLinks& operator=(const SingleInstanceLinks&) = delete;

    const std::filesystem::path& SocketPath() const { return path_; }

    // Longest link accepted from the socket; longer ones are dropped.
    static constexpr size_t kMaxLinkBytes = 8192;

private:
    SingleInstanceLinks(std::filesystem::path path, int listenFd, int wakeFd[2], std::string launchUrl,
                        engine::MainThreadQueue& queue);
    void Serve();

    std::filesystem::path path_;
    int listenFd_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;
    engine::MainThreadQueue& queue_;
    // Lets posted closures find out that this source is gone.
    std::shared_ptr<SingleInstanceLinks*> alive_;
    std::thread thread_;
};

}  // namespace platform

namespace platform {

// The app's start-up: the launch link from the command line (scheme
// "morvexa"); when another instance runs, the link is handed to it and this
// returns false (the caller exits). Otherwise the single-instance source
// becomes the process-wide one (or, without a usable socket, a plain source
// with the launch link).
bool StartDesktopDeepLinks(int argc, const char* const* argv, engine::MainThreadQueue& queue);

}  // namespace platform
