/*
 * Turns text into Base64 ciphertext and back with one process-wide key. Encrypto converts UTF-8 to
 * UTF-16LE, encrypts and encodes; Decrypto runs the same steps backwards. Both get the key from
 * CurrentKey, which reads the config asset at the first use, while LoadConfig, SetPassPhrase and
 * Reset replace or drop it. A mutex guards the shared state, and the key object is immutable once
 * published, so an operation keeps using the key it fetched even if another thread swaps it.
 */
#include "services/crypto/SymmetryEncrypt.h"

#include "engine/core/Utf8.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/core/Log.h"
#include "platform/crypto/Crypto.h"

namespace services {

namespace {

using platform::crypto::Bytes;

constexpr std::string_view kChannel = "crypto";
constexpr char32_t kReplacement = 0xFFFD;

struct CipherKey {
    std::array<std::uint8_t, 32> basekey{};
    std::array<std::uint8_t, 16> baseiv{};  // all zero
};

// The mutex guards both fields below. The key is replaced as a whole and not edited in place, so a
// caller may use its shared pointer after the lock is released.
struct State {
    std::mutex mutex;
    std::shared_ptr<const CipherKey> key;
    // A failed automatic load is not retried on every call (that would log
    // the same error for each field); LoadConfig or SetPassPhrase retry.
    bool autoLoadTried = false;
};

State& GetState() {
    static State state;
    return state;
}

void AppendUtf16Le(Bytes& out, char32_t c) {
    auto unit = [&out](std::uint16_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xff));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    // Code points above U+FFFF need a surrogate pair. U+1F600 less 0x10000 is 0xF600; its top ten
    // bits, 0x3D, give 0xD83D and its low ten, 0x200, give 0xDE00, written as the bytes 3D D8 00
    // DE.
    if (c >= 0x10000) {
        c -= 0x10000;
        unit(static_cast<std::uint16_t>(0xD800 + (c >> 10)));
        unit(static_cast<std::uint16_t>(0xDC00 + (c & 0x3ff)));
    } else {
        unit(static_cast<std::uint16_t>(c));
    }
}

// Malformed UTF-8 becomes U+FFFD, byte by byte, so every text encrypts.
Bytes Utf8ToUtf16Le(std::string_view text) {
    Bytes out;
    // Two output bytes per input byte is the upper bound: an ASCII character grows from one byte
    // to two, while longer UTF-8 sequences do not grow.
    out.reserve(text.size() * 2);
    for (char32_t c : engine::DecodeUtf8(text)) AppendUtf16Le(out, c);
    return out;
}

void AppendUtf8(std::string& out, char32_t c) { out += engine::EncodeUtf8(c); }

// Unpaired surrogates and an odd last byte become U+FFFD.
std::string Utf16LeToUtf8(const Bytes& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&bytes](std::size_t k) {
        return static_cast<char16_t>(bytes[2 * k] | (static_cast<unsigned>(bytes[2 * k + 1]) << 8));
    };
    for (std::size_t k = 0; k < units; ++k) {
        const char16_t u = unitAt(k);
        // A high surrogate counts only with a low one right after it. 0xD83D and 0xDE00 give
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const char16_t low = unitAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                // Steps over the low half, which would otherwise be read again as an unpaired
                // surrogate.
                ++k;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : static_cast<char32_t>(u));
    }
    if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
    return out;
}

// The key is the SHA-256 of the phrase in UTF-16LE, whose 32 bytes are the size AES-256 needs.
// Changing the text encoding or the hash here would make stored texts unreadable.
std::shared_ptr<const CipherKey> DeriveKey(std::string_view passPhrase) {
    auto key = std::make_shared<CipherKey>();
    key->basekey = platform::crypto::Sha256(Utf8ToUtf16Le(passPhrase));
    return key;
}

struct LoadedKey {
    std::shared_ptr<const CipherKey> key;
    std::string error;
};

// Touches no shared state, so it can run with or without the lock. A result has either a key or an
// error text, and the error names the member but not its value.
LoadedKey ReadKey(const engine::Resources& resources) {
    auto config = resources.LoadJson(SymmetryEncrypt::kConfigAsset);
    if (!config) return {nullptr, "local-data cipher config: " + config.Error()};
    const nlohmann::json& json = config.Value();
    const auto member = std::string(SymmetryEncrypt::kPassPhraseMember);
    if (!json.is_object() || !json.contains(member) || !json[member].is_string() ||
        json[member].get_ref<const std::string&>().empty())
        return {nullptr, "local-data cipher config " + std::string(SymmetryEncrypt::kConfigAsset) +
                             " has no pass phrase (string member \"" + member + "\")"};
    return {DeriveKey(json[member].get_ref<const std::string&>()), {}};
}

