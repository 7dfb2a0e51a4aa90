#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/system/DeviceServices.h"
#include "platform/system/GalleryPick.h"
#include "platform/system/LocalNotificationScheduler.h"
#include "platform/system/Notifier.h"
#include "platform/system/PushClient.h"
#include "platform/system/ShareSheet.h"

// The phone's system services as this app reaches them. Each is made on
// first use with its desktop implementation (share sheet into the data
// folder, D-Bus notifications, permissions granted, the desktop's settings
// program, the in-app push service); tests and the app's scenes may set
// their own before. Main thread only.
class MobileServices {
public:
    static platform::ShareSheet& Share();
    static platform::Notifier& Notifier();
    static std::shared_ptr<platform::Notifier> NotifierPtr();
    static platform::Permissions& Permissions();
    static platform::SystemSettingsOpener& Settings();
    static platform::PushClient& Push();
    static platform::LocalNotificationScheduler& LocalNotifications();
    // Picking a picture from the gallery: the file of $MORVEXA_GALLERY_PICK
    // when set (machines without a display), else the desktop portal's
    // file chooser.
    static platform::GalleryPicker& GalleryPick();
    // Whether the machine is on a local network (the cast needs the
    // television on the same one): the network layer's reachability.
    static bool IsOnLocalNetwork();
    // The screenshot folder: the setting "ScreenshotFolder" when set, else
    // the desktop's.
    static std::filesystem::path ScreenshotFolder();

    static void SetShare(std::shared_ptr<platform::ShareSheet> s) { share_ = std::move(s); }
    static void SetNotifier(std::shared_ptr<platform::Notifier> n) { notifier_ = std::move(n); local_.reset(); }
    static void SetPermissions(std::shared_ptr<platform::Permissions> p) { permissions_ = std::move(p); }
    static void SetSettings(std::shared_ptr<platform::SystemSettingsOpener> s) { settings_ = std::move(s); }
    static void SetPush(std::shared_ptr<platform::PushClient> p) { push_ = std::move(p); }
    static void SetLocalNotifications(std::shared_ptr<platform::LocalNotificationScheduler> l) { local_ = std::move(l); }
    static void SetGalleryPick(std::shared_ptr<platform::GalleryPicker> g) { galleryPick_ = std::move(g); }
    static inline std::function<bool()> NetworkSource;  // the network layer plugs in here
    static inline std::function<std::filesystem::path()> ScreenshotFolderSource;

    // Drops every service (the next use makes the desktop one again).
    static void Reset();

private:
    static inline std::shared_ptr<platform::ShareSheet> share_;
    static inline std::shared_ptr<platform::Notifier> notifier_;
    static inline std::shared_ptr<platform::Permissions> permissions_;
    static inline std::shared_ptr<platform::SystemSettingsOpener> settings_;
    static inline std::shared_ptr<platform::PushClient> push_;
    static inline std::shared_ptr<platform::LocalNotificationScheduler> local_;
    static inline std::shared_ptr<platform::GalleryPicker> galleryPick_;
};
