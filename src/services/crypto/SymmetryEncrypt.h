#pragma once

#include <string>
#include <string_view>

#include "engine/io/IoResult.h"
#include "engine/io/Resources.h"
#include "platform/crypto/CryptoResult.h"

namespace services {

// The cipher of the personal fields the user data store keeps on disk: one
// text in, one printable text out, and back. AES-256-CBC with PKCS#7
// padding over the text's UTF-16LE bytes, with a key derived from the pass
// phrase and a zero IV, written as standard Base64. The same text always
// gives the same ciphertext, and a store written under one pass phrase is
// only readable with that pass phrase.
//
// The empty text and the text "0" pass through both ways unchanged.
//
// The pass phrase comes from the asset config/local_cipher.json (member
// "tmpDESkey"); it is read at the first use, or earlier by LoadConfig.
// Without it both operations fail. Nothing here throws, and no log line
// carries a plain text, a cipher text or the key.
class SymmetryEncrypt {
public:
    using TextResult = platform::crypto::Result<std::string>;

    static constexpr std::string_view kConfigAsset = "config/local_cipher.json";
    static constexpr std::string_view kPassPhraseMember = "tmpDESkey";

    SymmetryEncrypt() = delete;

    // Reads the pass phrase from the config asset (of the default asset
    // folder, or of `resources`) and derives the key. On failure the cipher
    // has no key until a later LoadConfig or SetPassPhrase succeeds.
    static engine::IoStatus LoadConfig();
    static engine::IoStatus LoadConfig(const engine::Resources& resources);
    // Uses `passPhrase` instead of the config (tests). Empty is refused.
    static bool SetPassPhrase(std::string_view passPhrase);
    // Forgets the key; the next use reads the config again.
    static void Reset();
    static bool IsReady();

    // Fails only when there is no pass phrase.
    static TextResult Encrypto(std::string_view plainText);
    // Fails for text that is not Base64, is not whole cipher blocks, or does
    // not decrypt to valid padding (damaged data, another pass phrase).
    static TextResult Decrypto(std::string_view cipherText);
};

}  // namespace services
