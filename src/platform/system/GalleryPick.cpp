/*
 * Answers image picks from a fixed path or a script, and turns a picked file into a texture of
 * limited size. LoadPickedImage reads the whole file, decodes it and passes the picture to
 * ScaleToFit, which shrinks it with two BoxPass runs, first along the rows and then along the
 * columns. The scripted picker guards its queues with a mutex that it releases before it runs an
 * answer.
 */
#include "platform/system/GalleryPick.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/media/ImageCodec.h"

namespace platform {

namespace {
constexpr const char* kChannel = "gallery";

// One pass of the box filter along one axis: each of `count` lines of
// `from` RGBA samples becomes `to` samples, each the average of the source
// span it covers (partly covered samples weigh by their share). Along rows
// a line is a row of a `from`-wide picture; else a column of a `count`-wide one.
void BoxPass(const std::vector<float>& in, std::vector<float>& out, int from, int to, int count, bool alongRows) {
    // Source samples per new sample. From 5 to 2 the scale is 2.5: the first new sample covers 0
    // to 2.5, so samples 0 and 1 weigh 1 and sample 2 weighs 0.5, and the second takes the other
    // half of sample 2 plus samples 3 and 4.
    const double scale = static_cast<double>(from) / to;
    for (int line = 0; line < count; ++line) {
        for (int t = 0; t < to; ++t) {
            const double start = t * scale;
            const double end = start + scale;
            float sum[4] = {0, 0, 0, 0};
            double weightSum = 0;
            // The cast rounds down to the first sample touched; the test against `from` keeps the
            // index inside the line if rounding pushes `end` past it.
            for (int s = static_cast<int>(start); s < from && s < end; ++s) {
                const double w = std::min<double>(s + 1, end) - std::max<double>(s, start);
                if (w <= 0) continue;
                const size_t at = alongRows ? (static_cast<size_t>(line) * from + s) * 4
                                            : (static_cast<size_t>(s) * count + line) * 4;
                for (int c = 0; c < 4; ++c) sum[c] += static_cast<float>(in[at + c] * w);
                weightSum += w;
            }
            const size_t put = alongRows ? (static_cast<size_t>(line) * to + t) * 4 : (static_cast<size_t>(t) * count + line) * 4;
            // Dividing by the weight really gathered, not by `scale`, keeps the average right when
            // the last span is trimmed.
            for (int c = 0; c < 4; ++c) out[put + c] = weightSum > 0 ? static_cast<float>(sum[c] / weightSum) : 0.f;
        }
    }
}
}  // namespace

void FileGalleryPicker::PickImage(const std::string&, const std::string&, Answer answer) {
    if (!answer) return;
    if (post_)
        post_([answer = std::move(answer), path = path_] { answer(path); });
    else
        answer(path_);
}

void ScriptedGalleryPicker::PickImage(const std::string& title, const std::string& mimeType, Answer answer) {
    std::string path;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back({title, mimeType});
        // Checked before the script, so a held request uses up no scripted path.
        if (holdAnswers) {
            held_.push_back(std::move(answer));
            return;
        }
        if (!scripted_.empty()) {
            path = std::move(scripted_.front());
            scripted_.erase(scripted_.begin());
        }
    }
    // The lock is released by now, so the answer can pick again or add to the script.
    if (answer) answer(path);
}

bool ScriptedGalleryPicker::AnswerNext(const std::string& path) {
    GalleryPicker::Answer next;
    {
        std::lock_guard lock(mutex_);
        if (held_.empty()) return false;
        next = std::move(held_.front());
        held_.erase(held_.begin());
    }
    // A held request without a callback still counts as answered, so the result is true either
    // way.
    if (next) next(path);
    return true;
}

engine::TexturePtr ScaleToFit(const engine::Texture& picture, int maxSide) {
    const int w = picture.Width();
    const int h = picture.Height();
    const int larger = std::max(w, h);
    if (maxSide <= 0 || larger <= maxSide || picture.Empty())
        return std::make_shared<engine::Texture>(w, h, picture.Pixels(), picture.Name());
    // Below 1 from here on, as the larger side exceeds `maxSide`, so neither pass ever enlarges.
    const double k = static_cast<double>(maxSide) / larger;
    // A very thin picture keeps at least one pixel: 4000 x 3 with `maxSide` 100 gives k = 0.025,
    // and the height 0.075 would round to 0.
    const int tw = std::max(1, static_cast<int>(std::lround(w * k)));
    const int th = std::max(1, static_cast<int>(std::lround(h * k)));
    // Averaged with premultiplied alpha, so clear pixels lend no colour.
    const auto& px = picture.Pixels();
    std::vector<float> source(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < source.size(); i += 4) {
        const float a = px[i + 3] / 255.f;
        source[i] = px[i] * a;
        source[i + 1] = px[i + 1] * a;
        source[i + 2] = px[i + 2] * a;
        source[i + 3] = px[i + 3];
    }
    // Halfway the picture has its new width but still its old height, which is why the second pass
    // takes `tw` as its line count.
    std::vector<float> rows(static_cast<size_t>(tw) * h * 4);
    BoxPass(source, rows, w, tw, h, true);
    std::vector<float> done(static_cast<size_t>(tw) * th * 4);
    BoxPass(rows, done, h, th, tw, false);
    std::vector<std::uint8_t> out(done.size());
    // Rounding in the float sums can land just outside the range of a byte, and the bare cast
    // would wrap.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (size_t i = 0; i < done.size(); i += 4) {
        const float a = done[i + 3];
        // Undoes the premultiplying. An opaque red pixel averaged with a clear green one gives red
        // 127.5, green 0 and alpha 127.5; the factor 2 brings red back to 255. With alpha 0 there
        // is no colour to restore, and the zero factor avoids a division by zero.
        const float unmul = a > 0 ? 255.f / a : 0.f;
        out[i] = byte(done[i] * unmul);
        out[i + 1] = byte(done[i + 1] * unmul);
        out[i + 2] = byte(done[i + 2] * unmul);
        out[i + 3] = byte(a);
    }
    return std::make_shared<engine::Texture>(tw, th, std::move(out), picture.Name());
}

PickedImage LoadPickedImage(const std::filesystem::path& file, int maxSize, std::string* error) {
    PickedImage result;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + file.string();
        engine::Log::Warning("picked picture not readable: " + file.string(), kChannel);
        return result;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Kept apart from `error`, which may be null, because the log needs the reason too.
    std::string why;
    auto decoded = engine::DecodeImage(bytes, file.filename().string(), &why);
    if (!decoded || decoded->Empty()) {
        if (error) *error = why.empty() ? "not a picture" : why;
        engine::Log::Warning("picked file is no picture: " + file.string() + " (" + why + ")", kChannel);
        return result;
    }
    result.texture = ScaleToFit(*decoded, maxSize);
    // These are the file's bytes before any scaling, moved only now because the decoder had to
    // read them first.
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace platform
