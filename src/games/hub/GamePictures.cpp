/*
 * Paints a game's picture pixel by pixel: a vertical gradient in the game's colours, with a simple
 * motif on top. LookOf chooses the colours, the switch in DrawGamePicture decides which pixels
 * belong to the motif, and Mix turns colours into bytes. The finished texture is returned as a
 * sprite.
 */
#include "games/hub/GamePictures.h"

#include <cmath>

#include "engine/media/Texture.h"
#include "shell/BrakmoorTool.h"

namespace {
struct Look {
    engine::Color top, bottom, accent;
};

Look LookOf(GamePicture which) {
    switch (which) {
        case GamePicture::Wall: return {{0.36f, 0.16f, 0.62f, 1}, {0.10f, 0.06f, 0.22f, 1}, {0.98f, 0.78f, 0.25f, 1}};
        case GamePicture::Mole: return {{0.40f, 0.66f, 0.30f, 1}, {0.16f, 0.30f, 0.12f, 1}, {0.55f, 0.36f, 0.20f, 1}};
        case GamePicture::Torch: return {{0.90f, 0.42f, 0.16f, 1}, {0.30f, 0.08f, 0.06f, 1}, {1.0f, 0.86f, 0.30f, 1}};
        case GamePicture::ReactionFlow: return {{0.12f, 0.56f, 0.80f, 1}, {0.05f, 0.12f, 0.30f, 1}, {0.45f, 0.95f, 0.90f, 1}};
    }
    return {};
}

// Blends each channel linearly, from a at t = 0 to b at t = 1, and makes the result opaque. Red
// 0.36 and 0.10 at t = 0.5 give 0.23, stored as 59. Channels and t must stay within 0 to 1, as
// nothing clamps them before the cast to a byte.
engine::Rgba8 Mix(engine::Color a, engine::Color b, float t) {
    auto ch = [&](float x, float y) { return static_cast<std::uint8_t>(std::lround((x + (y - x) * t) * 255)); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), 255};
}
}  // namespace

engine::SpritePtr DrawGamePicture(GamePicture which) {
    constexpr int W = 480, H = 300;
    const Look look = LookOf(which);
    auto tex = std::make_shared<engine::Texture>(W, H, "game-picture");
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Both run from 0 to just under 1. The factor 1.6 on horizontal distances below is 480
            // / 300, which measures them in picture heights so that circles come out round.
            const float fy = static_cast<float>(y) / H, fx = static_cast<float>(x) / W;
            engine::Rgba8 px = Mix(look.top, look.bottom, fy);
            // The game's motif in its accent colour.
            bool accent = false;
            switch (which) {
                case GamePicture::Wall: {
                    // Walls coming nearer: nested frames.
                    const float d = std::max(std::abs(fx - 0.5f) * 1.6f, std::abs(fy - 0.5f));
                    // Taking the larger of the two distances gives squares. A line starts at every
                    // 0.1 of d and is 0.012 thick, about 3.6 pixels; the limit of 0.48 leaves out
                    // the square at 0.5.
                    accent = std::fmod(d * 10, 1.0f) < 0.12f && d < 0.48f;
                    break;
                }
                case GamePicture::Mole: {
                    // Three holes with a mole peeking out of the middle one.
                    for (float cx : {0.2f, 0.5f, 0.8f}) {
                        const float dx = (fx - cx) * 2.2f, dy = (fy - 0.72f) * 4.5f;
                        // Flat ellipses, about 44 pixels to each side and 13 up and down. They are
                        // written straight to px, so the accent applied after the switch paints
                        // the mole over its hole.
                        if (dx * dx + dy * dy < 0.04f) px = {30, 20, 12, 255};
                    }
                    const float mx = (fx - 0.5f) * 1.6f, my = (fy - 0.55f);
                    // A circle of radius about 0.134 around height 0.55. It reaches down to about
                    // 0.68, just past the upper rim of the middle hole.
                    accent = mx * mx + my * my < 0.018f && fy < 0.72f;
                    break;
                }
                case GamePicture::Torch: {
                    // A flame over a handle.
                    const float dx = (fx - 0.5f) * 1.6f, dy = fy - 0.32f;
                    // The weight of 0.6 on dy stretches the flame upright. It ends near height
                    // 0.46 and the handle starts at 0.4, so the two overlap without a gap.
                    accent = dx * dx + dy * dy * 0.6f < 0.012f || (std::abs(fx - 0.5f) < 0.02f && fy > 0.4f && fy < 0.85f);
                    break;
                }
                case GamePicture::ReactionFlow: {
                    // Rings to hit.
                    for (auto [cx, cy] : {std::pair{0.25f, 0.35f}, std::pair{0.62f, 0.62f}, std::pair{0.8f, 0.28f}}) {
                        const float dx = (fx - cx) * 1.6f, dy = fy - cy;
                        const float r = std::sqrt(dx * dx + dy * dy);
                        // Marks distances between 0.082 and 0.118 from a centre. The flag is only
                        // ever set here, so a later ring cannot undo an earlier one.
                        if (std::abs(r - 0.1f) < 0.018f) accent = true;
                    }
                    break;
                }
            }
            // Mixing the accent with itself simply converts it to opaque bytes.
            if (accent) px = Mix(look.accent, look.accent, 0);
            tex->SetPixel(x, y, px);
        }
    return Brakmoor::Tool::Texture2DToSprite(tex);
}
