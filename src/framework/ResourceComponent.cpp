/*
 * Answers the app's version and resource checks, passing them to the plugged-in updater when there
 * is one. Without an updater each call still gives an answer at once, so a start-up sequence
 * waiting on the callback does not stall.
 */
#include "framework/ResourceComponent.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"

namespace fw {

void ResourceComponent::InitResources(std::function<void()> done) {
    auto* app = engine::App::Current();
    if (!app || !done) return;
    engine::Weak<ResourceComponent> self(this);
    // The weak handle drops the callback if this component is gone by the time the queue runs it.
    app->Queue().Post([self, done = std::move(done)] {
        if (self.Get()) done();
    });
}

CheckVersionListResult ResourceComponent::CheckVersionList(int latestInternalResourceVersion) {
    if (mode_ == ResourceMode::Package || !updater_) return CheckVersionListResult::Updated;
    return updater_->CheckVersionList(latestInternalResourceVersion);
}

void ResourceComponent::UpdateVersionList(int length, int hashCode, int compressedLength, int compressedHashCode,
                                          std::function<void(bool, std::string)> done) {
    if (!updater_) {
        if (done) done(false, "no resource updater");
        return;
    }
    updater_->UpdateVersionList(length, hashCode, compressedLength, compressedHashCode, std::move(done));
}

void ResourceComponent::CheckResources(std::function<void(int, int, int, long, long)> done) {
    if (!updater_) {
        if (done) done(0, 0, 0, 0, 0);
        return;
    }
    updater_->CheckResources(std::move(done));
}

void ResourceComponent::UpdateResources(std::function<void(bool)> done) {
    if (!updater_) {
        // With no updater there is nothing to fetch, so this counts as success, whereas
        // UpdateVersionList reports failure.
        if (done) done(true);
        return;
    }
    updater_->UpdateResources(std::move(done));
}

}  // namespace fw
