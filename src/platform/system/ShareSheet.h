#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/Launcher.h"

namespace platform {

// What one share hands to the system: texts and media files, in order.
struct SharePayload {
    std::vector<std::string> texts;
    std::vector<std::filesystem::path> files;
};

// The system share sheet. Commit opens it with the payload; what the user
// does there is the desktop's business, so nothing is reported back.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void Commit(const SharePayload& payload) = 0;
};

// On a desktop: texts are written to a text file in `folder` (one text a
// line), so that the user can copy them; that file, or else the first media
// file, is then opened with the desktop's default program (xdg-open).
// Earlier text files of this sheet are removed at the next share.
class DesktopShareSheet final : public ShareSheet {
public:
    explicit DesktopShareSheet(std::filesystem::path folder, Launcher launcher = SpawnDetached);
    void Commit(const SharePayload& payload) override;

    // The file handed to the desktop by the last Commit (empty before).
    std::filesystem::path LastOpened() const;

private:
    std::filesystem::path folder_;
    Launcher launcher_;
    mutable std::mutex mutex_;
    std::filesystem::path lastOpened_;
    unsigned sequence_ = 0;
};

// Keeps every payload; for tests.
class RecordingShareSheet final : public ShareSheet {
public:
    void Commit(const SharePayload& payload) override {
        std::lock_guard lock(mutex_);
        shared_.push_back(payload);
    }
    std::vector<SharePayload> Shared() const {
        std::lock_guard lock(mutex_);
        return shared_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<SharePayload> shared_;
};

}  // namespace platform
