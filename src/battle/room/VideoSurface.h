#pragma once

// A video view: draws the latest picture of the user it is bound to into
// the raw image of its object, every frame while enabled. Bound by
// AgoraEngineComponent::AddVideoSurface; the picture comes from the video
// engine of that component, and nothing is drawn once it is gone.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/media/Texture.h"

class AgoraEngineComponent;

enum class VideoSurfaceSource { LocalPrimaryCamera, Remote };

class VideoSurface : public engine::Component {
public:
    void SetForUser(uint32_t uid, const std::string& channelName, VideoSurfaceSource source);
    void SetEnable(bool enable) { enabled_ = enable; }
    bool Enabled() const { return enabled_; }
    uint32_t Uid() const { return uid_; }
    const std::string& ChannelName() const { return channel_; }
    VideoSurfaceSource Source() const { return source_; }
    // The picture drawn last (none before the first).
    const engine::TexturePtr& Texture() const { return texture_; }

    void Update() override;

private:
    friend class AgoraEngineComponent;
    engine::Weak<AgoraEngineComponent> owner_;
    uint32_t uid_ = 0;
    std::string channel_;
    VideoSurfaceSource source_ = VideoSurfaceSource::Remote;
    bool enabled_ = false;
    uint64_t sequence_ = 0;
    engine::TexturePtr texture_;
};
