/*
 * Copies and crops pixel data in memory, and hands file reading and writing to the image codec.
 * Pixels take 4 bytes each in rows without padding, which the offsets in the crop depend on.
 */
#include "shell/helpers/TextureExtensions.h"

#include <cstring>
#include <filesystem>

#include "engine/media/ImageCodec.h"

engine::TexturePtr TextureExtensions::ToTexture2D(const engine::Texture* texture) {
    if (!texture) return nullptr;
    return std::make_shared<engine::Texture>(texture->Width(), texture->Height(), texture->Pixels());
}

engine::TexturePtr TextureExtensions::SpTexture2D(const engine::Texture* tex, int x, int y, int w, int h) {
    // The limits are written as subtractions because x + w could overflow for large arguments,
    // while Width() - w cannot with w above 0.
    if (!tex || x < 0 || y < 0 || w <= 0 || h <= 0 || x > tex->Width() - w || y > tex->Height() - h) return nullptr;
    auto out = std::make_shared<engine::Texture>(w, h);
    auto& dst = out->MutablePixels();
    const auto& src = tex->Pixels();
    // Our pictures keep the top row first; row y from the bottom is row
    // height - 1 - y from the top.
    for (int row = 0; row < h; ++row) {
        // With a source height of 10, y 2 and h 3, row 0 reads source row 7 and writes row 2, the
        // lowest of the new picture.
        int srcRow = tex->Height() - 1 - (y + row);
        int dstRow = h - 1 - row;
        std::memcpy(dst.data() + static_cast<size_t>(dstRow) * static_cast<size_t>(w) * 4,
                    src.data() + (static_cast<size_t>(srcRow) * static_cast<size_t>(tex->Width()) + static_cast<size_t>(x)) * 4,
                    static_cast<size_t>(w) * 4);
    }
    return out;
}

bool TextureExtensions::SaveFile(const engine::Texture* texture2D, const std::string& file) {
    if (!texture2D) return false;
    return engine::SavePng(*texture2D, file);
}

engine::TexturePtr TextureExtensions::LoadTexture2D(const std::string& file) {
    // The error code form reports a bad path as "not a file" instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    return engine::LoadImageFile(file);
}
