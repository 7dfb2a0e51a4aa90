#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/io/Resources.h"
#include "framework/FrameworkComponent.h"

namespace fw {

enum class ResourceMode { Unspecified, Package, Updatable, UpdatableWhilePlaying };

enum class CheckVersionListResult { NeedUpdate, Updated };

// Loads the app's assets. In package mode the assets ship with the app
// (the asset folder) and there is nothing to update; the updatable modes
// hand the version and resource checks to an updater the app plugs in.
class ResourceComponent : public FrameworkComponent {
public:
    // What the updatable modes talk to (a resource server).
    class IUpdater {
    public:
        virtual ~IUpdater() = default;
        virtual CheckVersionListResult CheckVersionList(int latestInternalResourceVersion) = 0;
        virtual void UpdateVersionList(int length, int hashCode, int compressedLength, int compressedHashCode,
                                       std::function<void(bool ok, std::string error)> done) = 0;
        // done(movedCount, removedCount, updateCount, updateTotalLength, updateTotalCompressedLength)
        virtual void CheckResources(std::function<void(int, int, int, long, long)> done) = 0;
        virtual void UpdateResources(std::function<void(bool result)> done) = 0;
    };

    ResourceMode GetResourceMode() const { return mode_; }
    void SetResourceMode(ResourceMode mode) { mode_ = mode; }
    const std::string& UpdatePrefixUri() const { return updatePrefixUri_; }
    void SetUpdatePrefixUri(std::string uri) { updatePrefixUri_ = std::move(uri); }
    void SetUpdater(std::shared_ptr<IUpdater> updater) { updater_ = std::move(updater); }

    // Completes at the next frame (on the main thread).
    void InitResources(std::function<void()> done);
    CheckVersionListResult CheckVersionList(int latestInternalResourceVersion);
    void UpdateVersionList(int length, int hashCode, int compressedLength, int compressedHashCode,
                           std::function<void(bool ok, std::string error)> done);
    void CheckResources(std::function<void(int, int, int, long, long)> done);
    void UpdateResources(std::function<void(bool result)> done);

    engine::Resources& Assets() { return assets_; }

private:
    ResourceMode mode_ = ResourceMode::Package;
    std::string updatePrefixUri_;
    std::shared_ptr<IUpdater> updater_;
    engine::Resources assets_;
};

}  // namespace fw
