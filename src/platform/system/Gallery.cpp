/*
 * Copies video clips into an album folder below a videos folder and reports the outcome through a
 * callback. SaveVideo checks album and name, lets CopyUnique make the copy under the mutex, logs
 * the result, and then hands the answer to the poster, or calls it in place when there is no
 * poster. An empty stored path is the sign of failure on this whole route, with the reason in the
 * error string.
 */
#include "platform/system/Gallery.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "platform/system/XdgUserDir.h"

namespace platform {

namespace {
constexpr const char* kChannel = "gallery";

// An album or a name must stay one plain path element inside the folder.
bool PlainElement(const std::string& text) {
    // A std::string can hold a NUL in its middle, which would cut the path short once it reaches
    // the system as a C string.
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos &&
           text.find('\\') == std::string::npos && text.find('\0') == std::string::npos;
}
}  // namespace

std::filesystem::path DefaultVideoFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* own = std::getenv("MORVEXA_VIDEOS"); own && *own) return own;
    return XdgUserDir("XDG_VIDEOS_DIR", "Videos");
}

DesktopGallery::DesktopGallery(std::filesystem::path folder, std::function<void(std::function<void()>)> post)
    : folder_(std::move(folder)), post_(std::move(post)) {}

std::filesystem::path DesktopGallery::CopyUnique(const std::filesystem::path& file,
                                                 const std::filesystem::path& albumFolder, const std::string& name,
                                                 std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "no such file: " + file.string();
        return {};
    }
    std::filesystem::create_directories(albumFolder, ec);
    // The error code is tested and not the return value, which is also false when the folder
    // already exists.
    if (ec) {
        error = "cannot make " + albumFolder.string() + ": " + ec.message();
        return {};
    }
    const std::string extension = file.extension().string();
    // For the name "clip" and a file ending in .mp4 this tries clip.mp4, clip-2.mp4, clip-3.mp4
    // and so on up to clip-99999.mp4.
    for (int n = 1; n < 100000; ++n) {
        const std::string stem = n == 1 ? name : name + "-" + std::to_string(n);
        const std::filesystem::path target = albumFolder / (stem + extension);
        // copy_options::none fails on an existing target, so a name is taken
        // and filled in one step and nothing stored is ever replaced.
        ec.clear();
        if (std::filesystem::copy_file(file, target, std::filesystem::copy_options::none, ec)) return target;
        // Only a taken name is worth another number; another failure, such as a full disk, ends
        // the search at once.
        if (ec != std::errc::file_exists) {
            error = "cannot copy to " + target.string() + ": " + ec.message();
            return {};
        }
    }
    error = "no free name for " + name + " in " + albumFolder.string();
    return {};
}

void DesktopGallery::SaveVideo(const std::filesystem::path& file, const std::string& album, const std::string& name,
                               Answer answer) {
    std::string error;
    std::filesystem::path saved;
    if (!PlainElement(album) || !PlainElement(name)) {
        error = "album and name must be plain names";
    } else {
        // The lock ends with this block, before the answer is called, so an answer run in place
        // can start another save without a deadlock.
        std::lock_guard lock(mutex_);
        saved = CopyUnique(file, folder_ / album, name, error);
    }
    if (saved.empty())
        engine::Log::Warning("video not saved: " + error, kChannel);
    else
        engine::Log::Info("video saved as " + saved.string(), kChannel);
    if (!answer) return;
    const bool ok = !saved.empty();
    std::string text = ok ? saved.string() : error;
    if (post_)
        post_([answer = std::move(answer), ok, text = std::move(text)] { answer(ok, text); });
    else
        answer(ok, text);
}

}  // namespace platform
