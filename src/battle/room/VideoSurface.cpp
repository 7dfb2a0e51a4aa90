/*
 * Copies the newest frame of one user from the video engine into a texture and keeps that texture
 * on the object's raw image. The frame's sequence number decides whether there is anything new to
 * copy.
 */
#include "battle/room/VideoSurface.h"

#include <cstring>

#include "battle/room/AgoraEngineComponent.h"
#include "engine/canvas/Image.h"
#include "engine/core/GameObject.h"

void VideoSurface::SetForUser(uint32_t uid, const std::string& channelName, VideoSurfaceSource source) {
    uid_ = uid;
    channel_ = channelName;
    source_ = source;
    // Forgets the last frame number, so a new user's frame is not mistaken for one already drawn.
    // The texture stays until that frame arrives.
    sequence_ = 0;
}

void VideoSurface::Update() {
    if (!enabled_) return;
    auto* owner = owner_.Get();
    auto* rtc = owner && owner->Video() ? owner->Video()->GetRTC() : nullptr;
    if (!rtc) return;
    // The engine keeps the own picture under 0.
    auto frame = rtc->LatestVideoFrame(source_ == VideoSurfaceSource::LocalPrimaryCamera ? 0 : uid_);
    // The size must match exactly, as the copy below trusts it: 640x360 needs 921600 bytes.
    if (frame && frame->rgba && frame->sequence != sequence_ &&
        frame->rgba->size() == size_t(frame->width) * size_t(frame->height) * 4) {
        sequence_ = frame->sequence;
        if (!texture_ || texture_->Width() != frame->width || texture_->Height() != frame->height)
            texture_ = std::make_shared<engine::Texture>(frame->width, frame->height, "VideoSurface");
        auto& pixels = texture_->MutablePixels();
        std::memcpy(pixels.data(), frame->rgba->data(), pixels.size());
    }
    // Drawn into the object's image whenever something else took it away.
    if (auto* image = gameObject()->GetComponent<engine::RawImage>(); image && texture_ && image->texture() != texture_)
        image->set_texture(texture_);
}
