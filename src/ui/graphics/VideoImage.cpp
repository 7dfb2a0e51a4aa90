/*
 * Cuts the key colour out of a video picture on the CPU and draws the result. LateUpdate calls
 * Refresh, which compares the source texture, its revision and the key with those of the last
 * keying, and does nothing when all three match. Otherwise it rebuilds the alpha table if the key
 * changed and rewrites picture_, the one keyed copy that this image keeps and reuses.
 */
#include "ui/graphics/VideoImage.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kKeyTableShift = 4;
}  // namespace

std::vector<std::uint8_t> MakeKeyTable(const ChromaKey& key) {
    // Squared distances run up to 3 x 255^2; one alpha per 16 of them keeps
    // the per-pixel work to a look-up (no square root) in a table small
    // enough to stay in the nearest cache.
    constexpr int kMax = (3 * 255 * 255) >> kKeyTableShift;
    std::vector<std::uint8_t> table(kMax + 1);
    const double inner = std::max(0.0f, key.inner);
    // Keeps the divisor below above zero when outer is not larger than inner; the edge is then
    // practically hard.
    const double outer = std::max(static_cast<double>(key.outer), inner + 1e-3);
    for (int slot = 0; slot <= kMax; ++slot) {
        // Takes the middle of the slot's 16 squared distances. With the default key, slot 900
        // covers 14400 to 14415: d is 120.03, a is 0.5005 and the stored alpha is 128.
        const double d = std::sqrt((slot + 0.5) * (1 << kKeyTableShift));
        const double a = std::clamp((d - inner) / (outer - inner), 0.0, 1.0);
        table[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(std::lround(a * 255));
    }
    return table;
}

void KeyPicture(const engine::Texture& source, const std::vector<std::uint8_t>& table, const ChromaKey& key,
                engine::Texture& target) {
    if (target.Width() != source.Width() || target.Height() != source.Height())
        target = engine::Texture(source.Width(), source.Height(), target.Name());
    const std::uint8_t* in = source.Pixels().data();
    std::uint8_t* out = target.MutablePixels().data();
    const std::size_t count = static_cast<std::size_t>(source.Width()) * static_cast<std::size_t>(source.Height());
    const int kr = key.colour.r, kg = key.colour.g, kb = key.colour.b;
    for (std::size_t i = 0; i < count; ++i, in += 4, out += 4) {
        const int dr = in[0] - kr, dg = in[1] - kg, db = in[2] - kb;
        const unsigned a = table[static_cast<std::size_t>(dr * dr + dg * dg + db * db) >> kKeyTableShift];
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        // Adding 127 rounds to the nearest value, and 255 x 255 still gives exactly 255.
        out[3] = static_cast<std::uint8_t>((a * in[3] + 127) / 255);
    }
}

void VideoImage::set_source(engine::TexturePtr texture) {
    if (source_ == texture) return;
    source_ = std::move(texture);
    if (!source_) {
        set_texture(nullptr);
        // Forgets the last keying, so setting the same texture again puts the picture back instead
        // of returning early in Refresh.
        keyedFrom_ = nullptr;
    }
}

void VideoImage::Refresh() {
    if (!source_ || source_->Empty()) return;
    if (keyedFrom_ == source_.get() && keyedRevision_ == source_->Revision() && tableKey_ == key && !table_.empty())
        return;
    if (table_.empty() || !(tableKey_ == key)) {
        table_ = MakeKeyTable(key);
        tableKey_ = key;
    }
    if (!picture_) picture_ = std::make_shared<engine::Texture>(0, 0, "VideoImage");
    KeyPicture(*source_, table_, key, *picture_);
    keyedFrom_ = source_.get();
    keyedRevision_ = source_->Revision();
    ++keyed_;
    // After the first time the pointer stays the same and only the pixels change, so the redraw
    // has to be asked for explicitly.
    if (texture() != picture_) set_texture(picture_);
    else SetMaterialDirty();
}

void VideoImage::LateUpdate() { Refresh(); }

// The copy gets the key and the uvRect but no source, so its Refresh does nothing until set_source
// is called on it; it then builds a table and a picture of its own.
std::unique_ptr<engine::Component> VideoImage::Clone() const {
    auto copy = std::make_unique<VideoImage>();
    CopyGraphicTo(*copy);
    copy->key = key;
    copy->set_uvRect(uvRect());
    return copy;
}
