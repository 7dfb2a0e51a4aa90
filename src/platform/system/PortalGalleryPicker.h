#pragma once

#include <memory>
#include <string>

#include "platform/system/GalleryPick.h"

namespace platform {

// The gallery as the desktop portal's file chooser (org.freedesktop.portal
// .Desktop on the session bus, or on the bus at `busAddress`): OpenFile
// with the title and one MIME-type filter, then the answer from the
// request's Response signal. Everything on the bus runs on a D-Bus thread of
// its own; answers come back through `post`. No bus, no portal, a portal
// that goes away, a cancelled chooser or an answer that is not a local file
// all answer "" (logged), never throw. Picks still open when the picker is
// destroyed are not answered.
class PortalGalleryPicker final : public GalleryPicker {
public:
    explicit PortalGalleryPicker(MainPoster post, std::string busAddress = {});
    ~PortalGalleryPicker() override;
    PortalGalleryPicker(const PortalGalleryPicker&) = delete;
    PortalGalleryPicker& operator=(const PortalGalleryPicker&) = delete;

    void PickImage(const std::string& title, const std::string& mimeType, Answer answer) override;

    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
    static constexpr const char* kRequest = "org.freedesktop.portal.Request";

    // The local path of a "file://" URI (percent escapes decoded); "" for
    // any other URI.
    static std::string LocalPathOfUri(const std::string& uri);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
