/*
 * Turns encoded pictures into RGBA8 textures and back with the stb libraries, and puts finished
 * byte buffers on disk. Loading goes from file to byte vector to DecodeImage; saving goes the
 * other way, encoding fully in memory before WriteFileAtomically touches the target. The two
 * encoders report failure by an empty vector, and the save functions rely on that to stop before a
 * file is written. Reasons travel through the optional `error` string, which is left alone on
 * success.
 */
#include "engine/media/ImageCodec.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Write callback for stb, with the output vector passed as `context`. The encoder may hand over
// one picture in several pieces, so the bytes are appended rather than assigned.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

bool CheckEncodable(const Texture& texture, std::string* error) {
    if (texture.Empty()) {
        SetError(error, "cannot encode an empty texture");
        return false;
    }
    // The PNG writer takes the row stride as an int of width * 4. The widest accepted picture,
    // 536870911 pixels, gives 2147483644 and still fits.
    if (texture.Width() > INT_MAX / 4) {
        SetError(error, "texture too wide to encode");
        return false;
    }
    return true;
}

}  // namespace

TexturePtr DecodeImage(std::span<const std::uint8_t> bytes, std::string name, std::string* error) {
    if (bytes.empty()) {
        SetError(error, "no image data");
        return nullptr;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        SetError(error, "image data too large");
        return nullptr;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 asks stb for four channels whatever the file holds; `channels` receives the
    // file's own count and plays no part in the size below.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        SetError(error, std::string("cannot decode image: ") + (reason ? reason : "unknown format"));
        return nullptr;
    }
    // A 2 x 3 picture gives 24 bytes, the exact size the Texture constructor needs to keep the
    // buffer; widening first avoids int overflow.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    std::vector<std::uint8_t> rgba(pixels, pixels + count);
    stbi_image_free(pixels);
    return std::make_shared<Texture>(width, height, std::move(rgba), std::move(name));
}

TexturePtr LoadImageFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        SetError(error, "cannot open image file " + file.string());
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        SetError(error, "cannot read image file " + file.string());
        return nullptr;
    }
    std::string reason;
    // The reason is caught locally so the path can be added: an empty file gives "no image data"
    // followed by its path.
    TexturePtr texture = DecodeImage(bytes, file.filename().string(), &reason);
    if (!texture) SetError(error, reason + " (" + file.string() + ")");
    return texture;
}

std::vector<std::uint8_t> EncodePng(const Texture& texture, std::string* error) {
    std::vector<std::uint8_t> out;
    if (!CheckEncodable(texture, error)) return out;
    const int ok = stbi_write_png_to_func(AppendBytes, &out, texture.Width(), texture.Height(), 4,
                                          texture.Pixels().data(), texture.Width() * 4);
    if (!ok) {
        out.clear();
        SetError(error, "PNG encoding failed");
    }
    return out;
}

std::vector<std::uint8_t> EncodeJpeg(const Texture& texture, int quality, std::string* error) {
    std::vector<std::uint8_t> out;
    if (!CheckEncodable(texture, error)) return out;
    const int ok = stbi_write_jpg_to_func(AppendBytes, &out, texture.Width(), texture.Height(), 4,
                                          texture.Pixels().data(), std::clamp(quality, 1, 100));
    if (!ok) {
        out.clear();
        SetError(error, "JPEG encoding failed");
    }
    return out;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, std::string* error) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // A distinct temporary name per write, so two writers of one file never
    // interleave their bytes.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = file;
    // The suffix is added to the full path ("a.png" becomes "a.png.part0"), so the temporary lands
    // in the same folder and the rename need not cross file systems.
    temp += ".part" + std::to_string(counter.fetch_add(1));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            SetError(error, "cannot write " + file.string());
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Forces buffered bytes out so that a full disk shows up in the check below, before the
        // old file is replaced.
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            SetError(error, "cannot write " + file.string());
            return false;
        }
    }
    // The block above has closed the stream by now; the rename then replaces an existing target.
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        SetError(error, "cannot replace " + file.string());
        return false;
    }
    return true;
}

bool SavePng(const Texture& texture, const std::filesystem::path& file, std::string* error) {
    const std::vector<std::uint8_t> bytes = EncodePng(texture, error);
    return !bytes.empty() && WriteFileAtomically(file, bytes, error);
}

bool SaveJpeg(const Texture& texture, const std::filesystem::path& file, int quality, std::string* error) {
    const std::vector<std::uint8_t> bytes = EncodeJpeg(texture, quality, error);
    return !bytes.empty() && WriteFileAtomically(file, bytes, error);
}

}  // namespace engine
