#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/CryptoResult.h"

namespace platform::crypto {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kAes256KeySize = 32;
inline constexpr std::size_t kAesBlockSize = 16;

// AES-256-CBC with PKCS#7 padding. The key must be 32 bytes, the IV 16.
// Encryption fails only for a wrong key or IV size. Decryption fails for
// those, for a length that is not a whole number of blocks, and for bad
// padding (which is also what a wrong key almost always gives).
Result<Bytes> Aes256CbcEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> iv);
Result<Bytes> Aes256CbcDecrypt(std::span<const std::uint8_t> cipher, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> iv);

std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> data);
std::array<std::uint8_t, 32> Sha256(std::string_view data);
// 64 lower-case hex digits.
std::string Sha256Hex(std::span<const std::uint8_t> data);
std::string Sha256Hex(std::string_view data);
// HMAC-SHA256 of `message` under `key`, as 64 lower-case hex digits.
std::string HmacSha256Hex(std::string_view key, std::string_view message);
// Compares two texts in a time that does not tell where they differ.
bool SameSecret(std::string_view a, std::string_view b);

// 32 lower-case hex digits (file names of cached pictures; not for security).
std::string Md5Hex(std::span<const std::uint8_t> data);
std::string Md5Hex(std::string_view data);

// Lower-case hex of any bytes.
std::string ToHex(std::span<const std::uint8_t> data);

// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(std::span<const std::uint8_t> data);
std::string Base64Encode(std::string_view data);
// Strict: standard alphabet only, padded to a multiple of four characters,
// "=" only at the end; no white space. Anything else fails.
Result<Bytes> Base64Decode(std::string_view text);

inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace platform::crypto