std::shared_ptr<const CipherKey> CurrentKey() {
    State& state = GetState();
    // Held through the load, so threads arriving together at the first use read the config once
    // and the later ones see its outcome.
    std::lock_guard lock(state.mutex);
    if (state.key || state.autoLoadTried) return state.key;
    state.autoLoadTried = true;
    LoadedKey loaded = ReadKey(engine::Resources());
    if (!loaded.key) engine::Log::Error(loaded.error, kChannel);
    state.key = std::move(loaded.key);
    return state.key;
}

// No ciphertext can be mistaken for these two: even one encrypted character fills a 16-byte block,
// which is 24 Base64 characters.
bool PassesThrough(std::string_view text) { return text.empty() || text == "0"; }

}  // namespace

engine::IoStatus SymmetryEncrypt::LoadConfig() {
    engine::Resources resources;
    return LoadConfig(resources);
}

engine::IoStatus SymmetryEncrypt::LoadConfig(const engine::Resources& resources) {
    LoadedKey loaded = ReadKey(resources);
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    // Set on failure too, so that the next CurrentKey returns no key instead of reading the
    // default config by itself.
    state.autoLoadTried = true;
    if (!loaded.key) {
        // A failed reload keeps no old key: the config is what decides.
        state.key.reset();
        engine::Log::Error(loaded.error, kChannel);
        return engine::IoStatus::Failure(loaded.error);
    }
    state.key = std::move(loaded.key);
    return engine::IoStatus::Success();
}

bool SymmetryEncrypt::SetPassPhrase(std::string_view passPhrase) {
    // A refused empty phrase leaves the current key in place.
    if (passPhrase.empty()) return false;
    auto key = DeriveKey(passPhrase);
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    state.key = std::move(key);
    state.autoLoadTried = true;
    return true;
}

void SymmetryEncrypt::Reset() {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    state.key.reset();
    state.autoLoadTried = false;
}

// Not a plain query: the first call may read the config and log an error.
bool SymmetryEncrypt::IsReady() { return CurrentKey() != nullptr; }

SymmetryEncrypt::TextResult SymmetryEncrypt::Encrypto(std::string_view plainText) {
    if (PassesThrough(plainText)) return TextResult::Success(std::string(plainText));
    const auto key = CurrentKey();
    if (!key) return TextResult::Failure("local-data cipher has no pass phrase");
    // The text "ab" becomes 4 bytes, is padded with 12 more to one 16-byte block, and comes out as
    // 24 Base64 characters.
    auto cipher = platform::crypto::Aes256CbcEncrypt(Utf8ToUtf16Le(plainText), key->basekey, key->baseiv);
    if (!cipher) {
        engine::Log::Error("local-data cipher: cannot encrypt: " + cipher.Error(), kChannel);
        return TextResult::Failure(cipher.Error());
    }
    return TextResult::Success(platform::crypto::Base64Encode(cipher.Value()));
}

SymmetryEncrypt::TextResult SymmetryEncrypt::Decrypto(std::string_view cipherText) {
    if (PassesThrough(cipherText)) return TextResult::Success(std::string(cipherText));
    const auto key = CurrentKey();
    if (!key) return TextResult::Failure("local-data cipher has no pass phrase");
    auto bytes = platform::crypto::Base64Decode(cipherText);
    if (!bytes) {
        engine::Log::Warning("local-data cipher: cannot decrypt a stored text: " + bytes.Error(), kChannel);
        return TextResult::Failure(bytes.Error());
    }
    auto plain = platform::crypto::Aes256CbcDecrypt(bytes.Value(), key->basekey, key->baseiv);
    if (!plain) {
        engine::Log::Warning("local-data cipher: cannot decrypt a stored text: " + plain.Error(), kChannel);
        return TextResult::Failure(plain.Error());
    }
    return TextResult::Success(Utf16LeToUtf8(plain.Value()));
}

}  // namespace services
