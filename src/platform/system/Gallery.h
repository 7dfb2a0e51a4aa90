#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The videos folder of the desktop: $MORVEXA_VIDEOS, else the XDG videos
// folder, else ~/Videos.
std::filesystem::path DefaultVideoFolder();

// The phone's gallery as far as saving clips goes.
class Gallery {
public:
    // ok, and on success the file as stored (on failure, a reason).
    using Answer = std::function<void(bool ok, const std::string& savedOrError)>;
    virtual ~Gallery() = default;
    // Stores a copy of `file` in `album` under `name` (a stem; the file's own
    // extension is kept). A name already taken gets a number, so no save
    // ever replaces an earlier one. `answer` runs later on the main thread.
    virtual void SaveVideo(const std::filesystem::path& file, const std::string& album, const std::string& name,
                           Answer answer) = 0;
};

// On a desktop: copies into <folder>/<album>/. The copy is made at once
// (the caller may delete its file right after); only the answer waits for
// the main thread.
class DesktopGallery final : public Gallery {
public:
    // `post` runs a closure on the main thread later (the main-thread queue).
    DesktopGallery(std::filesystem::path folder, std::function<void(std::function<void()>)> post);
    void SaveVideo(const std::filesystem::path& file, const std::string& album, const std::string& name,
                   Answer answer) override;

    // The copy itself, answered in place: the stored path, or empty with `error`.
    static std::filesystem::path CopyUnique(const std::filesystem::path& file, const std::filesystem::path& albumFolder,
                                            const std::string& name, std::string& error);

private:
    std::filesystem::path folder_;
    std::function<void(std::function<void()>)> post_;
    std::mutex mutex_;  // two saves at once must not pick the same free name
};

// Keeps every request and answers as a test says (at once, `ok` by default).
class RecordingGallery final : public Gallery {
public:
    struct Request {
        std::filesystem::path file;
        std::string album;
        std::string name;
    };
    void SaveVideo(const std::filesystem::path& file, const std::string& album, const std::string& name,
                   Answer answer) override {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({file, album, name});
        }
        if (answer) answer(ok, ok ? (album + "/" + name) : "refused");
    }
    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    bool ok = true;

private:
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

}  // namespace platform
