/*
 * Wraps OpenSSL for AES-256-CBC, SHA-256, MD5 and HMAC, and does hex and Base64 by hand.
 * Encryption and decryption share RunCipher, which checks sizes and then runs init, update and
 * final in that order. The text overloads go through AsBytes to the byte versions, and nothing is
 * kept between calls. Cipher and Base64Decode failures come back as a Result with a reason, while
 * HmacSha256Hex reports failure as an empty string.
 */
#include "platform/crypto/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>
#include <memory>

namespace platform::crypto {

namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Worked sizes: encrypting 20 bytes, update gives one block of 16 and final pads the other 4 bytes
// to 16, 32 in total. Decrypting those 32, update holds the last block back and gives 16, and
// final strips 12 padding bytes and gives 4.
Result<Bytes> RunCipher(bool encrypt, std::span<const std::uint8_t> input, std::span<const std::uint8_t> key,
                        std::span<const std::uint8_t> iv) {
    if (key.size() != kAes256KeySize) return Result<Bytes>::Failure("AES-256 key must be 32 bytes");
    if (iv.size() != kAesBlockSize) return Result<Bytes>::Failure("AES IV must be 16 bytes");
    // EVP lengths are int, so the input plus one block of padding must still fit in one; the cast
    // below relies on this check.
    if (input.size() > static_cast<std::size_t>(INT_MAX) - kAesBlockSize) return Result<Bytes>::Failure("input too large");
    if (!encrypt && input.size() % kAesBlockSize != 0)
        return Result<Bytes>::Failure("cipher text is not a whole number of blocks");

    // The context is released on every path, failures included.
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return Result<Bytes>::Failure("cannot create cipher context");
    if (EVP_CipherInit_ex2(ctx.get(), EVP_aes_256_cbc(), key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1)
        return Result<Bytes>::Failure("cannot initialise AES-256-CBC");

    Bytes out(input.size() + kAesBlockSize);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
        return Result<Bytes>::Failure(encrypt ? "encryption failed" : "decryption failed");
    int tail = 0;
    // Padding is written or checked here, so the output of update counts only once this succeeds.
    // Empty cipher text passes the block check above but fails here.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1)
        return Result<Bytes>::Failure(encrypt ? "encryption failed" : "bad padding after decryption");
    out.resize(static_cast<std::size_t>(written + tail));
    return Result<Bytes>::Success(std::move(out));
}

// N must be the digest length of md, since EVP_Digest writes that many bytes into out: 32 for
// SHA-256, 16 for MD5.
template <std::size_t N>
std::array<std::uint8_t, N> Digest(const EVP_MD* md, std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, N> out{};
    unsigned int size = 0;
    // Cannot fail for in-memory data with the default provider loaded; a
    // failure would leave the zero digest, never a crash.
    EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr);
    return out;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet: 'A' gives 0, 'a' 26, '0' 52. '=' gives -1 like other characters outside
// the alphabet, so Base64Decode must sort out padding before it calls this.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

Result<Bytes> Aes256CbcEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> iv) {
    return RunCipher(true, plain, key, iv);
}

Result<Bytes> Aes256CbcDecrypt(std::span<const std::uint8_t> cipher, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> iv) {
    return RunCipher(false, cipher, key, iv);
}

std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> data) { return Digest<32>(EVP_sha256(), data); }
std::array<std::uint8_t, 32> Sha256(std::string_view data) { return Sha256(AsBytes(data)); }
std::string Sha256Hex(std::span<const std::uint8_t> data) { return ToHex(Sha256(data)); }
std::string Sha256Hex(std::string_view data) { return Sha256Hex(AsBytes(data)); }

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
    std::array<std::uint8_t, 32> mac{};
    unsigned int length = 0;
    // HMAC takes the key length as int, so an oversized key is refused before the cast. Callers
    // must tell the empty string of a failure from a real result of 64 digits.
    if (key.size() > INT_MAX ||
        !HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(), &length) ||
        length != mac.size())
        return {};
    return ToHex(mac);
}

bool SameSecret(std::string_view a, std::string_view b) {
    // The length test comes first because CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Md5Hex(std::span<const std::uint8_t> data) { return ToHex(Digest<16>(EVP_md5(), data)); }
std::string Md5Hex(std::string_view data) { return Md5Hex(AsBytes(data)); }

std::string ToHex(std::span<const std::uint8_t> data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (std::uint8_t b : data) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0f]);
    }
    return out;
}

std::string Base64Encode(std::span<const std::uint8_t> data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // Three bytes make 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22,
        // 5, 46 and so "TWFu".
        const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const std::size_t rest = data.size() - i;
    if (rest > 0) {
        // One or two bytes are left, and the missing low bits stay zero: "M" becomes "TQ==", "Ma"
        // becomes "TWE=".
        std::uint32_t v = std::uint32_t{data[i]} << 16;
        if (rest == 2) v |= std::uint32_t{data[i + 1]} << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::string Base64Encode(std::string_view data) { return Base64Encode(AsBytes(data)); }

Result<Bytes> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return Result<Bytes>::Failure("Base64 text length is not a multiple of 4");
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    // Looking at the last two characters is enough: a '=' further forward, or one followed by a
    // letter, reaches Base64Value and fails.
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        for (std::size_t j = 0; j < 4; ++j) {
            const bool isPad = last && j >= 4 - padding;
            v[j] = isPad ? 0 : Base64Value(text[i + j]);
            if (v[j] < 0) return Result<Bytes>::Failure("not valid Base64");
        }
        const std::uint32_t n = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) | (std::uint32_t(v[2]) << 6) |
                                std::uint32_t(v[3]);
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        // Padding drops output bytes: "TWE=" has one '=' and gives two bytes, "TQ==" has two and
        // gives one.
        if (!last || padding < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (!last || padding < 1) out.push_back(static_cast<std::uint8_t>(n));
    }
    return Result<Bytes>::Success(std::move(out));
}

}  // namespace platform::crypto
