/*
 * Hands out the app's system services from static shared pointers, making the desktop version of
 * each when its pointer is empty at the time of use. An object put in by a setter is therefore
 * returned as it is. Push and local notifications are built on the shared notifier, so asking for
 * either may create that one too. The network and screenshot-folder queries keep nothing and
 * consult their replaceable source first.
 */
#include "services/mobile/MobileServices.h"

#include <cstdlib>

#include "engine/core/App.h"
#include "engine/io/DataFolder.h"
#include "framework/FrameworkComponent.h"
#include "framework/SettingComponent.h"
#include "platform/network/NetworkReachability.h"
#include "platform/notify/DbusNotifier.h"
#include "platform/system/ScreenshotWatcher.h"
#include "shell/GameEntry.h"

namespace {
// Looks the application up when a function is posted, not when the poster is made, so a service
// may be created before the application exists. Without one at posting time the function is
// dropped.
std::function<void(std::function<void()>)> MainPoster() {
    return [](std::function<void()> fn) {
        if (auto* app = engine::App::Current()) app->Queue().Post(std::move(fn));
    };
}
}  // namespace

platform::ShareSheet& MobileServices::Share() {
    if (!share_) share_ = std::make_shared<platform::DesktopShareSheet>(engine::DataFolder::Path());
    return *share_;
}

std::shared_ptr<platform::Notifier> MobileServices::NotifierPtr() {
    if (!notifier_) notifier_ = std::make_shared<platform::DbusNotifier>(MainPoster());
    return notifier_;
}

platform::Notifier& MobileServices::Notifier() { return *NotifierPtr(); }

platform::Permissions& MobileServices::Permissions() {
    if (!permissions_) permissions_ = std::make_shared<platform::DesktopPermissions>(MainPoster());
    return *permissions_;
}

platform::SystemSettingsOpener& MobileServices::Settings() {
    if (!settings_) settings_ = std::make_shared<platform::DesktopSettingsOpener>();
    return *settings_;
}

platform::PushClient& MobileServices::Push() {
    if (!push_) push_ = std::make_shared<platform::LocalPushClient>(NotifierPtr(), MainPoster());
    return *push_;
}

platform::LocalNotificationScheduler& MobileServices::LocalNotifications() {
    if (!local_) local_ = std::make_shared<platform::LocalNotificationScheduler>(NotifierPtr());
    return *local_;
}

platform::GalleryPicker& MobileServices::GalleryPick() {
    // The environment variable is read only while making the picker; changing it later has no
    // effect as long as that picker is held.
    if (!galleryPick_) galleryPick_ = platform::MakeDesktopGalleryPicker(MainPoster(), std::getenv("MORVEXA_GALLERY_PICK"));
    return *galleryPick_;
}

bool MobileServices::IsOnLocalNetwork() {
    if (NetworkSource) return NetworkSource();
    return platform::CurrentNetworkReachability() == platform::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// Goes from the most specific answer to the most general: the source function, the non-empty
// setting, then the platform's default. An empty setting counts as not set.
std::filesystem::path MobileServices::ScreenshotFolder() {
    if (ScreenshotFolderSource) return ScreenshotFolderSource();
    auto* settings = GameEntry::Setting.Get();
    if (!settings) settings = fw::Registry::Get<fw::SettingComponent>();
    if (settings) {
        auto own = settings->GetString("ScreenshotFolder");
        if (!own.empty()) return own;
    }
    return platform::DefaultScreenshotFolder();
}

void MobileServices::Reset() {
    share_.reset();
    local_.reset();
    push_.reset();
    notifier_.reset();
    permissions_.reset();
    settings_.reset();
    galleryPick_.reset();
    // The sources go as well, so a replacement made earlier does not outlive the reset.
    NetworkSource = nullptr;
    ScreenshotFolderSource = nullptr;
}
