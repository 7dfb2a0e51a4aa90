#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/media/Texture.h"

namespace engine {

// PNG and JPEG in and out of a Texture. Failures return null / empty /
// false and, when `error` is given, a short reason; nothing throws.

// Decodes PNG or JPEG (the format is read from the bytes). The result is
// always RGBA8; `name` becomes the texture's name.
TexturePtr DecodeImage(std::span<const std::uint8_t> bytes, std::string name = {}, std::string* error = nullptr);
// Reads and decodes a file; the texture is named after the file name.
TexturePtr LoadImageFile(const std::filesystem::path& file, std::string* error = nullptr);

std::vector<std::uint8_t> EncodePng(const Texture& texture, std::string* error = nullptr);
// `quality` 1..100 (clamped). JPEG has no alpha: it is dropped.
std::vector<std::uint8_t> EncodeJpeg(const Texture& texture, int quality = 90, std::string* error = nullptr);

// Writes through a temporary file and a rename, so a reader never sees a
// half-written picture and a failed write leaves an older file intact.
bool SavePng(const Texture& texture, const std::filesystem::path& file, std::string* error = nullptr);
bool SaveJpeg(const Texture& texture, const std::filesystem::path& file, int quality = 90, std::string* error = nullptr);

// Writes `bytes` to `file` the same way (temporary file, then rename).
bool WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace engine
