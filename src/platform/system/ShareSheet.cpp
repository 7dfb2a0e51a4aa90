/*
 * Turns a share into one file and has the desktop open it. Commit writes the texts to a new file
 * in the folder, falls back to the first media file when there is no text or writing failed, and
 * does nothing when neither is left. The mutex is held throughout, launcher included, so a
 * launcher must not call back into the same sheet.
 */
#include "platform/system/ShareSheet.h"

#include <chrono>
#include <fstream>

#include "engine/core/Log.h"

namespace platform {

namespace {
constexpr const char* kChannel = "share";
constexpr const char* kTextPrefix = "share-text-";
}  // namespace

DesktopShareSheet::DesktopShareSheet(std::filesystem::path folder, Launcher launcher)
    : folder_(std::move(folder)), launcher_(std::move(launcher)) {}

std::filesystem::path DesktopShareSheet::LastOpened() const {
    std::lock_guard lock(mutex_);
    return lastOpened_;
}

void DesktopShareSheet::Commit(const SharePayload& payload) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    std::filesystem::path open;
    if (!payload.texts.empty()) {
        std::filesystem::create_directories(folder_, ec);
        // The previous text file may still be open in the viewer; it goes
        // now that a newer share replaces it.
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
            const auto name = entry.path().filename().string();
            // Only names that start with the prefix go; other files in the folder stay.
            if (name.rfind(kTextPrefix, 0) == 0) std::filesystem::remove(entry.path(), ec);
        }
        const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        // The counter keeps names apart within one millisecond: share-text-5000-1.txt is followed
        // by share-text-5000-2.txt.
        open = folder_ / (std::string(kTextPrefix) + std::to_string(stamp) + "-" + std::to_string(++sequence_) + ".txt");
        std::ofstream out(open, std::ios::binary);
        for (const auto& text : payload.texts) out << text << '\n';
        if (!out) {
            engine::Log::Warning("share text not written to " + open.string(), kChannel);
            open.clear();
        }
    }
    if (open.empty() && !payload.files.empty()) open = payload.files.front();
    if (open.empty()) return;
    // Set before the launch, so it names the file even when no program opened it.
    lastOpened_ = open;
    if (!launcher_ || !launcher_({"xdg-open", open.string()}))
        engine::Log::Warning("no desktop program opened the share " + open.string(), kChannel);
}

}  // namespace platform
