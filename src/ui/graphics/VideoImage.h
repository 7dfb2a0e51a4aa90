#pragma once

#include <cstdint>
#include <vector>

#include "engine/canvas/Image.h"
#include "engine/media/Texture.h"

// How a key colour is taken out of a picture: pixels within `inner` of the
// key colour (Euclidean RGB distance, 0..441) become transparent, pixels
// beyond `outer` stay opaque, and the soft edge between them fades
// linearly, so the edge the video encoder blurred does not show a fringe.
struct ChromaKey {
    engine::Rgba8 colour{0, 255, 0, 255};
    float inner = 90;
    float outer = 150;

    bool operator==(const ChromaKey&) const = default;
};

// Keys `source` into `target` (resized to the source's size when it
// differs): the colours are copied and the alpha is the source's alpha
// scaled by the key's. `table` is the alpha for every squared distance
// (MakeKeyTable), built once per key.
std::vector<std::uint8_t> MakeKeyTable(const ChromaKey& key);
void KeyPicture(const engine::Texture& source, const std::vector<std::uint8_t>& table, const ChromaKey& key,
                engine::Texture& target);

// A canvas picture that shows a video texture with its key colour cut out
// (the coach laid over the camera picture). The page hands it the player's
// texture every frame; it keys again only when that texture shows a new
// picture (the texture's revision moved) or is another texture.
class VideoImage : public engine::RawImage {
public:
    ChromaKey key;

    const engine::TexturePtr& source() const { return source_; }
    void set_source(engine::TexturePtr texture);
    // How many pictures were keyed so far.
    std::uint64_t keyedFrames() const { return keyed_; }

    // Keys the source's current picture now when it is new.
    void Refresh();

    void LateUpdate() override;
    std::unique_ptr<engine::Component> Clone() const override;

private:
    engine::TexturePtr source_;
    engine::TexturePtr picture_;  // the keyed copy this image draws
    const engine::Texture* keyedFrom_ = nullptr;
    std::uint64_t keyedRevision_ = 0;
    std::uint64_t keyed_ = 0;
    ChromaKey tableKey_;
    std::vector<std::uint8_t> table_;
};
