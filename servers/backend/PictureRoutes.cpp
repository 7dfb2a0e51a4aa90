#include "servers/backend/PictureRoutes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/media/ImageCodec.h"
#include "engine/media/Texture.h"

namespace servers {
namespace {

struct Rgb {
    float r, g, b;
};

// A colour from 8 bits of the name's hash: a bright hue, never grey.
Rgb Hue(uint32_t bits) {
    float h = static_cast<float>(bits % 360) / 60.0f;
    float x = 1 - std::fabs(std::fmod(h, 2.0f) - 1);
    Rgb c{};
    switch (static_cast<int>(h)) {
        case 0: c = {1, x, 0}; break;
        case 1: c = {x, 1, 0}; break;
        case 2: c = {0, 1, x}; break;
        case 3: c = {0, x, 1}; break;
        case 4: c = {x, 0, 1}; break;
        default: c = {1, 0, x}; break;
    }
    return {0.25f + 0.6f * c.r, 0.25f + 0.6f * c.g, 0.25f + 0.6f * c.b};
}

uint32_t Hash(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char ch : s) h = (h ^ ch) * 16777619u;
    return h;
}

// Inside a rounded rectangle of w x h with corner radius r (pixel centres).
bool InsideRounded(int x, int y, int w, int h, float r) {
    const float px = x + 0.5f, py = y + 0.5f;
    const float cx = std::clamp(px, r, w - r), cy = std::clamp(py, r, h - r);
    const float dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= r * r;
}

// Distance from p to the segment ab.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    const float dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

std::string Png(const engine::Texture& picture) {
    auto png = engine::EncodePng(picture);
    return std::string(png.begin(), png.end());
}

// The mark of a chosen training-purpose tile ("purpose-<n>-on"): clear,
// with an accent frame and a check badge in the top right corner, laid
// over the tile's own picture.
std::string DrawPurposeMark() {
    const int w = 400, h = 260;
    const float corner = 40, frame = 8, badge = 30, bx = w - 44.0f, by = 44.0f;
    const engine::Rgba8 accent{237, 81, 65, 255};
    engine::Texture picture(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!InsideRounded(x, y, w, h, corner)) continue;
            const float px = x + 0.5f, py = y + 0.5f;
            const float dx = px - bx, dy = py - by;
            if (dx * dx + dy * dy <= badge * badge) {
                const bool tick = SegmentDistance(px, py, bx - 14, by, bx - 4, by + 11) < 4 ||
                                  SegmentDistance(px, py, bx - 4, by + 11, bx + 15, by - 10) < 4;
                picture.SetPixel(x, y, tick ? engine::Rgba8{255, 255, 255, 255} : accent);
            } else if (!InsideRounded(static_cast<int>(x - frame), static_cast<int>(y - frame),
                                      static_cast<int>(w - 2 * frame), static_cast<int>(h - 2 * frame),
                                      corner - frame)) {
                picture.SetPixel(x, y, accent);
            }
        }
    }
    return Png(picture);
}

// A diagonal two-colour gradient with a lighter disc: the head of a
// portrait, or a sun over a landscape on a cover; a training-purpose tile
// ("purpose-<n>-bg") is a rounded cover of the tile's shape, darker along
// the bottom where its name is written.
std::string Draw(const std::string& name) {
    if (name.rfind("purpose-", 0) == 0 && name.size() > 3 && name.compare(name.size() - 3, 3, "-on") == 0)
        return DrawPurposeMark();
    const bool tile = name.rfind("purpose-", 0) == 0;
    const bool portrait =
        name.rfind("avatar", 0) == 0 || name.rfind("coach", 0) == 0 || name.rfind("icon", 0) == 0;
    const int w = portrait ? 256 : tile ? 400 : 480;
    const int h = portrait ? 256 : tile ? 260 : 270;
    const uint32_t hash = Hash(name);
    const Rgb a = Hue(hash), b = Hue(hash >> 9);
    engine::Texture picture(w, h);
    const float cx = portrait ? w * 0.5f : w * 0.72f, cy = portrait ? h * 0.42f : h * 0.38f;
    const float radius = portrait ? w * 0.22f : h * 0.2f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float t = (static_cast<float>(x) / w + static_cast<float>(y) / h) / 2;
            Rgb c{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
            float dx = x - cx, dy = y - cy;
            bool disc = dx * dx + dy * dy < radius * radius;
            bool body = portrait && y > h * 0.7f && std::fabs(dx) < w * 0.34f;
            bool hill = !portrait && y > h * 0.65f + 30 * std::sin(x * 0.02f + static_cast<float>(hash % 7));
            float k = disc || body ? 1.35f : hill ? 0.7f : 1.0f;
            if (tile && y > h - 72) k *= 0.55f;
            auto byte = [k](float v) { return static_cast<uint8_t>(std::clamp(v * k, 0.0f, 1.0f) * 255); };
            const bool inside = !tile || InsideRounded(x, y, w, h, 40);
            picture.SetPixel(x, y, inside ? engine::Rgba8{byte(c.r), byte(c.g), byte(c.b), 255} : engine::Rgba8{});
        }
    }
    return Png(picture);
}

}  // namespace

std::string PictureUrl(const BackendServer& server, const std::string& name) {
    return server.BaseUrl() + "/static/pictures/" + name + ".png";
}

void RegisterPictureRoutes(BackendServer& server) {
    server.Get(R"(/static/pictures/([A-Za-z0-9_-]{1,64})\.png)", TokenRule::Public,
               [](BackendCall& c) { c.Raw(200, Draw(c.Match(1)), "image/png"); });
}

}  // namespace servers
