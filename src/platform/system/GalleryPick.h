#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/media/Texture.h"

namespace platform {

// Picking one picture from the phone's gallery. On a desktop the gallery is
// the file chooser of the desktop portal.
class GalleryPicker {
public:
    // The picked file, or empty when the user picked nothing (or no chooser
    // could be shown). Runs once, later, on the main thread.
    using Answer = std::function<void(const std::string& path)>;
    virtual ~GalleryPicker() = default;
    // `title` heads the chooser; `mimeType` ("image/*", "image/png") limits
    // what it offers.
    virtual void PickImage(const std::string& title, const std::string& mimeType, Answer answer) = 0;
};

// Runs a closure on the main thread later (the main-thread queue).
using MainPoster = std::function<void(std::function<void()>)>;

// Answers every pick with one file (the setting for machines without a
// display, where no chooser can be shown).
class FileGalleryPicker final : public GalleryPicker {
public:
    FileGalleryPicker(std::string path, MainPoster post) : path_(std::move(path)), post_(std::move(post)) {}
    void PickImage(const std::string& title, const std::string& mimeType, Answer answer) override;

private:
    std::string path_;
    MainPoster post_;
};

// For tests: keeps every request; each is answered from the scripted paths
// in order (at once, in place), "" once they are used up, or held back
// until AnswerNext() when `holdAnswers` is set.
class ScriptedGalleryPicker final : public GalleryPicker {
public:
    struct Request {
        std::string title;
        std::string mimeType;
    };
    void PickImage(const std::string& title, const std::string& mimeType, Answer answer) override;
    void Script(std::string path) {
        std::lock_guard lock(mutex_);
        scripted_.push_back(std::move(path));
    }
    // Answers the oldest held request; false when none waits.
    bool AnswerNext(const std::string& path);
    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    bool holdAnswers = false;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> scripted_;
    std::vector<Request> requests_;
    std::vector<Answer> held_;
};

// The desktop's picker: the file named by $MORVEXA_GALLERY_PICK when that is
// set (`fileOverride`), else the portal's file chooser on the session bus.
std::shared_ptr<GalleryPicker> MakeDesktopGalleryPicker(MainPoster post, const char* fileOverride);

// A picked picture as a page shows and uploads it: the decoded picture,
// its larger side scaled down to `maxSize` pixels (<= 0: kept as it is), and
// the bytes of the file as read. A file that is not a PNG or JPEG picture
// gives no texture (and no bytes).
struct PickedImage {
    engine::TexturePtr texture;
    std::vector<std::uint8_t> bytes;
};
PickedImage LoadPickedImage(const std::filesystem::path& file, int maxSize, std::string* error = nullptr);

// `picture` with its larger side at most `maxSide` (averaging the pixels each
// new pixel covers); a copy when it already fits or `maxSide` <= 0.
engine::TexturePtr ScaleToFit(const engine::Texture& picture, int maxSide);

}  // namespace platform
